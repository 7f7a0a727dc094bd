#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <limits>
#include <map>
#include <thread>

#include <malloc.h>
#include <unistd.h>

#include "qorm/binary/binary_writer_impl.h"
#include "qorm/box/box_base_impl.h"
#include "qorm/io/fault_injecting_file_system.h"
#include "qorm_test_support.h"

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's own: drains its quarantine of freed blocks and gives their pages back.
extern "C" void __sanitizer_purge_allocator();
#endif

namespace qorm::test {
namespace {

using Op = FaultInjectingFileSystem::Operation;

template <class B>
std::map<std::string, std::string> contentsOf(B& box) {
  std::map<std::string, std::string> out;
  for (const auto& key : box.keys()) out[keyToString(key)] = toString(*box.get(key));
  return out;
}

// What the next open would make of a box file as it is now: a store of its own opens a copy.
struct Reopened {
  std::map<std::string, std::string> records;
  bool repaired;  // the open had to cut the file
};
Reopened openACopy(const std::string& boxPath) {
  StoreFixture g;
  std::filesystem::copy_file(boxPath, g.boxPath("copy"));
  LogCapture log;
  auto box = g.store->openBox<Value>("copy");
  Reopened reopened{contentsOf(*box), log.count("Repairing damaged box file.") > 0};
  box->close();
  return reopened;
}

// The process's resident memory, once the allocator has given back what was freed: memory it
// keeps for later allocations (and the sanitizer's quarantine of freed blocks) is nobody's.
std::size_t residentBytes() {
#if defined(__SANITIZE_ADDRESS__)
  __sanitizer_purge_allocator();
#else
  malloc_trim(0);
#endif
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0;
  std::size_t resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// An append fails after part of it reached the file, and so does cutting that part off again: the
// stray bytes stay behind the last whole frame until the next write cuts them.
// A text whose frame takes more than a sixtieth of the compaction's floor of obsolete bytes: once
// more than 60 frames of such texts are obsolete, only the frame counts decide.
std::string bulky(char letter = 'b') {
  return std::string(static_cast<std::size_t>(kCompactionFloorBytes / 60 + 1), letter);
}

void failAnAppendAndItsCutBack(FaultInjectingFileSystem& fs, Box<Value>& box) {
  fs.failNextWrite(".qorm", 9, ENOSPC);
  fs.failNext(Op::truncate, ".qorm");
  EXPECT_THROW(box.put(300, Value("never acknowledged")), FileError);
}

TEST(Box, FailedAppendLeavesTheFileAsItWasAndRestoresTheIndex) {
  struct Case {
    const char* name;
    std::size_t prefix;  // bytes of the batch that reach the file
    bool truncateFails;  // the undo itself fails once
  };
  for (const auto& c : {Case{"nothing written", 0, false}, Case{"short write", 9, false},
                        Case{"short write, failed undo", 9, true}}) {
    FaultInjectingFileSystem fs(FileSystem::standard());
    StoreFixture f(fs);
    auto box = f.store->openBox<Value>("faults");
    box->put(1, Value("kept"));
    auto before = readBytes(f.boxPath("faults"));
    std::vector<BoxEvent> events;
    auto s = box->watch([&](const BoxEvent& e) { events.push_back(e); });

    fs.failNextWrite(".qorm", c.prefix, ENOSPC);
    if (c.truncateFails) fs.failNext(Op::truncate, ".qorm");
    EXPECT_THROW(box->putAll({{1, Value("lost")}, {2, Value("lost too")}}), FileError) << c.name;
    EXPECT_EQ(*box->get(1), Value("kept")) << c.name;
    EXPECT_FALSE(box->containsKey(2)) << c.name;
    if (!c.truncateFails) {
      EXPECT_EQ(readBytes(f.boxPath("faults")), before) << c.name;
    }
    // Events: the batch's two, then the undo of both.
    ASSERT_EQ(events.size(), 4u) << c.name;
    EXPECT_EQ(events[2].value, Value("kept"));
    EXPECT_TRUE(events[3].deleted);

    box->put(3, Value("next"));
    box->close();
    LogCapture log;
    auto reopened = f.store->openBox<Value>("faults");
    EXPECT_TRUE(log.lines().empty()) << c.name << ": the file needed no repair";
    EXPECT_EQ(reopened->keys(), (std::vector<Key>{Key(std::int64_t{1}), Key(std::int64_t{3})}));
    EXPECT_EQ(*reopened->get(1), Value("kept"));
    reopened->close();
  }
}

// A send loop deletes the record it sent and marks the next in one write: the deletes and puts
// reach the file as one append, the index changes all at once, and a failed append leaves both the
// deleted and the overwritten records as they were, in memory and after a reopen.
TEST(Box, DeletesAndPutsOfOneBatchAreOneAppendAndAllOrNothing) {
  FaultInjectingFileSystem fs(FileSystem::standard());
  StoreFixture f(fs);
  auto box = f.store->openBox<Value>("mixed");
  box->putAll({{1, Value("sent")}, {2, Value("next")}, {3, Value("later")}});
  const std::size_t framesBefore = frameEnds(readBytes(f.boxPath("mixed"))).size();
  std::vector<BoxEvent> events;
  auto s = box->watch([&](const BoxEvent& e) { events.push_back(e); });

  // An absent key among the deletes writes nothing for it.
  box->deleteAndPutValues({Key(std::int64_t{1}), Key(std::int64_t{9})},
                          {{Key(std::int64_t{2}), Value("marked")}});
  EXPECT_EQ(frameEnds(readBytes(f.boxPath("mixed"))).size(), framesBefore + 2);
  EXPECT_EQ(contentsOf(*box),
            (std::map<std::string, std::string>{{"2", toString(Value("marked"))},
                                                {"3", toString(Value("later"))}}));
  ASSERT_EQ(events.size(), 2u);
  EXPECT_TRUE(events[0].deleted);
  EXPECT_EQ(events[1].value, Value("marked"));

  const auto before = readBytes(f.boxPath("mixed"));
  fs.failNextWrite(".qorm", 9, ENOSPC);
  EXPECT_THROW(
      box->deleteAndPutValues({Key(std::int64_t{2})}, {{Key(std::int64_t{3}), Value("x")}}),
      FileError);
  EXPECT_EQ(readBytes(f.boxPath("mixed")), before);
  EXPECT_EQ(*box->get(2), Value("marked"));
  EXPECT_EQ(*box->get(3), Value("later"));

  // The deletes go first: a key both deleted and put in one batch is stored.
  box->deleteAndPutValues({Key(std::int64_t{3})}, {{Key(std::int64_t{3}), Value("again")}});
  EXPECT_EQ(*box->get(3), Value("again"));
  const auto reopened = openACopy(f.boxPath("mixed"));
  EXPECT_FALSE(reopened.repaired);
  EXPECT_EQ(reopened.records, contentsOf(*box));
  box->close();
}

// A batch whose write fails part-way, and whose cut-back fails too, was reported as not written:
// none of its records may come back at the next open, wherever its write stopped (a whole frame of
// it in the file is as unwanted as half of one). The close cuts it; a close whose cut fails as
// well says so, and so does nothing bring it back when the process dies before any cut.
TEST(Box, AFailedBatchWhoseCutFailsDoesNotComeBack) {
  enum class End { close, closeWhoseCutFails, processDies };
  std::vector<std::pair<Key, Value>> batch;
  for (int i = 0; i < 10; ++i) batch.emplace_back(100 + i, Value("batch " + std::to_string(i)));
  std::size_t batchBytes = 0;
  {
    StoreFixture f;
    auto box = f.store->openBox<Value>("measure");
    box->putAll(batch);
    batchBytes = readBytes(f.boxPath("measure")).size();
    box->close();
  }
  const std::map<std::string, std::string> acknowledged = {{"1", "kept"}, {"2", "kept too"}};
  for (const auto end : {End::close, End::closeWhoseCutFails, End::processDies}) {
    FaultInjectingFileSystem fs(FileSystem::standard());
    StoreFixture f(fs);
    // What an open of the box file finds (the box of the same name, or a copy of its file).
    auto openAgain = [&](const std::string& name) {
      LogCapture log;
      auto box = f.store->openBox<Value>(name);
      Reopened reopened{contentsOf(*box), log.count("Repairing damaged box file.") > 0};
      box->close();
      return reopened;
    };
    for (std::size_t split = 0; split <= batchBytes; ++split) {
      const std::string name = (end == End::close                ? "close, split "
                                : end == End::closeWhoseCutFails ? "failed cut at close, split "
                                                                 : "process dies, split ") +
                               std::to_string(split);
      const std::string boxName = "batch" + std::to_string(split);
      auto box = f.store->openBox<Value>(boxName);
      box->putAll({{1, Value("kept")}, {2, Value("kept too")}});
      fs.failNextWrite(".qorm", split, ENOSPC);
      fs.failNext(Op::truncate, ".qorm");
      ASSERT_THROW(box->putAll(batch), FileError) << name;
      Reopened found;
      if (end == End::processDies) {
        // The file as a restart would find it, the box still open.
        std::filesystem::copy_file(f.boxPath(boxName), f.boxPath("copy" + boxName));
        found = openAgain("copy" + boxName);
        box->close();
      } else {
        if (end == End::closeWhoseCutFails) {
          fs.failNext(Op::truncate, ".qorm");
          EXPECT_THROW(box->close(), FileError) << name;
        } else {
          EXPECT_NO_THROW(box->close()) << name;
        }
        found = openAgain(boxName);
      }
      EXPECT_EQ(found.records, acknowledged) << name;
      // Bytes left behind are a damaged tail to the next open; a close that cut them leaves none.
      EXPECT_EQ(found.repaired, end != End::close && split > 0) << name;
    }
  }
}

// A buffer grown for one large value goes once its bytes are written: the box holds the value,
// not a second copy of it for as long as the box gets no other write.
TEST(Box, ALargeValueIsHeldOnceAfterItsPut) {
  constexpr std::size_t kValueBytes = std::size_t{50} << 20;
  StoreFixture f;
  auto box = f.store->openBox<Value>("large");
  box->put(0, Value("small"));
  const std::size_t before = residentBytes();
  box->put(1, Value(Bytes(kValueBytes, 0x5a)));
  const std::size_t after = residentBytes();
  EXPECT_LE(after, before + kValueBytes + (std::size_t{10} << 20))
      << "resident grew by " << ((after - before) >> 20) << " MiB";
  EXPECT_EQ(box->get(1)->as<Bytes>().size(), kValueBytes);
  box->close();
}

TEST(Box, WhatTheFrameCannotHoldIsRefusedBeforeAnythingChanges) {
  struct Unregistered {};
  Value deep;
  for (int i = 0; i < kMaxValueDepth; ++i) deep = List{deep};
  struct Case {
    const char* name;
    std::vector<std::pair<Key, Value>> batch;  // key 1 already holds "kept"
  };
  const Case cases[] = {
      {"text key over 255 bytes", {{std::string(256, 'k'), Value(1)}}},
      {"negative key", {{-1, Value(1)}}},
      {"key over 32 bits", {{std::int64_t{4294967296}, Value(1)}}},
      {"bad key after a good one", {{1, Value(1)}, {std::int64_t{-5}, Value(2)}}},
      {"no adapter", {{2, Value(1)}, {1, Value(std::make_shared<Unregistered>())}}},
      {"invalid UTF-8", {{1, Value("new")}, {2, Value(std::string("\xFF"))}}},
      {"invalid UTF-8 in a long text", {{1, Value(std::string(100, 'a') + "\xFF")}}},
      {"big integer too long", {{1, Value(BigInt::parse(std::string(256, '9')))}}},
      {"integer rounding to 2^63", {{1, Value(std::numeric_limits<std::int64_t>::max())}}},
      {"nested too deep", {{2, Value(2)}, {1, deep}}},
  };
  StoreFixture f;
  auto box = f.store->openBox<Value>("limits");
  box->put(1, Value("kept"));
  auto before = readBytes(f.boxPath("limits"));
  std::vector<BoxEvent> events;
  auto s = box->watch([&](const BoxEvent& e) { events.push_back(e); });
  for (const auto& c : cases) {
    LogCapture log;  // the integer case warns about precision before it refuses
    EXPECT_THROW(box->putAll(c.batch), std::exception) << c.name;
    EXPECT_EQ(*box->get(1), Value("kept")) << c.name;
    EXPECT_EQ(box->length(), 1u) << c.name;
    EXPECT_TRUE(events.empty()) << c.name << ": a refused write announces nothing";
    EXPECT_EQ(readBytes(f.boxPath("limits")), before) << c.name;
  }
  box->put(std::string(255, 'k'), Value(1));
  box->put(std::int64_t{4294967295}, Value(1));
  EXPECT_EQ(box->length(), 3u);
}

TEST(Box, LongTextsPutStayInBlocksUntilReadAndAMostlyReplacedBlockGoes) {
  StoreFixture f;
  auto box = f.store->openBox<Value>("texts");
  auto textOf = [](int key, int round) {
    return std::string(90, 'a' + static_cast<char>(key % 26)) + std::to_string(round * 10000 + key);
  };
  // Written as the text values they are: the same bytes as a frame of a string value.
  box->put(1, Value(textOf(1, 0)));
  ASSERT_NE(box->keystore().get(1)->heldText(), nullptr);
  BinaryWriterImpl writer(f.store.get(), 4096);
  writer.writeFrame(Frame(Key(std::int64_t{1}), Value(textOf(1, 0))));
  const auto written = writer.toBytes();
  EXPECT_EQ(readBytes(f.boxPath("texts")),
            std::vector<std::uint8_t>(written.begin(), written.end()));
  std::vector<BoxEvent> events;
  auto s = box->watch([&](const BoxEvent& e) { events.push_back(e); });
  box->put(2, Value(textOf(2, 0)));
  box->deleteKey(1);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].value, Value(textOf(2, 0)));
  EXPECT_TRUE(events[1].deleted);
  EXPECT_EQ(events[1].value, Value(textOf(1, 0))) << "the deleted value, made from its block";
  s.cancel();

