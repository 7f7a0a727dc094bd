// Frames: their bytes, the reader's refusal of torn or damaged frames, replay into a keystore and
// the key limits.

#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "binary_test_util.h"
#include "qorm/binary/frame.h"
#include "qorm/binary/frame_helper.h"
#include "qorm/crypto/crc32.h"
#include "qorm/util/qorm_error.h"

namespace {

using namespace qorm;
using qorm_test::hex;
using qorm_test::toHex;

// Applies frames the way a keystore does and records every insert.
class FakeKeystore : public FrameInserter {
 public:
  FramePtr insert(FramePtr frame, bool notify) override {
    inserted.push_back(frame);
    notified = notified || notify;
    FramePtr displaced;
    auto it = live.find(frame->key());
    if (it != live.end()) {
      displaced = it->second;
      live.erase(it);
    }
    if (!frame->isDeleted()) live[frame->key()] = frame;
    return displaced;
  }
  std::map<Key, FramePtr> live;
  std::vector<FramePtr> inserted;
  bool notified = false;
};

std::vector<std::uint8_t> frameBytes(const std::vector<Frame>& frames) {
  BinaryWriterImpl writer(nullptr);
  for (const auto& f : frames) writer.writeFrame(f);
  return {writer.toBytes().begin(), writer.toBytes().end()};
}

// A frame with a matching checksum around arbitrary content.
std::vector<std::uint8_t> sealed(const std::vector<std::uint8_t>& content) {
  std::vector<std::uint8_t> out(4);
  const auto length = static_cast<std::uint32_t>(content.size() + 8);
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(length >> (8 * i));
  out.insert(out.end(), content.begin(), content.end());
  const std::uint32_t crc = Crc32::compute(out);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(crc >> (8 * i)));
  return out;
}

std::int64_t replay(const std::vector<std::uint8_t>& bytes, FakeKeystore& keystore) {
  return FrameHelper().framesFromBytes(bytes, keystore, nullptr);
}

TEST(Frame, KnownFramesHaveExactBytes) {
  struct Case {
    Frame frame;
    std::string bytes;
  };
  const Case cases[] = {
      {Frame(1, Value()), "0E 00 00 00 00 01 00 00 00 00 75 71 23 C0"},
      {Frame(0, true), "0F 00 00 00 00 00 00 00 00 03 01 7F 26 55 A4"},
      {Frame::deleted("a"), "0B 00 00 00 01 01 61 3C 81 07 BD"},
  };
  for (const auto& c : cases) {
    BinaryWriterImpl writer(nullptr);
    EXPECT_EQ(writer.writeFrame(c.frame), static_cast<std::int64_t>(hex(c.bytes).size()));
    EXPECT_EQ(toHex(writer.toBytes()), c.bytes);

    const auto bytes = hex(c.bytes);
    BinaryReaderImpl reader(bytes, nullptr);
    FramePtr back = reader.readFrame(100);
    ASSERT_TRUE(back) << c.bytes;
    EXPECT_EQ(back->key(), c.frame.key());
    EXPECT_EQ(back->value(), c.frame.value());
    EXPECT_EQ(back->isDeleted(), c.frame.isDeleted());
    EXPECT_EQ(back->length(), std::optional<std::int64_t>(bytes.size()));
    EXPECT_EQ(back->offset(), 100);
    EXPECT_TRUE(reader.isExhausted());
  }
}

TEST(Frame, ABatchIsWrittenBackToBackAndReplaysInOrder) {
  const auto bytes = frameBytes({Frame(1, "one"), Frame("k", List{1, 2.5}), Frame::deleted(1)});
  FakeKeystore keystore;
  EXPECT_EQ(replay(bytes, keystore), -1);
  ASSERT_EQ(keystore.inserted.size(), 3u);
  EXPECT_FALSE(keystore.notified) << "replay inserts with notification off";
  EXPECT_EQ(keystore.inserted[0]->offset(), 0);
  EXPECT_EQ(keystore.inserted[1]->offset(), *keystore.inserted[0]->length());
  EXPECT_EQ(keystore.inserted[2]->offset(),
            *keystore.inserted[0]->length() + *keystore.inserted[1]->length());
  ASSERT_EQ(keystore.live.size(), 1u);
  EXPECT_EQ(keystore.live.at("k")->value(), Value(List{1, 2.5}));
}

