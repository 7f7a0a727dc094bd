/*
 * Gathers bytes until maxBufferSize is reached; a shorter tail gets to the file only through an
 * explicit flush().
 */
#include "qorm/io/buffered_file_writer.h"

namespace qorm {

void BufferedFileWriter::add(std::span<const std::uint8_t> bytes) {
  _builder.insert(_builder.end(), bytes.begin(), bytes.end());
  if (_builder.size() >= maxBufferSize) flush();
}

void BufferedFileWriter::flush() {
  if (_builder.empty()) return;
  _file.write(_builder);
  _builder.clear();
}

}  // namespace qorm
