#include "qorm/io/frame_io_helper.h"

namespace qorm {

std::int64_t FrameIoHelper::framesFromFile(const std::string& path, FrameInserter& keystore,
                                           const TypeRegistryImpl* registry,
                                           std::uint64_t* lengthRead) {
  auto file = _fs.mapFile(path);
  const auto bytes = file->bytes();
  if (lengthRead) *lengthRead = bytes.size();
  return framesFromBytes(bytes, keystore, registry);
}

}  // namespace qorm
