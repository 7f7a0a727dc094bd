#include "qorm/backend/file_storage_backend.h"

#include <algorithm>
#include <cstring>
#include <future>
#include <system_error>

#include "qorm/backend/lock_props.h"
#include "qorm/binary/binary_writer_impl.h"
#include "qorm/box/keystore.h"
#include "qorm/util/background_threads.h"
#include "qorm/util/logger.h"
#include "qorm/util/qorm_error.h"

namespace qorm {

namespace {

constexpr const char* kSharedBoxWarning =
    "⚠️ ⚠️ ⚠️  BOX SHARING WARNING  ⚠️ ⚠️ ⚠️\n"
    "This box is being opened with the plain store, but it was last opened with "
    "SharedWorkerQorm.\n"
    "This can lead to data corruption: boxes are not made for concurrent access from several\n"
    "workers, each of which would hold its own cache of the boxes.\n"
    "When several workers are involved, always use SharedWorkerQorm for box operations.\n"
    "⚠️ ⚠️ ⚠️ ⚠️ ⚠️ ⚠️ ⚠️ ⚠️ ⚠️ ⚠️ ⚠️ ⚠️ ⚠️ "
    "⚠️ "
    "⚠️";

// Another process may delete the lock file between our open and our lock; a lock on a deleted
// file protects nothing, so such a lock is given up and taken again on the new file.
constexpr int kLockAttempts = 8;

// The frames' offsets do not match the file (it ends before a live frame, or they overlap): a
// later compaction of this backend would meet the same, so compaction stays off until the box is
// reopened and its offsets are read from the file again. Any other failure of a compaction (the
// file system's) may pass, and a later one tries again.
class OffsetsMismatch : public QormError {
 public:
  using QormError::QormError;
};

bool isOffsetsMismatch(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const OffsetsMismatch&) {
    return true;
  } catch (...) {
    return false;
  }
}

void closeQuietly(File& file) {
  try {
    file.close();
  } catch (const FileError& error) {
    Logger::i(std::string("Could not close ") + file.path() + ": " + error.what());
  }
}

// A compaction copy that will not be renamed into place is deleted at once, not left for the next
// open: on a full disk it holds the very space the box's appends need, and a box may stay open
// for the rest of the session. Returns why it could not be deleted (empty when it is gone); the
// compaction's worker calls this too, and only the box's thread logs.
std::string removeCopy(FileSystem& fs, const std::string& path) {
  try {
    if (fs.exists(path)) fs.remove(path);
    return {};
  } catch (const FileError& error) {
    return std::string("Could not remove the unused compaction file: ") + error.what();
  }
}

// On the box's thread: closes the copy (a second close does nothing) and deletes it.
void discardCopy(FileSystem& fs, File& copy) {
  closeQuietly(copy);
  if (auto failure = removeCopy(fs, copy.path()); !failure.empty()) Logger::i(failure);
}

// Copies runs of bytes of one file, in ascending order, to the end of another. Reads go through a
// window of the source: runs that lie close together (the live frames of a file of overwritten
// records) are served from one read, and a gap wider than the window is skipped without reading
// it. Writes are gathered into one buffer. Neither buffer is zeroed: every byte written out was
// read first.
// Copies runs of `from`, which end by `end`, through the read window. A window never reads past
// `end`: the box keeps appending to the file while a worker copies it, and a read that went on
// until it met the end of the file would chase each append, one small read at a time.
class RunCopier {
 public:
  RunCopier(File& from, File& to, CompactionBuffers& buffers, std::uint64_t end)
      : _from(from), _to(to), _buffers(buffers), _end(end) {}

  void copy(std::uint64_t offset, std::uint64_t length) {
    while (length > 0) {
      if (offset < _windowStart || offset >= _windowStart + _windowLength) load(offset);
      const std::uint64_t inWindow = _windowStart + _windowLength - offset;
      const auto n = static_cast<std::size_t>(std::min(length, inWindow));
      add(_buffers.window.get() + (offset - _windowStart), n);
      offset += n;
      length -= n;
    }
  }

