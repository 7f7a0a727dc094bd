#include "qorm/crypto/crc32.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QORM_CRC32_CLMUL 1
#endif

namespace qorm {
namespace {

// tables[0] is the standard byte-at-a-time table; tables[1..15] extend it so that sixteen bytes
// are folded per step ("slicing by 16"), which gives the same CRC several times faster.
struct Tables {
  std::array<std::array<std::uint32_t, 256>, 16> t{};
  constexpr Tables() {
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[0][i] = c;
    }
    for (std::uint32_t i = 0; i < 256; ++i) {
      for (int s = 1; s < 16; ++s) t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
    }
  }
};

constexpr Tables kTables;

#ifdef QORM_CRC32_CLMUL
// Folding by carry-less multiplication (Gopal et al., "Fast CRC Computation for Generic
// Polynomials Using PCLMULQDQ Instruction", Intel 2009): four 128-bit lanes are folded 64 bytes
// at a time, then into one lane, then reduced to 32 bits by Barrett reduction. The constants are
// powers of x modulo the polynomial, bit-reflected: x^(4*128+32), x^(4*128-32) for the four-lane
// fold, x^(128+32), x^(128-32) for the one-lane fold, x^64 for 128 to 64 bits, then P(x) and
// floor(x^64 / P(x)). `c` is the CRC register (inverted), `length` a multiple of 16 of at least 64.
#define QORM_CLMUL_TARGET __attribute__((target("pclmul,sse4.1")))

QORM_CLMUL_TARGET inline __m128i load128(const std::uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// One fold of `lane` over 128 bits by the constant pair `k`, adding `next`.
QORM_CLMUL_TARGET inline __m128i fold(__m128i lane, __m128i k, __m128i next) {
  const __m128i low = _mm_clmulepi64_si128(lane, k, 0x00);
  const __m128i high = _mm_clmulepi64_si128(lane, k, 0x11);
  return _mm_xor_si128(_mm_xor_si128(high, low), next);
}

// 128 bits of folded data (the CRC register already added in) to the 32-bit CRC register: first
// to 64 bits, then Barrett reduction.
QORM_CLMUL_TARGET inline std::uint32_t reduce128(__m128i a) {
  const __m128i oneLane = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);
  const __m128i to64 = _mm_set_epi64x(0, 0x0163cd6124);
  const __m128i barrett = _mm_set_epi64x(0x01f7011641, 0x01db710641);
  const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);
  __m128i x = _mm_xor_si128(_mm_srli_si128(a, 8), _mm_clmulepi64_si128(a, oneLane, 0x10));
  x = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x, low32), to64, 0x00),
                    _mm_srli_si128(x, 4));
  __m128i q = _mm_clmulepi64_si128(_mm_and_si128(x, low32), barrett, 0x10);
  q = _mm_clmulepi64_si128(_mm_and_si128(q, low32), barrett, 0x00);
  return static_cast<std::uint32_t>(_mm_extract_epi32(_mm_xor_si128(x, q), 1));
}

QORM_CLMUL_TARGET std::uint32_t foldClmul(std::uint32_t c, const std::uint8_t* data,
                                          std::size_t length) {
  const __m128i fourLanes = _mm_set_epi64x(0x01c6e41596, 0x0154442bd4);
  const __m128i oneLane = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);
  auto load = load128;

  __m128i a = _mm_xor_si128(load(data), _mm_cvtsi32_si128(static_cast<int>(c)));
  __m128i b = load(data + 16);
  __m128i d = load(data + 32);
  __m128i e = load(data + 48);
  data += 64;
  length -= 64;
  while (length >= 64) {
    a = fold(a, fourLanes, load(data));
    b = fold(b, fourLanes, load(data + 16));
    d = fold(d, fourLanes, load(data + 32));
    e = fold(e, fourLanes, load(data + 48));
    data += 64;
    length -= 64;
  }
  a = fold(a, oneLane, b);
  a = fold(a, oneLane, d);
  a = fold(a, oneLane, e);
  while (length >= 16) {
    a = fold(a, oneLane, load(data));
    data += 16;
    length -= 16;
  }
  return reduce128(a);
}

