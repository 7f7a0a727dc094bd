#include "utils/json.h"

#include "utils/json_shape.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace json {

const Json* find(const Json& object, Keys keys) {
  if (!object.is_object()) return nullptr;
  for (auto key : keys) {
    auto it = object.find(key);
    if (it != object.end() && !it->is_null()) return &*it;
  }
  return nullptr;
}

namespace {

std::optional<double> parseNumberText(const std::string& text) {
  const QString trimmed = QString::fromStdString(text).trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  bool ok = false;
  const double value = trimmed.toDouble(&ok);
  if (!ok || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<qint64> doubleToInt(double value) {
  // Outside this range the conversion to a 64-bit integer has no defined result.
  if (!std::isfinite(value) || value >= 9223372036854775808.0 || value < -9223372036854775808.0) {
    return std::nullopt;
  }
  return static_cast<qint64>(std::trunc(value));
}

}  // namespace

std::optional<qint64> toInt(const Json& value) {
  if (value.is_number_integer()) {
    if (value.is_number_unsigned()) {
      const auto u = value.get<std::uint64_t>();
      if (u > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max())) return std::nullopt;
      return static_cast<qint64>(u);
    }
    return value.get<qint64>();
  }
  if (value.is_number_float()) return doubleToInt(value.get<double>());
  if (value.is_string()) {
    const QString text = QString::fromStdString(value.get<std::string>()).trimmed();
    bool ok = false;
    const qint64 exact = text.toLongLong(&ok);
    if (ok) return exact;
    if (auto d = parseNumberText(value.get<std::string>())) return doubleToInt(*d);
  }
  return std::nullopt;
}

std::optional<double> toDouble(const Json& value) {
  if (value.is_number()) {
    const double d = value.get<double>();
    if (!std::isfinite(d)) return std::nullopt;
    return d;
  }
  if (value.is_string()) return parseNumberText(value.get<std::string>());
  return std::nullopt;
}

std::optional<QString> toString(const Json& value) {
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  if (value.is_number() || value.is_boolean()) return QString::fromStdString(value.dump());
  return std::nullopt;
}

std::optional<bool> toBool(const Json& value) {
  if (value.is_boolean()) return value.get<bool>();
  if (value.is_number()) return value.get<double>() != 0.0;
  if (value.is_string()) {
    const QString text = QString::fromStdString(value.get<std::string>()).trimmed().toLower();
    if (text == u"true" || text == u"1") return true;
    if (text == u"false" || text == u"0") return false;
  }
  return std::nullopt;
}

std::optional<QDateTime> toDateTime(const Json& value) {
  if (value.is_number()) {
    if (auto ms = toInt(value)) return QDateTime::fromMSecsSinceEpoch(*ms);
    return std::nullopt;
  }
  if (!value.is_string()) return std::nullopt;
  const QString text = QString::fromStdString(value.get<std::string>()).trimmed();
  if (text.isEmpty()) return std::nullopt;
  QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
  if (!parsed.isValid()) parsed = QDateTime::fromString(text, Qt::ISODate);
  if (!parsed.isValid()) {
    // "2024-07-01 10:00:00" is common in older answers.
    parsed = QDateTime::fromString(QString(text).replace(u' ', u'T'), Qt::ISODateWithMs);
  }
  if (!parsed.isValid()) return std::nullopt;
  return parsed;
}

#define ORVIK_JSON_READER(name, type, conv)                 \
  std::optional<type> name(const Json& object, Keys keys) { \
    if (object.is_object()) {                               \
      for (auto key : keys) {                               \
        auto it = object.find(key);                         \
        if (it == object.end() || it->is_null()) continue;  \
        if (auto v = conv(*it)) return v;                   \
      }                                                     \
    }                                                       \
    return std::nullopt;                                    \
  }

ORVIK_JSON_READER(readInt, qint64, toInt)
ORVIK_JSON_READER(readDouble, double, toDouble)
ORVIK_JSON_READER(readString, QString, toString)
ORVIK_JSON_READER(readBool, bool, toBool)
ORVIK_JSON_READER(readDateTime, QDateTime, toDateTime)
#undef ORVIK_JSON_READER

QString toUtcIso(const QDateTime& time) { return time.toUTC().toString(Qt::ISODateWithMs); }

namespace {

// Whether the brackets outside strings in `text` nest deeper than `limit`. Run before the parser,
// so a hostile value is refused before any of it is built. Broken JSON is left to the parser.
bool nestsDeeperThan(std::string_view text, int limit) {
  int depth = 0;
  bool inString = false;
  bool escaped = false;
  for (const char c : text) {
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    switch (c) {
      case '"':
        inString = true;
        break;
      case '[':
      case '{':
        if (++depth > limit) return true;
        break;
      case ']':
      case '}':
        --depth;
        break;
      default:
        break;
    }
  }
  return false;
}

// What the parser asks of every event handler: its value types, and an error that stops the parse
// (the caller then tells the failure from the parser's result).
struct SaxHandler {
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  template <class Exception>
  bool parse_error(std::size_t /*position*/, const std::string& /*token*/,
                   const Exception& /*error*/) {
    return false;
  }
};

// Builds the value the library's own parser builds (members in the order of the text, a repeated
// key keeping its first place and its last value), but makes each object once, with room for all
// its members. Grown member by member, an object copies every member made so far, nested values
// and all, since its members' keys are const and cannot be moved; a page of events spent most of
// its parse time in those copies.
class OrderedBuilder : public SaxHandler {
 public:
  bool null() { return add(Json(nullptr)); }
  bool boolean(bool value) { return add(Json(value)); }
  bool number_integer(number_integer_t value) { return add(Json(value)); }
  bool number_unsigned(number_unsigned_t value) { return add(Json(value)); }
  bool number_float(number_float_t value, const string_t& /*text*/) { return add(Json(value)); }
  bool string(string_t& value) { return add(Json(std::move(value))); }
  bool binary(binary_t& value) { return add(Json::binary(std::move(value))); }
  bool start_object(std::size_t /*size*/) {
    _frames.emplace_back();
    _frames.back().isObject = true;
    return true;
  }
  bool key(string_t& key) {
    _frames.back().key = std::move(key);
    return true;
  }
  bool end_object() {
    Frame frame = std::move(_frames.back());
    _frames.pop_back();
    Json object(Json::value_t::object);
    auto& members = object.get_ref<Json::object_t&>();
    members.reserve(frame.members.size());
    for (auto& [key, value] : frame.members) members[std::move(key)] = std::move(value);
    return add(std::move(object));
  }
  bool start_array(std::size_t /*size*/) {
    _frames.emplace_back();
    return true;
  }
  bool end_array() {
    Frame frame = std::move(_frames.back());
    _frames.pop_back();
    Json array(Json::value_t::array);
    array.get_ref<Json::array_t&>() = std::move(frame.items);
    return add(std::move(array));
  }
  Json take() { return std::move(_root); }

