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
//   with the same size.
// - SlotPool<Size, Align> hands out slots of one size from chunks that grow from 64 KiB to 2 MiB
//   as the pool grows (at once to the size expectPooledBytes asks for). Freed slots are kept for
//   the next allocation; the chunks stay with the process (the pool is for objects that come and go
//   by the box-load, and reuses their memory). Thread-safe. Under AddressSanitizer every slot is a
//   plain allocation, so that the sanitizer still sees each object's lifetime.
// - PoolAllocator<T> is a standard allocator that takes single objects from the SlotPool of their
//   size (std::allocate_shared puts the object and its control block into one slot) and larger
//   arrays from operator new.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>

namespace qorm {

inline constexpr std::size_t kHugeChunkBytes = std::size_t{2} << 20;
inline constexpr std::size_t kChunkAlignment = 4096;

void* allocateChunk(std::size_t bytes);
void releaseChunk(void* chunk, std::size_t bytes) noexcept;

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

template <std::size_t Size, std::size_t Align>
class SlotPool {
  static constexpr std::size_t kAlign = Align < alignof(void*) ? alignof(void*) : Align;
  static constexpr std::size_t kSlot = (Size + kAlign - 1) / kAlign * kAlign;
  static_assert(kSlot >= sizeof(void*) && kAlign <= kChunkAlignment);

 public:
  static SlotPool& instance() {
    // Never destroyed: objects freed by static destructors at exit still find their pool.
    static SlotPool* pool = new SlotPool;
    return *pool;
  }

  void* take() {
#ifdef QORM_POOLS_OFF
    return ::operator new(kSlot, std::align_val_t(kAlign));
#else
    Lock lock(_busy);
    if (FreeSlot* slot = _free) {
      _free = slot->next;
      return slot;
    }
    if (_left < kSlot) grow();
    void* slot = _cursor;
    _cursor += kSlot;
    _left -= kSlot;
    return slot;
#endif
  }

  void give(void* memory) noexcept {
#ifdef QORM_POOLS_OFF
    ::operator delete(memory, std::align_val_t(kAlign));
#else
    Lock lock(_busy);
    auto* slot = static_cast<FreeSlot*>(memory);
    slot->next = _free;
    _free = slot;
#endif
  }

 private:
  struct FreeSlot {
    FreeSlot* next;
  };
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

  void grow() {
    const std::size_t expected = chunkBytesExpected();
    const std::size_t bytes = expected > _nextChunk ? expected : _nextChunk;
    _nextChunk = bytes;
    _cursor = static_cast<char*>(allocateChunk(bytes));
    _left = bytes;
    if (_nextChunk < kHugeChunkBytes) _nextChunk *= 2;
  }

  std::atomic_flag _busy;
  FreeSlot* _free = nullptr;
  char* _cursor = nullptr;
  std::size_t _left = 0;
  std::size_t _nextChunk = std::size_t{64} << 10;
};

template <class T>
class PoolAllocator {
 public:
  using value_type = T;
  PoolAllocator() = default;
  template <class U>
  PoolAllocator(const PoolAllocator<U>&) {}

  T* allocate(std::size_t n) {
    if (n == 1) return static_cast<T*>(SlotPool<sizeof(T), alignof(T)>::instance().take());
    return static_cast<T*>(::operator new(n * sizeof(T), std::align_val_t(alignof(T))));
  }
  void deallocate(T* p, std::size_t n) noexcept {
    if (n == 1) {
      SlotPool<sizeof(T), alignof(T)>::instance().give(p);
      return;
    }
    ::operator delete(p, std::align_val_t(alignof(T)));
  }
  template <class U>
  bool operator==(const PoolAllocator<U>&) const {
    return true;
  }
};

}  // namespace qorm
