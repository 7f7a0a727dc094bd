// TextBlock: one block of text bytes that the frames of a box load point into, instead of one
// string allocation per record.
//
// Why: a box of 100,000 text records would otherwise make 100,000 strings at open, each on fresh
// heap memory that arrives one page fault at a time. A loaded text stays in its block until its
// value is first read (Frame::value), and the block goes once no frame points into it.
//
// Contract:
// - create(capacity) reserves a block for up to `capacity` bytes (no memory is touched yet) and
//   holds one reference for its creator; release drops one, and the last one gives the block back.
//   addRef / release are thread-safe.
// - append copies bytes to the end and returns where they are, or nullptr when they do not fit.
// - trim gives the unused end back to the system (once the last append is done).
// - hold / drop: a frame's reference together with the bytes of its text. sparse() tells that
//   less than a quarter of the bytes appended are still held by frames: the block is then mostly
//   texts that were replaced, kept by a few live ones (which the box makes into strings of their
//   own, so that the block goes).
// - Up to two chunks of 2 MiB are kept ready for the next blocks of that size (a box that keeps
//   putting texts fills and drops such blocks in turn): blocks of that size that went, and fresh
//   chunks that a background thread touches ahead of time once none is left. A fresh chunk is
//   zeroed by the system page by page as it is first touched, which would cost the putting
//   thread more than copying the texts into it. So a process that has filled such blocks keeps
//   up to 4 MiB for them.
#pragma once

#include <atomic>
#include <cstddef>
#include <string_view>

namespace qorm {

class TextBlock {
 public:
  // A block of kHeaderBytes + capacity bytes fills its chunk of the system's memory exactly.
  static const std::size_t kHeaderBytes;
  static TextBlock* create(std::size_t capacity);
  TextBlock(const TextBlock&) = delete;
  TextBlock& operator=(const TextBlock&) = delete;

  void addRef() noexcept { _refs.fetch_add(1, std::memory_order_relaxed); }
  void release() noexcept;
  void hold(std::size_t bytes) noexcept {
    _held.fetch_add(bytes, std::memory_order_relaxed);
    addRef();
  }
  void drop(std::size_t bytes) noexcept {
    _held.fetch_sub(bytes, std::memory_order_relaxed);
    release();
  }
  bool sparse() const noexcept { return _held.load(std::memory_order_relaxed) * 4 < _used; }

  const char* append(std::string_view bytes) noexcept;
  void trim() noexcept;

 private:
  TextBlock(std::size_t mapped, std::size_t capacity) : _mapped(mapped), _capacity(capacity) {}
  char* data() noexcept { return reinterpret_cast<char*>(this + 1); }

  std::atomic<std::size_t> _refs{1};
  std::atomic<std::size_t> _held{0};  // bytes of the texts that frames hold
  std::size_t _mapped;                // bytes of the chunk, this header included
  std::size_t _capacity;
  std::size_t _used = 0;
};

// A text of a block, as a frame holds it until it becomes a string.
struct TextRef {
  TextBlock* block;
  const char* data;
  std::size_t size;
};

}  // namespace qorm
