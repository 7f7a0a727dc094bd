#include "qorm/io/frame_io_helper.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace qorm {

std::int64_t FrameIoHelper::framesFromFile(const std::string& path, FrameInserter& keystore,
                                           const TypeRegistryImpl* registry,
                                           std::uint64_t* lengthRead) {
  auto file = _fs.open(path, OpenMode::read);
  return framesFromFile(*file, keystore, registry, lengthRead);
}

std::int64_t FrameIoHelper::framesFromFile(File& file, FrameInserter& keystore,
                                           const TypeRegistryImpl* registry,
                                           std::uint64_t* lengthRead) {
  thread_local std::unique_ptr<std::uint8_t[]> kept;
  if (!kept) kept.reset(new std::uint8_t[kWindowBytes]);
  std::unique_ptr<std::uint8_t[]> grown;  // for a frame longer than the window
  std::uint8_t* window = kept.get();
  std::size_t capacity = kWindowBytes;

  std::uint64_t expected = file.length();
  FrameReplay replay(keystore, registry, static_cast<std::size_t>(expected));
  std::uint64_t read = 0;  // bytes read from the file so far
  std::size_t held = 0;    // of them, not yet replayed, at the start of the window
  for (;;) {
    if (held == capacity) {
      // One frame fills the window: make room for the whole of it, though not for more than the
      // file can still hold (a damaged length field asks for up to 4 GiB). The length seen at the
      // start may be outgrown (another process that ignores the lock appended): then it is asked
      // again, or the window would grow by one byte per read.
      if (held + (expected > read ? expected - read : 0) < replay.wanted())
        expected = file.length();
      const std::uint64_t fileLeft = expected > read ? expected - read : 0;
      const std::size_t bigger = static_cast<std::size_t>(std::max<std::uint64_t>(
          capacity + 1, std::min<std::uint64_t>(replay.wanted(), held + fileLeft + 1)));
      std::unique_ptr<std::uint8_t[]> next(new std::uint8_t[bigger]);
      std::memcpy(next.get(), window, held);
      grown = std::move(next);
      window = grown.get();
      capacity = bigger;
    }
    const std::size_t asked = capacity - held;
    const std::size_t got = file.readAt(read, std::span(window + held, asked));
    read += got;
    held += got;
    const bool last = got < asked;  // short reads happen only at the end of the file
    const std::size_t used =
        replay.feed(std::span<const std::uint8_t>(window, held), read - held, last);
    if (replay.failedAt() != -1 || last) break;
    std::memmove(window, window + used, held - used);
    held -= used;
  }
  if (lengthRead) *lengthRead = read;
  return replay.failedAt();
}

}  // namespace qorm