// Every kind of frame read back knows where it lies in the file and how long it is, whichever way
// it holds its value, with its flags and key as written; moving it (as a compaction does) changes
// its offset alone.
TEST(Frame, ReadFramesKnowTheirPlaceWhateverTheyHold) {
  const std::vector<Frame> written = {
      Frame(1, std::string(100, 'l')),  // a text kept in the load's block
      Frame(2, "short"),                // a text too short for the block
      Frame(3, 42),                     // a value held in place
      Frame(4, List{1, "two"}),         // a Value of its own
      Frame("text key", std::string(60, 't')),
      Frame::deleted(2),
      Frame(std::int64_t{UINT32_MAX}, 2.5),
  };
  FakeKeystore keystore;
  ASSERT_EQ(replay(frameBytes(written), keystore), -1);
  ASSERT_EQ(keystore.inserted.size(), written.size());
  std::int64_t offset = 0;
  for (std::size_t i = 0; i < written.size(); ++i) {
    Frame& read = *keystore.inserted[i];
    const std::int64_t length = static_cast<std::int64_t>(frameBytes({written[i]}).size());
    EXPECT_EQ(read.offset(), offset) << i;
    EXPECT_EQ(read.length(), std::optional<std::int64_t>(length)) << i;
    EXPECT_EQ(read.key(), written[i].key()) << i;
    EXPECT_EQ(read.hasTextKey(), written[i].hasTextKey()) << i;
    EXPECT_EQ(read.isDeleted(), written[i].isDeleted()) << i;
    EXPECT_FALSE(read.isLazy() || read.inBatch()) << i;
    EXPECT_EQ(read.linkSlots() == 0, read.isDeleted()) << i;
    if (!read.isDeleted()) {
      EXPECT_EQ(read.value(), written[i].value()) << i;
    }
    read.setOffset(offset + 1000);
    EXPECT_EQ(read.offset(), offset + 1000) << i;
    EXPECT_EQ(read.length(), std::optional<std::int64_t>(length)) << i;
    EXPECT_EQ(read.isDeleted(), written[i].isDeleted()) << i;
    EXPECT_EQ(read.key(), written[i].key()) << i;
    offset += length;
  }
}

TEST(Frame, EmptyBytesReplayToNothing) {
  FakeKeystore keystore;
  EXPECT_EQ(replay({}, keystore), -1);
  EXPECT_TRUE(keystore.inserted.empty());
}

TEST(Frame, TornTailsStopAtTheTornFrame) {
  const auto good = frameBytes({Frame(1, "a"), Frame(2, "b")});
  for (std::size_t extra = 1; extra <= 3; ++extra) {
    auto bytes = good;
    bytes.insert(bytes.end(), extra, 0x0E);
    FakeKeystore keystore;
    EXPECT_EQ(replay(bytes, keystore), static_cast<std::int64_t>(good.size())) << extra;
    EXPECT_EQ(keystore.inserted.size(), 2u);
  }
  // A last frame missing any of its bytes, including a length that promises more than is there.
  const auto third = frameBytes({Frame(3, "ccc")});
  for (std::size_t cut = 1; cut < third.size(); ++cut) {
    auto bytes = good;
    bytes.insert(bytes.end(), third.begin(), third.begin() + cut);
    FakeKeystore keystore;
    EXPECT_EQ(replay(bytes, keystore), static_cast<std::int64_t>(good.size())) << cut;
    EXPECT_EQ(keystore.inserted.size(), 2u);
  }
}

