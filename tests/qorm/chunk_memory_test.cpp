#include "qorm/util/chunk_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "qorm/binary/frame.h"

namespace qorm {
namespace {

TEST(ChunkMemory, HugeChunksAreAlignedAndWritable) {
  for (std::size_t bytes : {std::size_t{8192}, kHugeChunkBytes, 3 * kHugeChunkBytes}) {
    void* chunk = allocateChunk(bytes);
    const auto address = reinterpret_cast<std::uintptr_t>(chunk);
    EXPECT_EQ(address % kChunkAlignment, 0u) << bytes;
    if (bytes >= kHugeChunkBytes) {
      EXPECT_EQ(address % kHugeChunkBytes, 0u) << bytes;
    }
    std::memset(chunk, 0x5A, bytes);
    EXPECT_EQ(static_cast<unsigned char*>(chunk)[bytes - 1], 0x5A);
    releaseChunk(chunk, bytes);
  }
}

// What a pool gives back after a load is whole pages beyond its last slot only: a page that a slot
// reaches into keeps its bytes, and the pages given back read as zeros and take writes again.
TEST(ChunkMemory, ReleasedPagesAreOnlyTheWholeOnesInTheRange) {
  constexpr std::size_t kBytes = kHugeChunkBytes;
  constexpr std::size_t kPage = 4096;
  auto* chunk = static_cast<unsigned char*>(allocateChunk(kBytes));
  std::memset(chunk, 0x5A, kBytes);
  const std::size_t from = 3 * kPage + 100;  // inside the fourth page
  releasePages(chunk + from, kBytes - from - 10);
  EXPECT_EQ(chunk[from - 1], 0x5A);
  EXPECT_EQ(chunk[4 * kPage - 1], 0x5A) << "the page the range starts in";
  EXPECT_EQ(chunk[4 * kPage], 0) << "the first whole page";
  EXPECT_EQ(chunk[kBytes - kPage - 1], 0) << "the last whole page";
  EXPECT_EQ(chunk[kBytes - 1], 0x5A) << "the page the range ends in";
  chunk[5 * kPage] = 7;
  EXPECT_EQ(chunk[5 * kPage], 7);
  releaseChunk(chunk, kBytes);
}

// Slots from several threads at once, over many chunks: no slot is handed out twice while held,
// and every slot holds what its owner wrote.
TEST(ChunkMemory, PoolSlotsAreDistinctAcrossThreadsAndReused) {
  SlotPool pool;
  constexpr int kThreads = 4;
  constexpr int kSlots = 20000;
  std::vector<std::vector<void*>> held(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < kSlots; ++i) {
          void* slot = pool.take(48, 3);
          std::memset(slot, t + 1, 48);
          held[t].push_back(slot);
        }
        for (void* slot : held[t]) {
          ASSERT_EQ(static_cast<unsigned char*>(slot)[47], t + 1);
        }
        if (round == 0) {
          for (void* slot : held[t]) pool.give(slot, 48, 3);
          held[t].clear();
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  std::set<void*> all;
  for (const auto& slots : held) {
    for (void* slot : slots) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(slot) % 16, 0u);
      EXPECT_TRUE(all.insert(slot).second);
    }
  }
  for (const auto& slots : held) {
    for (void* slot : slots) pool.give(slot, 48, 3);
  }
}

// A load's frames take their memory from runs of the pool and reuse the slots of frames freed
// during the load; what they leave goes back to the pool. Every frame made during and after a
// load keeps its fields and its links whole beside all the others, and a frame made during the
// load outlives it.
TEST(ChunkMemory, FramesOfALoadTakeRunsAndLeaveTheRestToThePool) {
  std::vector<FramePtr> live;
  const auto stamp = [](Frame* frame) {
    frame->firstNext() = frame;
    for (int level = 1; level < frame->linkSlots(); ++level) {
      frame->upperLinks()[level - 1] = {frame, static_cast<std::size_t>(level)};
    }
  };
  {
    detail::FrameRunScope load;
    detail::FrameRunScope inner;  // inside another: changes nothing
    for (int i = 0; i < 20000; ++i) {
      FramePtr frame = makeFrame(Key(std::int64_t{i}), Value(std::int64_t{i} * 3));
      stamp(frame.get());
      if (i % 3 == 0) live.push_back(frame);  // the others are freed at once
    }
  }
  for (int i = 0; i < 20000; ++i) {
    FramePtr frame = makeFrame(Key("t" + std::to_string(i)), Value(i * 0.5));
    stamp(frame.get());
    if (i % 2 == 0) live.push_back(frame);
  }
  std::set<Frame*> distinct;
  for (const FramePtr& frame : live) {
    ASSERT_TRUE(distinct.insert(frame.get()).second);
    ASSERT_EQ(frame->firstNext(), frame.get());
    for (int level = 1; level < frame->linkSlots(); ++level) {
      ASSERT_EQ(frame->upperLinks()[level - 1].next, frame.get());
      ASSERT_EQ(frame->upperLinks()[level - 1].span, static_cast<std::size_t>(level));
    }
    if (frame->hasTextKey()) {
      ASSERT_EQ(frame->value(), Value((std::stoi(std::string(frame->textKey().substr(1)))) * 0.5));
    } else {
      ASSERT_EQ(frame->heldScalar(), Value(frame->intKey() * 3));
    }
  }
  EXPECT_EQ(live.size(), 6667u + 10000u);
}

TEST(ChunkMemory, PooledFramesLiveAndDieLikeOthers) {
  // Each size of frame (by its link slots) comes and goes through the pool; a frame lives as long
  // as a reference to it, and its text key with it.
  for (int round = 0; round < 64; ++round) {
    FramePtr frame =
        makeFrame(Key(std::string("key ") + std::to_string(round)), Value(std::string(100, 'x')));
    FramePtr shared = frame;
    EXPECT_EQ(shared.useCount(), 2u);
    EXPECT_GE(frame->linkSlots(), 1);
    frame.reset();
    EXPECT_EQ(shared.useCount(), 1u);
    EXPECT_EQ(shared->value().as<std::string>(), std::string(100, 'x'));
    EXPECT_EQ(shared->key(), Key(std::string("key ") + std::to_string(round)));
    FramePtr moved = std::move(shared);
    EXPECT_FALSE(shared);
    EXPECT_EQ(moved.useCount(), 1u);
  }
  EXPECT_EQ(makeFrame(Frame::deleted(Key(std::int64_t{3})))->linkSlots(), 0);
}

}  // namespace
}  // namespace qorm