  void finish() {
    if (_outLength > 0) _to.write(std::span<const std::uint8_t>(_buffers.out.get(), _outLength));
    _outLength = 0;
  }

 private:
  static constexpr std::size_t kBytes = CompactionBuffers::kBytes;

  void load(std::uint64_t offset) {
    _windowStart = offset;
    const auto wanted = static_cast<std::size_t>(
        std::min<std::uint64_t>(kBytes, offset < _end ? _end - offset : 0));
    _windowLength =
        wanted == 0 ? 0 : _from.readAt(offset, std::span(_buffers.window.get(), wanted));
    if (_windowLength == 0) throw OffsetsMismatch("Could not compact box: Unexpected EOF.");
  }

  void add(const std::uint8_t* bytes, std::size_t n) {
    while (n > 0) {
      if (_outLength == kBytes) finish();
      const std::size_t part = std::min(n, kBytes - _outLength);
      std::memcpy(_buffers.out.get() + _outLength, bytes, part);
      _outLength += part;
      bytes += part;
      n -= part;
    }
  }

  File& _from;
  File& _to;
  CompactionBuffers& _buffers;
  std::uint64_t _end;
  std::uint64_t _windowStart = 0;
  std::uint64_t _windowLength = 0;
  std::size_t _outLength = 0;
};

// Sorts the (offset, length) pairs of the live frames, which come in key order. In a box whose
// keys are written in ascending order (appended records, overwrites that sweep the keys) that is
// a few ascending runs of offsets: they are merged instead of sorted from scratch.
void sortByOffset(std::vector<std::pair<std::uint64_t, std::uint64_t>>& pairs) {
  constexpr std::size_t kMergedRuns = 16;
  std::vector<std::size_t> runStarts{0};
  for (std::size_t i = 1; i < pairs.size(); ++i) {
    if (pairs[i].first < pairs[i - 1].first) {
      runStarts.push_back(i);
      if (runStarts.size() > kMergedRuns) {
        std::sort(pairs.begin(), pairs.end());
        return;
      }
    }
  }
  // Neighbouring runs are merged pairwise until one is left.
  while (runStarts.size() > 1) {
    std::vector<std::size_t> merged;
    for (std::size_t r = 0; r < runStarts.size(); r += 2) {
      merged.push_back(runStarts[r]);
      if (r + 1 == runStarts.size()) break;
      const std::size_t end = r + 2 < runStarts.size() ? runStarts[r + 2] : pairs.size();
      const auto base = pairs.begin();
      std::inplace_merge(base + static_cast<std::ptrdiff_t>(runStarts[r]),
                         base + static_cast<std::ptrdiff_t>(runStarts[r + 1]),
                         base + static_cast<std::ptrdiff_t>(end));
    }
    runStarts.swap(merged);
  }
}

// The worker copies what the box appended during its copy as well, in at most this many rounds:
// the rest is left to the finish.
constexpr int kCatchUpRounds = 4;

const char* const kOffsetsMismatch =
    "Could not compact box: the frame offsets do not match the file.";

}  // namespace

FileStorageBackend::FileStorageBackend(FileSystem& fs, std::string boxPath, std::string lockPath)
    : _fs(fs), _boxPath(std::move(boxPath)), _lockPath(std::move(lockPath)), _frameReader(fs) {}

FileStorageBackend::~FileStorageBackend() {
  // A box dropped without close: its worker must not outlive the files it copies.
  if (_background && _background->done.valid()) _background->done.wait();
  joinRetired();
}

void FileStorageBackend::open() {
  _readHandle = _fs.open(_boxPath, OpenMode::read);
  _writeHandle = _fs.open(_boxPath, OpenMode::append);
  _writeOffset = _writeHandle->length();
  _writeHandle->setPosition(_writeOffset);
}

