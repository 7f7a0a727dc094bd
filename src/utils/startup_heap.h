#pragma once

// Readies the main thread's heap for the start-up's allocations: the heap grows in one step of
// 16 MiB instead of many small ones, and that step is marked for transparent huge pages where the
// machine allows them ("madvise" or "always"), so the first touch of its memory costs one page
// fault per 2 MiB instead of one per 4 KiB. On the virtual machines the client runs on, a page
// fault costs tens of microseconds, and the start-up's own allocations took about 600 of them.
// Memory that is never touched is never resident. Call it first in main, before any thread starts.
// Without glibc's allocator (a sanitizer's, another C library) it does nothing.
void prepareStartupHeap();
