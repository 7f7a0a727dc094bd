// Streams a file front to back through one growing buffer; used by compaction to copy frames as
// raw bytes without holding the whole box file in memory.
#pragma once

#include <cstdint>
#include <vector>

#include "qorm/io/file_system.h"

namespace qorm {

class BufferedFileReader {
 public:
  static constexpr std::size_t defaultBufferSize = 64000;

  // Reads `file` from its current position.
  explicit BufferedFileReader(File& file, std::size_t bufferSize = defaultBufferSize);

  // Makes at least n unread bytes available when the file still has them; returns how many unread
  // bytes the buffer holds now (fewer than n only at the end of the file). A request larger than
  // the buffer grows it to exactly n bytes; it never shrinks.
  std::size_t loadBytes(std::size_t n);

  // Unread bytes in the buffer.
  std::size_t remaining() const { return _bufferSize - _bufferOffset; }
  // The next unread bytes; valid until the next loadBytes.
  const std::uint8_t* peek() const { return _buffer.data() + _bufferOffset; }
  // Consumes n of the unread bytes (n <= remaining()).
  void skip(std::size_t n) { _bufferOffset += n; }
  // The file position of the next unread byte.
  std::uint64_t filePosition() const { return _fileOffset - remaining(); }

 private:
  File& _file;
  std::vector<std::uint8_t> _buffer;
  std::size_t _bufferSize = 0;
  std::size_t _bufferOffset = 0;
  std::uint64_t _fileOffset;
};

}  // namespace qorm