void FileStorageBackend::initialize(const TypeRegistryImpl& registry, Keystore& keystore) {
  if (_registry) throw QormError("The storage backend is already initialized.");
  _registry = &registry;
  if (!_lockHeld) throw QormError("The box is not locked.");
  if (!_readHandle || !_writeHandle) throw QormError("The box file is not open.");
  std::uint64_t lengthRead = 0;
  auto recoveryOffset = _frameReader.framesFromFile(*_readHandle, keystore, _registry, &lengthRead);
  if (recoveryOffset == -1) {
    // The frames loaded end here, so the next one goes here: a length asked for before the read
    // could name a different file or a different end.
    _writeOffset = lengthRead;
    _writeHandle->setPosition(_writeOffset);
    return;
  }
  Logger::i("Repairing damaged box file.");
  auto offset = static_cast<std::uint64_t>(recoveryOffset);
  _writeHandle->truncate(offset);
  _writeHandle->setPosition(offset);
  _writeOffset = offset;
}

void FileStorageBackend::takeLock() {
  if (_lockHeld) return;
  for (int attempt = 0;; ++attempt) {
    // Not emptied on open: until the lock is ours, the file may belong to another process.
    auto handle = _fs.open(_lockPath, OpenMode::keep);
    handle->lockExclusive();  // throws while another process holds the box
    if (handle->isStillAtPath()) {
      _lockHandle = std::move(handle);
      break;
    }
    if (attempt + 1 >= kLockAttempts) {
      throw QormError("Could not lock the box: its lock file keeps being replaced.");
    }
  }
  _lockHeld = true;
  // Read once the lock is ours, so that it is the last holder's word (empty when the box was
  // closed cleanly, and the file was created just now). The lock is released only when its own
  // handle is closed, not by this read's.
  std::vector<std::uint8_t> found;
  try {
    found = _fs.readFile(_lockPath);
  } catch (const FileError&) {
    // An unreadable old lock file tells nothing; it is taken over like any other.
  }
  if (LockProps::parseLockFile(
          std::string_view(reinterpret_cast<const char*>(found.data()), found.size()))
          .isolated) {
    Logger::i(kSharedBoxWarning);
  }
  // The content is only a hint for the next open; the lock is what keeps the box ours. A lock
  // file that already says what it would be rewritten with is left as it is, and one that cannot
  // be rewritten (a full disk) does not keep the box from opening: an empty or old lock file
  // reads as not shared, or warns once more.
  const auto json = LockProps{}.toJson().dump();
  const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(json.data()), json.size());
  if (std::equal(found.begin(), found.end(), bytes.begin(), bytes.end())) return;
  try {
    _lockHandle->truncate(0);
    _lockHandle->writeAt(0, bytes);
  } catch (const FileError&) {
    // Left as the failure made it; see above.
  }
}

void FileStorageBackend::encodeFrames(const std::vector<FramePtr>& frames) {
  // One writer for the life of the backend: a put then costs no buffer allocation.
  if (!_writer || _writer->capacity() > kKeptWriterCapacity) {
    _writer = std::make_unique<BinaryWriterImpl>(_registry, BinaryWriterImpl::kInitialBufferSize);
  }
  _encodedFirst = nullptr;
  BinaryWriterImpl& writer = *_writer;
  writer.clear();
  try {
    for (const auto& frame : frames) frame->setLength(writer.writeFrame(*frame));
  } catch (const std::exception&) {
    releaseGrownWriter();
    throw;
  }
  _encodedFirst = frames.empty() ? nullptr : frames.front().get();
  _encodedCount = frames.size();
}

void FileStorageBackend::releaseGrownWriter() {
  // A buffer grown by one very large batch goes as soon as its bytes are written (or refused): it
  // would otherwise hold a second copy of a large value for as long as the box gets no write.
  if (_writer && _writer->capacity() > kKeptWriterCapacity) _writer.reset();
  _encodedFirst = nullptr;
}

void FileStorageBackend::ensureOpen() {
  if (_readHandle && _writeHandle) return;
  reopen();
}

void FileStorageBackend::reopen() {
  // Opened into locals first: a failure halfway leaves no handle behind that would pass for open.
  auto reader = _fs.open(_boxPath, OpenMode::read);
  auto writer = _fs.open(_boxPath, OpenMode::append);
  const std::uint64_t length = writer->length();
  writer->setPosition(_writeOffset);
  _readHandle = std::move(reader);
  _writeHandle = std::move(writer);
  // The write offset stays the end of the last whole frame, which is where the next open would
  // cut the file: the file may be longer, by a failed append whose cut-back failed too. Taking
  // its length instead would acknowledge every later put behind bytes that the next open cuts,
  // and the puts with them.
  if (length > _writeOffset) _dirtyTail = true;
}