// Runs of 96 to 271 bytes (the frames of small records, a third of whose load is their checksum)
// on processors with 512-bit carry-less multiplication: every 16-byte block is folded at once by
// its own distance from the last block, four blocks per instruction, and the products are added,
// instead of folding block after block. The constants for a distance of t blocks are
// x^(128t+32) and x^(128t-32) modulo the polynomial, bit-reflected and shifted left by one, as
// those of the folds above (t = 1 gives `oneLane`, t = 4 `fourLanes`).
constexpr int kShortBlocks = 16;
constexpr std::size_t kShortFromBytes = 96;

constexpr std::uint64_t foldConstant(int exponent) {
  std::uint64_t r = 1;  // x^exponent modulo P(x) = 0x104C11DB7, in the plain bit order
  for (int i = 0; i < exponent; ++i) {
    r <<= 1;
    if (r & (std::uint64_t{1} << 32)) r ^= 0x104C11DB7u;
  }
  std::uint64_t reflected = 0;
  for (int bit = 0; bit < 32; ++bit) {
    if (r & (std::uint64_t{1} << bit)) reflected |= std::uint64_t{1} << (31 - bit);
  }
  return reflected << 1;
}

// For block j of a run of kShortBlocks blocks, at [2j] the constant for its low half and at
// [2j + 1] that for its high half (the last block is added as it is). A run of m blocks uses the
// constants of the last m blocks.
struct ShortFoldConstants {
  alignas(64) std::array<std::uint64_t, 2 * kShortBlocks> k{};
  constexpr ShortFoldConstants() {
    for (int j = 0; j + 1 < kShortBlocks; ++j) {
      const int t = kShortBlocks - 1 - j;
      k[static_cast<std::size_t>(2 * j)] = foldConstant(128 * t + 32);
      k[static_cast<std::size_t>(2 * j + 1)] = foldConstant(128 * t - 32);
    }
  }
};
constexpr ShortFoldConstants kShortFold;
static_assert(kShortFold.k[2 * (kShortBlocks - 2)] == 0x01751997d0 &&
                  kShortFold.k[2 * (kShortBlocks - 2) + 1] == 0x00ccaa009e &&
                  kShortFold.k[2 * (kShortBlocks - 5)] == 0x0154442bd4 &&
                  kShortFold.k[2 * (kShortBlocks - 5) + 1] == 0x01c6e41596,
              "the short fold's constants are those of the folds by one and by four blocks");

#define QORM_WIDE_CLMUL_TARGET \
  __attribute__((target("pclmul,sse4.1,avx2,avx512f,avx512vl,avx512bw,vpclmulqdq")))

// `blocks` of 16 bytes, 2 to kShortBlocks.
QORM_WIDE_CLMUL_TARGET std::uint32_t foldShortWide(std::uint32_t c, const std::uint8_t* data,
                                                   std::size_t blocks) {
  const std::size_t last = blocks - 1;  // the blocks folded onto the last one
  const std::uint64_t* k = kShortFold.k.data() + 2 * (kShortBlocks - blocks);
  __m512i sum = _mm512_zextsi128_si512(load128(data + 16 * last));
  const __m512i crc = _mm512_zextsi128_si512(_mm_cvtsi32_si128(static_cast<int>(c)));
  for (std::size_t j = 0; j < last; j += 4) {
    const std::size_t n = std::min<std::size_t>(4, last - j);
    const auto mask = static_cast<__mmask8>((1u << (2 * n)) - 1);
    __m512i block = _mm512_maskz_loadu_epi64(mask, data + 16 * j);
    if (j == 0) block = _mm512_xor_si512(block, crc);
    const __m512i constants = _mm512_maskz_loadu_epi64(mask, k + 2 * j);
    sum = _mm512_xor_si512(sum, _mm512_xor_si512(_mm512_clmulepi64_epi128(block, constants, 0x00),
                                                 _mm512_clmulepi64_epi128(block, constants, 0x11)));
  }
  // The zero-masked forms: the plain ones start from an undefined register, which GCC 12 warns
  // of.
  const __m256i half = _mm256_xor_si256(_mm512_maskz_extracti64x4_epi64(0xF, sum, 0),
                                        _mm512_maskz_extracti64x4_epi64(0xF, sum, 1));
  return reduce128(_mm_xor_si128(_mm256_castsi256_si128(half), _mm256_extracti128_si256(half, 1)));
}