  // Key 0 stays in the first block while every other text of it is replaced: once a compaction
  // starts, it is made a string of its own and the block goes.
  constexpr int kKeys = 600;  // their texts fill most of the first 64 KiB block
  std::vector<std::pair<Key, Value>> all;
  for (int i = 0; i < kKeys; ++i) all.emplace_back(i, Value(textOf(i, 0)));
  box->putAllValues(all);
  const TextBlock* first = box->keystore().get(0)->heldText()->block;
  EXPECT_EQ(box->keystore().get(kKeys - 1)->heldText()->block, first);
  for (int i = 1; i < kKeys; ++i) box->put(i, Value(textOf(i, 1)));
  box->waitForCompaction();
  box->compact();
  EXPECT_EQ(box->keystore().get(0)->heldText(), nullptr) << "its block was mostly replaced texts";
  ASSERT_NE(box->keystore().get(kKeys - 1)->heldText(), nullptr) << "the block being filled";
  EXPECT_NE(box->keystore().get(kKeys - 1)->heldText()->block, first);

  EXPECT_EQ(*box->get(0), Value(textOf(0, 0)));
  EXPECT_EQ(*box->get(kKeys - 1), Value(textOf(kKeys - 1, 1)));
  EXPECT_EQ(box->keystore().get(kKeys - 1)->heldText(), nullptr) << "made a string when read";
  box->close();
  auto reopened = f.store->openBox<Value>("texts");
  for (int i = 0; i < kKeys; ++i) ASSERT_EQ(*reopened->get(i), Value(textOf(i, i == 0 ? 0 : 1)));
  reopened->close();
}

// A box file whose texts were mostly replaced or deleted before a compaction copied the live ones
// away (the process ended first), and one whose texts are all live: once it is open, the memory of
// its text blocks is about that of its live texts, wherever the dead ones lie in the file, and the
// live ones are still kept in a block (no string made for each).
TEST(Box, AnOpenKeepsTheLiveTextsAlone) {
  auto textOf = [](int i) {
    const std::string number = std::to_string(i);
    return std::string(200 - number.size(), static_cast<char>('a' + i % 26)) + number;
  };
  struct Case {
    const char* name;
    int texts;      // frames of texts written, frame i holding textOf(i)
    int keys;       // frame i has the key i % keys
    int keptEvery;  // then every key but those divisible by it is deleted (0: none)
  };
  // About 21 MB of frames: several of the load's blocks.
  const Case cases[] = {
      {"each key replaced a hundred times", 100000, 1000, 0},
      {"all deleted but a few spread over the file", 100000, 100000, 100},
      {"all live", 20000, 20000, 0},
  };
  for (const auto& c : cases) {
    StoreFixture f;
    std::map<int, std::string> live;
    {
      BinaryWriterImpl writer(nullptr, std::size_t{32} << 20);
      for (int i = 0; i < c.texts; ++i) {
        writer.writeFrame(Frame(Key(std::int64_t{i % c.keys}), Value(textOf(i))));
        live[i % c.keys] = textOf(i);
      }
      for (int key = 0; c.keptEvery != 0 && key < c.keys; ++key) {
        if (key % c.keptEvery == 0) continue;
        writer.writeFrame(Frame::deleted(Key(std::int64_t{key})));
        live.erase(key);
      }
      const auto bytes = writer.toBytes();
      writeBytes(f.boxPath("dead"), std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    }
    std::size_t liveBytes = 0;
    for (const auto& [key, text] : live) liveBytes += text.size();

    auto box = f.store->openBox<Value>("dead");
    ASSERT_EQ(box->length(), live.size()) << c.name;
    // Each kept text has a header of 8 bytes; the blocks end on whole pages.
    EXPECT_LE(box->textBlockBytes(), liveBytes + liveBytes / 8 + (std::size_t{16} << 10))
        << c.name << ": " << live.size() << " texts of " << liveBytes << " bytes";
    for (const auto& [key, text] : live) {
      ASSERT_NE(box->keystore().get(key)->heldText(), nullptr) << c.name << " " << key;
      ASSERT_EQ(*box->get(key), Value(text)) << c.name << " " << key;
    }
    box->close();
  }
}

TEST(Box, TextsPutIntoBlocksOfTwoMebibytesReadBackWhole) {
  // 6 MB of texts: past the small blocks into blocks of 2 MiB, which the second box takes from
  // those the first one left (their old bytes still in them) or from the chunks made ahead.
  constexpr int kKeys = 6000;
  auto textOf = [](int box, int key) {
    return std::to_string(box * 100000 + key) +
           std::string(1000, static_cast<char>('a' + key % 26));
  };
  StoreFixture f;
  for (int round = 0; round < 2; ++round) {
    const std::string name = "big" + std::to_string(round);
    auto box = f.store->openBox<Value>(name);
    std::vector<std::pair<Key, Value>> batch;
    for (int i = 0; i < kKeys; ++i) {
      batch.emplace_back(i, Value(textOf(round, i)));
      if (batch.size() == 100) {
        box->putAllValues(batch);
        batch.clear();
      }
    }
    for (int i = 0; i < kKeys; i += 7) ASSERT_EQ(*box->get(i), Value(textOf(round, i))) << i;
    box->close();
    auto reopened = f.store->openBox<Value>(name);
    for (int i = 0; i < kKeys; ++i) ASSERT_EQ(*reopened->get(i), Value(textOf(round, i))) << i;
    reopened->close();
  }
}

TEST(Box, CompactsOnlyAboveSixtyObsoleteFramesAndFifteenPercent) {
  struct Case {
    int entries;
    int overwritesBefore;  // leave no compaction
    bool deleteInstead;
    // Overwritten keys step by this: the live frames' offsets in key order then form two
    // ascending runs (1), about ten (100) or a hundred and fifty (37), which the compaction's
    // plan merges or sorts.
    int stride = 1;
  };
  for (const auto& c : {Case{100, 60, false}, Case{1000, 150, false}, Case{70, 60, true},
                        Case{1000, 150, false, 100}, Case{1000, 150, false, 37}}) {
    StoreFixture f;
    auto box = f.store->openBox<Value>("compact");
    std::vector<std::pair<Key, Value>> all;
    for (int i = 0; i < c.entries; ++i) all.emplace_back(i, Value(bulky()));
    box->putAllValues(all);
    for (int i = 0; i < c.overwritesBefore; ++i) {
      if (c.deleteInstead)
        box->deleteKey(i);
      else
        box->put((i * c.stride) % c.entries, Value(bulky(static_cast<char>('c' + i % 20))));
    }
    EXPECT_EQ(box->keystore().deletedEntries(), c.overwritesBefore) << c.entries;
    auto sizeBefore = readBytes(f.boxPath("compact")).size();
    if (c.deleteInstead)
      box->deleteKey(c.overwritesBefore);
    else
      box->put(0, Value("last"));
    EXPECT_EQ(box->keystore().deletedEntries(), 0) << c.entries;
    box->waitForCompaction();  // the copy runs in the background
    auto compacted = readBytes(f.boxPath("compact"));
    EXPECT_LT(compacted.size(), sizeBefore) << c.entries;
    EXPECT_EQ(frameEnds(compacted).size(), box->length()) << "only live frames remain";

    std::map<std::string, std::string> live;
    for (const auto& key : box->keys()) live[keyToString(key)] = toString(*box->get(key));
    box->close();
    auto reopened = f.store->openBox<Value>("compact");
    std::map<std::string, std::string> again;
    for (const auto& key : reopened->keys())
      again[keyToString(key)] = toString(*reopened->get(key));
    EXPECT_EQ(again, live);
    reopened->put(5000, Value("after compaction"));
    reopened->close();
    EXPECT_EQ(f.store->openBox<Value>("compact")->length(), live.size() + 1);
  }
}

// Many obsolete frames that take few bytes are not worth a copy: the file is compacted once they
// take the floor's worth of bytes, whatever their number.
TEST(Box, SmallObsoleteFramesWaitForTheFloorOfBytes) {
  StoreFixture f;
  auto box = f.store->openBox<Value>("small");
  std::vector<std::pair<Key, Value>> all;
  for (int i = 0; i < 100; ++i) all.emplace_back(i, Value(i));
  box->putAllValues(all);
  for (int i = 0; i < 1000; ++i) box->put(i % 100, Value(-i));
  box->waitForCompaction();
  EXPECT_EQ(frameEnds(readBytes(f.boxPath("small"))).size(), 1100u) << "not compacted";
  // One frame of the floor's size made obsolete: now the bytes are there too.
  box->put(0, Value(std::string(static_cast<std::size_t>(kCompactionFloorBytes), 'f')));
  box->put(0, Value("small again"));
  box->waitForCompaction();
  EXPECT_EQ(frameEnds(readBytes(f.boxPath("small"))).size(), 100u) << "compacted";
  auto live = contentsOf(*box);
  box->close();
  EXPECT_EQ(contentsOf(*f.store->openBox<Value>("small")), live);
}

// A queue drained as the sync sends it: each answer deletes the sent record and marks the next one
// in one batch. Its live count falls with every send, so a threshold relative to it alone would
// compact ever more often at the end: each compaction waits for the floor of obsolete bytes.
TEST(Box, ADrainingQueueCompactsOnlyOnceTheFloorOfBytesIsObsolete) {
  StoreFixture f;
  auto box = f.store->openBox<Value>("queue");
  constexpr int kQueued = 1000;
  auto record = [](int i, const char* state) {
    return Value(std::string(state) + ": " + std::string(120, 'q') + std::to_string(i));
  };
  std::vector<std::pair<Key, Value>> all;
  for (int i = 0; i < kQueued; ++i) all.emplace_back(std::to_string(1000 + i), record(i, "queued"));
  box->putAllValues(all);
  box->put("1000", record(0, "sending"));
  int compactions = 0;
  for (int i = 0; i < kQueued; ++i) {
    std::vector<std::pair<Key, Value>> next;
    if (i + 1 < kQueued) next.emplace_back(std::to_string(1001 + i), record(i + 1, "sending"));
    const bool wasRunning = box->backend().compactionRunning();
    box->deleteAndPutValues({std::to_string(1000 + i)}, next);
    if (!wasRunning && box->backend().compactionRunning()) {
      ++compactions;
      EXPECT_GE(static_cast<std::int64_t>(readBytes(f.boxPath("queue")).size()),
                kCompactionFloorBytes)
          << "a compaction with less than the floor of bytes in the file, at send " << i;
    }
    box->waitForCompaction();
  }
  EXPECT_GT(compactions, 0);
  EXPECT_EQ(box->length(), 0u);
  box->put("2000", record(2000, "queued"));
  box->close();
  LogCapture log;
  auto reopened = f.store->openBox<Value>("queue");
  EXPECT_TRUE(log.lines().empty()) << "the file needed no repair";
  EXPECT_EQ(contentsOf(*reopened),
            (std::map<std::string, std::string>{{"2000", toString(record(2000, "queued"))}}));
  reopened->close();
}

// A box whose last record goes starts its file again in place (a truncation, no copy), once a few
// KiB are obsolete; a copy running meanwhile holds only what is gone, and goes with it. The
// automatic keys go on from where they were, and what comes after is kept.
TEST(Box, AnEmptiedBoxStartsAgainInPlaceAndKeepsWhatFollows) {
  enum class Emptied { fewBytes, enoughBytes, whileCopying };
  for (const auto emptied : {Emptied::fewBytes, Emptied::enoughBytes, Emptied::whileCopying}) {
    const int name = static_cast<int>(emptied);
    const bool copying = emptied == Emptied::whileCopying;
    FaultInjectingFileSystem fs(FileSystem::standard());
    StoreFixture f(fs);
    auto box = f.store->openBox<Value>("emptied");
    std::promise<void> release;
    std::vector<Key> keys;
    bool copyOpened = false;
    if (!copying) {
      fs.beforeNext(Op::open, ".qormc", [&] { copyOpened = true; });
      const int records = emptied == Emptied::fewBytes ? 3 : 20;
      for (int i = 0; i < records; ++i) keys.emplace_back(box->add(Value(std::string(300, 'e'))));
    } else {
      for (int i = 0; i < 100; ++i) keys.emplace_back(box->add(Value(bulky())));
      std::shared_future<void> released = release.get_future().share();
      fs.beforeNext(Op::sync, ".qormc", [released] { released.wait(); });
      for (int i = 0; i < 61; ++i) box->put(keys[static_cast<std::size_t>(i)], Value(bulky('o')));
      ASSERT_TRUE(box->backend().compactionRunning());
      box->deleteAll(std::vector<Key>(keys.begin() + 1, keys.end()));
      release.set_value();
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (!box->backend().compactionCopied() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      ASSERT_TRUE(box->backend().compactionCopied());
      keys.erase(keys.begin() + 1, keys.end());
    }
    LogCapture log;
    for (const auto& key : keys) box->deleteKey(key);
    EXPECT_EQ(box->length(), 0u) << name;
    const auto size = readBytes(f.boxPath("emptied")).size();
    if (emptied == Emptied::fewBytes) {
      EXPECT_GT(size, 0u) << name << ": too little obsolete to start again";
    } else {
      EXPECT_EQ(size, 0u) << name;
    }
    EXPECT_FALSE(box->backend().compactionRunning()) << name;
    EXPECT_FALSE(copyOpened) << name;
    EXPECT_FALSE(std::filesystem::exists(f.dir.file("emptied.qormc"))) << name;
    EXPECT_TRUE(log.lines().empty()) << name;
    const std::int64_t next = box->add(Value("after"));
    EXPECT_EQ(next, std::get<std::int64_t>(keys.back()) + (copying ? 100 : 1)) << name;
    box->close();
    LogCapture reopenLog;
    auto reopened = f.store->openBox<Value>("emptied");
    EXPECT_TRUE(reopenLog.lines().empty()) << name << ": the file needed no repair";
    EXPECT_EQ(
        contentsOf(*reopened),
        (std::map<std::string, std::string>{{std::to_string(next), toString(Value("after"))}}))
        << name;
    reopened->close();
  }
}

// A box that is written and deleted for ever keeps a file of bounded size, whatever the pattern:
// a queue of steady length, one filled and drained again and again, one key overwritten, tiny
// frames. The compaction is finished after every write here, so the bound does not depend on how
// fast the worker copies.
TEST(Box, AFileWrittenAndDeletedForEverStaysBounded) {
  enum class Pattern { steadyQueue, fillAndDrain, oneKey, tinyFrames };
  for (const auto pattern :
       {Pattern::steadyQueue, Pattern::fillAndDrain, Pattern::oneKey, Pattern::tinyFrames}) {
    const int name = static_cast<int>(pattern);
    StoreFixture f;
    auto box = f.store->openBox<Value>("forever");
    const Value payload(std::string(200, 'p'));
    std::uintmax_t largest = 0;
    for (int i = 0; i < 20000; ++i) {
      switch (pattern) {
        case Pattern::steadyQueue:
          box->deleteAndPutValues({Key(std::int64_t{i - 50})}, {{Key(std::int64_t{i}), payload}});
          break;
        case Pattern::fillAndDrain:
          if ((i / 100) % 2 == 0)
            box->put(i % 100, payload);
          else
            box->deleteKey(i % 100);
          break;
        case Pattern::oneKey:
          box->put(0, payload);
          break;
        case Pattern::tinyFrames:
          if (i % 2 == 0)
            box->put(i % 7, Value(i));
          else
            box->deleteKey((i - 1) % 7);
          break;
      }
      box->waitForCompaction();
      largest = std::max(largest, std::filesystem::file_size(f.boxPath("forever")));
    }
    // The patterns of 200-byte records write about 4 MB.
    EXPECT_LT(largest, static_cast<std::uintmax_t>(3 * kCompactionFloorBytes)) << name;
    box->close();
  }
}

// The automatic compaction copies on a worker while the box goes on writing: what was written
// during the copy must be in the new file at the offsets the frames are given (a later compaction
// copies from them), and a clear or a close in the middle must lose nothing it should keep. Nor
// must a finish that fails: the box goes on with its old file, behind its last whole frame.
TEST(Box, WritesDuringABackgroundCompactionAreKept) {
  enum class End { waited, byClear, byClose, copyFails, caughtUp, renameFailsBehindStrayBytes };
  for (const auto end : {End::waited, End::byClear, End::byClose, End::copyFails, End::caughtUp,
                         End::renameFailsBehindStrayBytes}) {
    const int name = static_cast<int>(end);
    FaultInjectingFileSystem fs(FileSystem::standard());
    StoreFixture f(fs);
    auto box = f.store->openBox<Value>("background");
    std::vector<std::pair<Key, Value>> all;
    for (int i = 0; i < 100; ++i) all.emplace_back(i, Value(bulky('v')));
    box->putAllValues(all);
    for (int i = 0; i < 60; ++i) box->put(i, Value(-i));
    // The worker waits until the writes below are done: before forcing its copy, or before
    // writing it (when forcing it is to fail, and to have it catch up).
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    auto hold = [released] { released.wait(); };
    if (end == End::copyFails) {
      fs.beforeNext(Op::write, ".qormc", hold);
      fs.failNext(Op::sync, ".qormc");
    } else if (end == End::caughtUp) {
      fs.beforeNext(Op::write, ".qormc", hold);
    } else {
      fs.beforeNext(Op::sync, ".qormc", hold);
    }
    box->put(60, Value("starts the compaction"));
    const auto sizeBefore = readBytes(f.boxPath("background")).size();
    for (int i = 200; i < 210; ++i) box->put(i, Value(i));
    box->put(5, Value("during"));
    box->deleteKey(7);
    if (end == End::renameFailsBehindStrayBytes) {
      failAnAppendAndItsCutBack(fs, *box);
      fs.failNext(Op::rename, ".qormc");
    }
    release.set_value();

    std::map<std::string, std::string> live;
    for (const auto& key : box->keys()) live[keyToString(key)] = toString(*box->get(key));
    switch (end) {
      case End::waited:
      case End::caughtUp:
        box->waitForCompaction();
        EXPECT_LT(readBytes(f.boxPath("background")).size(), sizeBefore);
        // A second compaction copies from the offsets the first one gave.
        box->put(6, Value("after"));
        live["6"] = toString(Value("after"));
        box->compact();
        EXPECT_EQ(frameEnds(readBytes(f.boxPath("background"))).size(), box->length());
        box->close();
        break;
      case End::byClear:
        EXPECT_EQ(box->clear(), live.size());
        live.clear();
        box->close();
        break;
      case End::byClose:
        box->close();
        break;
      case End::copyFails: {
        // Deleted by the worker before anything on the box's thread takes the failure: on a full
        // disk the writes until then would need the space the copy holds.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!box->backend().compactionCopied() && std::chrono::steady_clock::now() < deadline) {
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(box->backend().compactionCopied()) << name;
        EXPECT_FALSE(std::filesystem::exists(f.dir.file("background.qormc"))) << name;
        [[fallthrough]];
      }
      case End::renameFailsBehindStrayBytes:
        EXPECT_THROW(box->waitForCompaction(), FileError) << name;
        box->put(8, Value("after the failure"));
        live["8"] = toString(Value("after the failure"));
        box->close();
        break;
    }
    EXPECT_FALSE(std::filesystem::exists(f.dir.file("background.qormc"))) << name;
    LogCapture log;
    auto reopened = f.store->openBox<Value>("background");
    EXPECT_TRUE(log.lines().empty()) << name << ": the file needed no repair";
    std::map<std::string, std::string> again;
    for (const auto& key : reopened->keys())
      again[keyToString(key)] = toString(*reopened->get(key));
    EXPECT_EQ(again, live) << name;
    EXPECT_FALSE(std::filesystem::exists(f.dir.file("background.qormc"))) << name;
    reopened->close();
  }
}

// A write whose frames are in the file has succeeded, whatever the compaction it sets off meets:
// one that cannot start, copy or finish is logged, the file keeps every record, and compacting
// works again afterwards, on its own at the next threshold as well as when asked. Not before: the
// writes in between do not try again (while a full disk lasts, each would pay for the attempt),
// and a failed copy is gone as soon as the failure is known.
TEST(Box, WriteSucceedsWhenItsCompactionFails) {
  struct Case {
    const char* name;
    Op operation;   // on the compaction file
    int times = 1;  // the operation fails this many times in a row
  };
  for (const auto& c : {Case{"starting: the copy cannot be created", Op::open},
                        Case{"starting: the copy cannot be created for a while", Op::open, 11},
                        Case{"copying: a write of the copy fails", Op::write},
                        Case{"finishing: the rename fails", Op::rename}}) {
    FaultInjectingFileSystem fs(FileSystem::standard());
    StoreFixture f(fs);
    auto box = f.store->openBox<Value>("failing");
    std::vector<std::pair<Key, Value>> all;
    for (int i = 0; i < 100; ++i) all.emplace_back(i, Value(bulky()));
    box->putAllValues(all);
    for (int i = 0; i < 60; ++i) box->put(i, Value(-i));
    for (int i = 0; i < c.times; ++i) fs.failNext(c.operation, ".qormc");
    LogCapture log;
    EXPECT_NO_THROW(box->put(60, Value("sets off the compaction"))) << c.name;
    // A background copy is finished by the first write after it is done.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (int i = 0; log.lines().empty() && std::chrono::steady_clock::now() < deadline; ++i) {
      EXPECT_NO_THROW(box->put(61, Value(i))) << c.name;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(std::filesystem::exists(f.dir.file("failing.qormc"))) << c.name;
    for (int i = 0; i < 10; ++i) EXPECT_NO_THROW(box->put(62, Value(i))) << c.name;
    fs.reset();
    ASSERT_EQ(log.lines().size(), 1u) << c.name;
    EXPECT_EQ(log.lines()[0].rfind("Could not compact box failing: ", 0), 0u) << log.lines()[0];
    std::map<std::string, std::string> live;
    for (const auto& key : box->keys()) live[keyToString(key)] = toString(*box->get(key));
    EXPECT_EQ(live.at("60"), "sets off the compaction") << c.name;
    EXPECT_NO_THROW(box->waitForCompaction()) << c.name;
    for (int i = 0; i < 200 && !box->backend().compactionRunning(); ++i) {
      const Value value(bulky(static_cast<char>('c' + i % 20)));
      box->put(i % 100, value);
      live[std::to_string(i % 100)] = toString(value);
    }
    ASSERT_TRUE(box->backend().compactionRunning())
        << c.name << ": no compaction at a later threshold";
    EXPECT_NO_THROW(box->waitForCompaction()) << c.name;
    EXPECT_EQ(frameEnds(readBytes(f.boxPath("failing"))).size(), box->length()) << c.name;
    box->put(0, Value("again"));
    live["0"] = "again";
    EXPECT_NO_THROW(box->compact()) << c.name;
    EXPECT_EQ(frameEnds(readBytes(f.boxPath("failing"))).size(), box->length()) << c.name;
    box->close();
    auto reopened = f.store->openBox<Value>("failing");
    std::map<std::string, std::string> again;
    for (const auto& key : reopened->keys())
      again[keyToString(key)] = toString(*reopened->get(key));
    EXPECT_EQ(again, live) << c.name;
    reopened->close();
  }
}

// A failed compaction leaves the box file as it was. Only a file that does not match the frames'
// offsets (it ends before a live frame) turns compaction off until the box is reopened: a later
// attempt would meet the same. After a failure of the file system the next compaction runs. The
// copy is deleted before the failure is reported: on a full disk the box's next writes need its
// space.
TEST(Box, FailedCompactionChangesNothingAndOnlyAMismatchEndsCompacting) {
  enum class Fault { fileEndsEarly, copyWriteFails, copySyncFails };
  for (const auto fault : {Fault::fileEndsEarly, Fault::copyWriteFails, Fault::copySyncFails}) {
    const bool mismatch = fault == Fault::fileEndsEarly;
    const char* name = mismatch                         ? "the file ends before a live frame"
                       : fault == Fault::copyWriteFails ? "a write of the copy fails"
                                                        : "forcing the copy fails";
    FaultInjectingFileSystem fs(FileSystem::standard());
    StoreFixture f(fs);
    auto box = f.store->openBox<Value>("short");
    for (int i = 0; i < 5; ++i) box->put(i, Value(std::string(50, 'a')));
    box->put(0, Value("again"));
    auto bytes = readBytes(f.boxPath("short"));
    if (mismatch) {
      bytes.resize(bytes.size() - 3);
      std::filesystem::resize_file(f.boxPath("short"), bytes.size());
    } else {
      fs.failNext(fault == Fault::copyWriteFails ? Op::write : Op::sync, ".qormc");
    }
    try {
      box->compact();
      ADD_FAILURE() << name;
    } catch (const QormError& e) {
      EXPECT_TRUE(mismatch) << name;
      EXPECT_EQ(e.message(), "Could not compact box: Unexpected EOF.");
    } catch (const FileError&) {
      EXPECT_FALSE(mismatch) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(f.dir.file("short.qormc"))) << name;
    EXPECT_EQ(readBytes(f.boxPath("short")), bytes) << name;
    box->put(1, Value("x"));
    EXPECT_NO_THROW(box->compact()) << name;  // a mismatch: no longer compacts, and does nothing
    EXPECT_EQ(box->keystore().deletedEntries(), 0) << name;
    const auto frames = frameEnds(readBytes(f.boxPath("short"))).size();
    if (mismatch) {
      EXPECT_GT(frames, box->length()) << name;
    } else {
      EXPECT_EQ(frames, box->length()) << name << ": compacted";
    }
  }
}

// The box file's write handle is closed just before the rename: a failure there is one of the
// rename's, and the box goes on with its old file, writing where its last whole frame ends (stray
// bytes of a failed append may lie behind it, and the next open would cut everything from there).
TEST(Box, FailedRenameKeepsTheBoxFileAndTheBoxUsable) {
  struct Case {
    const char* name;
    Op operation;
    const char* suffix;
    bool behindStrayBytes = false;
  };
  for (const auto& c :
       {Case{"the rename fails", Op::rename, ".qormc"},
        Case{"closing the box file before the rename fails", Op::close, ".qorm"},
        Case{"the rename fails behind stray bytes", Op::rename, ".qormc", true},
        Case{"closing the box file fails behind stray bytes", Op::close, ".qorm", true}}) {
    FaultInjectingFileSystem fs(FileSystem::standard());
    StoreFixture f(fs);
    auto box = f.store->openBox<Value>("rename");
    for (int i = 0; i < 3; ++i) box->put(1, Value(i));
    if (c.behindStrayBytes) failAnAppendAndItsCutBack(fs, *box);
    const auto before = readBytes(f.boxPath("rename"));
    fs.failNext(c.operation, c.suffix);
    EXPECT_THROW(box->compact(), FileError) << c.name;
    EXPECT_FALSE(std::filesystem::exists(f.dir.file("rename.qormc"))) << c.name;
    EXPECT_EQ(readBytes(f.boxPath("rename")), before) << c.name;
    EXPECT_NO_THROW(box->put(2, Value("after"))) << c.name;
    const auto copy = openACopy(f.boxPath("rename"));
    EXPECT_FALSE(copy.repaired) << c.name;
    EXPECT_EQ(copy.records, contentsOf(*box)) << c.name << ": an acknowledged put was cut";
    box->put(1, Value(3));
    EXPECT_NO_THROW(box->compact()) << c.name << ": compacts again";
    EXPECT_EQ(frameEnds(readBytes(f.boxPath("rename"))).size(), 2u) << c.name;
    box->close();
    auto reopened = f.store->openBox<Value>("rename");
    EXPECT_EQ(*reopened->get(1), Value(3)) << c.name;
    EXPECT_EQ(*reopened->get(2), Value("after")) << c.name;
    reopened->close();
  }
}

// After the rename the compaction has happened, whatever fails next: the frames must be found in
// the new file from then on. The directory is forced after a compaction by the next clear or the
// close, which report its failure.
TEST(Box, AFailedDirectorySyncAfterTheCompactionsRenameLosesNothing) {
  FaultInjectingFileSystem fs(FileSystem::standard());
  StoreFixture f(fs);
  auto box = f.store->openBox<Value>("after");
  for (int i = 0; i < 6; ++i) box->put(i, Value(std::string(40, static_cast<char>('a' + i))));
  for (int i = 0; i < 3; ++i) box->put(0, Value(i));
  fs.failNext(Op::syncDirectory, "");
  EXPECT_NO_THROW(box->compact());
  // A second compaction copies from the new file at the offsets the frames now have.
  box->put(3, Value("overwritten"));
  box->deleteKey(4);
  EXPECT_NO_THROW(box->compact());
  const auto live = contentsOf(*box);
  EXPECT_THROW(box->close(), FileError) << "the directory could not be forced";
  LogCapture log;
  auto reopened = f.store->openBox<Value>("after");
  EXPECT_TRUE(log.lines().empty()) << "the file needed no repair";
  EXPECT_EQ(contentsOf(*reopened), live);
  reopened->close();
}

// A compaction that cannot open the box file again (EMFILE, EINTR, ENOMEM), after its rename or
// after a failed one, leaves the file and the offsets consistent: the next operation opens the
// handles again, and the box stays writable for the rest of the session. While they cannot be
// opened, every operation fails with the file system's error and changes nothing.
TEST(Box, ACompactionWhoseReopenFailsLeavesTheBoxWritable) {
  enum class FailingOpen { readHandle, writeHandle };
  struct Case {
    const char* name;
    bool renameFails;
    FailingOpen open;
    bool inTheBackground = false;
  };
  for (const auto& c : {Case{"the rename fails, then the open", true, FailingOpen::readHandle},
                        Case{"the rename works, then the open of the read handle fails", false,
                             FailingOpen::readHandle},
                        Case{"the rename works, then the open of the write handle fails", false,
                             FailingOpen::writeHandle},
                        Case{"a background compaction's rename works, then the open fails", false,
                             FailingOpen::readHandle, true}}) {
    FaultInjectingFileSystem fs(FileSystem::standard());
    StoreFixture f(fs);
    auto box = f.store->openBox<Value>("reopen");
    for (int i = 0; i < 100; ++i) box->put(i, Value(bulky(static_cast<char>('a' + i % 26))));
    // The worker is held before it forces its copy, so that the put below lands behind the
    // copied frames and the finish is left to the wait.
    std::promise<void> copyMayEnd;
    if (c.inTheBackground) {
      fs.beforeNext(Op::sync, ".qormc", [&] { copyMayEnd.get_future().wait(); });
    }
    // The 61st overwrite sets off the background compaction; 20 stay below the threshold.
    for (int i = 0; i < (c.inTheBackground ? 61 : 20); ++i) box->put(i % 10, Value(bulky()));
    if (c.inTheBackground) {
      ASSERT_TRUE(box->backend().compactionRunning()) << c.name;
      box->put(200, Value("appended during the copy"));
      copyMayEnd.set_value();
    }
    if (c.renameFails) fs.failNext(Op::rename, ".qormc");
    // The compaction's own opens are of its copy: the first open of the box file is the reopen.
    if (c.open == FailingOpen::readHandle) {
      fs.failNext(Op::open, ".qorm", EMFILE);
    } else {
      fs.beforeNext(Op::open, ".qorm", [&] { fs.failNext(Op::open, ".qorm", EMFILE); });
    }
    {
      LogCapture log;
      if (c.inTheBackground) {
        EXPECT_THROW(box->waitForCompaction(), FileError) << c.name;
      } else {
        EXPECT_THROW(box->compact(), FileError) << c.name;
      }
    }
    auto live = contentsOf(*box);

    // The files cannot be opened for a while: nothing changes, nothing is lost.
    for (int i = 0; i < 3; ++i) fs.failNext(Op::open, ".qorm", EMFILE);
    EXPECT_THROW(box->put(300, Value("not written")), FileError) << c.name;
    EXPECT_THROW(box->deleteKey(1), FileError) << c.name;
    EXPECT_THROW(box->clear(), FileError) << c.name;
    EXPECT_EQ(contentsOf(*box), live) << c.name;

    EXPECT_NO_THROW(box->put(300, Value("written"))) << c.name;
    live["300"] = "written";
    const auto copy = openACopy(f.boxPath("reopen"));
    EXPECT_FALSE(copy.repaired) << c.name;
    EXPECT_EQ(copy.records, live) << c.name;
    box->put(0, Value("again"));
    live["0"] = "again";
    EXPECT_NO_THROW(box->compact()) << c.name << ": compacts again";
    EXPECT_EQ(frameEnds(readBytes(f.boxPath("reopen"))).size(), box->length()) << c.name;
    box->close();
    LogCapture log;
    auto reopened = f.store->openBox<Value>("reopen");
    EXPECT_TRUE(log.lines().empty()) << c.name << ": the file needed no repair";
    EXPECT_EQ(contentsOf(*reopened), live) << c.name;
    reopened->close();
  }
}

// Cleared records must not come back after a power cut: the clear is forced to the disk, after the
// directory (a compaction may have renamed its file into place, in this session or an earlier one
// that never got to force it, and a power cut could bring the old file back). A failure to force
// is reported; the box is empty all the same, like its file.
TEST(Box, ClearIsForcedToTheDisk) {
  enum class Before { nothing, compaction, compactionOfAnEarlierSession };
  struct Case {
    const char* name;
    Before before;
    Op operation;
    const char* suffix;
  };
  for (const auto& c :
       {Case{"file", Before::nothing, Op::sync, ".qorm"},
        Case{"directory after a compaction", Before::compaction, Op::syncDirectory, ""},
        Case{"directory after an earlier session's compaction whose close could not force it",
             Before::compactionOfAnEarlierSession, Op::syncDirectory, ""}}) {
    FaultInjectingFileSystem fs(FileSystem::standard());
    StoreFixture f(fs);
    auto box = f.store->openBox<Value>("cleared");
    box->putAll({{1, Value(1)}, {2, Value(2)}});
    if (c.before != Before::nothing) {
      box->put(1, Value("again"));
      box->compact();
    }
    if (c.before == Before::compactionOfAnEarlierSession) {
      fs.failNext(Op::syncDirectory, "");
      EXPECT_THROW(box->close(), FileError) << c.name;
      box = f.store->openBox<Value>("cleared");
      bool forced = false;
      fs.beforeNext(Op::syncDirectory, "", [&] { forced = true; });
      EXPECT_EQ(box->clear(), 2u) << c.name;
      EXPECT_TRUE(forced) << c.name << ": the clear forced the directory";
      box->putAll({{1, Value(1)}, {2, Value(2)}});
    }
    fs.failNext(c.operation, c.suffix);
    EXPECT_THROW(box->clear(), FileError) << c.name;
    EXPECT_EQ(box->length(), 0u) << c.name;
    EXPECT_EQ(readBytes(f.boxPath("cleared")).size(), 0u) << c.name;
    box->put(3, Value(3));
    EXPECT_EQ(box->clear(), 1u) << c.name;
    box->close();
  }
}

TEST(Box, AutomaticKeysDeletesAndClear) {
  StoreFixture f;
  auto box = f.store->openBox<Value>("keys");
  EXPECT_EQ(box->add(Value("a")), 0);
  EXPECT_EQ(box->add(Value("b")), 1);
  box->put(41, Value("c"));
  EXPECT_EQ(box->add(Value("d")), 42);
  box->put("text", Value("e"));
  std::vector<BoxEvent> events;
  auto s = box->watch([&](const BoxEvent& e) { events.push_back(e); });
  auto size = readBytes(f.boxPath("keys")).size();
  box->deleteKey(7);  // absent: nothing written, nothing announced
  EXPECT_EQ(readBytes(f.boxPath("keys")).size(), size);
  EXPECT_EQ(box->clear(), 5u);
  EXPECT_EQ(events.size(), 5u);
  EXPECT_EQ(readBytes(f.boxPath("keys")).size(), 0u);
  EXPECT_EQ(box->add(Value("f")), 0);
}

// Texts loaded from the file are made into strings only when first read: every operation must see
// them as they were written, also those that only move or drop their frames (a compaction, a
// batch that is undone, a clear).
// Records of every kind that a frame holds in its own way (in place, as a kept text, as a Value),
// under integer and text keys, each written three times and a third of them deleted: the load
// drops superseded frames while it hands out its texts, and what it keeps reads back as written,
// again after a compaction and a second open.
TEST(Box, RecordsOfEveryKindReadBackTheSameAfterReopening) {
  StoreFixture f;
  auto valueOf = [](int i, int round) {
    const std::string tag = std::to_string(round) + ":" + std::to_string(i);
    switch (i % 7) {
      case 0:
        return Value(std::int64_t{i} * 7 - round);
      case 1:
        return Value(i * 0.5 + round);
      case 2:
        return Value((i + round) % 2 == 0);
      case 3:
        return Value();
      case 4:
        return Value("s" + tag);  // inline in a string
      case 5:
        return Value(tag + std::string(60, 't'));  // kept in a text block
      default:
        return Value(List{tag, std::int64_t{round}});  // a Value of its own
    }
  };
  auto keyOf = [](int i) { return i % 2 ? Key(std::int64_t{i}) : Key("k" + std::to_string(i)); };
  std::map<std::string, std::string> written;
  {
    auto box = f.store->openBox<Value>("kinds");
    for (int round = 0; round < 3; ++round) {
      std::vector<std::pair<Key, Value>> batch;
      for (int i = 0; i < 3000; ++i) batch.emplace_back(keyOf(i), valueOf(i, round));
      box->putAllValues(batch);
    }
    for (int i = 0; i < 3000; i += 3) box->deleteKey(keyOf(i));
    written = contentsOf(*box);
    box->close();
  }
  ASSERT_EQ(written.size(), 2000u);
  EXPECT_EQ(written.at("5"), toString(valueOf(5, 2)));
  for (int pass = 0; pass < 2; ++pass) {
    auto box = f.store->openBox<Value>("kinds");
    EXPECT_EQ(contentsOf(*box), written) << "pass " << pass;
    EXPECT_TRUE(box->keystore().frames().verify()) << "pass " << pass;
    if (pass == 0) box->compact();
    box->close();
  }
}

TEST(Box, LoadedTextsServeEveryOperation) {
  FaultInjectingFileSystem fs(FileSystem::standard());
  StoreFixture f(fs);
  auto text = [](int i) { return "record " + std::to_string(i) + std::string(40, '.'); };
  std::map<std::string, std::string> expected;
  {
    auto box = f.store->openBox<Value>("texts");
    std::vector<std::pair<Key, Value>> all;
    for (int i = 0; i < 200; ++i) {
      all.emplace_back(i, Value(text(i)));
      expected[std::to_string(i)] = text(i);
    }
    box->putAllValues(all);
    box->close();
  }
  auto box = f.store->openBox<Value>("texts");
  std::vector<BoxEvent> events;
  auto s = box->watch([&](const BoxEvent& e) { events.push_back(e); });
  EXPECT_EQ(*box->get(5), Value(text(5)));
  box->put(6, Value("short"));
  expected["6"] = "short";
  box->deleteKey(7);
  expected.erase("7");
  // A batch that cannot be written is undone: the loaded frame it displaced comes back.
  fs.failNextWrite(".qorm", 0, ENOSPC);
  EXPECT_THROW(box->putAllValues({{8, Value("lost")}}), FileError);
  EXPECT_EQ(*box->get(8), Value(text(8)));
  box->compact();
  std::map<std::string, std::string> live;
  for (const auto& key : box->keys()) live[keyToString(key)] = toString(*box->get(key));
  EXPECT_EQ(live, expected);
  box->close();
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0], (BoxEvent{6, Value("short")}));
  EXPECT_TRUE(events[1].deleted);
  EXPECT_EQ(events[3], (BoxEvent{8, Value(text(8))})) << "the undo announces the loaded text";

  auto reopened = f.store->openBox<Value>("texts");
  std::map<std::string, std::string> again;
  for (const auto& key : reopened->keys()) again[keyToString(key)] = toString(*reopened->get(key));
  EXPECT_EQ(again, expected);
  EXPECT_EQ(reopened->clear(), expected.size());
  EXPECT_EQ(reopened->length(), 0u);
  reopened->close();
}

TEST(Box, ClosedBoxRefusesEverythingButClose) {
  StoreFixture f;
  auto box = f.store->openBox<Value>("closed");
  box->put(1, Value(1));
  box->close();
  EXPECT_FALSE(std::filesystem::exists(f.dir.file("closed.lock")));
  for (auto& call : std::vector<std::function<void()>>{
           [&] { box->get(1); }, [&] { box->put(2, Value(2)); }, [&] { box->deleteKey(1); },
           [&] { box->keys(); }, [&] { box->clear(); }, [&] { box->compact(); },
           [&] { box->add(Value(3)); }, [&] { box->values(); }}) {
    try {
      call();
      ADD_FAILURE();
    } catch (const QormError& e) {
      EXPECT_EQ(e.message(), "The box is closed.");
    }
  }
  EXPECT_NO_THROW(box->close());
}

TEST(StoredObjects, KnowTheirBoxAndKey) {
  StoreFixture f;
  auto notes = f.store->openBox<Note>("notes");
  auto other = f.store->openBox<Note>("other");
  auto note = Note::make("hello", 3);
  notes->put(1, note);
  EXPECT_TRUE(note->isInBox());
  note->points = 4;
  note->save();
  EXPECT_EQ(notes->length(), 1u);
  EXPECT_EQ(notes->keystore().deletedEntries(), 1);
  EXPECT_EQ(notes->get(1), note);
  EXPECT_NO_THROW(notes->put(1, note));
  try {
    notes->put(2, note);
    ADD_FAILURE();
  } catch (const QormError& e) {
    EXPECT_EQ(e.message(),
              "The same instance of a QormObject cannot be stored with two different keys "
              "(\"1\" and \"2\").");
  }
  try {
    other->putAll({{9, Note::make("fine")}, {1, note}});
    ADD_FAILURE();
  } catch (const QormError& e) {
    EXPECT_EQ(e.message(),
              "The same instance of a QormObject cannot be stored in two different boxes.");
  }
  EXPECT_EQ(other->length(), 0u) << "a refused batch changes nothing";
  notes->close();
  auto reopened = f.store->openBox<Note>("notes");
  auto loaded = reopened->get(1);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->text, "hello");
  EXPECT_EQ(loaded->points, 4);
  loaded->deleteFromBox();
  EXPECT_FALSE(loaded->isInBox());
  try {
    loaded->save();
    ADD_FAILURE();
  } catch (const QormError& e) {
    EXPECT_EQ(e.message(), "The object is not stored in a box.");
  }
}

TEST(StoredObjects, ListsResolveAndDropObjectsThatLeftTheirBox) {
  StoreFixture f;
  auto notes = f.store->openBox<Note>("notes");
  for (int k : {3, 7, 9}) notes->put(k, Note::make("n" + std::to_string(k)));
  auto lists = f.store->openBox<Value>("lists");
  lists->put("l",
             Value(f.store->createQormList(
                 "notes", {Key(std::int64_t{3}), Key(std::int64_t{7}), Key(std::int64_t{9})})));
  lists->close();
  notes->deleteKey(7);
  auto reopened = f.store->openBox<Value>("lists");
  auto list = std::dynamic_pointer_cast<QormListImpl>(reopened->get("l")->as<QormListPtr>());
  ASSERT_TRUE(list);
  EXPECT_EQ(list->keys().size(), 3u);
  EXPECT_EQ(list->size(), 2u);
  EXPECT_EQ(list->keys(), (std::vector<Key>{Key(std::int64_t{3}), Key(std::int64_t{9})}));
  notes->put(9, Note::make("replacement"));
  EXPECT_EQ(list->size(), 1u);
  EXPECT_THROW(list->add(Note::make("loose")), QormError);
}

}  // namespace
}  // namespace qorm::test