void FileStorageBackend::cutTail() {
  try {
    _writeHandle->truncate(_writeOffset);
    _dirtyTail = false;
  } catch (const FileError&) {
    _dirtyTail = true;
    spoilTail();
    throw;
  }
}

void FileStorageBackend::spoilTail() {
  // The failed batch's first frame gets a length of zero, below any frame's: a load stops there
  // and cuts it with everything behind it, whether the box is closed or the process dies before a
  // cut succeeds. Its bytes are overwritten in place, so a full disk does not refuse it. Without
  // at least a length field behind the last whole frame there is nothing a load could take for a
  // frame.
  static constexpr std::uint8_t kZeroLength[4] = {0, 0, 0, 0};
  try {
    std::uint64_t length = _writeOffset + sizeof kZeroLength;
    try {
      length = _writeHandle->length();
    } catch (const FileError&) {
      // Spoilt all the same: stray bytes that the next open cuts are the lesser harm.
    }
    if (length >= _writeOffset + sizeof kZeroLength)
      _writeHandle->writeAt(_writeOffset, kZeroLength);
  } catch (const FileError& error) {
    Logger::i(std::string("Could not mark a failed write in ") + _boxPath + ": " + error.what());
  }
}

void FileStorageBackend::writeFrames(const std::vector<FramePtr>& frames) {
  const bool encoded =
      !frames.empty() && _encodedFirst == frames.front().get() && _encodedCount == frames.size();
  if (!encoded) encodeFrames(frames);
  struct Release {
    FileStorageBackend& backend;
    ~Release() { backend.releaseGrownWriter(); }
  } release{*this};
  ensureOpen();
  if (_dirtyTail) cutTail();
  try {
    _writeHandle->writeAt(_writeOffset, _writer->toBytes());
  } catch (const FileError&) {
    // Whatever part of the batch reached the file must go again: later frames are written at the
    // write offset, and the next load must not find a partial batch in front of them. A cut that
    // fails is tried again before the next write and at the close.
    try {
      cutTail();
    } catch (const FileError&) {
      // The write's failure is the one to report.
    }
    _writeHandle->setPosition(_writeOffset);
    throw;
  }
  for (const auto& frame : frames) {
    frame->setOffset(static_cast<std::int64_t>(_writeOffset));
    _writeOffset += static_cast<std::uint64_t>(*frame->length());
  }
  _writeHandle->setPosition(_writeOffset);
  // A running compaction's worker may copy these too, now that they are in the file.
  if (_background) _background->published.store(_writeOffset, std::memory_order_release);
}

std::string FileStorageBackend::compactionPath() const {
  return _boxPath.substr(0, _boxPath.size() - 5) + ".qormc";
}

// The live frames in file order, as plain (offset, length) pairs: cheap to sort and to walk.
// Frames that lie back to back become one run.
FileStorageBackend::CompactionPlan FileStorageBackend::planCompaction(const Keystore& keystore) {
  auto& placed = _placed;
  placed.clear();
  placed.reserve(keystore.length());
  for (const auto& node : keystore.frames()) {
    const Frame* frame = node.value();
    if (frame->offset() == -1) continue;
    if (!frame->length()) throw OffsetsMismatch(kOffsetsMismatch);
    placed.emplace_back(static_cast<std::uint64_t>(frame->offset()),
                        static_cast<std::uint64_t>(*frame->length()));
  }
  sortByOffset(placed);
  CompactionPlan plan;
  plan.end = _writeOffset;
  std::uint64_t position = 0;
  for (const auto& [offset, length] : placed) {
    // Live frames never overlap; offsets that do were never the file's.
    if (offset < position) throw OffsetsMismatch(kOffsetsMismatch);
    if (plan.runs.empty() || plan.runs.back().first + plan.runs.back().second != offset) {
      plan.runs.emplace_back(offset, 0);
    }
    plan.runs.back().second += length;
    position = offset + length;
  }
  if (position > plan.end) throw OffsetsMismatch(kOffsetsMismatch);
  return plan;
}

