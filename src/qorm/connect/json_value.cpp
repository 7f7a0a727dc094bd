/*
 * Converts between JSON text and JsonValue trees. Reading is a recursive descent over one text:
 * parseValue looks at the first character and hands over to the parser of that kind, which moves
 * the shared position _pos past what it consumed and throws JsonError at the first violation.
 * Writing walks the tree recursively and appends to one output string. Objects are plain vectors
 * of pairs, so find and set search linearly and set is what keeps names unique.
 */
#include "qorm/connect/json_value.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace qorm {

namespace {

// Holds only a view of the text, so the text must outlive the parser; JsonValue::parse uses it as
// a temporary within one call. _pos never passes the end of the text, which consume relies on.
class Parser {
 public:
  explicit Parser(std::string_view text) : _text(text) {}

  JsonValue parseDocument() {
    JsonValue value = parseValue(0);
    skipSpace();
    // Anything but white space after the value is an error, so "1 2" is refused instead of being
    // read as 1.
    if (_pos != _text.size()) fail("trailing characters");
    return value;
  }

 private:
  [[noreturn]] void fail(const char* what) {
    throw JsonError(std::string("Invalid JSON at ") + std::to_string(_pos) + ": " + what);
  }

  void skipSpace() {
    while (_pos < _text.size()) {
      char c = _text[_pos];
      if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
      ++_pos;
    }
  }

  bool consume(std::string_view word) {
    // substr shortens itself at the end of the text, so a cut-off word such as "tru" compares
    // unequal without a length check.
    if (_text.substr(_pos, word.size()) == word) {
      _pos += word.size();
      return true;
    }
    return false;
  }

  JsonValue parseValue(int depth) {
    // The document's value has depth 0 and each array or object adds one for its contents. The
    // limit bounds the recursion, so deeply nested input fails with an error instead of exhausting
    // the stack.
    if (depth > 256) fail("nested too deeply");
    skipSpace();
    if (_pos >= _text.size()) fail("unexpected end");
    char c = _text[_pos];
    if (c == '{') return parseObject(depth);
    if (c == '[') return parseArray(depth);
    if (c == '"') return JsonValue(parseString());
    if (consume("true")) return JsonValue(true);
    if (consume("false")) return JsonValue(false);
    if (consume("null")) return JsonValue(nullptr);
    // Everything else is tried as a number, so a stray character such as the ']' in "[1,]" is
    // reported by parseNumber as unexpected.
    return parseNumber();
  }

  JsonValue parseObject(int depth) {
    ++_pos;
    JsonValue result{JsonValue::Object{}};
    skipSpace();
    if (_pos < _text.size() && _text[_pos] == '}') {
      ++_pos;
      return result;
    }
    while (true) {
      skipSpace();
      if (_pos >= _text.size() || _text[_pos] != '"') fail("expected a member name");
      std::string name = parseString();
      skipSpace();
      if (_pos >= _text.size() || _text[_pos] != ':') fail("expected ':'");
      ++_pos;
      // set overwrites an earlier member of the same name in place: {"a":1,"b":2,"a":3} gives a=3,
      // b=2, in that order.
      result.set(std::move(name), parseValue(depth + 1));
      skipSpace();
      if (_pos >= _text.size()) fail("unexpected end");
      if (_text[_pos] == ',') {
        ++_pos;
        continue;
      }
      if (_text[_pos] == '}') {
        ++_pos;
        return result;
      }
      fail("expected ',' or '}'");
    }
  }

  JsonValue parseArray(int depth) {
    ++_pos;
    JsonValue::Array items;
    skipSpace();
    if (_pos < _text.size() && _text[_pos] == ']') {
      ++_pos;
      return JsonValue(std::move(items));
    }
    while (true) {
      items.push_back(parseValue(depth + 1));
      skipSpace();
      if (_pos >= _text.size()) fail("unexpected end");
      if (_text[_pos] == ',') {
        ++_pos;
        continue;
      }
      if (_text[_pos] == ']') {
        ++_pos;
        return JsonValue(std::move(items));
      }
      fail("expected ',' or ']'");
    }
  }

  unsigned parseHex4() {
    if (_pos + 4 > _text.size()) fail("short \\u escape");
    unsigned value = 0;
    for (int i = 0; i < 4; ++i) {
      char c = _text[_pos++];
      value <<= 4;
      if (c >= '0' && c <= '9')
        value |= static_cast<unsigned>(c - '0');
      else if (c >= 'a' && c <= 'f')
        value |= static_cast<unsigned>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F')
        value |= static_cast<unsigned>(c - 'A' + 10);
      else
        fail("bad \\u escape");
    }
    return value;
  }

