// FrameIoHelper: loads a box file into a keystore.
//
// Contract: framesFromFile reads the file front to back through one window of kWindowBytes
// (grown only for a frame longer than that) and replays it (FrameReplay); it returns -1 when the
// file held nothing but valid frames, otherwise the position where the readable data ends. Decode
// errors inside frames with a valid checksum propagate, as do read errors. The number of bytes it
// read is stored in `lengthRead` when given: that, not a length asked for earlier, is where the
// next frame belongs.
//
// Why a window: the bytes of the file are needed only while their frame is decoded (texts are
// copied into the replay's block). Mapping or reading the whole file makes the process touch as
// much fresh memory as the file is large, page by page, which costs more than decoding it; a
// window reused for the whole file (and kept for the next load on the same thread) stays in the
// cache.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qorm/binary/frame_helper.h"
#include "qorm/io/file_system.h"

namespace qorm {

class FrameIoHelper : public FrameHelper {
 public:
  static constexpr std::size_t kWindowBytes = 64 * 1024;

  explicit FrameIoHelper(FileSystem& fs) : _fs(fs) {}

  std::vector<std::uint8_t> readFile(const std::string& path) { return _fs.readFile(path); }
  std::int64_t framesFromFile(const std::string& path, FrameInserter& keystore,
                              const TypeRegistryImpl* registry,
                              std::uint64_t* lengthRead = nullptr);
  std::int64_t framesFromFile(File& file, FrameInserter& keystore, const TypeRegistryImpl* registry,
                              std::uint64_t* lengthRead = nullptr);

 private:
  FileSystem& _fs;
};

}  // namespace qorm
