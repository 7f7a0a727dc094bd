/*
 * Builds, reads back and frees the shared block behind a CompactText. The block starts with one
 * reference, copies add theirs in the header, and whichever holder drops the last one destroys and
 * frees it.
 */
#include "models/compact_text.h"

#include <QByteArray>
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

CompactText::Block* CompactText::Block::make(const QString& text) {
  const bool utf16 = !QStringView(text).isValidUtf16();
  const QByteArray utf8 = utf16 ? QByteArray() : text.toUtf8();
  const std::size_t size =
      utf16 ? static_cast<std::size_t>(text.size()) * sizeof(char16_t) : std::size_t(utf8.size());
  // The size field has 31 bits, so 2^31 bytes or more would be cut silently; an ASCII text reaches
  // that at 2147483648 characters.
  if (size >= (std::size_t{1} << 31)) throw std::bad_alloc();
  // At least the whole Block, which its construction writes.
  void* memory = std::malloc(std::max(sizeof(Block), offsetof(Block, bytes) + size));
  if (memory == nullptr) throw std::bad_alloc();
  auto* block = new (memory) Block{{1}, static_cast<std::uint32_t>(size), utf16 ? 1u : 0u, {}};
  if (size > 0)
    std::memcpy(
        block->bytes,
        utf16 ? static_cast<const void*>(text.utf16()) : static_cast<const void*>(utf8.constData()),
        size);
  return block;
}

QString CompactText::Block::text() const {
  if (utf16) {
    QString out(static_cast<qsizetype>(size / sizeof(char16_t)), Qt::Uninitialized);
    std::memcpy(out.data(), bytes, size);
    return out;
  }
  return QString::fromUtf8(bytes, static_cast<qsizetype>(size));
}

void CompactText::release() {
  Block* block = std::exchange(_block, nullptr);
  // fetch_sub gives the count before the decrement, so 1 marks the last holder.
  if (block == nullptr || block->refs.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  block->~Block();
  std::free(block);
}
