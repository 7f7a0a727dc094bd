// FrameHelper: replays the bytes of a box file into a keystore.
//
// Contract:
// - FrameInserter is what replay needs of a keystore; the box's Keystore implements it. insert()
//   applies one frame (a deletion removes its key, a value frame replaces the key's frame) and
//   returns the frame it displaced, or nullptr.
// - FrameReplay inserts frames in file order with notify false, from bytes handed to it piece by
//   piece (feed), so that a file can be read through a small window. Values that are one long
//   text stay in TextBlocks of the replay (of up to kTextBlockBytes each), which the frames
//   holding them keep (Frame::pendingText). Only live texts are held once the replay ends: a
//   block whose texts were all replaced or deleted goes as the replay passes on (once the next
//   block is begun), and at the end the live texts of blocks that are more than an eighth dead
//   are moved into one block of their own (FrameInserter::visitFrames), so that those blocks go.
//   A frame that is short, torn or fails its checksum ends the replay:
//   failedAt() is then its position (nothing from there on is read), else -1. A frame whose
//   checksum matches but whose content cannot be decoded throws that error; frames inserted
//   before it stay inserted. Errors thrown by insert() propagate too.
// - framesFromBytes replays one buffer that holds a whole file: -1 when it holds nothing but
//   complete, valid frames, else the position of the first frame that is not.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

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
  // Calls `visit` with every frame held, for a replay that moves their texts out of blocks that
  // are mostly dead. One that holds no frames of its own (or visits none) keeps those blocks.
  virtual void visitFrames(const std::function<void(const Frame&)>& /*visit*/) const {}
};

class FrameReplay {
 public:
  // The largest text block of a replay (two huge pages): blocks whose texts were all replaced go
  // as the replay passes on, so that a file of mostly dead texts never needs much more memory
  // than its live texts and a block.
  static constexpr std::size_t kTextBlockBytes = std::size_t{4} << 20;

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
  // Texts are appended to one block at a time: a new one is begun when the frame at `position`
  // (`length` bytes) could hold a text that does not fit the current one.
  void roomForText(std::uint64_t position, std::size_t length);
  void beginTextBlock(std::size_t capacity);
  void dropDeadBlocks() noexcept;
  void moveLiveTexts() noexcept;

  FrameInserter& _keystore;
  const TypeRegistryImpl* _registry;
  std::optional<detail::FrameRunScope> _frameRun{std::in_place};  // frames' memory, no lock each
  std::size_t _expectedBytes;
  TextBlock* _texts = nullptr;        // the block being filled (in _blocks)
  std::optional<TextCredit> _credit;  // the frames' references to _texts
  std::vector<TextBlock*> _blocks;    // the replay's blocks still held, one reference each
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