// The CRC register to start from so that it reaches `target` after `zeros` zero bytes: the
// register a run of p bytes must start from when p zero bytes are put in front of it to make its
// length a multiple of 16. Each zero byte maps the register c to t[c & 0xFF] ^ (c >> 8); the top
// bytes of the table's entries all differ, so each step is undone by finding the entry whose top
// byte is the register's.
constexpr std::uint32_t registerBefore(std::uint32_t target, int zeros) {
  std::uint32_t c = target;
  for (int step = 0; step < zeros; ++step) {
    std::uint32_t index = 0;
    while ((kTables.t[0][index] >> 24) != (c >> 24)) ++index;
    c = ((c ^ kTables.t[0][index]) << 8) | index;
  }
  return c;
}

struct PaddedStarts {
  std::array<std::uint32_t, 16> c{};
  constexpr PaddedStarts() {
    for (int zeros = 0; zeros < 16; ++zeros) {
      c[static_cast<std::size_t>(zeros)] = registerBefore(0xFFFFFFFFu, zeros);
    }
  }
};
constexpr PaddedStarts kPaddedStarts;

// A run of 96 to 256 bytes from the start (the register preset), with the zero bytes in front
// that make it whole blocks: no byte is left for the tables, and each 64 bytes are one load (the
// padding's bytes are masked off, so nothing before the run is read). Folded into four 128-bit
// lanes whose sum reduces to the run's register.
QORM_WIDE_CLMUL_TARGET inline __m512i foldShortPadded(const std::uint8_t* data,
                                                      std::size_t length) {
  const std::size_t pad = (16 - length % 16) % 16;
  const std::size_t blocks = (length + pad) / 16;
  const std::uint8_t* base = data - pad;
  const std::size_t last = blocks - 1;
  const std::uint64_t* k = kShortFold.k.data() + 2 * (kShortBlocks - blocks);
  // The block folded onto: the run's last 16 bytes, never in the padding (the run has 96).
  __m512i sum = _mm512_zextsi128_si512(load128(base + 16 * last));
  const __m512i start =
      _mm512_zextsi128_si512(_mm_cvtsi32_si128(static_cast<int>(kPaddedStarts.c[pad])));
  for (std::size_t j = 0; j < last; j += 4) {
    const std::size_t n = std::min<std::size_t>(4, last - j);
    const auto words = static_cast<__mmask8>((1u << (2 * n)) - 1);
    __m512i block;
    if (j == 0) {
      // Bytes before the run read as zeros; n is 4 here, as a run has at least 6 blocks.
      block = _mm512_maskz_loadu_epi8(~std::uint64_t{0} << pad, base);
      block = _mm512_xor_si512(block, start);
    } else {
      block = _mm512_maskz_loadu_epi64(words, base + 16 * j);
    }
    const __m512i constants = _mm512_maskz_loadu_epi64(words, k + 2 * j);
    sum = _mm512_xor_si512(sum, _mm512_xor_si512(_mm512_clmulepi64_epi128(block, constants, 0x00),
                                                 _mm512_clmulepi64_epi128(block, constants, 0x11)));
  }
  return sum;
}

