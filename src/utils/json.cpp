#include "utils/json.h"

#include "utils/json_shape.h"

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

// Builds the value the library's own parser builds (members in the order of the text, a repeated
// key keeping its first place and its last value), but makes each object once, with room for all
// its members. Grown member by member, an object copies every member made so far, nested values
// and all, since its members' keys are const and cannot be moved; a page of events spent most of
// its parse time in those copies.
class OrderedBuilder {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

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
  template <class Exception>
  bool parse_error(std::size_t /*position*/, const std::string& /*token*/,
                   const Exception& /*error*/) {
    return false;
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
class ShapeReader {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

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
  template <class Exception>
  bool parse_error(std::size_t /*position*/, const std::string& /*token*/,
                   const Exception& /*error*/) {
    return false;
  }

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

bool isObjectText(const QByteArray& bytes) {
  const std::string_view text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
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

}  // namespace json
