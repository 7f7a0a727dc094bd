#include "qorm/util/text_block.h"

#include <sys/mman.h>

#include <array>
#include <atomic>
#include <cstring>
#include <new>
#include <system_error>

#include "qorm/util/background_threads.h"
#include "qorm/util/chunk_memory.h"

namespace qorm {

namespace {

constexpr std::size_t kPageBytes = 4096;

// 2 MiB chunks ready for the next blocks of that size: blocks that went, or chunks made and
// touched ahead of time on a background thread. Plain atomics, so that the thread needs
// nothing that a static destructor could take away at exit.
std::atomic<void*> spareHugeChunks[2];
std::atomic<bool> preparingSpares{false};

void* takeSpareChunk() noexcept {
  for (auto& spare : spareHugeChunks) {
    if (void* chunk = spare.exchange(nullptr)) return chunk;
  }
  return nullptr;
}

bool keepSpareChunk(void* chunk) noexcept {
  for (auto& spare : spareHugeChunks) {
    void* empty = nullptr;
    if (spare.compare_exchange_strong(empty, chunk)) return true;
  }
  return false;
}

bool roomForSpare() noexcept {
  for (auto& spare : spareHugeChunks) {
    if (spare.load() == nullptr) return true;
  }
  return false;
}

bool spareLeft() noexcept {
  for (auto& spare : spareHugeChunks) {
    if (spare.load() != nullptr) return true;
  }
  return false;
}

// Fills the empty spare places with fresh chunks, touched page by page: the system zeroes fresh
// memory when it is first touched, which costs the putting thread more than the copy into it.
void prepareSpareChunks() noexcept {
  if (preparingSpares.exchange(true)) return;
  try {
    BackgroundThreads::run([] {
      while (roomForSpare()) {
        void* chunk = nullptr;
        try {
          chunk = allocateChunk(kHugeChunkBytes);
        } catch (const std::bad_alloc&) {
          break;  // the next block is made when it is needed, or fails there
        }
        auto* bytes = static_cast<volatile char*>(chunk);
        for (std::size_t at = 0; at < kHugeChunkBytes; at += kPageBytes) bytes[at] = 0;
        if (!keepSpareChunk(chunk)) {
          releaseChunk(chunk, kHugeChunkBytes);
          break;
        }
      }
      preparingSpares.store(false);
    });
  } catch (const std::system_error&) {
    preparingSpares.store(false);  // no thread to spare: blocks are made when needed
  }
}

}  // namespace

const std::size_t TextBlock::kHeaderBytes = sizeof(TextBlock);

TextBlock* TextBlock::create(std::size_t capacity) {
  const std::size_t wanted = sizeof(TextBlock) + capacity;
  const std::size_t mapped = (wanted + kPageBytes - 1) / kPageBytes * kPageBytes;
  void* memory = nullptr;
  if (mapped == kHugeChunkBytes) {
    memory = takeSpareChunk();
    // Fresh chunks only once none is left: a box that replaces its texts gives back blocks as
    // fast as it takes them, and those are better than fresh ones.
    if (!spareLeft()) prepareSpareChunks();
  }
  if (!memory) memory = allocateChunk(mapped);
  return new (memory) TextBlock(mapped, capacity);
}

void TextBlock::release() noexcept {
  if (_refs.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  const std::size_t mapped = _mapped;
  this->~TextBlock();
  if (mapped == kHugeChunkBytes && keepSpareChunk(this)) return;
  releaseChunk(this, mapped);
}

void TextBlock::releaseRefs(std::size_t count) noexcept {
  if (count == 0) return;
  if (count > 1) _refs.fetch_sub(count - 1, std::memory_order_acq_rel);
  release();
}

const char* TextBlock::append(std::string_view bytes) noexcept {
  const std::size_t room = _capacity - _used;
  if (room < kEntryHeaderBytes || bytes.size() > room - kEntryHeaderBytes) return nullptr;
  char* entry = data() + _used;
  const std::size_t offset = static_cast<std::size_t>(entry - reinterpret_cast<char*>(this));
  if (offset > UINT32_MAX || bytes.size() > UINT32_MAX) return nullptr;
  const auto fields = std::array<std::uint32_t, 2>{static_cast<std::uint32_t>(offset),
                                                   static_cast<std::uint32_t>(bytes.size())};
  static_assert(sizeof fields == kEntryHeaderBytes);
  std::memcpy(entry, fields.data(), kEntryHeaderBytes);
  std::memcpy(entry + kEntryHeaderBytes, bytes.data(), bytes.size());
  _used += kEntryHeaderBytes + bytes.size();
  _appended += bytes.size();
  return entry + kEntryHeaderBytes;
}

void TextBlock::trim() noexcept {
  const std::size_t wanted = sizeof(TextBlock) + _used;
  const std::size_t kept = (wanted + kPageBytes - 1) / kPageBytes * kPageBytes;
  if (kept >= _mapped) return;
  ::munmap(reinterpret_cast<char*>(this) + kept, _mapped - kept);
  _mapped = kept;
  _capacity = kept - sizeof(TextBlock);
}

}  // namespace qorm
