// FrameIoHelper: loads a box file into a keystore.
//
// Contract: framesFromFile maps (or reads) the whole file in one piece and replays it
// (FrameHelper); it returns -1 when the file held nothing but valid frames, otherwise the position
// where the readable data ends. Decode errors inside frames with a valid checksum propagate. The
// number of bytes it read is stored in `lengthRead` when given: that, not a length asked for
// earlier, is where the next frame belongs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qorm/binary/frame_helper.h"
#include "qorm/io/file_system.h"

namespace qorm {

class FrameIoHelper : public FrameHelper {
 public:
  explicit FrameIoHelper(FileSystem& fs) : _fs(fs) {}

  std::vector<std::uint8_t> readFile(const std::string& path) { return _fs.readFile(path); }
  std::int64_t framesFromFile(const std::string& path, FrameInserter& keystore,
                              const TypeRegistryImpl* registry,
                              std::uint64_t* lengthRead = nullptr);

 private:
  FileSystem& _fs;
};

}  // namespace qorm
