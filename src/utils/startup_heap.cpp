#include "utils/startup_heap.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#define ORVIK_GLIBC_HEAP 1
#endif

void prepareStartupHeap() {
#ifdef ORVIK_GLIBC_HEAP
  constexpr size_t kPad = size_t{16} << 20;
  constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
  // Below the allocator's mmap threshold, so the blocks come from the heap's top.
  constexpr size_t kProbe = 64 * 1024;
  constexpr int kMaxProbes = 8;
  if (mallopt(M_TOP_PAD, int(kPad)) != 1) return;
  const auto before = reinterpret_cast<uintptr_t>(sbrk(0));
  // What is left at the top of the heap is used first: take blocks until the heap grows, which it
  // then does by the pad. A heap that does not move (another allocator) ends the probing.
  void* probes[kMaxProbes] = {};
  int taken = 0;
  uintptr_t after = before;
  while (taken < kMaxProbes && after == before) {
    probes[taken] = std::malloc(kProbe);
    if (!probes[taken]) break;
    ++taken;
    after = reinterpret_cast<uintptr_t>(sbrk(0));
  }
  // Freed into the top, which keeps the pad: the heap's size stays.
  for (int i = taken - 1; i >= 0; --i) std::free(probes[i]);
  if (after <= before) return;
  const uintptr_t from = (before + kHugePage - 1) & ~(kHugePage - 1);
  const uintptr_t to = after & ~(kHugePage - 1);
  // Advice only: where the kernel has no huge pages to give, pages stay small.
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#endif
}
