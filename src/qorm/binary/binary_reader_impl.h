// BinaryReaderImpl: the engine's value and frame decoder over a byte buffer it does not copy.
//
// Contract (besides BinaryReader's):
// - Construction with the bytes (kept as a view: they must outlive the reader) and the type
//   registry (may be null: then only built-in codes can be read).
// - limitAvailableBytes(n) narrows the limit to offset + n (RangeError when that passes the
//   current limit); resetLimit() sets it back to the buffer's end.
// - readKey: kind byte 0 (u32 integer) or 1 (length byte + UTF-8); any other kind throws
//   QormError "Unsupported key type. Frame might be corrupted.".
// - readFrame(frameOffset): the frame at the read position, or nullptr when the bytes there do not
//   hold a complete frame (fewer than 4 bytes, a length below 8 or past the buffer) or its CRC-32
//   does not match; the read position is then unchanged. A frame whose checksum matches but whose
//   key or value cannot be decoded throws that error. On success the read position is just past
//   the frame and its length and offset (= frameOffset) are set. With `texts`, a value that is one
//   text longer than a string holds inline is checked, copied into that credit's block and kept as
//   the frame's pending text (Frame::pendingText), not made into a string. `checksumMatched`: the
//   caller has found already that the frame's CRC-32 matches (Crc32::computeEach over several
//   frames at once), so it is not computed again.
// - readQormList: the code-12 payload, made into a list by the registry's createQormList.
// - Values nested deeper than kMaxValueDepth throw QormError instead of exhausting the stack.
// The reader never reads outside the given bytes, whatever they hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "qorm/binary/binary_reader.h"
#include "qorm/binary/frame.h"
#include "qorm/binary/qorm_list_value.h"

namespace qorm {

class TypeRegistryImpl;

class BinaryReaderImpl : public BinaryReader {
 public:
  BinaryReaderImpl(std::span<const std::uint8_t> bytes, const TypeRegistryImpl* registry);

  std::size_t availableBytes() const override { return _limit - _offset; }
  std::size_t usedBytes() const override { return _offset; }
  void skip(std::size_t bytes) override;

  std::uint8_t readByte() override;
  bool readBool() override;
  std::uint16_t readWord() override;
  std::int32_t readInt32() override;
  std::uint32_t readUint32() override;
  std::int64_t readInt() override;
  double readDouble() override;
  std::string readString() override;
  std::string readString(std::size_t byteCount) override;
  Bytes readByteList() override;
  IntList readIntList() override;
  DoubleList readDoubleList() override;
  BoolList readBoolList() override;
  StringList readStringList() override;
  List readList() override;
  ValueMap readMap() override;
  Value read() override;

  QormListPtr readQormList();
  Key readKey();
  FramePtr readFrame(std::size_t frameOffset = 0, TextCredit* texts = nullptr,
                     bool checksumMatched = false);

  void limitAvailableBytes(std::size_t bytes);
  void resetLimit() { _limit = _bytes.size(); }
  bool isExhausted() const { return _offset == _limit; }
  const TypeRegistryImpl* registry() const { return _registry; }

 private:
  void require(std::size_t bytes) const;
  double peekDouble() const;
  // The text of the frame's value kept in `texts` (the read position then at the text), or
  // nullptr when the value is no such text.
  const char* keepText(TextBlock& texts);
  static constexpr std::uint8_t kTextTypeId =
      4;  // 8 bytes at the read position, room already checked

  std::span<const std::uint8_t> _bytes;
  const TypeRegistryImpl* _registry;
  std::size_t _limit;
  std::size_t _offset = 0;
  int _depth = 0;
};

}  // namespace qorm
