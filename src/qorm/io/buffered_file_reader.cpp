/*
 * Refilling moves the unread tail to the front of the buffer and reads the file into the space
 * behind it.
 */
#include "qorm/io/buffered_file_reader.h"

#include <cstring>

namespace qorm {

BufferedFileReader::BufferedFileReader(File& file, std::size_t bufferSize)
    : _file(file), _buffer(bufferSize), _fileOffset(file.position()) {}

std::size_t BufferedFileReader::loadBytes(std::size_t n) {
  auto left = remaining();
  if (left >= n) return left;
  if (_buffer.size() < n) {
    std::vector<std::uint8_t> bigger(n);
    std::memcpy(bigger.data(), _buffer.data() + _bufferOffset, left);
    _buffer.swap(bigger);
  } else {
    std::memmove(_buffer.data(), _buffer.data() + _bufferOffset, left);
  }
  _bufferOffset = 0;
  // Asks for all the free space, not just n: with 100 unread bytes in a 64000-byte buffer it
  // requests 63900.
  auto read = _file.read(std::span(_buffer).subspan(left));
  _bufferSize = left + read;
  _fileOffset += read;
  return _bufferSize;
}

}  // namespace qorm
