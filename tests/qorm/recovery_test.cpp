// What an open makes of box files cut or damaged at any byte, and of interrupted compactions.
#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <random>

#include "qorm/binary/binary_writer_impl.h"
#include "qorm/box/keystore.h"
#include "qorm/io/fault_injecting_file_system.h"
#include "qorm/io/frame_io_helper.h"
#include "qorm_test_support.h"

namespace qorm::test {
namespace {

// Writes ten frames of various sizes, with an overwrite and a delete, and returns the file.
std::vector<std::uint8_t> writeSample(StoreFixture& f) {
  auto box = f.store->openBox<Value>("sample");
  box->put(1, Value("one"));
  box->put("text key", Value(IntList{1, 2, 3}));
  box->put(2, Value(2.5));
  box->put(1, Value("one again"));
  box->putAll({{3, Value(true)}, {4, Value(std::string(300, 'x'))}});
  box->deleteKey(2);
  box->put(5, Value());
  box->put(6, Value(ValueMap{{Value("k"), Value(1)}}));
  box->put(7, Value(Bytes{0, 255}));
  box->close();
  return readBytes(f.boxPath("sample"));
}

// The contents after replaying the frames that end at or before `cut`.
std::map<std::string, std::string> contentsUpTo(const std::vector<std::uint8_t>& bytes,
                                                std::size_t cut) {
  StoreFixture g;
  std::vector<std::uint8_t> prefix(bytes.begin(), bytes.begin() + static_cast<long>(cut));
  writeBytes(g.boxPath("sample"), prefix);
  auto box = g.store->openBox<Value>("sample");
  std::map<std::string, std::string> out;
  for (const auto& key : box->keys()) out[keyToString(key)] = toString(*box->get(key));
  box->close();
  return out;
}

TEST(Recovery, AFileCutAtAnyByteKeepsEveryFrameBeforeTheCut) {
  StoreFixture f;
  auto bytes = writeSample(f);
  auto ends = frameEnds(bytes);
  ASSERT_EQ(ends.back(), bytes.size());
  std::vector<std::map<std::string, std::string>> atBoundary;  // contents after 0..n frames
  atBoundary.push_back({});
  for (auto end : ends) atBoundary.push_back(contentsUpTo(bytes, end));

  StoreFixture g;
  for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
    std::size_t whole = 0;
    while (whole < ends.size() && ends[whole] <= cut) ++whole;
    std::size_t good = whole == 0 ? 0 : ends[whole - 1];
    writeBytes(g.boxPath("sample"),
               std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(cut)));
    LogCapture log;
    auto box = g.store->openBox<Value>("sample");
    EXPECT_EQ(log.count("Repairing damaged box file."), cut == good ? 0 : 1) << "cut " << cut;
    std::map<std::string, std::string> loaded;
    for (const auto& key : box->keys()) loaded[keyToString(key)] = toString(*box->get(key));
    EXPECT_EQ(loaded, atBoundary[whole]) << "cut " << cut;
    EXPECT_EQ(readBytes(g.boxPath("sample")).size(), good) << "cut " << cut;
    // The next put lands at the cut.
    box->put(99, Value("after"));
    auto after = readBytes(g.boxPath("sample"));
    auto afterEnds = frameEnds(after);
    ASSERT_EQ(afterEnds.size(), whole + 1) << "cut " << cut;
    EXPECT_EQ(afterEnds.back(), after.size());
    box->close();
  }
}

TEST(Recovery, ADamagedByteCutsTheFileAtItsFrame) {
  StoreFixture f;
  auto bytes = writeSample(f);
  auto ends = frameEnds(bytes);
  StoreFixture g;
  for (std::size_t pos = 0; pos < bytes.size(); ++pos) {
    std::size_t frame = 0;
    while (ends[frame] <= pos) ++frame;
    std::size_t start = frame == 0 ? 0 : ends[frame - 1];
    auto damaged = bytes;
    damaged[pos] ^= static_cast<std::uint8_t>(1u << (pos % 8));
    writeBytes(g.boxPath("sample"), damaged);
    LogCapture log;
    auto box = g.store->openBox<Value>("sample");
    EXPECT_EQ(log.count("Repairing damaged box file."), 1) << "byte " << pos;
    EXPECT_EQ(readBytes(g.boxPath("sample")),
              std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(start)))
        << "byte " << pos;
    box->close();
  }
}

