#include "qorm/box/box_base_impl.h"

#include <map>
#include <unordered_set>

#include "qorm/box/deferred_queue.h"
#include "qorm/box/qorm_impl.h"
#include "qorm/connect/qorm_connect.h"
#include "qorm/object/qorm_object.h"
#include "qorm/util/logger.h"
#include "qorm/util/qorm_error.h"

namespace qorm {

namespace {

// Texts kept in the put blocks: longer than a string holds in its own room (those cost no
// allocation anyway) and short enough that a few fit a block.
const std::size_t kInlineTextChars = std::string().capacity();
constexpr std::size_t kKeptTextChars = 16 << 10;
constexpr std::size_t kFirstTextBlock = std::size_t{64} << 10;
// The block header and its texts fill the chunk exactly: a huge page when the block is 2 MiB.
std::size_t textBlockCapacity(std::size_t chunk) { return chunk - TextBlock::kHeaderBytes; }

}  // namespace

bool defaultCompactionStrategy(std::int64_t entries, std::int64_t deletedEntries,
                               std::int64_t obsoleteBytes) {
  return deletedEntries > 60 &&
         static_cast<double>(deletedEntries) / static_cast<double>(entries) > 0.15 &&
         obsoleteBytes >= kCompactionFloorBytes;
}

BoxBaseImpl::BoxBaseImpl(QormImpl& store, std::string name, std::unique_ptr<StorageBackend> backend,
                         std::type_index valueType, std::string valueTypeName)
    : _store(store),
      _name(std::move(name)),
      _backend(std::move(backend)),
      _keystore(this, _notifier),
      _valueType(valueType),
      _valueTypeName(std::move(valueTypeName)),
      _nextTextBlock(kFirstTextBlock) {}

BoxBaseImpl::~BoxBaseImpl() {
  if (_texts) _texts->release();  // the frames that still point into it keep it
  if (!_open) return;
  // A box dropped without close (a failed open, the end of the process): release its files.
  _open = false;
  try {
    _backend->close();
  } catch (const std::exception& error) {
    Logger::i(std::string("Could not close box ") + _name + ": " + error.what());
  }
}

void BoxBaseImpl::checkOpen() const {
  if (!_open) throw QormError("The box is closed.");
}

std::vector<Key> BoxBaseImpl::keys() const {
  checkOpen();
  return _keystore.getKeys();
}

std::size_t BoxBaseImpl::length() const {
  checkOpen();
  return _keystore.length();
}

bool BoxBaseImpl::containsKey(const Key& key) const {
  checkOpen();
  return _keystore.containsKey(key);
}

const Value* BoxBaseImpl::getValue(const Key& key) const {
  checkOpen();
  const Frame* frame = _keystore.get(key);
  return frame ? &frame->value() : nullptr;
}

const char* BoxBaseImpl::keepText(std::string_view text) {
  if (text.size() <= kInlineTextChars || text.size() > kKeptTextChars) return nullptr;
  if (const char* kept = _texts ? _texts->append(text) : nullptr) return kept;
  TextBlock* block = TextBlock::create(textBlockCapacity(_nextTextBlock));
  if (_nextTextBlock < kHugeChunkBytes) _nextTextBlock *= 2;
  if (_texts) _texts->release();
  _texts = block;
  return _texts->append(text);
}

template <class V>
FramePtr BoxBaseImpl::makeValueFrame(const Key& key, V&& value) {
  if (value.kind() == ValueKind::String) {
    const std::string& text = value.template as<std::string>();
    if (const char* kept = keepText(text))
      return makeFrame(key, TextRef{_texts, kept, text.size()});
  }
  return makeFrame(key, std::forward<V>(value));
}

void BoxBaseImpl::putValue(const Key& key, Value value) {
  std::vector<FramePtr> frames;
  frames.push_back(makeValueFrame(key, std::move(value)));
  writeFrames(std::move(frames));
}

void BoxBaseImpl::putAllValues(const std::vector<std::pair<Key, Value>>& entries) {
  std::vector<FramePtr> frames;
  frames.reserve(entries.size());
  for (const auto& [key, value] : entries) frames.push_back(makeValueFrame(key, value));
  writeFrames(std::move(frames));
}

void BoxBaseImpl::releaseSparseTexts() {
  for (const auto& node : _keystore.frames()) {
    const Frame* frame = node.value();
    const auto text = frame->heldText();
    if (text && text->block != _texts && text->block->sparse()) frame->value();  // made a string
  }
}

std::size_t BoxBaseImpl::textBlockBytes() const {
  std::unordered_set<const TextBlock*> blocks;
  if (_texts) blocks.insert(_texts);
  for (const auto& node : _keystore.frames()) {
    if (const auto text = node.value()->heldText()) blocks.insert(text->block);
  }
  std::size_t bytes = 0;
  for (const TextBlock* block : blocks) bytes += block->mappedBytes();
  return bytes;
}

std::int64_t BoxBaseImpl::addValue(Value value) {
  DeferredQueue::OperationScope scope;
  checkOpen();
  auto key = _keystore.autoIncrement();
  putValue(key, std::move(value));
  return key;
}

void BoxBaseImpl::deleteKey(const Key& key) { deleteAll({key}); }

void BoxBaseImpl::deleteAll(const std::vector<Key>& keys) {
  DeferredQueue::OperationScope scope;
  checkOpen();
  std::vector<FramePtr> frames;
  for (const auto& key : keys) {
    if (_keystore.containsKey(key)) frames.push_back(makeFrame(Frame::deleted(key)));
  }
  writeFrames(std::move(frames));
}

void BoxBaseImpl::deleteAndPutValues(const std::vector<Key>& deletes,
                                     const std::vector<std::pair<Key, Value>>& puts) {
  DeferredQueue::OperationScope scope;
  checkOpen();
  std::vector<FramePtr> frames;
  frames.reserve(deletes.size() + puts.size());
  for (const auto& key : deletes) {
    if (_keystore.containsKey(key)) frames.push_back(makeFrame(Frame::deleted(key)));
  }
  for (const auto& [key, value] : puts) frames.push_back(makeValueFrame(key, value));
  writeFrames(std::move(frames));
}

void BoxBaseImpl::checkBatch(const std::vector<FramePtr>& frames) const {
  // Refused before anything changes: a half-applied batch would leave the index showing values
  // that never reach the file.
  std::map<const QormObject*, Key> claimed;
  for (const auto& frame : frames) {
    if (frame->hasTextKey() || frame->intKey() < 0 || frame->intKey() > kMaxIntKey) {
      checkKey(frame->key());
    }
    if (frame->isDeleted() || frame->valueKind() != ValueKind::Record) continue;
    auto object = frame->value().recordAs<QormObject>();
    if (!object) continue;
    const Key* key = nullptr;
    if (auto it = claimed.find(object.get()); it != claimed.end()) {
      key = &it->second;
    } else if (const BoxBaseImpl* linked = QormObjectInternal::linkedBox(*object)) {
      if (linked != this) {
        throw QormError(
            "The same instance of a QormObject cannot be stored in two different boxes.");
      }
      key = &*object->key();
    }
    if (key && !frame->keyEquals(*key)) {
      throw QormError(
          "The same instance of a QormObject cannot be stored with two different keys (\"" +
          keyToString(*key) + "\" and \"" + keyToString(frame->key()) + "\").");
    }
    claimed.emplace(object.get(), frame->key());
  }
}

void BoxBaseImpl::writeFrames(std::vector<FramePtr> frames) {
  DeferredQueue::OperationScope scope;
  checkOpen();
  if (_writing) {
    throw QormError("The box \"" + _name +
                    "\" was written to while one of its writes was running.");
  }
  checkBatch(frames);
  if (frames.empty()) return;
  _writing = true;
  try {
    // Encoded before the index changes: a value that cannot be stored leaves no trace and sends
    // no event.
    _backend->encodeFrames(frames);
  } catch (const std::exception&) {
    _writing = false;
    throw;
  }
  if (!_keystore.beginTransaction(frames)) {
    _writing = false;
    return;
  }
  try {
    _backend->writeFrames(frames);
  } catch (const std::exception&) {
    _writing = false;
    _keystore.cancelTransaction();
    throw;
  }
  _writing = false;
  _keystore.commitTransaction();
  // The batch is in the file and committed, so the write has succeeded whatever the compaction
  // does: a compaction that cannot start or finish is logged, the box file keeps every record,
  // and a later write tries again (once enough is obsolete, or when the copy was renamed in vain).
  try {
    performCompactionIfNeeded();
  } catch (const std::exception& error) {
    Logger::i("Could not compact box " + _name + ": " + error.what());
  }
}

void BoxBaseImpl::performCompactionIfNeeded() {
  if (_keystore.length() == 0 && _keystore.obsoleteBytes() >= kRestartFloorBytes &&
      (!_backend->compactionRunning() || _backend->compactionCopied())) {
    // Nothing in the file is live: it starts again in place, one truncation instead of a copy of
    // nothing (a created file, forced, renamed). A running copy is dropped, it holds only what is
    // gone. Not forced to the disk, like the deletes that emptied the box: a power cut may bring
    // back what they deleted either way.
    _backend->clear();
    _keystore.resetDeletedEntries();
    return;
  }
  if (_backend->compactionRunning()) {
    // Finished on this thread once the worker has copied; until then writes just append.
    if (!_backend->compactionCopied()) return;
    _backend->finishCompaction(_keystore);
  }
  if (!defaultCompactionStrategy(static_cast<std::int64_t>(_keystore.length()),
                                 _keystore.deletedEntries(), _keystore.obsoleteBytes())) {
    return;
  }
  releaseSparseTexts();
  if (_backend->supportsCompaction()) {
    try {
      _backend->startCompaction(_keystore);
    } catch (const std::exception&) {
      // One that cannot even start (its copy cannot be created) waits for the next threshold
      // too, like one whose copy fails: trying again at every write would cost each write the
      // opens of a compaction and a notice, for as long as the cause lasts.
      _keystore.resetDeletedEntries();
      throw;
    }
  }
  // The frames superseded from here on are copied too, and counted again.
  _keystore.resetDeletedEntries();
}

void BoxBaseImpl::waitForCompaction() {
  DeferredQueue::OperationScope scope;
  checkOpen();
  if (_backend->compactionRunning()) _backend->finishCompaction(_keystore);
}

std::size_t BoxBaseImpl::clear() {
  DeferredQueue::OperationScope scope;
  checkOpen();
  _backend->clear();
  auto removed = _keystore.clear();
  // Forced to the disk: a clear that a power cut undoes would bring back records that were meant
  // to be gone for good (the previous user's queued work after a user switch).
  _backend->forceToDisk();
  return removed;
}

void BoxBaseImpl::compact() {
  DeferredQueue::OperationScope scope;
  checkOpen();
  if (_backend->compactionRunning()) _backend->finishCompaction(_keystore);
  releaseSparseTexts();
  if (_backend->supportsCompaction() && _keystore.deletedEntries() != 0) {
    _backend->compact(_keystore);
  }
  _keystore.resetDeletedEntries();
}

void BoxBaseImpl::close() {
  if (!_open) return;
  DeferredQueue::OperationScope scope;
  auto keepAlive = weak_from_this().lock();  // the store drops its reference below
  if (_backend->compactionRunning()) {
    // The old file holds everything whether this works or not: a failure only costs the space.
    try {
      _backend->finishCompaction(_keystore);
    } catch (const std::exception& error) {
      Logger::i(std::string("Could not compact box ") + _name + ": " + error.what());
    }
  }
  _open = false;
  _keystore.close();
  _store.unregisterBox(_name, this);
  QormConnect::unregisterBox(*this);
  _backend->close();
}

void BoxBaseImpl::initialize() { _backend->initialize(_store, _keystore); }

std::vector<InspectorFrame> BoxBaseImpl::getFrames() const {
  std::vector<InspectorFrame> frames;
  frames.reserve(_keystore.length());
  for (const auto& node : _keystore.frames())
    frames.push_back(InspectorFrame::fromFrame(*node.value()));
  return frames;
}

Subscription BoxBaseImpl::watch(std::function<void(const BoxEvent&)> onEvent,
                                std::function<void()> onDone) {
  checkOpen();
  return _keystore.watch(std::move(onEvent), std::move(onDone));
}

}  // namespace qorm