TEST(Frame, AnyFlippedBitStopsReplayAtItsFrame) {
  const auto first = frameBytes({Frame(1, "first")});
  const auto second = frameBytes({Frame("key", ValueMap{{"x", 1}})});
  const auto third = frameBytes({Frame(3, "third")});
  std::vector<std::uint8_t> bytes = first;
  bytes.insert(bytes.end(), second.begin(), second.end());
  bytes.insert(bytes.end(), third.begin(), third.end());
  for (std::size_t bit = 0; bit < second.size() * 8; ++bit) {
    auto damaged = bytes;
    damaged[first.size() + bit / 8] ^= static_cast<std::uint8_t>(1 << (bit % 8));
    FakeKeystore keystore;
    EXPECT_EQ(replay(damaged, keystore), static_cast<std::int64_t>(first.size())) << bit;
    ASSERT_EQ(keystore.inserted.size(), 1u) << bit;
    EXPECT_EQ(keystore.inserted[0]->key(), Key(1));
  }
}

// The checksums of a window's frames are checked several at a time: a damaged frame stops the
// replay at itself wherever it falls among them, with every frame before it inserted, whether its
// neighbours are frames of small records (checked side by side) or not.
TEST(Frame, ADamagedFrameAmongManyStopsReplayAtItWhereverItFalls) {
  std::vector<Frame> frames;
  for (int i = 0; i < 24; ++i) {
    // Mostly texts whose frames take 96 to 256 bytes, with a short and a long one now and then.
    const std::size_t size = i % 7 == 3    ? 5
                             : i % 11 == 5 ? 400
                                           : 85 + static_cast<std::size_t>(i) * 7;
    frames.emplace_back(i, std::string(size, static_cast<char>('a' + i % 26)));
  }
  const auto bytes = frameBytes(frames);
  std::vector<std::size_t> starts;
  {
    FakeKeystore keystore;
    ASSERT_EQ(replay(bytes, keystore), -1);
    ASSERT_EQ(keystore.inserted.size(), frames.size());
    for (const auto& frame : keystore.inserted) {
      starts.push_back(static_cast<std::size_t>(frame->offset()));
    }
  }
  for (std::size_t damagedFrame = 0; damagedFrame < frames.size(); ++damagedFrame) {
    const std::size_t end =
        damagedFrame + 1 < frames.size() ? starts[damagedFrame + 1] : bytes.size();
    // A byte of its text, and one of its checksum.
    for (const std::size_t at : {end - 10, end - 1}) {
      auto damaged = bytes;
      damaged[at] ^= 0x20;
      FakeKeystore keystore;
      EXPECT_EQ(replay(damaged, keystore), static_cast<std::int64_t>(starts[damagedFrame]))
          << "frame " << damagedFrame << " byte " << at;
      ASSERT_EQ(keystore.inserted.size(), damagedFrame) << "frame " << damagedFrame;
      for (std::size_t i = 0; i < damagedFrame; ++i) {
        EXPECT_EQ(keystore.inserted[i]->value(), frames[i].value()) << i;
      }
    }
  }
}

TEST(Frame, ValidChecksumButUndecodableContentFailsLoading) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> frame;
    std::string error;
  };
  const Case cases[] = {
      {"key kind 2", sealed({2, 0, 0, 0, 0, 0}), "Unsupported key type. Frame might be corrupted."},
      {"length 8", sealed({}), "Unexpected end of data."},
      {"length 9", sealed({0}), "Unexpected end of data."},
      {"text key past the frame", sealed({1, 5, 'a'}), "Unexpected end of data."},
      {"value past the frame", sealed({0, 1, 0, 0, 0, 4, 9, 0, 0, 0, 'a'}),
       "Unexpected end of data."},
      {"type id without adapter", sealed({0, 1, 0, 0, 0, 40}),
       "Cannot read value: no adapter is registered for type id 40."},
      // A text long enough to stay in the load's block is checked all the same.
      {"invalid UTF-8 in a long text",
       sealed({0,   1,   0,   0,   0,   4,   20,  0,   0,   0,   'a', 'b', 'c', 'd', 'e',
               'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o', 'p', 'q', 'r', 's', 0xC0}),
       "UTF-8"},
  };
  const auto before = frameBytes({Frame(7, "kept")});
  for (const auto& c : cases) {
    auto bytes = before;
    bytes.insert(bytes.end(), c.frame.begin(), c.frame.end());
    FakeKeystore keystore;
    try {
      replay(bytes, keystore);
      ADD_FAILURE() << c.name;
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << c.name << e.what();
    }
    EXPECT_EQ(keystore.inserted.size(), 1u) << "frames before the failing one stay inserted";
  }
}

