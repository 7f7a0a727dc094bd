// BoxBaseImpl: a named key-value collection in one box file and one keystore; the value-typed
// face is Box<E> (box.h).
//
// Contract:
// - Eager: every live value is in memory; reads never touch the file. A value that is one long
//   text (loaded, or put) stays as bytes in a block of texts until it is first read: the put
//   ones in the box's own blocks, which grow from 64 KiB to 2 MiB (huge pages), so that a run of
//   puts costs no allocation and no page fault per record. When a compaction starts, the texts
//   left in blocks that are mostly replaced texts become strings of their own, and those blocks
//   go: replaced texts take less than three quarters of any block after that.
// - Writes are synchronous. A write encodes its frames, applies them to the index (announcing
//   them), appends them to the file in one write and returns; when the append fails the index is
//   restored and the failure is rethrown. A batch is checked and encoded before anything changes:
//   a key outside the frame's limits, a stored object that belongs to another box or key, or a
//   value that cannot be encoded fails the whole batch, changes nothing and announces nothing.
// - Durability: puts and deletes survive a crash of the process, not a power cut; clear is forced
//   to the disk before it returns (when forcing fails, the box is empty and the failure is
//   thrown).
// - After each successful write the box starts compacting its file when more than 60 value frames
//   are obsolete and they are more than 15 % of the live entries (both strict), and the obsolete
//   frames (deletion frames included) take at least 64 KiB: a queue that drains, whose live count
//   falls with every send, would otherwise compact ever more often for ever fewer bytes. A box
//   whose last live entry went, with at least 4 KiB obsolete, instead starts its file again in
//   place (a truncation, not forced to the disk, like the deletes before it). The copy runs on
//   the backend's worker while writes go on; the first write after the copy is done finishes it,
//   as do compact, waitForCompaction and close. Writes never wait for it, and a write never fails
//   for it: a compaction that cannot start or finish on a write's path (or at close) is logged,
//   and the file keeps every record; compact and waitForCompaction throw the failure. After a
//   compaction that failed to start, copy or finish, the next one waits until the threshold is
//   met again, counting from when the failed one began.
// - Every operation but close, initialize and getFrames fails with QormError "The box is closed."
//   once the box is closed; close twice does nothing.
// - Change events are delivered after the operation returns (DeferredQueue).
// - One thread; a write started from inside another write of the same box (through a callback)
//   is refused with QormError, since its frames would interleave with the running batch.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

#include "qorm/backend/storage_backend.h"
#include "qorm/binary/frame.h"
#include "qorm/box/change_notifier.h"
#include "qorm/box/keystore.h"

namespace qorm {

class QormImpl;

// The live frames of a box as the inspector shows them.
struct InspectorFrame {
  Key key;
  Value value;
  bool lazy = false;
  bool deleted = false;

  static InspectorFrame fromFrame(const Frame& frame) {
    return {frame.key(), frame.value(), frame.isLazy(), frame.isDeleted()};
  }
  InspectorFrame copyWith(Value newValue) const {
    return {key, std::move(newValue), lazy, deleted};
  }
};

// What the inspector hooks need of a box.
class InspectableBox {
 public:
  virtual ~InspectableBox() = default;
  virtual const std::string& name() const = 0;
  virtual QormImpl& store() const = 0;
  virtual std::vector<InspectorFrame> getFrames() const = 0;
};

// deleted > 60 and deleted / live > 0.15, both strict (0 live entries: an infinite ratio), and at
// least kCompactionFloorBytes of the file obsolete.
inline constexpr std::int64_t kCompactionFloorBytes = std::int64_t{64} << 10;
// A box left with no live entry starts its file again once this much of it is obsolete.
inline constexpr std::int64_t kRestartFloorBytes = std::int64_t{4} << 10;
bool defaultCompactionStrategy(std::int64_t entries, std::int64_t deletedEntries,
                               std::int64_t obsoleteBytes);

class BoxBaseImpl : public InspectableBox, public std::enable_shared_from_this<BoxBaseImpl> {
 public:
  BoxBaseImpl(QormImpl& store, std::string name, std::unique_ptr<StorageBackend> backend,
              std::type_index valueType, std::string valueTypeName);
  ~BoxBaseImpl() override;
  BoxBaseImpl(const BoxBaseImpl&) = delete;
  BoxBaseImpl& operator=(const BoxBaseImpl&) = delete;

  const std::string& name() const override { return _name; }
  QormImpl& store() const override { return _store; }
  std::type_index valueType() const { return _valueType; }
  // "Box<Camper>", "Box<dynamic>".
  std::string kind() const { return "Box<" + _valueTypeName + ">"; }
  bool isOpen() const { return _open; }
  void checkOpen() const;

  std::vector<Key> keys() const;
  std::size_t length() const;
  bool isNotEmpty() const { return length() > 0; }
  bool containsKey(const Key& key) const;
  // The stored value of the key, or null when absent. Valid until the key changes.
  const Value* getValue(const Key& key) const;

  void putValue(const Key& key, Value value);
  void putAllValues(const std::vector<std::pair<Key, Value>>& entries);
  std::int64_t addValue(Value value);
  void deleteKey(const Key& key);
  void deleteAll(const std::vector<Key>& keys);
  // Deletes `deletes` (those present) and then stores `puts`, as one batch: one append, and the
  // index changes all at once or not at all.
  void deleteAndPutValues(const std::vector<Key>& deletes,
                          const std::vector<std::pair<Key, Value>>& puts);
  std::size_t clear();
  void compact();
  // Finishes a compaction running in the background, waiting for its copy; throws its failure.
  void waitForCompaction();
  void close();
  void initialize();
  std::vector<InspectorFrame> getFrames() const override;

  Subscription watch(std::function<void(const BoxEvent&)> onEvent,
                     std::function<void()> onDone = {});
  Keystore& keystore() { return _keystore; }
  const Keystore& keystore() const { return _keystore; }
  // The memory that the text blocks of this box's records take: every block one of its frames
  // holds a text in, and the block its puts are filling.
  std::size_t textBlockBytes() const;
  StorageBackend& backend() { return *_backend; }

 private:
  void writeFrames(std::vector<FramePtr> frames);
  void checkBatch(const std::vector<FramePtr>& frames) const;
  void performCompactionIfNeeded();
  // A value frame for the key; a text value of kept length goes into the put blocks.
  template <class V>
  FramePtr makeValueFrame(const Key& key, V&& value);
  const char* keepText(std::string_view text);
  void releaseSparseTexts();

  QormImpl& _store;
  std::string _name;
  std::unique_ptr<StorageBackend> _backend;
  ChangeNotifier _notifier;
  Keystore _keystore;
  std::type_index _valueType;
  std::string _valueTypeName;
  bool _open = true;
  bool _writing = false;
  TextBlock* _texts = nullptr;  // the put block being filled (one reference held here)
  std::size_t _nextTextBlock;   // the size of the next one
};

}  // namespace qorm