  // Expects a code point up to 0x10FFFF that is no surrogate; parseString ensures both. The
  // leading byte carries the top bits and each following byte six more: 0xE9 becomes C3 A9, 0x20AC
  // becomes E2 82 AC.
  static void appendUtf8(std::string& out, unsigned cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

  std::string parseString() {
    ++_pos;  // the opening quote
    std::string out;
    while (true) {
      if (_pos >= _text.size()) fail("unterminated string");
      char c = _text[_pos++];
      if (c == '"') return out;
      // The cast matters where char is signed: bytes of non-ASCII UTF-8 would be negative there
      // and be refused as control characters.
      if (static_cast<unsigned char>(c) < 0x20) fail("control character in string");
      if (c != '\\') {
        out += c;
        continue;
      }
      if (_pos >= _text.size()) fail("unterminated escape");
      char e = _text[_pos++];
      switch (e) {
        case '"':
          out += '"';
          break;
        case '\\':
          out += '\\';
          break;
        case '/':
          out += '/';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          unsigned cp = parseHex4();
          if (cp >= 0xD800 && cp < 0xDC00) {
            if (!consume("\\u")) fail("lone surrogate");
            unsigned low = parseHex4();
            if (low < 0xDC00 || low >= 0xE000) fail("lone surrogate");
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          } else if (cp >= 0xDC00 && cp < 0xE000) {
            fail("lone surrogate");
          }
          appendUtf8(out, cp);
          break;
        }
        default:
          fail("bad escape");
      }
    }
  }

  JsonValue parseNumber() {
    std::size_t start = _pos;
    bool integral = true;
    if (_pos < _text.size() && _text[_pos] == '-') ++_pos;
    if (_pos >= _text.size() || !isDigit(_text[_pos])) fail("unexpected character");
    // A leading zero ends the integer part, as JSON forbids "012"; the digits left over then fail
    // in the caller.
    if (_text[_pos] == '0') {
      ++_pos;
    } else {
      while (_pos < _text.size() && isDigit(_text[_pos])) ++_pos;
    }
    if (_pos < _text.size() && _text[_pos] == '.') {
      integral = false;
      ++_pos;
      if (_pos >= _text.size() || !isDigit(_text[_pos])) fail("bad fraction");
      while (_pos < _text.size() && isDigit(_text[_pos])) ++_pos;
    }
    if (_pos < _text.size() && (_text[_pos] == 'e' || _text[_pos] == 'E')) {
      integral = false;
      ++_pos;
      if (_pos < _text.size() && (_text[_pos] == '+' || _text[_pos] == '-')) ++_pos;
      if (_pos >= _text.size() || !isDigit(_text[_pos])) fail("bad exponent");
      while (_pos < _text.size() && isDigit(_text[_pos])) ++_pos;
    }
    auto literal = _text.substr(start, _pos - start);
    // An integer beyond 64 bits, such as 9223372036854775808, fails this conversion and falls
    // through to the double below. from_chars ignores the locale, so the decimal separator is
    // always a point.
    if (integral) {
      std::int64_t value = 0;
      auto [end, ec] = std::from_chars(literal.data(), literal.data() + literal.size(), value);
      if (ec == std::errc() && end == literal.data() + literal.size()) return JsonValue(value);
    }
    double value = 0;
    auto [end, ec] = std::from_chars(literal.data(), literal.data() + literal.size(), value);
    if (ec != std::errc() && ec != std::errc::result_out_of_range) fail("bad number");
    return JsonValue(value);
  }

  static bool isDigit(char c) { return c >= '0' && c <= '9'; }

  std::string_view _text;
  std::size_t _pos = 0;
};

void dumpTo(std::string& out, const JsonValue& value) {
  if (value.isNull()) {
    out += "null";
  } else if (value.isBool()) {
    out += value.asBool() ? "true" : "false";
  } else if (value.isInt()) {
    out += std::to_string(value.asInt());
  } else if (value.isDouble()) {
    double d = value.asDouble();
    // JSON has no notation for infinities or NaN, so these read back as null, not as a double.
    if (!std::isfinite(d)) {
      out += "null";
      return;
    }
    char buffer[32];
    // Without a precision, to_chars gives the shortest text that reads back as the same double;
    // that takes at most 24 characters, so the buffer is large enough.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, d);
    std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
    out += text;
    // Keep 2.0 a double for readers that tell integers from doubles.
    if (text.find_first_of(".eE") == std::string_view::npos) out += ".0";
  } else if (value.isString()) {
    appendJsonString(out, value.asString());
  } else if (value.isArray()) {
    out += '[';
    bool first = true;
    for (const auto& item : value.asArray()) {
      if (!first) out += ',';
      first = false;
      dumpTo(out, item);
    }
    out += ']';
  } else {
    out += '{';
    bool first = true;
    for (const auto& [name, member] : value.asObject()) {
      if (!first) out += ',';
      first = false;
      appendJsonString(out, name);
      out += ':';
      dumpTo(out, member);
    }
    out += '}';
  }
}

}  // namespace

void appendJsonString(std::string& out, std::string_view text) {
  out += '"';
  for (char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char buffer[8];
          std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(c));
          out += buffer;
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

JsonValue JsonValue::parse(std::string_view text) { return Parser(text).parseDocument(); }

std::string JsonValue::dump() const {
  std::string out;
  dumpTo(out, *this);
  return out;
}

// The pointer refers into this object's vector: adding a member may move the members and leave it
// dangling.
const JsonValue* JsonValue::find(std::string_view name) const {
  if (!isObject()) return nullptr;
  for (const auto& [member, value] : asObject()) {
    if (member == name) return &value;
  }
  return nullptr;
}

JsonValue& JsonValue::set(std::string name, JsonValue value) {
  // Throws std::bad_variant_access when this is no object. The returned reference lasts only until
  // another member is added.
  auto& members = asObject();
  for (auto& [member, existing] : members) {
    if (member == name) {
      existing = std::move(value);
      return existing;
    }
  }
  members.emplace_back(std::move(name), std::move(value));
  return members.back().second;
}

}  // namespace qorm
