// Collects small writes into one buffer and hands it to the file in large writes; used by
// compaction to write the new box file.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "qorm/io/file_system.h"

namespace qorm {

class BufferedFileWriter {
 public:
  static constexpr std::size_t maxBufferSize = 64000;

  explicit BufferedFileWriter(File& file) : _file(file) {}

  // Copies the bytes; writes the buffer to the file once it holds maxBufferSize bytes or more.
  void add(std::span<const std::uint8_t> bytes);
  // Writes whatever the buffer holds in one write and empties it.
  void flush();

 private:
  File& _file;
  std::vector<std::uint8_t> _builder;
};

}  // namespace qorm
