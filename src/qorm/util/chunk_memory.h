// Memory for the engine's many small objects (frames, index nodes), taken from the system in
// chunks.
//
// Why: a box of 100,000 records needs as many frames and index nodes. One allocation each costs
// the allocator's bookkeeping per object, and fresh memory arrives one 4 KiB page fault at a time,
// which is most of what opening a large box costs on machines with slow page faults. Chunks of
// 2 MiB and more are aligned and marked for transparent huge pages, so that they fault in whole.
//
// Contract:
// - allocateChunk(bytes) returns `bytes` of uninitialised memory aligned to kChunkAlignment (and to
//   2 MiB for chunks of that size or more), or throws std::bad_alloc; releaseChunk gives it back
//   with the same size. A chunk under 2 MiB is resident at once (its users fill it from the
//   start); a larger one arrives a huge page at a time as it is touched.
// - SlotPool hands out slots of a few sizes from chunks that grow from 64 KiB to 2 MiB as the
//   pool grows (at once to the size expectPooledBytes asks for). Freed slots are kept for the next
//   allocation of their size; the chunks stay with the pool (it is for objects that come and go by
//   the box-load, and reuses their memory). Thread-safe. Under AddressSanitizer every slot is a
//   plain allocation, so that the sanitizer still sees each object's lifetime.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

namespace qorm {

inline constexpr std::size_t kHugeChunkBytes = std::size_t{2} << 20;
inline constexpr std::size_t kChunkAlignment = 4096;

void* allocateChunk(std::size_t bytes);
void releaseChunk(void* chunk, std::size_t bytes) noexcept;
// Gives the whole pages within `bytes` from `from` of a chunk back to the system; they read as
// zeros when touched again.
void releasePages(void* from, std::size_t bytes) noexcept;

// About `bytes` of pooled objects are on their way (a box file of that size is being loaded): the
// pools' next chunks are at least that large (up to 2 MiB) instead of growing to it one doubling
// at a time. chunkBytesExpected is the size so asked for (0 until then).
void expectPooledBytes(std::size_t bytes) noexcept;
std::size_t chunkBytesExpected() noexcept;

#if defined(__SANITIZE_ADDRESS__)
#define QORM_POOLS_OFF 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QORM_POOLS_OFF 1
#endif
#endif

// Slots of up to kSizeClasses sizes (multiples of kSlotAlignment), all carved in order from one
// run of chunks, with a list of freed slots per size: one pool per size would leave a partly used
// chunk (a huge page, once the chunks are large) per size.
class SlotPool {
 public:
  static constexpr int kSizeClasses = 16;
  // The pooled objects hold nothing wider than a pointer: slots of 40 bytes carve without a gap.
  static constexpr std::size_t kSlotAlignment = 8;

  SlotPool() = default;
  SlotPool(const SlotPool&) = delete;
  SlotPool& operator=(const SlotPool&) = delete;

  // `bytes` is the size of the class `sizeClass`, the same at every call for that class.
  void* take(std::size_t bytes, int sizeClass) {
#ifdef QORM_POOLS_OFF
    (void)sizeClass;
    return ::operator new(bytes, std::align_val_t(kSlotAlignment));
#else
    Lock lock(_busy);
    if (FreeSlot* slot = _free[sizeClass]) {
      _free[sizeClass] = slot->next;
      return slot;
    }
    if (_left < bytes) grow(bytes);
    void* slot = _cursor;
    _cursor += bytes;
    _left -= bytes;
    return slot;
#endif
  }

  // Gives the pages of the current chunk that no slot has reached yet back to the system. A chunk
  // of huge pages is resident a huge page at a time, so after a load the last one's unused end
  // would stay resident (up to 2 MiB) with nothing in it; slots that reach it later fault it in
  // again.
  void releaseUnused() noexcept {
#ifndef QORM_POOLS_OFF
    Lock lock(_busy);
    if (_left > 0) releasePages(_cursor, _left);
#endif
  }

  // Up to `want` bytes in one piece, at least `atLeast` (both multiples of kSlotAlignment), for a
  // caller that carves slots of its own from it (one lock for many slots); it gives back what it
  // did not carve with giveRun, and each carved slot with give as usual. The rest of the current
  // chunk is taken when it holds `atLeast`, so that no chunk is left partly unused for it.
  std::pair<char*, std::size_t> takeRun(std::size_t want, std::size_t atLeast) {
    Lock lock(_busy);
    if (_left < atLeast) grow(atLeast);
    const std::size_t bytes = _left < want ? _left : want;
    char* run = _cursor;
    _cursor += bytes;
    _left -= bytes;
    return {run, bytes};
  }
  // The uncarved end of a run: back to the chunk when nothing was taken after it, else into slots
  // of `sizeClass` (`bytes` each) and of `smallClass` (`smallBytes`) for what is left, the last
  // bytes too few for either unused.
  void giveRun(char* from, std::size_t left, std::size_t bytes, int sizeClass,
               std::size_t smallBytes, int smallClass) noexcept {
    Lock lock(_busy);
    if (from + left == _cursor) {
      _cursor = from;
      _left += left;
      return;
    }
    for (; left >= bytes; from += bytes, left -= bytes) pushFree(from, sizeClass);
    for (; left >= smallBytes; from += smallBytes, left -= smallBytes) pushFree(from, smallClass);
  }
  // Freed slots of one class that a caller collected itself (linked through their first word,
  // `last` ending the chain), handed to the pool at once.
  void giveChain(void* first, void* last, int sizeClass) noexcept {
    Lock lock(_busy);
    static_cast<FreeSlot*>(last)->next = _free[sizeClass];
    _free[sizeClass] = static_cast<FreeSlot*>(first);
  }

  void give(void* memory, std::size_t bytes, int sizeClass) noexcept {
#ifdef QORM_POOLS_OFF
    (void)bytes;
    (void)sizeClass;
    ::operator delete(memory, std::align_val_t(kSlotAlignment));
#else
    (void)bytes;
    Lock lock(_busy);
    auto* slot = static_cast<FreeSlot*>(memory);
    slot->next = _free[sizeClass];
    _free[sizeClass] = slot;
#endif
  }

 private:
  struct FreeSlot {
    FreeSlot* next;
  };
  void pushFree(void* memory, int sizeClass) noexcept {
    auto* slot = static_cast<FreeSlot*>(memory);
    slot->next = _free[sizeClass];
    _free[sizeClass] = slot;
  }
  // A spin lock: taken for a few instructions, almost never contended (one box, one thread).
  class Lock {
   public:
    explicit Lock(std::atomic_flag& flag) : _flag(flag) {
      while (_flag.test_and_set(std::memory_order_acquire)) {
      }
    }
    ~Lock() { _flag.clear(std::memory_order_release); }

   private:
    std::atomic_flag& _flag;
  };

  // What is left of the old chunk stays unused: less than one slot.
  void grow(std::size_t atLeast) {
    const std::size_t expected = chunkBytesExpected();
    std::size_t bytes = expected > _nextChunk ? expected : _nextChunk;
    while (bytes < atLeast) bytes *= 2;
    _nextChunk = bytes;
    _cursor = static_cast<char*>(allocateChunk(bytes));
    _left = bytes;
    if (_nextChunk < kHugeChunkBytes) _nextChunk *= 2;
  }

  std::atomic_flag _busy;
  FreeSlot* _free[kSizeClasses] = {};
  char* _cursor = nullptr;
  std::size_t _left = 0;
  std::size_t _nextChunk = std::size_t{64} << 10;
};

}  // namespace qorm
