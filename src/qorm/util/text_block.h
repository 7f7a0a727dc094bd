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
// - append copies bytes to the end and returns where they are, or nullptr when they do not fit
//   (or would lie 4 GiB or more into the block). Each text is preceded by kEntryHeaderBytes of its
//   own (its distance from the block's start and its size), so that blockOf and sizeOf find both
//   from the text's address: a frame then holds one pointer for its text.
// - trim gives the unused end back to the system (once the last append is done).
// - hold / drop: a frame's reference together with the bytes of its text; addRefs, releaseRefs
//   and addHeld take the same in bulk for a load that counts its frames itself. sparse() tells that
//   less than a quarter of the bytes appended are still held by frames: the block is then mostly
//   texts that were replaced, kept by a few live ones (which the box makes into strings of their
//   own, so that the block goes). deadBytes and heldBytes tell the same in bytes, mappedBytes what
//   the block costs.
// - Up to two chunks of 2 MiB are kept ready for the next blocks of that size (a box that keeps
//   putting texts fills and drops such blocks in turn): blocks of that size that went, and fresh
//   chunks that a background thread touches ahead of time once none is left. A fresh chunk is
//   zeroed by the system page by page as it is first touched, which would cost the putting
//   thread more than copying the texts into it. So a process that has filled such blocks keeps
//   up to 4 MiB for them.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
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
  void addRefs(std::size_t count) noexcept { _refs.fetch_add(count, std::memory_order_relaxed); }
  // Drops `count` references (at least one): the last one gives the block back.
  void releaseRefs(std::size_t count) noexcept;
  void addHeld(std::size_t bytes) noexcept { _held.fetch_add(bytes, std::memory_order_relaxed); }

  static constexpr std::size_t kEntryHeaderBytes = 8;
  // The block and the size of a text that append returned.
  static TextBlock* blockOf(const char* text) noexcept {
    return reinterpret_cast<TextBlock*>(const_cast<char*>(text - kEntryHeaderBytes) -
                                        loadEntryField(text - kEntryHeaderBytes));
  }
  static std::size_t sizeOf(const char* text) noexcept {
    return loadEntryField(text - kEntryHeaderBytes / 2);
  }
  bool sparse() const noexcept { return _held.load(std::memory_order_relaxed) * 4 < _appended; }
  // Bytes of the texts appended that no frame holds any more (exact once no credit is open).
  std::size_t deadBytes() const noexcept {
    const std::size_t held = _held.load(std::memory_order_relaxed);
    return held < _appended ? _appended - held : 0;
  }
  std::size_t heldBytes() const noexcept { return _held.load(std::memory_order_relaxed); }
  // Bytes that append can still take (the headers of the texts included).
  std::size_t roomLeft() const noexcept { return _capacity - _used; }
  // The memory the block takes from the system, its header included.
  std::size_t mappedBytes() const noexcept { return _mapped; }

  const char* append(std::string_view bytes) noexcept;
  void trim() noexcept;

 private:
  TextBlock(std::size_t mapped, std::size_t capacity) : _mapped(mapped), _capacity(capacity) {}
  char* data() noexcept { return reinterpret_cast<char*>(this + 1); }
  static std::size_t loadEntryField(const char* at) noexcept {
    std::uint32_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
  }

  std::atomic<std::size_t> _refs{1};
  std::atomic<std::size_t> _held{0};  // bytes of the texts that frames hold
  std::size_t _mapped;                // bytes of the chunk, this header included
  std::size_t _capacity;
  std::size_t _used = 0;      // bytes of the entries, their headers included
  std::size_t _appended = 0;  // bytes of the texts alone
};

class TextCredit;

// A text of a block (where append put it), as a frame holds it until it becomes a string.
// `credit`: the frame that takes it takes its reference from that credit instead of the block.
struct TextRef {
  TextBlock* block;
  const char* data;
  std::size_t size;
  TextCredit* credit = nullptr;
};

// References to one block taken ahead in bulk by a load and handed to its frames one by one
// (TextRef::credit), with the bytes they hold added up once at the end: a load of many texts then
// costs one atomic operation per kCreditRefs frames instead of two per frame. Whatever was taken
// but not handed out is given back by settle (or the destructor), which must come before the
// load's own reference goes.
class TextCredit {
 public:
  explicit TextCredit(TextBlock* block) : _block(block) {}
  ~TextCredit() { settle(); }
  TextCredit(const TextCredit&) = delete;
  TextCredit& operator=(const TextCredit&) = delete;

  TextBlock* block() const { return _block; }
  // The text at `data` (appended to the block), for a frame to take its reference from here.
  TextRef ref(const char* data, std::size_t size) noexcept {
    return TextRef{_block, data, size, this};
  }
  // One frame's reference, with the `size` bytes of its text (what TextBlock::hold takes).
  void hold(std::size_t size) noexcept {
    if (_refs == 0) {
      _block->addRefs(kCreditRefs);
      _refs = kCreditRefs;
    }
    --_refs;
    _bytes += size;
  }
  void settle() noexcept {
    if (_bytes > 0) _block->addHeld(_bytes);
    _bytes = 0;
    _block->releaseRefs(_refs);
    _refs = 0;
  }

 private:
  static constexpr std::size_t kCreditRefs = 1024;
  TextBlock* _block;
  std::size_t _refs = 0;
  std::size_t _bytes = 0;
};

}  // namespace qorm