QORM_WIDE_CLMUL_TARGET std::uint32_t crcShortPadded(const std::uint8_t* data, std::size_t length) {
  const __m512i sum = foldShortPadded(data, length);
  const __m256i half = _mm256_xor_si256(_mm512_maskz_extracti64x4_epi64(0xF, sum, 0),
                                        _mm512_maskz_extracti64x4_epi64(0xF, sum, 1));
  return ~reduce128(_mm_xor_si128(_mm256_castsi256_si128(half), _mm256_extracti128_si256(half, 1)));
}

// reduce128 on the four 128-bit lanes at once: lane r of `a` to the CRC register of run r.
QORM_WIDE_CLMUL_TARGET inline void reduce128x4(__m512i a, std::uint32_t* registers) {
  const __m512i oneLane = _mm512_broadcast_i32x4(_mm_set_epi64x(0x00ccaa009e, 0x01751997d0));
  const __m512i to64 = _mm512_broadcast_i32x4(_mm_set_epi64x(0, 0x0163cd6124));
  const __m512i barrett = _mm512_broadcast_i32x4(_mm_set_epi64x(0x01f7011641, 0x01db710641));
  const __m512i low32 = _mm512_broadcast_i32x4(_mm_setr_epi32(~0, 0, ~0, 0));
  __m512i x =
      _mm512_xor_si512(_mm512_bsrli_epi128(a, 8), _mm512_clmulepi64_epi128(a, oneLane, 0x10));
  x = _mm512_xor_si512(_mm512_clmulepi64_epi128(_mm512_and_si512(x, low32), to64, 0x00),
                       _mm512_bsrli_epi128(x, 4));
  __m512i q = _mm512_clmulepi64_epi128(_mm512_and_si512(x, low32), barrett, 0x10);
  q = _mm512_clmulepi64_epi128(_mm512_and_si512(q, low32), barrett, 0x00);
  alignas(64) std::uint32_t words[16];
  _mm512_store_si512(words, _mm512_xor_si512(x, q));
  for (int r = 0; r < 4; ++r) registers[r] = words[4 * r + 1];
}

// Four whole runs of 96 to 256 bytes as crcShortPadded computes each, side by side: each run's
// blocks are folded as there, and the four folded lanes of each run are summed into one lane of a
// register, so that the reduction to 32 bits is done for all four at once.
QORM_WIDE_CLMUL_TARGET void crcShortPadded4(const std::uint8_t* const* data,
                                            const std::size_t* lengths, std::uint32_t* crcs) {
  __m512i sum[4];
#pragma GCC unroll 4
  for (int r = 0; r < 4; ++r) sum[r] = foldShortPadded(data[r], lengths[r]);
  // Lane r of `total` is the sum of the four lanes of sum[r].
  const __m512i a = _mm512_xor_si512(_mm512_shuffle_i64x2(sum[0], sum[1], 0x44),
                                     _mm512_shuffle_i64x2(sum[0], sum[1], 0xEE));
  const __m512i b = _mm512_xor_si512(_mm512_shuffle_i64x2(sum[2], sum[3], 0x44),
                                     _mm512_shuffle_i64x2(sum[2], sum[3], 0xEE));
  const __m512i total =
      _mm512_xor_si512(_mm512_shuffle_i64x2(a, b, 0x88), _mm512_shuffle_i64x2(a, b, 0xDD));
  std::uint32_t registers[4];
  reduce128x4(total, registers);
  for (int r = 0; r < 4; ++r) crcs[r] = ~registers[r];
}

// Chosen once, when the processor is first asked.
bool hasClmul() {
  static const bool has = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  return has;
}
bool hasWideClmul() {
  static const bool has = hasClmul() && __builtin_cpu_supports("avx2") &&
                          __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
                          __builtin_cpu_supports("avx512bw") &&
                          __builtin_cpu_supports("vpclmulqdq");
  return has;
}
#endif

