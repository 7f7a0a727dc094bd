#include "qorm/binary/frame_helper.h"

#include "qorm/binary/binary_reader_impl.h"
#include "qorm/crypto/crc32.h"

namespace qorm {

namespace {
std::uint32_t frameLengthAt(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}
}  // namespace

FrameReplay::FrameReplay(FrameInserter& keystore, const TypeRegistryImpl* registry,
                         std::size_t expectedBytes)
    : _keystore(keystore), _registry(registry) {
  // Frames and index nodes take about a quarter of the file's bytes or more (all of them for small
  // records); asking for less wastes no memory on files of large records.
  keystore.expectBytes(expectedBytes / 4);
  expectPooledBytes(expectedBytes / 4);
  // Texts stay in one block until they are read; the frames that hold them keep it.
  if (expectedBytes > 0) {
    _texts = TextBlock::create(expectedBytes);
    _credit.emplace(_texts);
  }
}

FrameReplay::~FrameReplay() {
  _frameRun.reset();  // its run's rest back to the pool first, which then releases it
  detail::releaseUnusedFrameMemory();
  if (!_texts) return;
  _credit.reset();  // before the replay's own reference goes
  _texts->trim();
  _texts->release();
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
