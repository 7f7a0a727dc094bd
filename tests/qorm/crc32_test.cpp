// CRC-32 against zlib's, the reference implementation of the same standard checksum.

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string_view>
#include <vector>

#include "qorm/crypto/crc32.h"

namespace {

using qorm::Crc32;

TEST(Crc32, StandardCheckValue) {
  const std::string_view digits = "123456789";
  EXPECT_EQ(Crc32::compute({reinterpret_cast<const std::uint8_t*>(digits.data()), digits.size()}),
            0xCBF43926u);
  EXPECT_EQ(Crc32::compute(std::span<const std::uint8_t>()), 0u);
}

TEST(Crc32, EqualsZlibOnRandomInputs) {
  std::mt19937_64 random(20240611);
  for (int round = 0; round < 2000; ++round) {
    // Mostly short inputs (every tail length of the 8-byte loop), some long ones.
    const std::size_t size = round % 10 == 0 ? random() % 100000 : random() % 64;
    std::vector<std::uint8_t> bytes(size + 16);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    const std::size_t offset = random() % 16;  // unaligned starts too
    const auto expected =
        static_cast<std::uint32_t>(crc32(0L, bytes.data() + offset, static_cast<uInt>(size)));
    ASSERT_EQ(Crc32::compute(bytes, offset, size), expected) << size << " at " << offset;
  }
}

// Every length up to well past the short runs (the frames of small records take a path of their
// own on some processors), at every alignment of the start.
TEST(Crc32, EqualsZlibAtEveryLengthAndAlignment) {
  std::mt19937 random(11);
  std::vector<std::uint8_t> bytes(720);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  for (std::size_t size = 0; size <= 700; ++size) {
    for (std::size_t offset = 0; offset < 16; ++offset) {
      const auto expected =
          static_cast<std::uint32_t>(crc32(0L, bytes.data() + offset, static_cast<uInt>(size)));
      ASSERT_EQ(Crc32::compute(bytes, offset, size), expected) << size << " at " << offset;
    }
  }
}

// Several separate runs at once, as a load checks the frames of a window: each result is that
// run's own checksum, whatever the lengths of the runs beside it (four short ones are folded side
// by side), and no run's bytes are read outside it (each lies at the very start and end of a
// buffer of its own size).
TEST(Crc32, EachOfSeveralRunsEqualsZlib) {
  std::mt19937 random(23);
  auto lengthOf = [&](int round) -> std::size_t {
    switch (round % 4) {
      case 0:
        return 96 + random() % 161;  // all short: the side-by-side fold
      case 1:
        return 80 + random() % 200;  // around the ends of the short runs
      case 2:
        return random() % 96;
      default:
        return random() % 2000;
    }
  };
  for (int round = 0; round < 3000; ++round) {
    const std::size_t count = random() % 10;
    std::vector<std::vector<std::uint8_t>> runs(count);
    std::vector<const std::uint8_t*> data(count);
    std::vector<std::size_t> lengths(count);
    for (std::size_t r = 0; r < count; ++r) {
      runs[r].resize(lengthOf(round));
      for (auto& b : runs[r]) b = static_cast<std::uint8_t>(random());
      data[r] = runs[r].data();
      lengths[r] = runs[r].size();
    }
    std::vector<std::uint32_t> crcs(count);
    Crc32::computeEach(data.data(), lengths.data(), crcs.data(), count);
    for (std::size_t r = 0; r < count; ++r) {
      ASSERT_EQ(crcs[r], static_cast<std::uint32_t>(
                             crc32(0L, runs[r].data(), static_cast<uInt>(lengths[r]))))
          << "round " << round << " run " << r << " of " << lengths[r] << " bytes";
    }
  }
}

TEST(Crc32, UpdateContinuesARunningChecksum) {
  std::mt19937 random(7);
  std::vector<std::uint8_t> bytes(1000);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  std::uint32_t running = 0;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t piece = std::min<std::size_t>(random() % 37, bytes.size() - at);
    running = Crc32::update(running, bytes.data() + at, piece);
    at += piece;
  }
  EXPECT_EQ(running, Crc32::compute(bytes));
}

}  // namespace
