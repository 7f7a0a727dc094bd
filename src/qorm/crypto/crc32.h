// Crc32: the CRC-32 of IEEE 802.3 (as zlib and PNG compute it) that guards every frame.
//
// Contract: reflected polynomial 0xEDB88320, register preset 0xFFFFFFFF, final XOR 0xFFFFFFFF; no
// key or seed. compute("123456789") == 0xCBF43926. update() continues a running CRC: pass the
// previous result as crc (0 for the start) to checksum data in pieces. On x86 processors with
// carry-less multiplication (PCLMULQDQ, checked at run time) runs of 64 bytes and more are folded
// with it, those of 96 to 271 bytes with its 512-bit form (VPCLMULQDQ with AVX-512 F, VL and BW)
// where there is one, whole runs of up to 256 bytes without a byte left for the tables; everything
// else goes through slicing-by-16 tables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace qorm {

class Crc32 {
 public:
  static std::uint32_t compute(std::span<const std::uint8_t> bytes) {
    return update(0, bytes.data(), bytes.size());
  }
  // CRC of bytes[offset, offset + length); the range must lie within bytes.
  static std::uint32_t compute(std::span<const std::uint8_t> bytes, std::size_t offset,
                               std::size_t length) {
    return update(0, bytes.data() + offset, length);
  }
  static std::uint32_t update(std::uint32_t crc, const std::uint8_t* data, std::size_t length);
  // The CRCs of `count` separate runs, crcs[i] = compute of data[i][0, lengths[i]): the runs of a
  // load's frames, folded four at a time where the processor has the 512-bit form, so that the
  // work of one overlaps that of the others.
  static void computeEach(const std::uint8_t* const* data, const std::size_t* lengths,
                          std::uint32_t* crcs, std::size_t count);
};

}  // namespace qorm