void FileStorageBackend::copyRuns(const CompactionPlan& plan, File& from, File& to,
                                  CompactionBuffers& buffers) {
  RunCopier copier(from, to, buffers, plan.end);
  for (const auto& [offset, length] : plan.runs) copier.copy(offset, length);
  copier.finish();
}

CompactionBuffers& FileStorageBackend::buffers() {
  if (!_buffers) _buffers = std::make_unique<CompactionBuffers>();
  return *_buffers;
}

void FileStorageBackend::compact(const Keystore& keystore) {
  if (_compactionScheduled) return;
  ensureOpen();
  _compactionScheduled = true;
  CompactionPlan plan;
  std::unique_ptr<File> out;
  try {
    plan = planCompaction(keystore);
    out = _fs.open(compactionPath(), OpenMode::truncate);
    copyRuns(plan, *_readHandle, *out, buffers());
    // Durability: the copy must be on the disk before it replaces the box file, or a power cut
    // after the rename could leave a short box file in place of a whole one.
    out->sync();
    out->close();
  } catch (const std::exception&) {
    if (out) discardCopy(_fs, *out);
    compactionFailed(std::current_exception());
    throw;
  }
  commitCompaction(plan, keystore);
}

void FileStorageBackend::compactionFailed(const std::exception_ptr& error) {
  _compactionScheduled = isOffsetsMismatch(error);
}

void FileStorageBackend::startCompaction(const Keystore& keystore) {
  if (_compactionScheduled || _background) return;
  ensureOpen();
  auto background = std::make_unique<Background>();
  try {
    background->plan = planCompaction(keystore);
  } catch (const std::exception&) {
    compactionFailed(std::current_exception());
    throw;
  }
  background->published.store(_writeOffset, std::memory_order_relaxed);
  // The worker reads through a handle of its own: the engine keeps appending through its handles.
  background->source = _fs.open(_boxPath, OpenMode::read);
  background->out = _fs.open(compactionPath(), OpenMode::truncate);
  _compactionScheduled = true;
  Background* b = background.get();
  CompactionBuffers* held = &buffers();
  FileSystem* fs = &_fs;
  auto done = std::make_shared<std::promise<void>>();
  background->done = done->get_future();
  try {
    BackgroundThreads::run([b, held, fs, done] {
      try {
        copyRuns(b->plan, *b->source, *b->out, *held);
        // The frames appended meanwhile lie behind the copied ones in both files.
        std::uint64_t at = b->plan.end;
        for (int round = 0; round < kCatchUpRounds; ++round) {
          const std::uint64_t to = b->published.load(std::memory_order_acquire);
          if (to <= at) break;
          RunCopier copier(*b->source, *b->out, *held, to);
          copier.copy(at, to - at);
          copier.finish();
          at = to;
        }
        b->copiedTo = at;
        // The part copied here is forced before the rename (see finishCompaction for the tail).
        b->out->sync();
      } catch (const std::exception&) {
        b->error = std::current_exception();
        // Deleted here, before the box's thread learns of the failure: that may take a while,
        // and on a full disk every append until then would need the space the copy holds. The
        // box's thread does not touch the copy before the join; should the deletion fail, it
        // tries again when it takes the failure.
        try {
          b->out->close();
        } catch (const FileError&) {
          // The copy is going anyway.
        }
        removeCopy(*fs, b->out->path());
      }
      b->copied.store(true, std::memory_order_release);
      done->set_value();  // the last touch: the box's thread may free b once it sees either
    });
  } catch (const std::system_error&) {
    _compactionScheduled = false;
    discardCopy(_fs, *background->out);
    throw;
  }
  _background = std::move(background);
}

bool FileStorageBackend::compactionCopied() const {
  return _background && _background->copied.load(std::memory_order_acquire);
}

std::unique_ptr<FileStorageBackend::Background> FileStorageBackend::joinBackground() {
  auto background = std::move(_background);
  if (background && background->done.valid()) background->done.wait();
  return background;
}

