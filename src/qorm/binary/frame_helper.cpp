#include "qorm/binary/frame_helper.h"

#include "qorm/binary/binary_reader_impl.h"

namespace qorm {

std::int64_t FrameHelper::framesFromBytes(std::span<const std::uint8_t> bytes,
                                          FrameInserter& keystore,
                                          const TypeRegistryImpl* registry) {
  // Frames and index nodes take about a quarter of the file's bytes or more (all of them for small
  // records); asking for less wastes no memory on files of large records.
  keystore.expectBytes(bytes.size() / 4);
  expectPooledBytes(bytes.size() / 4);
  BinaryReaderImpl reader(bytes, registry);
  // Texts stay in one block until they are read; the frames that hold them keep it.
  struct HeldBlock {
    TextBlock* block;
    ~HeldBlock() {
      if (!block) return;
      block->trim();
      block->release();
    }
  };
  const HeldBlock texts{bytes.empty() ? nullptr : TextBlock::create(bytes.size())};
  while (!reader.isExhausted()) {
    const std::size_t position = reader.usedBytes();
    FramePtr frame = reader.readFrame(position, texts.block);
    if (!frame) return static_cast<std::int64_t>(position);
    keystore.insert(std::move(frame), false);
  }
  return -1;
}

}  // namespace qorm