// The file is read through a window: frames that straddle its edges, one frame longer than it,
// and cuts around its edges load as they would from one buffer.
TEST(Recovery, FramesAroundTheReadWindowsEdgesLoadAndCutAlike) {
  constexpr std::size_t kWindow = FrameIoHelper::kWindowBytes;
  StoreFixture f;
  std::map<std::int64_t, std::string> written;
  {
    auto box = f.store->openBox<Value>("wide");
    for (std::int64_t k = 0; k < 1500; ++k) written[k] = std::string(90 + k % 17, 'a' + k % 26);
    written[1500] = std::string(kWindow * 2 + 5, 'w');
    for (std::int64_t k = 1501; k < 1510; ++k) written[k] = "after " + std::to_string(k);
    for (const auto& [key, text] : written) box->put(key, Value(text));
    box->close();
  }
  const auto bytes = readBytes(f.boxPath("wide"));
  const auto ends = frameEnds(bytes);
  const std::size_t bigStart = ends[1499];
  ASSERT_GT(bigStart, kWindow);
  const std::vector<std::size_t> cuts = {
      kWindow - 1, kWindow,        kWindow + 1,      bigStart + 3, bigStart + kWindow,
      ends[1500],  ends[1500] + 1, bytes.size() - 1, bytes.size()};
  StoreFixture g;
  for (const auto cut : cuts) {
    std::size_t whole = 0;
    while (whole < ends.size() && ends[whole] <= cut) ++whole;
    const std::size_t good = whole == 0 ? 0 : ends[whole - 1];
    writeBytes(g.boxPath("wide"),
               std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(cut)));
    LogCapture log;
    auto box = g.store->openBox<Value>("wide");
    EXPECT_EQ(log.count("Repairing damaged box file."), cut == good ? 0 : 1) << "cut " << cut;
    ASSERT_EQ(box->length(), whole) << "cut " << cut;
    for (std::int64_t k = 0; k < static_cast<std::int64_t>(whole); ++k) {
      ASSERT_EQ(*box->get(k), Value(written[k])) << "cut " << cut << " key " << k;
    }
    EXPECT_EQ(readBytes(g.boxPath("wide")).size(), good) << "cut " << cut;
    box->close();
  }
}

// Another process that ignores the lock appends while the file loads: a frame that lies beyond the
// length the load saw at its start takes a few reads of its own size, not one read per byte.
TEST(Recovery, AFrameAppendedDuringTheLoadIsReadInAFewReads) {
  using Op = FaultInjectingFileSystem::Operation;
  FaultInjectingFileSystem fs(FileSystem::standard());
  StoreFixture f(fs);
  {
    auto box = f.store->openBox<Value>("grows");
    for (int k = 0; k < 20; ++k) box->put(k, Value(std::string(100, 'a')));
    box->close();
  }
  const auto path = f.boxPath("grows");
  const auto before = readBytes(path);
  const std::string text(FrameIoHelper::kWindowBytes + 40000, 'w');
  BinaryWriterImpl writer(f.store.get(), 4096);
  writer.writeFrame(Frame(Key(std::int64_t{99}), Value(text)));
  const auto appended = writer.toBytes();
  auto append = [&] {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out.write(reinterpret_cast<const char*>(appended.data()),
              static_cast<std::streamsize>(appended.size()));
  };

  auto file = fs.open(path, OpenMode::read);
  // The load asks for the length first, then reads: the append comes in between.
  fs.beforeNext(Op::read, ".qorm", [&] { fs.beforeNext(Op::read, ".qorm", append); });
  ChangeNotifier notifier;
  Keystore keystore(nullptr, notifier);
  FrameIoHelper helper(fs);
  const int readsBefore = fs.readCount();
  std::uint64_t lengthRead = 0;
  EXPECT_EQ(helper.framesFromFile(*file, keystore, f.store.get(), &lengthRead), -1);
  EXPECT_LE(fs.readCount() - readsBefore, 8);
  EXPECT_EQ(lengthRead, before.size() + appended.size());
  ASSERT_EQ(keystore.length(), 21u);
  EXPECT_EQ(keystore.get(Key(std::int64_t{99}))->value(), Value(text));
}