 private:
  struct Frame {
    bool isObject = false;
    std::string key;
    std::vector<std::pair<std::string, Json>> members;
    Json::array_t items;
  };

  bool add(Json value) {
    if (_frames.empty()) {
      _root = std::move(value);
      return true;
    }
    Frame& top = _frames.back();
    if (top.isObject) {
      top.members.emplace_back(std::move(top.key), std::move(value));
    } else {
      top.items.push_back(std::move(value));
    }
    return true;
  }

  std::vector<Frame> _frames;
  Json _root;
};

// Follows the parser's events and keeps only whether the value is an object: no text, number or
// member is built.
class ShapeReader : public SaxHandler {
 public:
  bool null() { return value(); }
  bool boolean(bool /*value*/) { return value(); }
  bool number_integer(number_integer_t /*value*/) { return value(); }
  bool number_unsigned(number_unsigned_t /*value*/) { return value(); }
  bool number_float(number_float_t /*value*/, const string_t& /*text*/) { return value(); }
  bool string(string_t& /*value*/) { return value(); }
  bool binary(binary_t& /*value*/) { return value(); }
  bool start_object(std::size_t /*size*/) {
    if (!_started) _isObject = true;
    return value();
  }
  bool key(string_t& /*key*/) { return true; }
  bool end_object() { return true; }
  bool start_array(std::size_t /*size*/) { return value(); }
  bool end_array() { return true; }

