#include "qorm/util/text_block.h"

#include <sys/mman.h>

#include <cstring>
#include <new>

#include "qorm/util/chunk_memory.h"

namespace qorm {

namespace {
constexpr std::size_t kPageBytes = 4096;
// The chunk of the last 2 MiB block that went, or null.
std::atomic<void*> spareHugeChunk{nullptr};
}  // namespace

const std::size_t TextBlock::kHeaderBytes = sizeof(TextBlock);

TextBlock* TextBlock::create(std::size_t capacity) {
  const std::size_t wanted = sizeof(TextBlock) + capacity;
  const std::size_t mapped = (wanted + kPageBytes - 1) / kPageBytes * kPageBytes;
  void* memory = mapped == kHugeChunkBytes ? spareHugeChunk.exchange(nullptr) : nullptr;
  if (!memory) memory = allocateChunk(mapped);
  return new (memory) TextBlock(mapped, capacity);
}

void TextBlock::release() noexcept {
  if (_refs.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  const std::size_t mapped = _mapped;
  this->~TextBlock();
  void* chunk = this;
  if (mapped == kHugeChunkBytes) chunk = spareHugeChunk.exchange(chunk);
  if (chunk) releaseChunk(chunk, mapped);
}

const char* TextBlock::append(std::string_view bytes) noexcept {
  if (bytes.size() > _capacity - _used) return nullptr;
  char* at = data() + _used;
  std::memcpy(at, bytes.data(), bytes.size());
  _used += bytes.size();
  return at;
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