// Frames of text records of 96 to 280 bytes, as any earlier writer made them: the checksum is
// zlib's, the file format's standard one, computed here without the engine. Returns the file and
// the texts by key.
std::vector<std::uint8_t> framesWithZlibChecksums(std::map<std::int64_t, std::string>& texts) {
  std::mt19937 random(5);
  std::vector<std::uint8_t> file;
  auto put32 = [](std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  // length, integer key, text type and size, the text, the checksum: 18 bytes besides the text.
  for (std::uint32_t length = 96; length <= 280; ++length) {
    const std::uint32_t size = length - 18;
    std::string text(size, ' ');
    for (auto& c : text) c = static_cast<char>('a' + random() % 26);
    texts[length] = text;
    std::vector<std::uint8_t> frame;
    put32(frame, length);
    frame.push_back(0);
    put32(frame, length);
    frame.push_back(4);
    put32(frame, size);
    frame.insert(frame.end(), text.begin(), text.end());
    put32(frame,
          static_cast<std::uint32_t>(crc32(0L, frame.data(), static_cast<uInt>(length - 4))));
    file.insert(file.end(), frame.begin(), frame.end());
  }
  return file;
}

TEST(Recovery, FramesOfSmallRecordsWithTheStandardChecksumLoadAndADamagedOrTornOneCuts) {
  std::map<std::int64_t, std::string> texts;
  const auto bytes = framesWithZlibChecksums(texts);
  const auto ends = frameEnds(bytes);
  ASSERT_EQ(ends.size(), texts.size());
  ASSERT_EQ(ends.back(), bytes.size());
  StoreFixture g;
  // The records before frame `first` load, with nothing cut when that is all of them.
  auto expectLoaded = [&](std::size_t first, const std::string& what) {
    LogCapture log;
    auto box = g.store->openBox<Value>("small");
    EXPECT_EQ(log.count("Repairing damaged box file."), first == ends.size() ? 0 : 1) << what;
    ASSERT_EQ(box->length(), first) << what;
    auto text = texts.begin();
    for (std::size_t i = 0; i < first; ++i, ++text) {
      ASSERT_EQ(*box->get(text->first), Value(text->second)) << what << " key " << text->first;
    }
    EXPECT_EQ(readBytes(g.boxPath("small")).size(), first == 0 ? 0 : ends[first - 1]) << what;
    box->close();
  };
  writeBytes(g.boxPath("small"), bytes);
  expectLoaded(ends.size(), "whole");
  for (const std::size_t frame :
       {std::size_t{0}, std::size_t{1}, std::size_t{90}, ends.size() - 1}) {
    const std::size_t start = frame == 0 ? 0 : ends[frame - 1];
    // A flipped bit in the text, in the key, and in the checksum itself.
    for (const std::size_t at : {start + 20, start + 5, ends[frame] - 1}) {
      auto damaged = bytes;
      damaged[at] ^= 0x10;
      writeBytes(g.boxPath("small"), damaged);
      expectLoaded(frame, "damaged byte " + std::to_string(at));
    }
  }
  // Torn inside the last frame.
  writeBytes(g.boxPath("small"), std::vector<std::uint8_t>(bytes.begin(), bytes.end() - 7));
  expectLoaded(ends.size() - 1, "torn");
}

TEST(Recovery, AValidChecksumOverUndecodableContentFailsTheOpenAndCutsNothing) {
  StoreFixture f;
  // Frame of length 11: key kind 2 (unsupported), then a checksum that matches.
  std::vector<std::uint8_t> frame = {0x0B, 0, 0, 0, 2, 0, 0};
  auto crc = Crc32::compute(frame);
  for (int i = 0; i < 4; ++i) frame.push_back(static_cast<std::uint8_t>(crc >> (8 * i)));
  writeBytes(f.boxPath("bad"), frame);
  try {
    f.store->openBox<Value>("bad");
    FAIL();
  } catch (const QormError& e) {
    EXPECT_EQ(e.message(), "Unsupported key type. Frame might be corrupted.");
  }
  EXPECT_EQ(readBytes(f.boxPath("bad")), frame);
  EXPECT_FALSE(f.store->isBoxOpen("bad"));
  EXPECT_FALSE(std::filesystem::exists(f.dir.file("bad.lock")));
}

TEST(Recovery, InterruptedCompactionIsDiscardedNextToABoxFileAndCompletedAlone) {
  StoreFixture f;
  auto bytes = writeSample(f);
  auto expected = contentsUpTo(bytes, bytes.size());
  {
    // A partial copy beside a whole box file: the copy goes, silently.
    writeBytes(f.dir.file("sample.qormc"), {1, 2, 3});
    LogCapture log;
    auto box = f.store->openBox<Value>("sample");
    EXPECT_TRUE(log.lines().empty());
    EXPECT_FALSE(std::filesystem::exists(f.dir.file("sample.qormc")));
    EXPECT_EQ(box->length(), expected.size());
    box->close();
  }
  {
    // A finished copy whose rename was cut short: it becomes the box file.
    std::filesystem::rename(f.boxPath("sample"), f.dir.file("sample.qormc"));
    LogCapture log;
    auto box = f.store->openBox<Value>("sample");
    EXPECT_EQ(log.lines(), std::vector<std::string>{"Completing interrupted compaction."});
    EXPECT_FALSE(std::filesystem::exists(f.dir.file("sample.qormc")));
    EXPECT_EQ(box->length(), expected.size());
    EXPECT_EQ(*box->get(1), Value("one again"));
    box->close();
  }
}

}  // namespace
}  // namespace qorm::test
