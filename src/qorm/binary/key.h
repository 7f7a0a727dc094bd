// Keys of box entries: an integer or a text.
//
// Contract:
// - A Key holds an int64 or a UTF-8 std::string. Only integer keys 0 .. 4,294,967,295 and text keys
//   of at most 255 UTF-8 bytes (well-formed UTF-8) fit a frame; checkKey throws QormError for any
//   other key, with a message saying which limit was broken. The writer calls it for every key it
//   writes; the box should call it at put time so that nothing reaches the keystore.
// - keyToString: the decimal integer or the text itself (as frames and messages show keys).
// - keyHash: the hash Frame.hashCode and the keystore use.
// Ordering of keys (integers first, then texts) is the keystore's business, not defined here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>

namespace qorm {

using Key = std::variant<std::int64_t, std::string>;

inline constexpr std::int64_t kMaxIntKey = 4294967295LL;
inline constexpr std::size_t kMaxTextKeyBytes = 255;

void checkKey(const Key& key);
std::string keyToString(const Key& key);
std::size_t keyHash(const Key& key);

}  // namespace qorm
