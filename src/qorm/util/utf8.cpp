#include "qorm/util/utf8.h"

#include <cstdint>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "qorm/util/qorm_error.h"

namespace qorm {

std::size_t findInvalidUtf8(std::string_view text) {
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
#if defined(__SSE2__)
    // Texts are mostly ASCII: skip 64 such bytes per step, then 16, in vector registers (as
    // 64-bit words the compiler went through the stack for them).
    while (n - i >= 64) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 16));
      const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 32));
      const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 48));
      if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d))) != 0) break;
      i += 64;
    }
    while (n - i >= 16) {
      if (_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i))) != 0) break;
      i += 16;
    }
    // Fewer than 16 left: the last 16 bytes of the text, read at once, tell whether they are all
    // ASCII (those before i among them were checked already).
    if (i < n && n - i < 16 && n >= 16 &&
        _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + n - 16))) == 0) {
      break;
    }
#else
    // Texts are mostly ASCII: skip 32 such bytes per step, then eight.
    while (n - i >= 32) {
      std::uint64_t words[4];
      std::memcpy(words, s + i, 32);
      if ((words[0] | words[1] | words[2] | words[3]) & 0x8080808080808080ULL) break;
      i += 32;
    }
#endif
    while (n - i >= 8) {
      std::uint64_t word;
      std::memcpy(&word, s + i, 8);
      if (word & 0x8080808080808080ULL) break;
      i += 8;
    }
    // Fewer than eight left: the last eight bytes of the text, read at once, tell whether they are
    // all ASCII (those before i among them were checked already).
    if (i < n && n - i < 8 && n >= 8) {
      std::uint64_t word;
      std::memcpy(&word, s + n - 8, 8);
      if (!(word & 0x8080808080808080ULL)) break;
    }
    if (i >= n) break;
    const std::uint8_t b = s[i];
    if (b < 0x80) {
      ++i;
      continue;
    }
    std::size_t len;
    std::uint8_t lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (b >= 0xC2 && b <= 0xDF) {
      len = 2;
    } else if (b == 0xE0) {
      len = 3, lo = 0xA0;  // no overlong forms
    } else if (b == 0xED) {
      len = 3, hi = 0x9F;  // no surrogates
    } else if (b >= 0xE1 && b <= 0xEF) {
      len = 3;
    } else if (b == 0xF0) {
      len = 4, lo = 0x90;
    } else if (b >= 0xF1 && b <= 0xF3) {
      len = 4;
    } else if (b == 0xF4) {
      len = 4, hi = 0x8F;  // nothing above U+10FFFF
    } else {
      return i;
    }
    if (n - i < len) return i;
    if (s[i + 1] < lo || s[i + 1] > hi) return i;
    for (std::size_t k = 2; k < len; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) return i;
    }
    i += len;
  }
  return std::string_view::npos;
}

void checkUtf8(std::string_view text) {
  const std::size_t at = findInvalidUtf8(text);
  if (at != std::string_view::npos) {
    throw FormatError("Invalid UTF-8 (at offset " + std::to_string(at) + ")");
  }
}

}  // namespace qorm
