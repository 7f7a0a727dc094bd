// Strict UTF-8 checks shared by the value writer and reader.
//
// Contract: isValidUtf8 accepts exactly the well-formed UTF-8 of the Unicode standard (no overlong
// forms, no encoded surrogates, nothing above U+10FFFF). checkUtf8 throws FormatError naming the
// byte position of the first malformed sequence.
#pragma once

#include <cstddef>
#include <string_view>

namespace qorm {

// Position of the first byte of the first malformed sequence, or npos when the text is well formed.
std::size_t findInvalidUtf8(std::string_view text);
inline bool isValidUtf8(std::string_view text) {
  return findInvalidUtf8(text) == std::string_view::npos;
}
void checkUtf8(std::string_view text);

}  // namespace qorm
