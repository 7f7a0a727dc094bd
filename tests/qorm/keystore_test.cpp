/*
 * Checks a Keystore against independent expectations: its key order, its batches that can be
 * committed or cancelled, the events it announces and its running counters. Each Keystore here
 * gets a null first argument and a ChangeNotifier of its own, so a test sees only the index and
 * its events. Batches settle oldest first, whether by commitTransaction() or cancelTransaction(),
 * which is why the random test's model keeps them in a queue. Events travel through the shared
 * DeferredQueue, so each test calls drain() before it judges them.
 */
#include "qorm/box/keystore.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <random>

#include "qorm/box/deferred_queue.h"

namespace qorm {
namespace {

// An independent UTF-16 order for the model: convert and compare code units.
std::u16string toUtf16(const std::string& s) {
  // The input must be well-formed UTF-8: the lead byte alone decides how many bytes are read,
  // without a bounds check on the ones that follow.
  std::u16string out;
  for (std::size_t i = 0; i < s.size();) {
    auto b = static_cast<unsigned char>(s[i]);
    std::uint32_t cp;
    int n;
    if (b < 0x80) {
      cp = b;
      n = 1;
    } else if (b < 0xE0) {
      cp = b & 0x1F;
      n = 2;
    } else if (b < 0xF0) {
      cp = b & 0x0F;
      n = 3;
    } else {
      cp = b & 0x07;
      n = 4;
    }
    for (int j = 1; j < n; ++j) cp = (cp << 6) | (static_cast<unsigned char>(s[i + j]) & 0x3F);
    i += n;
    if (cp >= 0x10000) {
      // For example F0 9F 98 80 decodes to 0x1F600; less 0x10000 that is 0xF600, whose upper bits
      // 0x3D and lower ten bits 0x200 give the pair D83D DE00.
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

// Iterating a map with this order yields the very sequence getKeys() must return, so the tests can
// compare key lists without sorting.
struct ModelOrder {
  bool operator()(const Key& a, const Key& b) const {
    if (a.index() != b.index()) return a.index() < b.index();  // integers first
    if (a.index() == 0) return std::get<0>(a) < std::get<0>(b);
    return toUtf16(std::get<1>(a)) < toUtf16(std::get<1>(b));
  }
};

using Model = std::map<Key, std::int64_t, ModelOrder>;
struct Op {
  Key key;
  std::optional<std::int64_t> value;  // empty: delete
};

// Order matters: a later op on the same key wins, and deleting an absent key changes nothing.
void applyOps(Model& state, const std::vector<Op>& ops) {
  for (const auto& op : ops) {
    if (op.value)
      state[op.key] = *op.value;
    else
      state.erase(op.key);
  }
}

TEST(DefaultKeyComparator, IntegersFirstThenTextsByUtf16CodeUnits) {
  std::vector<Key> keys = {Key("b"),
                           Key(std::int64_t{2}),
                           Key("a"),
                           Key(std::int64_t{10}),
                           Key("\xEF\xBD\xA1"),
                           Key("\xF0\x9F\x98\x80"),
                           Key(""),
                           Key("ab")};
  std::sort(keys.begin(), keys.end(),
            [](const Key& a, const Key& b) { return defaultKeyComparator(a, b) < 0; });
  // U+1F600 (a surrogate pair in UTF-16) sorts before U+FF61, unlike in UTF-8 byte order.
  std::vector<Key> expected = {
      Key(std::int64_t{2}),    Key(std::int64_t{10}), Key(""), Key("a"), Key("ab"), Key("b"),
      Key("\xF0\x9F\x98\x80"), Key("\xEF\xBD\xA1")};
  EXPECT_EQ(keys, expected);
}

// Random puts, deletes, batches and failed batches (several pending at once) against a model in
// which a cancelled batch simply never happened, as the box file never saw it.
TEST(Keystore, RandomOperationsAgreeWithAMapModel) {
  // Only twelve keys, so that random steps keep hitting the same ones and frames get replaced,
  // deleted and restored often. Writing 4294967295 must push the auto-increment counter past 32
  // bits, to 4294967296.
  const std::vector<Key> keyPool = {Key(std::int64_t{0}),
                                    Key(std::int64_t{1}),
                                    Key(std::int64_t{7}),
                                    Key(std::int64_t{40}),
                                    Key(std::int64_t{41}),
                                    Key(std::int64_t{4294967295}),
                                    Key("a"),
                                    Key("b"),
                                    Key("\xC3\xA9"),
                                    Key("\xF0\x9F\x98\x80"),
                                    Key("\xEF\xBD\xA1"),
                                    Key("zz")};
  // Fixed seeds, with plain remainders of the generator's output, make a failing seed and step
  // repeatable.
  for (unsigned seed = 1; seed <= 12; ++seed) {
    std::mt19937 random(seed);
    ChangeNotifier notifier;
    Keystore keystore(nullptr, notifier);
    Model mirror;  // rebuilt from the events alone
    auto subscription = notifier.watch([&](const BoxEvent& e) {
      if (e.deleted)
        mirror.erase(e.key);
      else
        mirror[e.key] = e.value.as<std::int64_t>();
    });

    // The settled state; `pending` holds the batches begun but not yet settled, oldest at the
    // front.
    Model base;
    std::deque<std::vector<Op>> pending;
    // This and maxIntKey only ever grow: cancelling a batch takes back neither the entries it
    // superseded nor the integer keys it used. Starting maxIntKey at -1 makes the expected counter
    // 0 while no integer key was written.
    std::int64_t deleted = 0;
    std::int64_t maxIntKey = -1;
    std::int64_t nextValue = 0;

    // Replays the pending batches over the base. Once a cancelled batch leaves the queue, the
    // later ones apply as if it had never been there.
    auto current = [&] {
      Model state = base;
      for (const auto& ops : pending) applyOps(state, ops);
      return state;
    };
    auto makeFrame = [&](const Op& op) {
      return qorm::makeFrame(op.value ? Frame(op.key, Value(*op.value)) : Frame::deleted(op.key));
    };
    auto account = [&](Model& state, const Op& op) {
      // Presence must be tested before the state changes: both an overwrite and a delete of a
      // present key leave one superseded frame behind. Only puts raise the highest integer key.
      if (state.count(op.key)) ++deleted;
      if (op.value) {
        if (auto* k = std::get_if<std::int64_t>(&op.key)) maxIntKey = std::max(maxIntKey, *k);
        state[op.key] = *op.value;
      } else {
        state.erase(op.key);
      }
    };

    for (int step = 0; step < 300; ++step) {
      DeferredQueue::OperationScope scope;
      // 0 to 4 begin a batch, 5 and 6 commit the oldest one, 7 and 8 cancel it, and 9 inserts
      // directly if nothing is pending. With three or more pending, 5 and 6 begin another batch
      // instead, so cancels often hit a batch with several others on top.
      int choice = static_cast<int>(random() % 10);
      if (choice < 5 || (choice < 7 && pending.size() >= 3)) {
        // A batch of 1 to 4 frames, made as boxes make them: puts, or deletes of keys that are
        // present when the batch is made.
        std::vector<Op> ops;
        Model state = current();
        int n = 1 + static_cast<int>(random() % 4);
        bool deletes = random() % 3 == 0;
        for (int i = 0; i < n; ++i) {
          const Key& key = keyPool[random() % keyPool.size()];
          // `state` is not updated while ops are picked, so a batch may delete the same key twice,
          // and a batch of deletes stays empty if none of the drawn keys is present.
          if (!deletes)
            ops.push_back({key, nextValue++});
          else if (state.count(key))
            ops.push_back({key, std::nullopt});
        }
        bool changes = false;
        for (const auto& op : ops) {
          // Must run before account() alters the state: a put counts as a change even over an
          // existing key, a delete only while its key is still there.
          changes = changes || op.value || state.count(op.key);
          account(state, op);
        }
        std::vector<FramePtr> frames;
        for (const auto& op : ops) frames.push_back(makeFrame(op));
        // A batch that changes nothing must be refused with false. It is then not queued here
        // either, which keeps later commits and cancels paired with the right batch.
        ASSERT_EQ(keystore.beginTransaction(frames), changes);
        if (changes) pending.push_back(ops);
      } else if (choice < 7) {
        if (pending.empty()) continue;
        keystore.commitTransaction();
        applyOps(base, pending.front());
        pending.pop_front();
      } else if (choice < 9) {
        if (pending.empty()) continue;
        keystore.cancelTransaction();
        pending.pop_front();
      } else if (pending.empty()) {
        // A plain insert outside any batch (as loading does).
        Op op{keyPool[random() % keyPool.size()], std::nullopt};
        // The delete may name an absent key, which must count nothing as superseded.
        if (random() % 2) op.value = nextValue++;
        Model state = base;
        account(state, op);
        keystore.insert(makeFrame(op), false);
        base = state;
        // An insert with false announces no event, so the mirror has to be brought up to date by
        // hand.
        mirror = base;
      }
      {
        Model now = current();
        std::vector<Key> nowKeys;
        for (const auto& [k, v] : now) nowKeys.push_back(k);
        ASSERT_EQ(keystore.getKeys(), nowKeys)
            << "seed " << seed << " step " << step << " choice " << choice;
        // Replacing, restoring and removing frames relinks them: every span and tail stays exact.
        ASSERT_TRUE(keystore.frames().verify()) << "seed " << seed << " step " << step;
      }
    }
    DeferredQueue::instance().drain();

    // Batches may still be pending here, so the expectation includes them rather than the base
    // alone.
    Model expected = current();
    std::vector<Key> keys;
    for (const auto& [k, v] : expected) keys.push_back(k);
    ASSERT_EQ(keystore.getKeys(), keys) << "seed " << seed;
    for (const auto& [k, v] : expected) {
      ASSERT_NE(keystore.get(k), nullptr);
      EXPECT_EQ(keystore.get(k)->value(), Value(v));
    }
    EXPECT_EQ(mirror, expected) << "the events describe the index, seed " << seed;
    EXPECT_EQ(keystore.deletedEntries(), deleted) << "seed " << seed;
    EXPECT_EQ(keystore.autoIncrement(), maxIntKey + 1) << "seed " << seed;
    EXPECT_TRUE(keystore.frames().verify());
  }
}

TEST(Keystore, LoadingCountsSupersededFramesAndRaisesTheCounter) {
  ChangeNotifier notifier;
  Keystore keystore(nullptr, notifier);
  bool announced = false;
  auto s = notifier.watch([&](const BoxEvent&) { announced = true; });
  for (int i = 0; i < 3; ++i)
    keystore.insert(qorm::makeFrame(Key(std::int64_t{1}), Value(i)), false);
  keystore.insert(qorm::makeFrame(Key(std::int64_t{2}), Value("x")), false);
  keystore.insert(qorm::makeFrame(Frame::deleted(Key(std::int64_t{2}))), false);
  DeferredQueue::instance().drain();
  EXPECT_FALSE(announced);
  EXPECT_EQ(keystore.getKeys(), std::vector<Key>{Key(std::int64_t{1})});
  EXPECT_EQ(keystore.get(Key(std::int64_t{1}))->value(), Value(2));
  // Two of the three frames for key 1 were superseded, and the delete superseded the one for key
  // 2. The counter stays at 3 although key 2 is gone.
  EXPECT_EQ(keystore.deletedEntries(), 3);
  EXPECT_EQ(keystore.autoIncrement(), 3);
}

TEST(Keystore, FailedBatchesAnnounceTheirUndo) {
  ChangeNotifier notifier;
  Keystore keystore(nullptr, notifier);
  std::vector<BoxEvent> events;
  auto s = notifier.watch([&](const BoxEvent& e) { events.push_back(e); });
  Key k(std::int64_t{5});
  keystore.insert(qorm::makeFrame(k, Value("old")), false);
  keystore.beginTransaction({qorm::makeFrame(k, Value("first"))});
  keystore.beginTransaction({qorm::makeFrame(k, Value("second"))});
  // Cancels "first" while "second" covers it: the visible value stays, so no event is due. The
  // next cancel uncovers "old" and announces it.
  keystore.cancelTransaction();
  EXPECT_EQ(keystore.get(k)->value(), Value("second"));
  keystore.cancelTransaction();
  EXPECT_EQ(keystore.get(k)->value(), Value("old"));
  keystore.beginTransaction({qorm::makeFrame(Key("new"), Value(1))});
  keystore.cancelTransaction();
  EXPECT_FALSE(keystore.containsKey(Key("new")));
  DeferredQueue::instance().drain();
  // Two puts, the return of "old", the put of "new" and its removal make five; the direct insert
  // and the first cancel add none.
  ASSERT_EQ(events.size(), 5u);
  EXPECT_EQ(events[2].value, Value("old"));
  EXPECT_FALSE(events[2].deleted);
  EXPECT_EQ(events[4].key, Key("new"));
  EXPECT_TRUE(events[4].deleted);
}

// A text held in a block becomes a string only when it is read. A clear or an undo that nobody
// listens to must not make strings for events that go nowhere (a clear of 100,000 texts would copy
// each of them twice); a listener gets every value.
TEST(Keystore, ClearAndUndoMakeEventValuesOnlyForListeners) {
  enum class Operation { clear, undo };
  for (const auto operation : {Operation::clear, Operation::undo}) {
    for (const bool listening : {false, true}) {
      const std::string name = std::string(operation == Operation::clear ? "clear" : "undo") +
                               (listening ? ", listened to" : ", unheard");
      ChangeNotifier notifier;
      Keystore keystore(nullptr, notifier);
      // One block backs both texts, so 4096 bytes leave ample room for two of 100.
      TextBlock* block = TextBlock::create(4096);
      auto heldText = [&](std::int64_t key, const std::string& text) {
        return qorm::makeFrame(Key(key), TextRef{block, block->append(text), text.size()});
      };
      const std::string stored(100, 's');
      const std::string batch(100, 'b');
      FramePtr old = heldText(1, stored);   // in the keystore before
      FramePtr added = heldText(2, batch);  // written by the undone batch
      block->release();                     // the frames hold it now
      keystore.insert(old, false);
      std::vector<BoxEvent> events;
      Subscription subscription;
      if (listening) subscription = notifier.watch([&](const BoxEvent& e) { events.push_back(e); });

      if (operation == Operation::clear) {
        keystore.clear();
      } else {
        // Overwrites key 1 and adds key 2, so the undo has both a frame to restore and one to
        // remove.
        ASSERT_TRUE(keystore.beginTransaction(
            {qorm::makeFrame(Key(std::int64_t{1}), Value("new")), added}));
        // Delivers the batch's own events now, so that clearing the list leaves room for the
        // undo's events alone.
        DeferredQueue::instance().drain();
        events.clear();  // the batch's own
        keystore.cancelTransaction();
        // Compares pointers: the undo has to put back the same frame, not an equal one.
        EXPECT_EQ(keystore.get(Key(std::int64_t{1})), old.get()) << name;
        EXPECT_FALSE(keystore.containsKey(Key(std::int64_t{2}))) << name;
      }
      DeferredQueue::instance().drain();
      // heldText() turns null once the text has become a string, so it tells whether an event
      // value was made.
      EXPECT_EQ(old->heldText() == nullptr, listening) << name;
      if (operation == Operation::undo) {
        EXPECT_EQ(added->heldText() == nullptr, listening) << name;
      }
      if (!listening) {
        EXPECT_TRUE(events.empty()) << name;
        continue;
      }
      // A clear reports key 1 as deleted, an undo reports it as restored; both carry the stored
      // text. The undo's deletion of key 2 carries the removed value too.
      std::vector<BoxEvent> expected{BoxEvent{1, Value(stored), operation == Operation::clear}};
      if (operation == Operation::undo) expected.push_back(BoxEvent{2, Value(batch), true});
      EXPECT_EQ(events, expected) << name;
      // The deleted flags are checked on their own, whatever BoxEvent's equality covers. The bound
      // matters because a failed EXPECT_EQ lets the test run on with lists of different lengths.
      for (std::size_t i = 0; i < std::min(events.size(), expected.size()); ++i) {
        EXPECT_EQ(events[i].deleted, expected[i].deleted) << name << " event " << i;
      }
    }
  }
}

}  // namespace
}  // namespace qorm
