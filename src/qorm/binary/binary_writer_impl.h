// BinaryWriterImpl: the engine's value and frame encoder over a growing byte buffer.
//
// Contract (besides BinaryWriter's):
// - Construction with the type registry (may be null: then only built-in kinds can be written)
//   and the initial buffer capacity (4,096 for a batch of frames or a raw writer).
// - Growth: when fewer bytes are free than a write needs, the capacity becomes the smallest power
//   of two >= 2 * (written + needed) and the written bytes are copied over. It never shrinks.
// - writeKey: an integer key as byte 0 and a u32; a text key as byte 1, a length byte and the
//   UTF-8 bytes. Keys outside the frame's limits are refused with QormError (see checkKey).
// - writeQormList: the code-12 payload: u32 count, a length byte and the box name as one byte per
//   character (Latin-1), then the keys. A name longer than 255 characters or with a character
//   above U+00FF is refused with QormError.
// - writeFrame: appends length, key, value (absent for a deletion frame) and CRC-32, and returns
//   the frame's length. It does not touch the frame; the caller records length and offset. When it
//   throws, the bytes of the failed frame are removed again, so the buffer still holds exactly the
//   frames written before it.
// - toBytes: a view of the written bytes, valid until the next write.
// write() is virtual so that the inspector's raw writer can replace it; the typed list writers and
// writeMap call write() for their items, so nested values go through the replacement too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "qorm/binary/binary_writer.h"
#include "qorm/binary/frame.h"
#include "qorm/binary/qorm_list_value.h"

namespace qorm {

class TypeRegistryImpl;

class BinaryWriterImpl : public BinaryWriter {
 public:
  static constexpr std::size_t kInitialBufferSize = 4096;

  explicit BinaryWriterImpl(const TypeRegistryImpl* registry,
                            std::size_t initialBufferSize = kInitialBufferSize);
  ~BinaryWriterImpl() override;
  BinaryWriterImpl(const BinaryWriterImpl&) = delete;
  BinaryWriterImpl& operator=(const BinaryWriterImpl&) = delete;

  void writeByte(int byte) override;
  void writeBool(bool value) override;
  void writeWord(int value) override;
  void writeInt32(std::int32_t value) override;
  void writeUint32(std::uint32_t value) override;
  void writeInt(std::int64_t value) override;
  void writeDouble(double value) override;
  void writeString(std::string_view value, bool writeByteCount = true) override;
  void writeByteList(std::span<const std::uint8_t> bytes) override;
  void writeIntList(std::span<const std::int64_t> list) override;
  void writeDoubleList(std::span<const double> list) override;
  void writeBoolList(const BoolList& list) override;
  void writeStringList(std::span<const std::string> list) override;
  void writeList(std::span<const Value> list) override;
  void writeMap(const ValueMap& map) override;
  void write(const Value& value, bool withTypeId = true) override;

  void writeQormList(const QormListValue& list);
  void writeKey(const Key& key);
  std::int64_t writeFrame(const Frame& frame);

  std::span<const std::uint8_t> toBytes() const { return {_buffer.get(), _offset}; }
  // Forgets the written bytes and keeps the buffer, so that one writer can serve many batches.
  void clear() { _offset = 0; }
  std::size_t writeOffset() const { return _offset; }
  std::size_t capacity() const { return _capacity; }
  const TypeRegistryImpl* registry() const { return _registry; }

 protected:
  // Makes room for `needed` more bytes (the growth rule above).
  void reserveBytes(std::size_t needed);
  // Writes the type byte of an adapter's stored id: one byte up to 255, else 21 and a u16.
  void writeTypeId(int storedTypeId);
  // Adapter-written kinds: finds the adapter, writes its stored id and its payload.
  void writeWithAdapter(const Value& value);

  // Nesting guard shared by write() and its overrides.
  class DepthGuard {
   public:
    explicit DepthGuard(BinaryWriterImpl& writer);
    ~DepthGuard() { --_writer._depth; }

   private:
    BinaryWriterImpl& _writer;
  };
  // A writer that encodes a nested part for `outer` starts at outer's nesting depth, so that the
  // bound holds across the parts.
  void continueDepthOf(const BinaryWriterImpl& outer) { _depth = outer._depth; }

 private:
  void putUint32At(std::size_t position, std::uint32_t value);
  void putDouble(double value);  // room already made

  const TypeRegistryImpl* _registry;
  std::unique_ptr<std::uint8_t[]> _buffer;
  std::size_t _capacity;
  std::size_t _offset = 0;
  int _depth = 0;
};

}  // namespace qorm