TEST(Frame, BytesAValueLeavesUnusedInsideItsFrameAreSkipped) {
  auto bytes = sealed({0, 1, 0, 0, 0, 3, 1, 0xAA, 0xBB});  // true, then two stray bytes
  const auto next = frameBytes({Frame(2, Value())});
  bytes.insert(bytes.end(), next.begin(), next.end());
  FakeKeystore keystore;
  EXPECT_EQ(replay(bytes, keystore), -1);
  ASSERT_EQ(keystore.live.size(), 2u);
  EXPECT_EQ(keystore.live.at(1)->value(), Value(true));
}

// A loaded text longer than a string holds inline stays in the load's block until it is read: it
// must read back as the text it was, compare and hash as one, and outlive the load and the frame
// it was copied from.
TEST(Frame, LoadedTextsReadAsTheTextsTheyWere) {
  const std::string multiByte = "\xC3\xA9t\xC3\xA9 \xF0\x9F\x8C\x9E " + std::string(40, 'x');
  const std::vector<Value> values = {Value(std::string(15, 'a')),
                                     Value(std::string(16, 'b')),
                                     Value(std::string(100, 'c')),
                                     Value(multiByte),
                                     Value(StringList{std::string(40, 'd')}),
                                     Value(""),
                                     Value(List{std::string(30, 'e'), 1})};
  std::vector<Frame> written;
  for (std::size_t i = 0; i < values.size(); ++i)
    written.emplace_back(Key(std::int64_t(i)), values[i]);
  auto bytes = frameBytes(written);
  // A long text followed by stray bytes inside its frame decodes as usual.
  const auto stray =
      sealed({0,   9,   0,   0,   0,   4,   20,  0,   0,   0,   'a', 'b', 'c', 'd', 'e', 'f',
              'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o', 'p', 'q', 'r', 's', 't', 0xEE});
  bytes.insert(bytes.end(), stray.begin(), stray.end());

  std::optional<Frame> copied;
  {
    FakeKeystore keystore;
    ASSERT_EQ(replay(bytes, keystore), -1);
    ASSERT_EQ(keystore.live.size(), values.size() + 1);
    copied = *keystore.live.at(2);  // copied before its text is made
    for (std::size_t i = 0; i < values.size(); ++i) {
      const Frame& loaded = *keystore.live.at(Key(std::int64_t(i)));
      Frame expected(Key(std::int64_t(i)), values[i]);
      expected.setLength(loaded.length());
      EXPECT_EQ(loaded.valueKind(), values[i].kind()) << i;
      EXPECT_EQ(loaded.hashCode(), expected.hashCode()) << i;
      EXPECT_EQ(loaded, expected) << i;
      EXPECT_EQ(loaded.value(), values[i]) << i;
    }
    EXPECT_EQ(keystore.live.at(9)->value(), Value("abcdefghijklmnopqrst"));
    EXPECT_EQ(keystore.live.at(3)->toString(),
              "Frame(key: 3, value: " + multiByte +
                  ", length: " + std::to_string(*keystore.live.at(3)->length()) +
                  ", offset: " + std::to_string(keystore.live.at(3)->offset()) + ")");
  }
  // The load and its frames are gone; the copy, moved on, still holds its text.
  Frame moved = std::move(*copied);
  copied.reset();
  EXPECT_EQ(moved.value(), values[2]);
}

