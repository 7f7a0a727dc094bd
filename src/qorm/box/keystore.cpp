#include "qorm/box/keystore.h"

#include <algorithm>

#include "qorm/object/qorm_object.h"
#include "qorm/util/qorm_error.h"

namespace qorm {

namespace {

// The first UTF-16 code unit of a code point: supplementary characters sort by their lead
// surrogate (0xD800..0xDBFF), below U+E000..U+FFFF, unlike in code point order.
std::uint32_t utf16Lead(std::uint32_t cp) {
  return cp < 0x10000 ? cp : 0xD800 + ((cp - 0x10000) >> 10);
}

std::uint32_t decodeAt(std::string_view s, std::size_t i) {
  auto b = static_cast<unsigned char>(s[i]);
  auto at = [&](std::size_t j) {
    return j < s.size() ? static_cast<std::uint32_t>(static_cast<unsigned char>(s[j]) & 0x3F) : 0u;
  };
  if (b < 0x80) return b;
  if (b < 0xE0) return ((b & 0x1Fu) << 6) | at(i + 1);
  if (b < 0xF0) return ((b & 0x0Fu) << 12) | (at(i + 1) << 6) | at(i + 2);
  return ((b & 0x07u) << 18) | (at(i + 1) << 12) | (at(i + 2) << 6) | at(i + 3);
}

int compareTexts(std::string_view a, std::string_view b) {
  std::size_t n = std::min(a.size(), b.size());
  std::size_t i = 0;
  while (i < n && a[i] == b[i]) ++i;
  if (i == n) return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
  // UTF-8 byte order is code point order; it differs from UTF-16 order only between U+E000..U+FFFF
  // and supplementary characters, so decode the differing code points and compare their units.
  while (i > 0 && (static_cast<unsigned char>(a[i]) & 0xC0) == 0x80) --i;
  std::uint32_t ca = decodeAt(a, i);
  std::uint32_t cb = decodeAt(b, i);
  std::uint32_t la = utf16Lead(ca);
  std::uint32_t lb = utf16Lead(cb);
  if (la != lb) return la < lb ? -1 : 1;
  return ca < cb ? -1 : (ca > cb ? 1 : 0);
}

// Asks for the frame's kind first: a loaded text is not made into a string to learn that it holds
// no object.
std::shared_ptr<QormObject> storedObject(const Frame& frame) {
  if (frame.valueKind() != ValueKind::Record) return nullptr;
  return frame.value().recordAs<QormObject>();
}

}  // namespace

int defaultKeyComparator(const Key& a, const Key& b) {
  const auto* ia = std::get_if<std::int64_t>(&a);
  const auto* ib = std::get_if<std::int64_t>(&b);
  if (ia && ib) return *ia > *ib ? 1 : (*ia == *ib ? 0 : -1);
  if (ia) return -1;
  if (ib) return 1;
  return compareTexts(std::get<std::string>(a), std::get<std::string>(b));
}

int compareKeyToFrame(const Key& key, const Frame& frame) {
  const auto* integer = std::get_if<std::int64_t>(&key);
  if (integer && !frame.hasTextKey()) {
    return *integer > frame.intKey() ? 1 : (*integer == frame.intKey() ? 0 : -1);
  }
  if (integer) return -1;
  if (!frame.hasTextKey()) return 1;
  return compareTexts(std::get<std::string>(key), frame.textKey());
}

Keystore::Keystore(BoxBaseImpl* box, ChangeNotifier& notifier) : _box(box), _notifier(notifier) {}

FramePtr Keystore::insert(FramePtr frame, bool notify) {
  FramePtr displaced;
  if (frame->isDeleted()) {
    _obsoleteBytes += frame->length().value_or(0);
    if (auto removed = _index.erase(frame->key())) displaced = std::move(*removed);
  } else {
    if (!frame->hasTextKey() && frame->intKey() > _autoIncrement) _autoIncrement = frame->intKey();
    if (auto object = storedObject(*frame); object && _box) {
      if (const BoxBaseImpl* linked = QormObjectInternal::linkedBox(*object)) {
        if (linked != _box) {
          throw QormError(
              "The same instance of a QormObject cannot be stored in two different boxes.");
        }
        if (*object->key() != frame->key()) {
          throw QormError(
              "The same instance of a QormObject cannot be stored with two different keys (\"" +
              keyToString(*object->key()) + "\" and \"" + keyToString(frame->key()) + "\").");
        }
      }
      QormObjectInternal::link(*object, *_box, frame->key());
    }
    if (auto replaced = _index.insert(frame->key(), frame)) displaced = std::move(*replaced);
  }
  if (displaced) {
    ++_deletedEntries;
    _obsoleteBytes += displaced->length().value_or(0);
    if (auto old = storedObject(*displaced)) {
      auto now = storedObject(*frame);
      if (old != now) QormObjectInternal::dispose(*old);
    }
  }
  if (notify && !(frame->isDeleted() && !displaced)) {
    _notifier.notify(*frame, displaced.get());
  }
  return displaced;
}

bool Keystore::KeyTransaction::wrote(const Key& key) const {
  return std::find(written.begin(), written.end(), key) != written.end();
}

FramePtr* Keystore::KeyTransaction::displacedFrame(const Key& key) {
  for (auto& entry : displaced) {
    if (entry.first == key) return &entry.second;
  }
  return nullptr;
}

bool Keystore::beginTransaction(const std::vector<FramePtr>& frames) {
  // The vectors of the last committed transaction, emptied: a put allocates no undo log.
  KeyTransaction transaction = std::move(_spare);
  transaction.written.clear();
  transaction.displaced.clear();
  // Whether a displaced frame is one of this batch's own: only the first frame of a key in the
  // batch displaces a frame from before it, and what later ones displace an undo must not bring
  // back. The batch's frames carry a mark while it is applied, taken off however this ends.
  struct BatchMarks {
    const std::vector<FramePtr>& frames;
    explicit BatchMarks(const std::vector<FramePtr>& f) : frames(f) {
      for (const auto& frame : frames) frame->setInBatch(true);
    }
    ~BatchMarks() {
      for (const auto& frame : frames) frame->setInBatch(false);
    }
  } marks(frames);
  bool changed = false;
  for (const auto& frame : frames) {
    auto displaced = insert(frame, true);
    const bool ownFrame = displaced && displaced->inBatch();
    // A key written again after its first frame in the batch has that frame to displace (unless
    // the batch deleted it in between, which lists it twice: harmless for the undo).
    if (!frame->isDeleted() && !ownFrame) transaction.written.push_back(frame->key());
    changed = changed || !frame->isDeleted() || displaced;
    if (displaced && !ownFrame)
      transaction.displaced.emplace_back(frame->key(), std::move(displaced));
  }
  if (!changed) {
    _spare = std::move(transaction);
    return false;
  }
  _transactions.push_back(std::move(transaction));
  return true;
}

void Keystore::commitTransaction() {
  if (_transactions.empty()) return;
  KeyTransaction& done = _transactions.front();
  done.displaced.clear();  // the displaced frames go now, not at the next batch
  // A large batch's vectors are not kept.
  constexpr std::size_t kKeptEntries = 256;
  if (done.written.capacity() <= kKeptEntries && done.displaced.capacity() <= kKeptEntries) {
    _spare = std::move(done);
  }
  _transactions.pop_front();
}

void Keystore::cancelTransaction() {
  if (_transactions.empty()) return;
  KeyTransaction cancelled = std::move(_transactions.front());
  _transactions.pop_front();
  // Values for the undo's events only when someone receives them: a held text would be made a
  // string, and copied, for nobody.
  const bool heard = _notifier.listening();

  for (auto& entry : cancelled.displaced) {
    // Plain references rather than a structured binding: clang before 16 refuses to capture
    // structured bindings in the lambdas below.
    const Key& key = entry.first;
    FramePtr& frame = entry.second;
    auto later = std::find_if(_transactions.begin(), _transactions.end(),
                              [&](const KeyTransaction& t) { return t.touches(key); });
    if (later != _transactions.end()) {
      if (FramePtr* held = later->displacedFrame(key)) {
        *held = frame;
      } else {
        later->displaced.emplace_back(key, frame);
      }
      continue;
    }
    _index.insert(key, frame);
    if (heard) _notifier.emit(BoxEvent{key, frame->value(), false});
  }

  for (const auto& key : cancelled.written) {
    auto later = std::find_if(_transactions.begin(), _transactions.end(),
                              [&](const KeyTransaction& t) { return t.touches(key); });
    const bool restored = cancelled.displacedFrame(key) != nullptr;
    if (later != _transactions.end()) {
      // The later batch displaced this batch's frame, which is no state to return to: it returns
      // to whatever stood before this batch (nothing, as this batch displaced nothing for k).
      if (!restored) {
        std::erase_if(later->displaced, [&](const auto& e) { return e.first == key; });
      }
      continue;
    }
    if (restored) continue;  // restored above
    if (auto removed = _index.erase(key); removed && heard) {
      _notifier.emit(BoxEvent{key, (*removed)->value(), true});
    }
  }
}

std::size_t Keystore::clear() {
  auto frames = liveFrames();
  _index.clear();
  // Values for the events only when someone receives them: every held text would be made a
  // string, and copied again into its event, for nobody.
  const bool heard = _notifier.listening();
  for (const auto& frame : frames) {
    if (auto object = storedObject(*frame)) QormObjectInternal::dispose(*object);
    if (heard) _notifier.emit(BoxEvent{frame->key(), frame->value(), true});
  }
  _deletedEntries = 0;
  _obsoleteBytes = 0;
  _autoIncrement = -1;
  return frames.size();
}

std::vector<Key> Keystore::getKeys() const {
  std::vector<Key> keys;
  keys.reserve(_index.length());
  for (const auto& node : _index) keys.push_back(node.key());
  return keys;
}

std::vector<FramePtr> Keystore::liveFrames() const {
  std::vector<FramePtr> frames;
  frames.reserve(_index.length());
  for (const auto& node : _index) frames.push_back(FramePtr::share(node.value()));
  return frames;
}

}  // namespace qorm
