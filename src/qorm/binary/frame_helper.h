// FrameHelper: replays the bytes of a box file into a keystore.
//
// Contract:
// - FrameInserter is what replay needs of a keystore; the box's Keystore implements it. insert()
//   applies one frame (a deletion removes its key, a value frame replaces the key's frame) and
//   returns the frame it displaced, or nullptr.
// - framesFromBytes reads frames from position 0 in file order and inserts each with notify false.
//   Values that are one long text stay in one TextBlock of the replay, which the frames holding
//   them keep (Frame::pendingText). It returns -1 when the bytes hold nothing but complete, valid
//   frames, else the position of the first frame that is short, torn or fails its checksum (nothing
//   from there on is read). A frame whose checksum matches but whose content cannot be decoded
//   throws that error; frames inserted before it stay inserted. Errors thrown by insert() propagate
//   too.
#pragma once

#include <cstdint>
#include <span>

#include "qorm/binary/frame.h"

namespace qorm {

class TypeRegistryImpl;

class FrameInserter {
 public:
  virtual ~FrameInserter() = default;
  virtual FramePtr insert(FramePtr frame, bool notify) = 0;
  // Told before a replay how many bytes of frames follow, so that memory for them can be taken
  // in large pieces.
  virtual void expectBytes(std::size_t /*bytes*/) {}
};

class FrameHelper {
 public:
  virtual ~FrameHelper() = default;
  std::int64_t framesFromBytes(std::span<const std::uint8_t> bytes, FrameInserter& keystore,
                               const TypeRegistryImpl* registry);
};

}  // namespace qorm
