// Fuzzes the decoding of box files: frame replay and single values.
//
// What must hold for any input: no crash, no read outside the input, and failures only as the
// decoder's own errors (QormError, RangeError, FormatError, ConversionError). Whatever decodes must
// encode again, and that encoding must decode to a value that encodes to the same bytes.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "qorm/binary/binary_reader_impl.h"
#include "qorm/binary/binary_writer_impl.h"
#include "qorm/binary/frame_helper.h"
#include "qorm/crypto/crc32.h"
#include "qorm/registry/type_registry_impl.h"
#include "qorm/util/logger.h"
#include "qorm/util/qorm_error.h"

namespace {

using namespace qorm;

// A record type read and written by the field contract of generated adapters.
struct FuzzRecord : Storable {
  ValueMap fields;
};

class FuzzRecordAdapter : public TypeAdapter<FuzzRecord> {
 public:
  explicit FuzzRecordAdapter(int id) : _id(id) {}
  int typeId() const override { return _id; }
  std::shared_ptr<FuzzRecord> read(BinaryReader& reader) const override {
    auto record = std::make_shared<FuzzRecord>();
    const int count = reader.readByte();
    for (int i = 0; i < count; ++i) {
      const int index = reader.readByte();
      record->fields.set(index, reader.read());
    }
    return record;
  }
  void write(BinaryWriter& writer, const FuzzRecord& record) const override {
    writer.writeByte(static_cast<int>(record.fields.size()));
    for (const auto& [index, value] : record.fields) {
      writer.writeByte(static_cast<int>(index.as<std::int64_t>()));
      writer.write(value);
    }
  }

 private:
  int _id;
};

struct FuzzRecordExtended : FuzzRecord {};

class ExtendedAdapter : public TypeAdapter<FuzzRecordExtended> {
 public:
  int typeId() const override { return 224; }  // stored as 320: the escape byte and a u16
  std::shared_ptr<FuzzRecordExtended> read(BinaryReader& reader) const override {
    auto record = std::make_shared<FuzzRecordExtended>();
    record->fields.set(0, reader.read());
    return record;
  }
  void write(BinaryWriter& writer, const FuzzRecordExtended& record) const override {
    writer.write(*record.fields.find(0));
  }
};

class FuzzRegistry : public TypeRegistryImpl {
 public:
  FuzzRegistry() {
    registerDefaultAdapters();
    registerAdapter(FuzzRecordAdapter(0));
    registerAdapter(ExtendedAdapter());
  }
};

class Sink : public FrameInserter {
 public:
  FramePtr insert(FramePtr frame, bool) override {
    frames.push_back(std::move(frame));
    return nullptr;
  }
  std::vector<FramePtr> frames;
};

std::vector<std::uint8_t> encode(const Value& value, const TypeRegistryImpl& registry) {
  BinaryWriterImpl writer(&registry);
  writer.write(value);
  return {writer.toBytes().begin(), writer.toBytes().end()};
}

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

// Decoded values must survive a write and a second read unchanged. Any error here is a fault: the
// writer must accept whatever the reader produced.
void checkRoundTrip(const Value& value, const TypeRegistryImpl& registry) {
  try {
    const auto once = encode(value, registry);
    BinaryReaderImpl reader(once, &registry);
    const Value again = reader.read();
    if (!reader.isExhausted()) fail("re-encoded value not read to its end");
    if (encode(again, registry) != once) fail("re-encoded value differs");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "round trip failed: %s\n", e.what());
    fail("a decoded value could not be written and read again");
  }
}

template <class F>
void expectDecoderErrorsOnly(F&& body) {
  try {
    body();
  } catch (const QormError&) {
  } catch (const RangeError&) {
  } catch (const FormatError&) {
  } catch (const ConversionError&) {
  }
}

// Replays bytes as a box file; checks that the frames read tile the bytes before the returned end
// and that their values survive a round trip.
void replayAndCheck(std::span<const std::uint8_t> bytes, const TypeRegistryImpl& registry) {
  Sink sink;
  std::int64_t end = 0;
  bool replayed = false;
  expectDecoderErrorsOnly([&] {
    end = FrameHelper().framesFromBytes(bytes, sink, &registry);
    replayed = true;
  });
  if (!replayed) return;
  const auto size = static_cast<std::int64_t>(bytes.size());
  if (end < -1 || end > size) fail("replay end outside the input");
  std::int64_t expected = 0;
  for (const auto& frame : sink.frames) {
    if (frame->offset() != expected || !frame->length()) fail("frame offsets not contiguous");
    expected += *frame->length();
    if (!frame->isDeleted()) checkRoundTrip(frame->value(), registry);
  }
  if (expected != (end == -1 ? size : end)) fail("frames do not cover the replayed bytes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const FuzzRegistry registry;
  static const bool quiet = [] {
    Logger::setSink([](std::string_view) {});
    return true;
  }();
  (void)quiet;
  const std::span<const std::uint8_t> bytes(data, size);

  replayAndCheck(bytes, registry);

  // Random bytes seldom carry a matching checksum, so also seal the input as the content of one
  // frame: that drives key and value decoding inside a frame the reader trusts.
  std::vector<std::uint8_t> sealed(4);
  const auto length = static_cast<std::uint32_t>(size + 8);
  for (int i = 0; i < 4; ++i) sealed[i] = static_cast<std::uint8_t>(length >> (8 * i));
  sealed.insert(sealed.end(), data, data + size);
  const std::uint32_t crc = Crc32::compute(sealed);
  for (int i = 0; i < 4; ++i) sealed.push_back(static_cast<std::uint8_t>(crc >> (8 * i)));
  replayAndCheck(sealed, registry);

  Value value;
  bool decoded = false;
  expectDecoderErrorsOnly([&] {
    BinaryReaderImpl reader(bytes, &registry);
    value = reader.read();
    decoded = true;
  });
  if (decoded) checkRoundTrip(value, registry);
  return 0;
}
