#include "qorm/util/chunk_memory.h"

#include <sys/mman.h>

#include <cstdint>

namespace qorm {

void* allocateChunk(std::size_t bytes) {
  if (bytes < kHugeChunkBytes) {
    // Faulted in whole by the mapping: the chunk is carved from its start and filled, and a
    // page fault per 4 KiB costs about twice as much as the system's filling of the same pages
    // within the one call.
    int flags = MAP_PRIVATE | MAP_ANONYMOUS;
#ifdef MAP_POPULATE
    flags |= MAP_POPULATE;
#endif
    void* memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, flags, -1, 0);
    if (memory == MAP_FAILED) throw std::bad_alloc();
    return memory;
  }
  // Over-allocated by one huge page and trimmed to an aligned start, so that every 2 MiB of the
  // chunk can be one huge page.
  const std::size_t mapped = bytes + kHugeChunkBytes;
  void* raw = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = (start + kHugeChunkBytes - 1) & ~(kHugeChunkBytes - 1);
  if (aligned > start) ::munmap(raw, aligned - start);
  const std::uintptr_t end = start + mapped;
  if (end > aligned + bytes)
    ::munmap(reinterpret_cast<void*>(aligned + bytes), end - aligned - bytes);
  auto* memory = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
  ::madvise(memory, bytes, MADV_HUGEPAGE);  // advice only: without it the chunk works the same
#endif
  return memory;
}

void releaseChunk(void* chunk, std::size_t bytes) noexcept { ::munmap(chunk, bytes); }

void releasePages(void* from, std::size_t bytes) noexcept {
  constexpr std::uintptr_t kPage = 4096;
  const auto start = reinterpret_cast<std::uintptr_t>(from);
  const std::uintptr_t first = (start + kPage - 1) & ~(kPage - 1);
  const std::uintptr_t end = (start + bytes) & ~(kPage - 1);
  if (end > first) ::madvise(reinterpret_cast<void*>(first), end - first, MADV_DONTNEED);
}

namespace {
std::atomic<std::size_t> expectedChunkBytes{0};
}

void expectPooledBytes(std::size_t bytes) noexcept {
  std::size_t chunk = std::size_t{64} << 10;
  while (chunk < kHugeChunkBytes && chunk < bytes) chunk *= 2;
  if (chunk > bytes) chunk /= 2;  // a chunk no larger than what is expected
  std::size_t seen = expectedChunkBytes.load(std::memory_order_relaxed);
  while (seen < chunk && !expectedChunkBytes.compare_exchange_weak(seen, chunk)) {
  }
}

std::size_t chunkBytesExpected() noexcept {
  return expectedChunkBytes.load(std::memory_order_relaxed);
}

}  // namespace qorm
