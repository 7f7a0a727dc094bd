#include "qorm/io/frame_io_helper.h"

namespace qorm {

std::int64_t FrameIoHelper::framesFromFile(const std::string& path, FrameInserter& keystore,
                                           const TypeRegistryImpl* registry) {
  auto bytes = readFile(path);
  return framesFromBytes(bytes, keystore, registry);
}

}  // namespace qorm