// The rest of a run by the tables: `c` is the CRC register (inverted) of what came before.
std::uint32_t updateByTables(std::uint32_t c, const std::uint8_t* data, std::size_t length);

}  // namespace

void Crc32::computeEach(const std::uint8_t* const* data, const std::size_t* lengths,
                        std::uint32_t* crcs, std::size_t count) {
  std::size_t i = 0;
#ifdef QORM_CRC32_CLMUL
  auto isShort = [&](std::size_t r) {
    return lengths[r] >= kShortFromBytes && lengths[r] <= 16 * kShortBlocks;
  };
  if (hasWideClmul()) {
    for (; i + 4 <= count; i += 4) {
      if (isShort(i) && isShort(i + 1) && isShort(i + 2) && isShort(i + 3)) {
        crcShortPadded4(data + i, lengths + i, crcs + i);
      } else {
        for (std::size_t r = i; r < i + 4; ++r) crcs[r] = update(0, data[r], lengths[r]);
      }
    }
  }
#endif
  for (; i < count; ++i) crcs[i] = update(0, data[i], lengths[i]);
}

std::uint32_t Crc32::update(std::uint32_t crc, const std::uint8_t* data, std::size_t length) {
  std::uint32_t c = ~crc;
#ifdef QORM_CRC32_CLMUL
  // A whole short run (a frame's): padded in front to whole blocks, which needs the register to
  // start from the preset.
  if (crc == 0 && length >= kShortFromBytes && length <= 16 * kShortBlocks && hasWideClmul()) {
    return crcShortPadded(data, length);
  }
  if (length >= kShortFromBytes && length < 16 * (kShortBlocks + 1) && hasWideClmul()) {
    const std::size_t folded = length & ~std::size_t{15};
    c = foldShortWide(c, data, folded / 16);
    data += folded;
    length -= folded;
  } else if (length >= 64 && hasClmul()) {
    const std::size_t folded = length & ~std::size_t{15};
    c = foldClmul(c, data, folded);
    data += folded;
    length -= folded;
  }
#endif
  return ~updateByTables(c, data, length);
}

namespace {

std::uint32_t updateByTables(std::uint32_t c, const std::uint8_t* data, std::size_t length) {
  const auto& t = kTables.t;
  auto load = [](const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
  };
  while (length >= 16) {
    const std::uint32_t a = c ^ load(data);
    const std::uint32_t b = load(data + 4);
    const std::uint32_t d = load(data + 8);
    const std::uint32_t e = load(data + 12);
    c = t[15][a & 0xFF] ^ t[14][(a >> 8) & 0xFF] ^ t[13][(a >> 16) & 0xFF] ^ t[12][a >> 24] ^
        t[11][b & 0xFF] ^ t[10][(b >> 8) & 0xFF] ^ t[9][(b >> 16) & 0xFF] ^ t[8][b >> 24] ^
        t[7][d & 0xFF] ^ t[6][(d >> 8) & 0xFF] ^ t[5][(d >> 16) & 0xFF] ^ t[4][d >> 24] ^
        t[3][e & 0xFF] ^ t[2][(e >> 8) & 0xFF] ^ t[1][(e >> 16) & 0xFF] ^ t[0][e >> 24];
    data += 16;
    length -= 16;
  }
  while (length >= 8) {
    const std::uint32_t lo = c ^ (std::uint32_t(data[0]) | std::uint32_t(data[1]) << 8 |
                                  std::uint32_t(data[2]) << 16 | std::uint32_t(data[3]) << 24);
    c = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
        t[3][data[4]] ^ t[2][data[5]] ^ t[1][data[6]] ^ t[0][data[7]];
    data += 8;
    length -= 8;
  }
  while (length-- > 0) c = t[0][(c ^ *data++) & 0xFF] ^ (c >> 8);
  return c;
}

}  // namespace

}  // namespace qorm