void FileStorageBackend::finishCompaction(const Keystore& keystore) {
  auto background = joinBackground();
  if (!background) return;
  closeQuietly(*background->source);
  File& out = *background->out;
  try {
    if (background->error) std::rethrow_exception(background->error);
    // The frames appended while the worker copied: not forced before the rename, since appends
    // are plain writes anyway; everything the old file held when the copy began was forced.
    ensureOpen();
    const std::uint64_t from = background->copiedTo;
    if (_writeOffset > from) {
      RunCopier copier(*_readHandle, out, buffers(), _writeOffset);
      copier.copy(from, _writeOffset - from);
      copier.finish();
    }
    out.close();
  } catch (const std::exception&) {
    discardCopy(_fs, out);
    compactionFailed(std::current_exception());
    throw;
  }
  commitCompaction(background->plan, keystore);
}

void FileStorageBackend::abandonCompaction() {
  auto background = joinBackground();
  if (!background) return;
  closeQuietly(*background->source);
  _compactionScheduled = background->error && isOffsetsMismatch(background->error);
  discardCopy(_fs, *background->out);
}

void FileStorageBackend::commitCompaction(const CompactionPlan& plan, const Keystore& keystore) {
  // The new offsets are worked out before the rename, so that nothing can fail between the rename
  // and moving the frames to the new file (a later compaction would copy the wrong bytes). A frame
  // from before the copy moves to where its run went; one appended since, behind the copied runs.
  std::uint64_t copied = 0;
  for (const auto& run : plan.runs) copied += run.second;
  auto& moved = _moved;
  moved.clear();
  moved.reserve(keystore.length());
  {
    // The run of an offset: frames in key order mostly come in ascending runs of offsets, so the
    // last run found is tried first.
    std::vector<std::uint64_t> runShift(plan.runs.size());
    std::uint64_t total = 0;
    for (std::size_t r = 0; r < plan.runs.size(); ++r) {
      runShift[r] = plan.runs[r].first - total;
      total += plan.runs[r].second;
    }
    std::size_t r = 0;
    for (const auto& node : keystore.frames()) {
      Frame* frame = node.value();
      if (frame->offset() == -1) continue;
      const auto old = static_cast<std::uint64_t>(frame->offset());
      const std::uint64_t length =
          frame->length() ? static_cast<std::uint64_t>(*frame->length()) : 0;
      if (old >= plan.end) {
        moved.emplace_back(frame, static_cast<std::int64_t>(copied + (old - plan.end)));
        continue;
      }
      const auto& runs = plan.runs;
      if (r >= runs.size() || old < runs[r].first ||
          (r + 1 < runs.size() && old >= runs[r + 1].first)) {
        const auto after =
            std::upper_bound(runs.begin(), runs.end(), old,
                             [](std::uint64_t o, const auto& run) { return o < run.first; });
        if (after == runs.begin()) throw OffsetsMismatch(kOffsetsMismatch);
        r = static_cast<std::size_t>(after - runs.begin()) - 1;
      }
      // Only a frame the copy holds whole can be found in the new file.
      if (old + length > runs[r].first + runs[r].second) throw OffsetsMismatch(kOffsetsMismatch);
      moved.emplace_back(frame, static_cast<std::int64_t>(old - runShift[r]));
    }
  }

  const auto target = compactionPath();
  // The read handle stays open across the rename, so that the replaced file is freed when it is
  // closed, on the closing thread, instead of inside the rename on this one.
  std::unique_ptr<File> old = std::move(_readHandle);
  try {
    // Closed whether close(2) reports a failure or not, so never kept: a failure is one of the
    // rename's, and the box goes on with handles of its old file.
    std::unique_ptr<File> writer = std::move(_writeHandle);
    writer->close();
    _fs.rename(target, _boxPath);
  } catch (const FileError&) {
    closeQuietly(*old);
    if (auto failure = removeCopy(_fs, target); !failure.empty()) Logger::i(failure);
    _compactionScheduled = false;
    reopenAfterCompaction();
    throw;
  }
  for (const auto& [frame, offset] : moved) frame->setOffset(offset);
  moved.clear();
  _compactionScheduled = false;
  _directorySyncPending = true;
  // The copy holds whole frames only: the live ones, then everything appended since it began.
  _writeOffset = copied + (_writeOffset - plan.end);
  _dirtyTail = false;
  retire(std::move(old));
  reopen();
}

