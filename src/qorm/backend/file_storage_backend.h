// FileStorageBackend: the box file "<name>.qorm" and its lock file "<name>.lock".
//
// Contract (besides StorageBackend's):
// - The box lock is taken first (takeLock, by the backend manager), before the box file is
//   cleaned up, opened or read: until the lock is ours, the file and its compaction file may be
//   another process's.
// - open() opens the read and write handles. initialize loads the file; the write offset is the
//   length it actually read. A damaged tail (a short, torn or checksum-failing frame, or stray
//   bytes) is cut off with the notice "Repairing damaged box file.". A decode error inside a
//   frame whose checksum matched fails the open and cuts nothing.
// - Box lock: the lock file is opened without emptying it, locked exclusively without waiting, and
//   only then read (the shared-box warning) and rewritten with {"isolated":false}, unless it
//   already holds that; a rewrite that fails (a full disk) leaves it as it is and the box opens
//   all the same. A lock held elsewhere fails with the file
//   system's error and leaves the other holder's lock file alone. close() deletes the lock file
//   while still holding the lock, and only while it is still the file it locked, then releases
//   it; a backend that never got the lock deletes nothing.
// - encodeFrames encodes the batch into one buffer (refusals happen here); writeFrames writes it
//   at the write offset in one write. A buffer grown beyond kKeptWriterCapacity is dropped once
//   its batch is written or refused. A failed write is undone: the file is truncated back to the
//   write offset, so no stray bytes shift later frames. Should that cut fail too, the first
//   frame's length field of the failed batch is overwritten with zeros (FORMAT.md: the next load
//   stops there, whether the box is closed or the process dies), and the cut is tried again before
//   the next write and at the close, which reports its failure.
// - compact copies the live frames as raw bytes into "<name>.qormc", forces that file to the disk,
//   renames it over the box file, moves the frames' offsets to the new file and reopens the
//   handles. The directory is forced later, by the next clear or the close: until then a power
//   cut may bring back an earlier box file as it was when it was last forced itself (the frames
//   its compaction forced, or none when it was created or cleared since), with any of the frames
//   appended to it after that missing: not what the new file holds (FORMAT.md, Durability). The
//   old file's last handle is closed on a background thread after the rename: that close frees
//   the replaced file's cached pages, which would otherwise cost the box's thread as long as the
//   rename. A failed copy leaves the box file untouched and is deleted before the failure is
//   reported; so do a failed rename and a failed close of the write handle just before it (the
//   compaction file is deleted and the box file reopened, with the write offset where it was: the
//   end of its last whole frame, even when a failed append left bytes behind it that could not
//   be cut off yet). When the frames' offsets do not match the file ("Could not compact box:
//   Unexpected EOF." when it ends before a live frame), compaction of this backend stays off
//   until the box is reopened; after any other failure (the file system's) the next compaction
//   runs.
// - startCompaction does the same copy on a worker thread while the box keeps appending: the
//   worker copies the live frames of the file as it was at the start, then the frames appended
//   meanwhile, and forces them to the disk; finishCompaction (on the box's thread, once
//   compactionCopied says the worker is done, or waiting for it) copies the frames appended since,
//   renames and moves the offsets of the live frames (one walk over them). Those last appended
//   frames are not forced before the rename: they are plain appends, as durable as they were in
//   the old file. A clear or a close abandons a running compaction (the copy is deleted). A copy
//   that fails on the worker is deleted there, at once.
// - Durability: appends (puts and deletes) are plain writes: they survive a crash of the process,
//   not a power cut. Forced to the disk are: clear (through forceToDisk, with the directory before
//   it, whoever renamed a compaction into place, so that cleared records cannot come back), the
//   compaction file before its rename, the directory at close after a compaction, and the backend
//   manager's completion of an interrupted compaction.
// - A compaction whose reopen of the box file fails (after its rename, or after a failed rename)
//   leaves the handles closed, and the file and the offsets consistent: every later operation
//   opens them again first, keeping the write offset, and fails with the open's FileError while
//   that fails, changing nothing.
#pragma once

#include <atomic>
#include <exception>
#include <future>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "qorm/backend/storage_backend.h"
#include "qorm/binary/binary_writer_impl.h"
#include "qorm/io/file_system.h"
#include "qorm/io/frame_io_helper.h"

namespace qorm {

// The read window and the write buffer of a compaction, kept for the next one: fresh memory is
// costly to fault in.
struct CompactionBuffers {
  static constexpr std::size_t kBytes = 1 << 20;
  std::unique_ptr<std::uint8_t[]> window{new std::uint8_t[kBytes]};
  std::unique_ptr<std::uint8_t[]> out{new std::uint8_t[kBytes]};
};

class FileStorageBackend : public StorageBackend {
 public:
  FileStorageBackend(FileSystem& fs, std::string boxPath, std::string lockPath);
  ~FileStorageBackend() override;