  bool isObject() const { return _isObject; }

 private:
  bool value() {
    _started = true;
    return true;
  }

  bool _started = false;
  bool _isObject = false;
};

}  // namespace

namespace {

// A one-pass check of the common answer: plain JSON text whose top value is an object. It says
// yes only where the full parser surely agrees; anything it does not know for certain (a byte
// order mark, an escaped surrogate, deep nesting, any error) is left to the full parser, which
// then gives the answer. It allocates nothing, where the parser makes a string of every key and
// text.
class ObjectTextScan {
 public:
  explicit ObjectTextScan(std::string_view text)
      : _at(reinterpret_cast<const unsigned char*>(text.data())), _end(_at + text.size()) {}

  bool surelyObject() {
    skipSpace();
    if (_at == _end || *_at != '{') return false;
    if (!value(0)) return false;
    skipSpace();
    return _at == _end;
  }

 private:
  void skipSpace() {
    while (_at != _end && (*_at == ' ' || *_at == '\n' || *_at == '\r' || *_at == '\t')) ++_at;
  }

  bool take(char c) {
    if (_at == _end || *_at != static_cast<unsigned char>(c)) return false;
    ++_at;
    return true;
  }

  bool word(std::string_view w) {
    if (static_cast<std::size_t>(_end - _at) < w.size()) return false;
    if (std::string_view(reinterpret_cast<const char*>(_at), w.size()) != w) return false;
    _at += w.size();
    return true;
  }

  bool digits() {
    const unsigned char* start = _at;
    while (_at != _end && *_at >= '0' && *_at <= '9') ++_at;
    return _at != start;
  }

  // A number that surely fits a double: the parser refuses one that does not, so an exponent or a
  // very long whole part is left to it.
  bool number() {
    take('-');
    if (take('0')) {
      // no digits may follow a leading zero
    } else if (_at != _end && *_at >= '1' && *_at <= '9') {
      const unsigned char* start = _at;
      digits();
      if (_at - start > kSafeWholeDigits) return false;
    } else {
      return false;
    }
    if (take('.') && !digits()) return false;
    return _at == _end || (*_at != 'e' && *_at != 'E');
  }
  static constexpr int kSafeWholeDigits = 300;

  static bool isHex(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  }

  bool continuation(unsigned char low, unsigned char high) {
    if (_at == _end || *_at < low || *_at > high) return false;
    ++_at;
    return true;
  }

  // A well-formed UTF-8 sequence of two to four bytes (the table of RFC 3629), its lead byte next.
  bool multiByte() {
    const unsigned char lead = *_at++;
    if (lead >= 0xC2 && lead <= 0xDF) return continuation(0x80, 0xBF);
    if (lead == 0xE0) return continuation(0xA0, 0xBF) && continuation(0x80, 0xBF);
    if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF)
      return continuation(0x80, 0xBF) && continuation(0x80, 0xBF);
    if (lead == 0xED) return continuation(0x80, 0x9F) && continuation(0x80, 0xBF);
    if (lead == 0xF0)
      return continuation(0x90, 0xBF) && continuation(0x80, 0xBF) && continuation(0x80, 0xBF);
    if (lead >= 0xF1 && lead <= 0xF3)
      return continuation(0x80, 0xBF) && continuation(0x80, 0xBF) && continuation(0x80, 0xBF);
    if (lead == 0xF4)
      return continuation(0x80, 0x8F) && continuation(0x80, 0xBF) && continuation(0x80, 0xBF);
    return false;
  }

  bool string() {
    if (!take('"')) return false;
    while (_at != _end) {
      const unsigned char c = *_at;
      if (c == '"') {
        ++_at;
        return true;
      }
      if (c < 0x20) return false;
      if (c >= 0x80) {
        if (!multiByte()) return false;
        continue;
      }
      ++_at;
      if (c != '\\') continue;
      if (_at == _end) return false;
      const unsigned char escaped = *_at++;
      switch (escaped) {
        case '"':
        case '\\':
        case '/':
        case 'b':
        case 'f':
        case 'n':
        case 'r':
        case 't':
          break;
        case 'u': {
          if (_end - _at < 4) return false;
          for (int i = 0; i < 4; ++i) {
            if (!isHex(_at[i])) return false;
          }
          // Surrogates must pair up: left to the parser.
          const bool surrogate =
              (_at[0] == 'd' || _at[0] == 'D') && !(_at[1] >= '0' && _at[1] <= '7');
          if (surrogate) return false;
          _at += 4;
          break;
        }
        default:
          return false;
      }
    }
    return false;
  }