void FileStorageBackend::reopenAfterCompaction() {
  try {
    reopen();
  } catch (const FileError& error) {
    // The rename's failure is the one reported; the handles are opened again by the next
    // operation.
    Logger::i(std::string("Could not open ") + _boxPath + " again: " + error.what());
  }
}

void FileStorageBackend::retire(std::unique_ptr<File> old) {
  joinRetired();
  auto retired = std::make_unique<Retired>();
  retired->file = std::move(old);
  Retired* r = retired.get();
  auto done = std::make_shared<std::promise<void>>();
  retired->closed = done->get_future();
  try {
    BackgroundThreads::run([r, done] {
      try {
        r->file->close();
      } catch (const FileError& error) {
        r->error = error.what();
      }
      done->set_value();
    });
  } catch (const std::system_error&) {
    closeQuietly(*retired->file);  // no thread to spare: closed here
    return;
  }
  _retired = std::move(retired);
}

void FileStorageBackend::joinRetired() {
  if (!_retired) return;
  if (_retired->closed.valid()) _retired->closed.wait();
  if (!_retired->error.empty()) {
    Logger::i("Could not close " + _retired->file->path() + ": " + _retired->error);
  }
  _retired.reset();
}

void FileStorageBackend::syncDirectoryIfPending() {
  if (!_directorySyncPending) return;
  _fs.syncDirectory(parentDirectory(_boxPath, _fs.separator()));
  _directorySyncPending = false;
}

void FileStorageBackend::clear() {
  ensureOpen();
  abandonCompaction();  // its copy holds what the clear removes
  _writeHandle->truncate(0);
  _writeHandle->setPosition(0);
  _writeOffset = 0;
  _dirtyTail = false;
}

void FileStorageBackend::forceToDisk() {
  ensureOpen();
  // A compaction's rename that has not reached the disk could be undone by a power cut, bringing
  // back the old file with everything in it: the directory goes first. Always, not only after a
  // compaction of this backend: the rename may be an earlier session's, which never got to force
  // it (a box that is never closed, or whose close failed).
  _fs.syncDirectory(parentDirectory(_boxPath, _fs.separator()));
  _directorySyncPending = false;
  _writeHandle->sync();
}

void FileStorageBackend::close() {
  std::exception_ptr error;
  auto closeHandle = [&](std::unique_ptr<File>& handle) {
    if (!handle) return;
    try {
      handle->close();
    } catch (const FileError&) {
      if (!error) error = std::current_exception();
    }
    handle.reset();
  };
  abandonCompaction();  // the box finishes a copied compaction before it closes the backend
  joinRetired();
  try {
    syncDirectoryIfPending();
  } catch (const FileError&) {
    error = std::current_exception();
  }
  // What a failed write left behind goes before the files are let go: the next open would
  // otherwise load the whole frames of a batch whose put was reported as failed. A cut that fails
  // here too is reported, and the spoilt length in front of the batch still keeps a load out.
  if (_dirtyTail) {
    try {
      if (!_writeHandle) reopen();
      cutTail();
    } catch (const FileError&) {
      if (!error) error = std::current_exception();
    }
  }
  closeHandle(_readHandle);
  closeHandle(_writeHandle);
  try {
    releaseLock();
  } catch (const FileError&) {
    if (!error) error = std::current_exception();
  }
  closeHandle(_lockHandle);
  if (error) std::rethrow_exception(error);
}

void FileStorageBackend::releaseLock() {
  if (!_lockHeld) return;
  _lockHeld = false;
  // Deleted while the lock is still ours: once it is released, the file may be another
  // process's. A lock file that was replaced since we locked it is already another's.
  if (!_lockHandle || !_lockHandle->isStillAtPath()) return;
  _fs.remove(_lockPath);
}

}  // namespace qorm
