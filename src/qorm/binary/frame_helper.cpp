#include "qorm/binary/frame_helper.h"

#include <algorithm>
#include <new>

#include "qorm/binary/binary_reader_impl.h"
#include "qorm/crypto/crc32.h"

namespace qorm {

namespace {
// The texts a block of kTextBlockBytes holds, its header taken off.
const std::size_t kTextBlockCapacity = FrameReplay::kTextBlockBytes - TextBlock::kHeaderBytes;

std::uint32_t frameLengthAt(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}
}  // namespace

FrameReplay::FrameReplay(FrameInserter& keystore, const TypeRegistryImpl* registry,
                         std::size_t expectedBytes)
    : _keystore(keystore), _registry(registry), _expectedBytes(expectedBytes) {
  // Frames and index nodes take about a quarter of the file's bytes or more (all of them for small
  // records); asking for less wastes no memory on files of large records.
  keystore.expectBytes(expectedBytes / 4);
  expectPooledBytes(expectedBytes / 4);
  // Texts stay in the replay's blocks until they are read; the frames that hold them keep them.
  if (expectedBytes > 0) beginTextBlock(std::min(expectedBytes, kTextBlockCapacity));
}

FrameReplay::~FrameReplay() {
  _frameRun.reset();  // its run's rest back to the pool first, which then releases it
  detail::releaseUnusedFrameMemory();
  if (_blocks.empty()) return;
  _credit.reset();  // before the replay's own references go
  _texts->trim();
  dropDeadBlocks();
  moveLiveTexts();
  for (TextBlock* block : _blocks) block->release();
}

void FrameReplay::roomForText(std::uint64_t position, std::size_t length) {
  // A text of the frame is shorter than the frame, and its entry's header shorter than the frame's
  // length, key and checksum.
  if (length <= _texts->roomLeft() || length > kTextBlockCapacity) return;
  // No larger than what is left of the file, so that the last block's pages are not all made
  // resident for nothing; no smaller than a few frames, should the file have grown since.
  constexpr std::size_t kLeastCapacity = std::size_t{64} << 10;
  const std::size_t left =
      _expectedBytes > position ? static_cast<std::size_t>(_expectedBytes - position) : 0;
  beginTextBlock(std::min(kTextBlockCapacity, std::max({left, length, kLeastCapacity})));
}

void FrameReplay::beginTextBlock(std::size_t capacity) {
  TextBlock* block = TextBlock::create(capacity);
  if (_texts) {
    _credit.reset();  // the held bytes of the block left behind are now exact
    _texts->trim();
    dropDeadBlocks();
  }
  _blocks.push_back(block);
  _texts = block;
  _credit.emplace(block);
}

void FrameReplay::dropDeadBlocks() noexcept {
  // Only the replay's own reference is left in a block that no frame holds a text of.
  std::erase_if(_blocks, [this](TextBlock* block) {
    if (block == _texts && _credit) return false;  // still being filled
    if (block->heldBytes() != 0) return false;
    block->release();
    return true;
  });
  if (std::find(_blocks.begin(), _blocks.end(), _texts) == _blocks.end()) _texts = nullptr;
}

void FrameReplay::moveLiveTexts() noexcept {
  // Blocks that are more than an eighth dead: their live texts move into one block of their own,
  // sized for them, and the blocks go with the replay's references.
  std::vector<TextBlock*> moving;
  std::size_t live = 0;
  for (TextBlock* block : _blocks) {
    if (block->deadBytes() * 7 <= block->heldBytes()) continue;
    moving.push_back(block);
    live += block->heldBytes();
  }
  if (moving.empty()) return;
  std::sort(moving.begin(), moving.end());
  // Every text kept in a block is at least twice as long as its entry's header, so the headers
  // take at most half as much again; the unused end goes back with trim.
  TextBlock* to = nullptr;
  try {
    to = TextBlock::create(live + live / 2 + TextBlock::kEntryHeaderBytes);
  } catch (const std::bad_alloc&) {
    return;  // the texts stay where they are: memory, not data, is what that costs
  }
  try {
    _keystore.visitFrames([&](const Frame& frame) {
      const auto text = frame.heldText();
      if (text && std::binary_search(moving.begin(), moving.end(), text->block))
        frame.moveText(*to);
    });
  } catch (const std::exception&) {
    // A holder that fails its visit keeps the texts not yet moved in their old blocks.
  }
  to->trim();
  to->release();  // the frames moved into it hold it now
}

std::size_t FrameReplay::feed(std::span<const std::uint8_t> bytes, std::uint64_t position,
                              bool last) {
  if (_failedAt != -1) return 0;
  BinaryReaderImpl reader(bytes, _registry);
  Checked checked;
  while (!reader.isExhausted()) {
    const std::size_t at = reader.usedBytes();
    const std::size_t left = bytes.size() - at;
    // A frame cut off by the end of these bytes is read with the next ones; at the end of the
    // file it is torn, as is a length that cannot be a frame's.
    _wanted = left < 4 ? 4 : frameLengthAt(bytes.data() + at);
    const bool complete = left >= 4 && _wanted >= 8 && left >= _wanted;
    if (!complete && !last && (left < 4 || _wanted >= 8)) return at;
    bool matched = false;
    if (complete) {
      if (checked.next == checked.count) checkAhead(bytes, at, checked);
      // Frames are read back to back, so the next one checked is this one.
      matched = checked.next < checked.count && checked.at[checked.next] == at &&
                checked.matched[checked.next];
      ++checked.next;
    }
    if (complete && _texts) roomForText(position + at, _wanted);
    FramePtr frame = complete ? reader.readFrame(static_cast<std::size_t>(position + at),
                                                 _credit ? &*_credit : nullptr, matched)
                              : nullptr;
    if (!frame) {
      _failedAt = static_cast<std::int64_t>(position + at);
      return at;
    }
    _keystore.insert(std::move(frame), false);
  }
  return bytes.size();
}

void FrameReplay::checkAhead(std::span<const std::uint8_t> bytes, std::size_t at,
                             Checked& checked) {
  const std::uint8_t* data[kChecked];
  std::size_t lengths[kChecked];
  std::size_t count = 0;
  while (count < kChecked && bytes.size() - at >= 4) {
    const std::size_t length = frameLengthAt(bytes.data() + at);
    if (length < 8 || bytes.size() - at < length) break;
    checked.at[count] = at;
    data[count] = bytes.data() + at;
    lengths[count] = length - 4;
    ++count;
    at += length;
  }
  std::uint32_t crcs[kChecked];
  Crc32::computeEach(data, lengths, crcs, count);
  for (std::size_t i = 0; i < count; ++i) {
    checked.matched[i] = crcs[i] == frameLengthAt(data[i] + lengths[i]);
  }
  checked.count = count;
  checked.next = 0;
}

std::int64_t FrameHelper::framesFromBytes(std::span<const std::uint8_t> bytes,
                                          FrameInserter& keystore,
                                          const TypeRegistryImpl* registry) {
  FrameReplay replay(keystore, registry, bytes.size());
  replay.feed(bytes, 0, true);
  return replay.failedAt();
}

}  // namespace qorm
