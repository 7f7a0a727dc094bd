// Keystore: the in-memory content of one open box.
//
// Contract:
// - An ordered index from each live key to its newest value frame, in defaultKeyComparator
//   order: integers ascending first, then texts by UTF-16 code units. Deletion frames are never
//   held.
// - The deleted-entry count grows by one for every value frame that a later frame supersedes or
//   deletes; the obsolete-byte count by the file length of that frame and of every deletion frame
//   (held by no key). Compaction resets both. The auto-increment counter follows the largest
//   integer key of any value frame inserted since the box was opened or cleared.
// - A batch is applied as a transaction (beginTransaction) before its file write and is then
//   committed or cancelled, oldest pending transaction first. Cancelling restores the index as it
//   was before the batch, except for keys that a later pending batch touched: to those it hands its
//   displaced frames, so that cancelling that one too restores the state before both.
// - Every change is announced on the box's ChangeNotifier, except while loading (notify false).
// - Stored objects (QormObject) are linked to the box and key they are written under, and disposed
//   when they leave (replaced by another object, deleted, cleared).
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "qorm/binary/frame.h"
#include "qorm/binary/frame_helper.h"
#include "qorm/box/change_notifier.h"
#include "qorm/box/indexable_skip_list.h"

namespace qorm {

class BoxBaseImpl;

// -1, 0 or 1: integers before texts, integers numerically, texts by UTF-16 code units.
int defaultKeyComparator(const Key& a, const Key& b);

struct KeyComparator {
  int operator()(const Key& a, const Key& b) const {
    // Two integers are the common case (and the whole of most boxes): no call for them.
    if (a.index() == 0 && b.index() == 0) {
      auto x = *std::get_if<0>(&a);
      auto y = *std::get_if<0>(&b);
      return x > y ? 1 : (x == y ? 0 : -1);
    }
    return defaultKeyComparator(a, b);
  }
};
struct KeyLess {
  bool operator()(const Key& a, const Key& b) const { return KeyComparator()(a, b) < 0; }
};

// -1, 0 or 1: the key against the frame's, in defaultKeyComparator order.
int compareKeyToFrame(const Key& key, const Frame& frame);

// The keystore's index links the frames themselves (their links follow them, frame.h): one
// allocation per record. A linked frame holds one reference for the index. Level 0 keeps no span:
// it is 1 for every node.
struct FrameNodes {
  using Node = Frame;
  static constexpr bool kReplacesNodes = true;
  static Frame* next(Frame* frame, int level) {
    return level == 0 ? frame->firstNext() : frame->upperLinks()[level - 1].next;
  }
  static void setNext(Frame* frame, int level, Frame* next) {
    if (level == 0) {
      frame->firstNext() = next;
    } else {
      frame->upperLinks()[level - 1].next = next;
    }
  }
  static std::size_t span(Frame* frame, int level) {
    return level == 0 ? 1 : frame->upperLinks()[level - 1].span;
  }
  static void setSpan(Frame* frame, int level, std::size_t span) {
    if (level > 0) frame->upperLinks()[level - 1].span = span;
  }
  static int levels(const Frame* frame) { return frame->linkLevels(); }
  static Key key(const Frame* frame) { return frame->key(); }
  static int compare(const KeyComparator&, const Key& key, const Frame* frame) {
    // Two integers are the common case (and the whole of most boxes): no call for them.
    if (const auto* k = std::get_if<std::int64_t>(&key); k && !frame->hasTextKey()) {
      const std::int64_t other = frame->intKey();
      return *k > other ? 1 : (*k == other ? 0 : -1);
    }
    return compareKeyToFrame(key, *frame);
  }
  static Frame* found(Frame* frame) { return frame; }
  static Frame* value(Frame* frame) { return frame; }

  // Links as many of the frame's slots as the list may use now (at most `cap`).
  Frame* make(const Key&, FramePtr frame, int cap) {
    Frame* node = frame.release();
    node->setLinkLevels(std::min(node->linkSlots(), cap));
    return node;
  }
  FramePtr take(Frame* frame) { return FramePtr::adopt(frame); }
  void drop(Frame* frame) { FramePtr::adopt(frame); }
  void dropAll() {}
  void expectBytes(std::size_t) {}
};

class Keystore : public FrameInserter {
 public:
  using Index = IndexableSkipList<Key, FramePtr, KeyComparator, FrameNodes>;

  // box may be null (a keystore without a box links no objects).
  Keystore(BoxBaseImpl* box, ChangeNotifier& notifier);
  Keystore(const Keystore&) = delete;
  Keystore& operator=(const Keystore&) = delete;

  // Applies one frame; returns the frame it displaced, or null.
  FramePtr insert(FramePtr frame, bool notify = true) override;
  void expectBytes(std::size_t bytes) override { _index.expectBytes(bytes); }
  void visitFrames(const std::function<void(const Frame&)>& visit) const override {
    for (const auto& node : _index) visit(*node.value());
  }

  // True when the batch changed anything and is now pending.
  bool beginTransaction(const std::vector<FramePtr>& frames);
  void commitTransaction();
  void cancelTransaction();
  std::size_t pendingTransactions() const { return _transactions.size(); }

  // Removes every entry (announcing each); returns how many there were.
  std::size_t clear();
  std::int64_t autoIncrement() { return ++_autoIncrement; }

  std::size_t length() const { return _index.length(); }
  std::int64_t deletedEntries() const { return _deletedEntries; }
  std::int64_t obsoleteBytes() const { return _obsoleteBytes; }
  void resetDeletedEntries() {
    _deletedEntries = 0;
    _obsoleteBytes = 0;
  }

  bool containsKey(const Key& key) const { return _index.find(key) != nullptr; }
  // The live frame of the key, or null.
  const Frame* get(const Key& key) const { return _index.find(key); }

  // Live views in key order: iterate with key() and value() (the Frame*).
  const Index& frames() const { return _index; }
  std::vector<Key> getKeys() const;
  std::vector<FramePtr> liveFrames() const;

  ChangeNotifier& notifier() { return _notifier; }
  Subscription watch(std::function<void(const BoxEvent&)> onEvent,
                     std::function<void()> onDone = {}) {
    return _notifier.watch(std::move(onEvent), std::move(onDone));
  }
  void close() { _notifier.close(); }

 private:
  // The undo log of one batch: plain vectors, searched linearly (only an undo searches them).
  struct KeyTransaction {
    std::vector<Key> written;                         // in the batch's order
    std::vector<std::pair<Key, FramePtr>> displaced;  // frames from before the batch, one per key
    bool wrote(const Key& key) const;
    FramePtr* displacedFrame(const Key& key);
    bool touches(const Key& key) const {
      return wrote(key) || const_cast<KeyTransaction*>(this)->displacedFrame(key) != nullptr;
    }
  };

  BoxBaseImpl* _box;
  ChangeNotifier& _notifier;
  Index _index;
  std::deque<KeyTransaction> _transactions;
  KeyTransaction _spare;  // emptied vectors for the next batch
  std::int64_t _deletedEntries = 0;
  std::int64_t _obsoleteBytes = 0;
  std::int64_t _autoIncrement = -1;
};

}  // namespace qorm