  const std::string& path() const override { return _boxPath; }
  const std::string& lockPath() const { return _lockPath; }
  bool supportsCompaction() const override { return true; }

  // Takes the box lock (see above); the backend manager calls it before anything touches the box
  // file. A second call does nothing.
  void takeLock();
  void open();
  void initialize(const TypeRegistryImpl& registry, Keystore& keystore) override;
  void encodeFrames(const std::vector<FramePtr>& frames) override;
  void writeFrames(const std::vector<FramePtr>& frames) override;
  void compact(const Keystore& keystore) override;
  void startCompaction(const Keystore& keystore) override;
  bool compactionRunning() const override { return _background != nullptr; }
  bool compactionCopied() const override;
  void finishCompaction(const Keystore& keystore) override;
  void clear() override;
  void forceToDisk() override;
  void close() override;

  std::uint64_t writeOffset() const { return _writeOffset; }
  bool compactionScheduled() const { return _compactionScheduled; }
  bool holdsLock() const { return _lockHeld; }

 private:
  struct CompactionPlan {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> runs;  // (offset, length), ascending
    std::uint64_t end = 0;  // the write offset when the copy began
  };
  struct Background {
    CompactionPlan plan;
    std::unique_ptr<File> source;
    std::unique_ptr<File> out;
    std::future<void> done;  // ready once the worker is through with this
    // The write offset as the box's thread last published it: the worker copies the frames
    // appended meanwhile as well, so that little is left for the finish on the box's thread.
    std::atomic<std::uint64_t> published = 0;
    std::uint64_t copiedTo = 0;  // the old file's bytes from plan.end to here are copied too
    std::atomic<bool> copied = false;
    std::exception_ptr error;  // the worker's failure; read after the join
  };

  CompactionPlan planCompaction(const Keystore& keystore);
  static void copyRuns(const CompactionPlan& plan, File& from, File& to,
                       CompactionBuffers& buffers);
  void commitCompaction(const CompactionPlan& plan, const Keystore& keystore);
  // Opens the handles again when a compaction could not (see above); ensureOpen does so only
  // when they are missing. Both keep the write offset.
  void ensureOpen();
  void reopen();
  // After a failed rename: a failure to open is logged, and left to the next operation.
  void reopenAfterCompaction();
  // Cuts the bytes a failed write left behind the write offset; when that fails, spoilTail makes
  // them unreadable for the next load, and the cut is tried again later.
  void cutTail();
  void spoilTail();
  // Drops a writer grown beyond kKeptWriterCapacity, once its bytes are written or refused.
  void releaseGrownWriter();
  // Compaction stays off after a failure only when the offsets do not match the file.
  void compactionFailed(const std::exception_ptr& error);
  std::unique_ptr<Background> joinBackground();
  // Closes the replaced file's last handle on a background thread; joinRetired waits for it.
  void retire(std::unique_ptr<File> old);
  void joinRetired();
  void abandonCompaction();
  CompactionBuffers& buffers();
  void releaseLock();
  void syncDirectoryIfPending();
  std::string compactionPath() const;

  FileSystem& _fs;
  std::string _boxPath;
  std::string _lockPath;
  FrameIoHelper _frameReader;
  static constexpr std::size_t kKeptWriterCapacity = 1 << 20;
  std::unique_ptr<BinaryWriterImpl> _writer;
  std::unique_ptr<File> _readHandle;
  std::unique_ptr<File> _writeHandle;
  std::unique_ptr<File> _lockHandle;
  std::uint64_t _writeOffset = 0;
  const TypeRegistryImpl* _registry = nullptr;
  bool _compactionScheduled = false;
  std::unique_ptr<CompactionBuffers> _buffers;
  // Kept from one compaction to the next: the live frames' (offset, length), and their new offsets.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> _placed;
  std::vector<std::pair<Frame*, std::int64_t>> _moved;
  std::unique_ptr<Background> _background;  // a compaction copying on its worker
  struct Retired {
    std::unique_ptr<File> file;
    std::string error;  // its close's failure, logged on the box's thread at the join
    std::future<void> closed;
  };
  std::unique_ptr<Retired> _retired;  // the replaced box file, being closed
  bool _lockHeld = false;
  // The file may hold bytes behind the write offset (a failed write whose cut failed too).
  bool _dirtyTail = false;
  // A compaction renamed its file into place, and the directory has not been forced since.
  bool _directorySyncPending = false;
  // The batch whose encoding the writer holds (its first frame and size), or none: writeFrames
  // writes the held bytes only for that same batch.
  const Frame* _encodedFirst = nullptr;
  std::size_t _encodedCount = 0;
};

}  // namespace qorm
