// FrameHelper: replays the bytes of a box file into a keystore.
//
// Contract:
// - FrameInserter is what replay needs of a keystore; the box's Keystore implements it. insert()
//   applies one frame (a deletion removes its key, a value frame replaces the key's frame) and
//   returns the frame it displaced, or nullptr.
// - FrameReplay inserts frames in file order with notify false, from bytes handed to it piece by
//   piece (feed), so that a file can be read through a small window. Values that are one long
//   text stay in one TextBlock of the replay, which the frames holding them keep
//   (Frame::pendingText). A frame that is short, torn or fails its checksum ends the replay:
//   failedAt() is then its position (nothing from there on is read), else -1. A frame whose
//   checksum matches but whose content cannot be decoded throws that error; frames inserted
//   before it stay inserted. Errors thrown by insert() propagate too.
// - framesFromBytes replays one buffer that holds a whole file: -1 when it holds nothing but
//   complete, valid frames, else the position of the first frame that is not.
#pragma once

#include <cstdint>
#include <optional>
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

class FrameReplay {
 public:
  // `expectedBytes`: about how many bytes of frames will be fed (the file's length).
  FrameReplay(FrameInserter& keystore, const TypeRegistryImpl* registry, std::size_t expectedBytes);
  ~FrameReplay();
  FrameReplay(const FrameReplay&) = delete;
  FrameReplay& operator=(const FrameReplay&) = delete;

  // Replays the complete frames at the start of `bytes`, whose first byte is at file position
  // `position`, and returns how many bytes they took. The frame cut off at the end waits for the
  // next feed with those bytes again in front, unless `last` says that the file ends there: then
  // it is a torn frame. wanted() is the size that frame needs (at least 4 bytes).
  std::size_t feed(std::span<const std::uint8_t> bytes, std::uint64_t position, bool last);
  std::size_t wanted() const { return _wanted; }
  std::int64_t failedAt() const { return _failedAt; }

 private:
  // The checksums of the complete frames from `at` on (up to kChecked of them) are computed at
  // once, and compared with the ones the frames hold: small frames' checksums then overlap.
  static constexpr std::size_t kChecked = 8;
  struct Checked {
    std::size_t at[kChecked];
    bool matched[kChecked];
    std::size_t count = 0;
    std::size_t next = 0;
  };
  static void checkAhead(std::span<const std::uint8_t> bytes, std::size_t at, Checked& checked);

  FrameInserter& _keystore;
  const TypeRegistryImpl* _registry;
  std::optional<detail::FrameRunScope> _frameRun{std::in_place};  // frames' memory, no lock each
  TextBlock* _texts = nullptr;
  std::optional<TextCredit> _credit;  // the frames' references to _texts
  std::size_t _wanted = 4;
  std::int64_t _failedAt = -1;
};

class FrameHelper {
 public:
  virtual ~FrameHelper() = default;
  std::int64_t framesFromBytes(std::span<const std::uint8_t> bytes, FrameInserter& keystore,
                               const TypeRegistryImpl* registry);
};

}  // namespace qorm