// Nulls, integers, doubles and bools are held in the frame itself until their Value is asked for;
// any other value in a Value of its own. Either way a frame writes, copies, moves and reads back as
// the value it was made with, before and after the Value is made.
TEST(Frame, ValuesHeldInPlaceOrNotBehaveAlike) {
  const std::vector<Value> values = {Value(),
                                     Value(0),
                                     Value(std::int64_t{-(std::int64_t{1} << 53)}),
                                     Value(2.5),
                                     Value(-0.0),
                                     Value(true),
                                     Value(false),
                                     Value(std::string(40, 'x')),
                                     Value(IntList{1, 2, 3})};
  for (std::size_t i = 0; i < values.size(); ++i) {
    const Key key(static_cast<std::int64_t>(i));
    Frame frame(key, values[i]);
    EXPECT_EQ(frame.valueKind(), values[i].kind()) << i;
    const auto bytes = frameBytes({frame});
    Frame copy(frame);
    Frame moved(std::move(copy));
    EXPECT_EQ(moved.value(), values[i]) << i;
    EXPECT_EQ(frame.value(), values[i]) << i;
    EXPECT_EQ(frameBytes({frame}), bytes) << i << ": the same bytes once its Value is made";
    FakeKeystore keystore;
    ASSERT_EQ(replay(bytes, keystore), -1) << i;
    EXPECT_EQ(keystore.live.at(key)->value(), values[i]) << i;
  }
}

// A frame packs its offset, length, link counts and flags into a few words: each keeps its value
// at the limits of its room, whatever the others hold.
TEST(Frame, PackedFieldsKeepTheirValuesAtTheirLimits) {
  struct Case {
    std::int64_t offset;
    std::optional<std::int64_t> length;
    int levels;
    bool inBatch;
  };
  const std::int64_t largestOffset = (std::int64_t{1} << 48) - 2;
  const std::vector<Case> cases = {
      {-1, std::nullopt, 0, false},
      {0, 8, 1, true},
      {1, 9, 12, false},
      {std::int64_t{1} << 32, UINT32_MAX, 7, true},
      {largestOffset, UINT32_MAX, 12, true},
      {largestOffset - 1, 8, 1, false},
  };
  for (const bool textKey : {false, true}) {
    for (const Case& c : cases) {
      const Key key = textKey ? Key(std::string("key")) : Key(std::int64_t{UINT32_MAX});
      FramePtr frame = makeFrame(key, Value(std::int64_t{-7}));
      frame->setOffset(c.offset);
      frame->setLength(c.length);
      frame->setLinkLevels(c.levels);
      frame->setInBatch(c.inBatch);
      const std::string name = std::to_string(c.offset) + (textKey ? " text key" : " int key");
      EXPECT_EQ(frame->offset(), c.offset) << name;
      EXPECT_EQ(frame->length(), c.length) << name;
      EXPECT_EQ(frame->linkLevels(), c.levels) << name;
      EXPECT_EQ(frame->inBatch(), c.inBatch) << name;
      EXPECT_GE(frame->linkSlots(), 1) << name;
      EXPECT_EQ(frame->key(), key) << name;
      EXPECT_EQ(frame->heldScalar(), Value(std::int64_t{-7})) << name;
      EXPECT_FALSE(frame->isDeleted() || frame->isLazy()) << name;
      const Frame copy(*frame);
      EXPECT_EQ(copy.offset(), c.offset) << name;
      EXPECT_EQ(copy.length(), c.length) << name;
      EXPECT_FALSE(copy.inBatch()) << name << ": the batch mark is not copied";
      const Frame lazy = frame->toLazy();
      EXPECT_TRUE(lazy.isLazy()) << name;
      EXPECT_EQ(lazy.offset(), c.offset) << name;
      EXPECT_EQ(lazy.length(), c.length) << name;
    }
  }
  Frame deleted = Frame::deleted(3);
  deleted.setOffset(largestOffset);
  EXPECT_TRUE(deleted.isDeleted());
  EXPECT_EQ(deleted.offset(), largestOffset);
}