  bool value(int depth) {
    skipSpace();
    if (_at == _end) return false;
    switch (*_at) {
      case '{':
        return object(depth + 1);
      case '[':
        return array(depth + 1);
      case '"':
        return string();
      case 't':
        return word("true");
      case 'f':
        return word("false");
      case 'n':
        return word("null");
      default:
        return number();
    }
  }

  bool object(int depth) {
    return items(depth, '}', [this, depth] {
      skipSpace();
      if (!string()) return false;
      skipSpace();
      return take(':') && value(depth);
    });
  }

  bool array(int depth) {
    return items(depth, ']', [this, depth] { return value(depth); });
  }

  // The items of an object or array up to `close`, each read by `item`, with commas between them.
  template <class Item>
  bool items(int depth, char close, Item item) {
    if (depth > kMaxDepth) return false;
    ++_at;
    skipSpace();
    if (take(close)) return true;
    for (;;) {
      if (!item()) return false;
      skipSpace();
      if (take(close)) return true;
      if (!take(',')) return false;
    }
  }

  const unsigned char* _at;
  const unsigned char* _end;
};

}  // namespace

bool isObjectText(const QByteArray& bytes) {
  const std::string_view text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  if (ObjectTextScan(text).surelyObject()) return true;
  if (nestsDeeperThan(text, kMaxDepth)) return false;
  ShapeReader reader;
  return Json::sax_parse(text.begin(), text.end(), &reader) && reader.isObject();
}

std::optional<Json> parse(std::string_view text, ParseError* error) {
  if (nestsDeeperThan(text, kMaxDepth)) {
    if (error) *error = ParseError::tooDeep;
    return std::nullopt;
  }
  OrderedBuilder builder;
  if (!Json::sax_parse(text.begin(), text.end(), &builder)) {
    if (error) *error = ParseError::invalid;
    return std::nullopt;
  }
  return builder.take();
}

std::optional<Json> parse(const QByteArray& bytes, ParseError* error) {
  return parse(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), error);
}

QByteArray dump(const Json& value) {
  // Invalid UTF-8 in a text must not make the whole request fail.
  const std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
  return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

namespace {

std::string dumpedScalar(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// A text is cut before it is escaped: the answer's longest text may be most of its bytes.
void appendDumpedText(const std::string& text, std::string& out, std::size_t max) {
  const std::size_t room = max > out.size() ? max - out.size() : 0;
  out += dumpedScalar(Json(text.size() > room + 1 ? text.substr(0, room + 1) : text));
}

void appendDumpStart(const Json& value, std::string& out, std::size_t max) {
  if (value.is_string()) {
    appendDumpedText(value.get_ref<const std::string&>(), out, max);
  } else if (value.is_object()) {
    out += '{';
    bool first = true;
    for (const auto& [key, member] : value.items()) {
      if (out.size() > max) return;
      if (!first) out += ',';
      first = false;
      appendDumpedText(key, out, max);
      out += ':';
      appendDumpStart(member, out, max);
    }
    out += '}';
  } else if (value.is_array()) {
    out += '[';
    bool first = true;
    for (const Json& item : value) {
      if (out.size() > max) return;
      if (!first) out += ',';
      first = false;
      appendDumpStart(item, out, max);
    }
    out += ']';
  } else {
    out += dumpedScalar(value);
  }
}

}  // namespace

QByteArray dumpStart(const Json& value, qsizetype maxBytes, bool* whole) {
  const std::size_t max = static_cast<std::size_t>(std::max<qsizetype>(maxBytes, 0));
  std::string out;
  appendDumpStart(value, out, max);
  if (whole) *whole = out.size() <= max;
  return QByteArray(out.data(), static_cast<qsizetype>(out.size()));
}

}  // namespace json
