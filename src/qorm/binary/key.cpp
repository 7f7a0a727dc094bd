/*
 * Enforces the key limits of a frame and gives keys their text and hash. Each function asks for
 * the integer alternative first and otherwise reads the text, the other of the two a Key can hold.
 */
#include "qorm/binary/key.h"

#include <functional>

#include "qorm/util/qorm_error.h"
#include "qorm/util/utf8.h"

namespace qorm {

void checkKey(const Key& key) {
  if (const auto* i = std::get_if<std::int64_t>(&key)) {
    if (*i < 0 || *i > kMaxIntKey) {
      throw QormError("Integer key " + std::to_string(*i) +
                      " not allowed. Integer keys must be in the range 0 <= key <= 4294967295.");
    }
    return;
  }
  const auto& text = std::get<std::string>(key);
  // size() counts bytes, not characters: 128 two-byte letters make 256 and are refused.
  if (text.size() > kMaxTextKeyBytes) {
    throw QormError("Text key of " + std::to_string(text.size()) +
                    " bytes not allowed. Text keys can have at most 255 bytes in UTF-8.");
  }
  if (!isValidUtf8(text)) throw QormError("Text key not allowed: it is not valid UTF-8.");
}

// Integer 5 and text "5" both give "5", so the result alone does not identify a key.
std::string keyToString(const Key& key) {
  if (const auto* i = std::get_if<std::int64_t>(&key)) return std::to_string(*i);
  return std::get<std::string>(key);
}

std::size_t keyHash(const Key& key) {
  if (const auto* i = std::get_if<std::int64_t>(&key)) return std::hash<std::int64_t>()(*i);
  return std::hash<std::string>()(std::get<std::string>(key));
}

}  // namespace qorm