// Texts kept in a block find their block and size from their own address; a text fills a block
// up to its last byte, and one byte more is refused.
TEST(Frame, TextsInABlockKnowTheirBlockAndSize) {
  constexpr std::size_t kCapacity = 64;
  TextBlock* block = TextBlock::create(kCapacity);
  const std::size_t entry = TextBlock::kEntryHeaderBytes;
  const char* empty = block->append("");
  const char* some = block->append("0123456789");
  ASSERT_NE(empty, nullptr);
  ASSERT_NE(some, nullptr);
  const std::size_t left = kCapacity - 2 * entry - 10 - entry;
  EXPECT_EQ(block->append(std::string(left + 1, 'x')), nullptr) << "one byte over";
  const char* last = block->append(std::string(left, 'y'));
  ASSERT_NE(last, nullptr) << "the text that fills the block";
  EXPECT_EQ(block->append(""), nullptr) << "no room for even an empty text's entry";
  for (const auto& [text, size] : {std::pair{empty, std::size_t{0}},
                                   std::pair{some, std::size_t{10}}, std::pair{last, left}}) {
    EXPECT_EQ(TextBlock::blockOf(text), block);
    EXPECT_EQ(TextBlock::sizeOf(text), size);
  }
  EXPECT_EQ(std::string_view(some, 10), "0123456789");
  EXPECT_EQ(std::string_view(last, left), std::string(left, 'y'));
  {
    FramePtr frame = makeFrame(Key(std::int64_t{1}), TextRef{block, last, left});
    block->release();  // the frame keeps the block
    ASSERT_TRUE(frame->heldText());
    EXPECT_EQ(frame->heldText()->block, block);
    EXPECT_EQ(frame->heldText()->size, left);
    EXPECT_EQ(frame->value(), Value(std::string(left, 'y')));
  }
}

// A load hands its frames references to its text block taken ahead in bulk: frames superseded or
// deleted during the load, frames kept after it and copies of them all read their texts, and the
// block goes once the last of them does (the sanitizers' build sees any early or missing release).
TEST(Frame, ReplayedTextsOutliveTheLoadAndDropTheirBlockWithTheLastFrame) {
  std::vector<Frame> written;
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 1500; ++i) {
      written.emplace_back(Key(std::int64_t{i}),
                           Value(std::to_string(round) + std::string(40, 'k') + std::to_string(i)));
    }
  }
  for (int i = 0; i < 1500; i += 3) written.push_back(Frame::deleted(Key(std::int64_t{i})));
  const auto bytes = frameBytes(written);
  std::optional<Frame> survivor;
  {
    FakeKeystore keystore;
    ASSERT_EQ(replay(bytes, keystore), -1);
    EXPECT_EQ(keystore.live.size(), 1000u);
    survivor = *keystore.live.at(Key(std::int64_t{1499}));
    keystore.inserted.clear();
    for (const auto& [key, frame] : keystore.live) {
      const auto i = std::get<std::int64_t>(key);
      ASSERT_NE(i % 3, 0);
      ASSERT_TRUE(frame->heldText()) << i;
      ASSERT_EQ(frame->value(), Value("2" + std::string(40, 'k') + std::to_string(i))) << i;
    }
  }
  EXPECT_EQ(survivor->value(), Value("2" + std::string(40, 'k') + "1499"));
}

TEST(Frame, LaterFramesSupersedeAndDeletionsRemove) {
  const auto bytes =
      frameBytes({Frame(5, "a"), Frame(5, "b"), Frame::deleted(5), Frame("t", 1), Frame("t", 2)});
  FakeKeystore keystore;
  EXPECT_EQ(replay(bytes, keystore), -1);
  EXPECT_EQ(keystore.live.count(5), 0u);
  EXPECT_EQ(keystore.live.at("t")->value(), Value(2));
}

TEST(Frame, EqualityIgnoresOffsetAndLaziness) {
  Frame a(1, List{"x"});
  Frame b(1, List{"x"});
  a.setLength(20);
  b.setLength(20);
  a.setOffset(0);
  b.setOffset(500);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.hashCode(), b.hashCode());

  Frame otherLength = b;
  otherLength.setLength(21);
  EXPECT_FALSE(a == otherLength);
  EXPECT_FALSE(Frame(1, Value()) == Frame::deleted(1));
  EXPECT_NE(Frame(1, Value()).hashCode(), Frame::deleted(1).hashCode());
  Frame nullValue(1, Value());
  nullValue.setLength(20);
  EXPECT_EQ(Frame::lazy(1, 20, 3), nullValue) << "the lazy flag takes no part";
}

TEST(Frame, ToStringAndToLazy) {
  Frame value("k", 5);
  value.setLength(19);
  value.setOffset(40);
  EXPECT_EQ(value.toString(), "Frame(key: k, value: 5, length: 19, offset: 40)");
  EXPECT_EQ(Frame(3, Value()).toString(), "Frame(key: 3, value: null, length: null, offset: -1)");
  Frame deleted = Frame::deleted(7);
  deleted.setLength(13);
  EXPECT_EQ(deleted.toString(), "Frame.deleted(key: 7, length: 13)");

  const Frame lazy = value.toLazy();
  EXPECT_TRUE(lazy.isLazy());
  EXPECT_TRUE(lazy.value().isNull());
  EXPECT_EQ(lazy.toString(), "Frame.lazy(key: k, length: 19, offset: 40)");
  const Frame stillDeleted = deleted.toLazy();
  EXPECT_TRUE(stillDeleted.isDeleted());
  EXPECT_FALSE(stillDeleted.isLazy());
}

TEST(Frame, KeysOutsideTheFrameLimitsAreRefusedAndLeaveTheBatchIntact) {
  struct Case {
    Key key;
    bool fits;
  };
  const Case cases[] = {
      {Key(std::int64_t{0}), true},
      {Key(std::int64_t{4294967295}), true},
      {Key(std::int64_t{-1}), false},
      {Key(std::int64_t{4294967296}), false},
      {Key(std::string(255, 'k')), true},
      {Key(std::string(256, 'k')), false},
      {Key(std::string(128, '\xC3') + "a"), false},           // not UTF-8
      {Key(std::string("č") + std::string(253, 'k')), true},  // 255 bytes, 254 characters
      {Key(std::string("č") + std::string(254, 'k')), false},
  };
  for (const auto& c : cases) {
    BinaryWriterImpl writer(nullptr);
    writer.writeFrame(Frame(1, "before"));
    const auto before = std::vector<std::uint8_t>(writer.toBytes().begin(), writer.toBytes().end());
    if (c.fits) {
      writer.writeFrame(Frame(c.key, "v"));
      FakeKeystore keystore;
      const std::vector<std::uint8_t> bytes(writer.toBytes().begin(), writer.toBytes().end());
      EXPECT_EQ(replay(bytes, keystore), -1);
      EXPECT_EQ(keystore.live.count(c.key), 1u);
    } else {
      EXPECT_THROW(writer.writeFrame(Frame(c.key, "v")), QormError) << keyToString(c.key);
      EXPECT_THROW(writer.writeFrame(Frame::deleted(c.key)), QormError);
      EXPECT_THROW(checkKey(c.key), QormError);
      EXPECT_EQ(toHex(writer.toBytes()), toHex(before));
    }
  }
  try {
    checkKey(Key(std::int64_t{4294967296}));
  } catch (const QormError& e) {
    EXPECT_EQ(e.message(),
              "Integer key 4294967296 not allowed. Integer keys must be in the range 0 <= key <= "
              "4294967295.");
  }
}

TEST(Frame, AValueThatCannotBeEncodedLeavesEarlierFramesOfTheBatch) {
  BinaryWriterImpl writer(nullptr);
  writer.writeFrame(Frame(1, "a"));
  const std::size_t before = writer.toBytes().size();
  EXPECT_THROW(writer.writeFrame(Frame(2, List{1, DateTime::utc(0)})), QormError);
  EXPECT_EQ(writer.toBytes().size(), before);
  writer.writeFrame(Frame(3, "c"));
  FakeKeystore keystore;
  EXPECT_EQ(replay({writer.toBytes().begin(), writer.toBytes().end()}, keystore), -1);
  EXPECT_EQ(keystore.live.size(), 2u);
}

}  // namespace
