// FileStorageBackend: the box file "<name>.qorm" and its lock file "<name>.lock".
//
// Contract (besides StorageBackend's):
// - open() opens the read and write handles; the write offset is the file's length.
// - initialize takes the box lock first (see below), then loads the file; a damaged tail (a
//   short, torn or checksum-failing frame, or stray bytes) is cut off with the notice
//   "Repairing damaged box file.". A decode error inside a frame whose checksum matched fails the
//   open and cuts nothing.
// - Box lock: the lock file is opened without emptying it, locked exclusively without waiting, and
//   only then rewritten with {"isolated":false}. A lock held elsewhere fails initialize with the
//   file system's error and leaves the other holder's lock file alone. close() deletes the lock
//   file while still holding the lock, then releases it; a backend that never got the lock
//   deletes nothing.
// - writeFrames encodes the batch into one buffer and writes it at the write offset in one
//   write. A failed write is undone: the file is truncated back to the write offset (and, should
//   that fail too, before the next write), so no stray bytes shift later frames.
// - compact copies the live frames as raw bytes into "<name>.qormc", forces that file to the disk,
//   renames it over the box file and forces the directory, then reopens the handles. A failed copy
//   leaves the box file untouched, and compaction of this backend stays off until the box is
//   reopened ("Could not compact box: Unexpected EOF." when the file ends before a live frame).
// - Appends are plain writes: they survive a crash of the process, not a power cut. The only
//   places that force data to the disk are the compaction (file before the rename, directory
//   after it) and the backend manager's completion of an interrupted compaction.
#pragma once

#include <memory>
#include <string>

#include "qorm/backend/storage_backend.h"
#include "qorm/binary/binary_writer_impl.h"
#include "qorm/io/file_system.h"
#include "qorm/io/frame_io_helper.h"

namespace qorm {

class FileStorageBackend : public StorageBackend {
 public:
  FileStorageBackend(FileSystem& fs, std::string boxPath, std::string lockPath);
  ~FileStorageBackend() override;

  const std::string& path() const override { return _boxPath; }
  const std::string& lockPath() const { return _lockPath; }
  bool supportsCompaction() const override { return true; }

  void open();
  void initialize(const TypeRegistryImpl& registry, Keystore& keystore) override;
  void writeFrames(const std::vector<FramePtr>& frames) override;
  void compact(const std::vector<FramePtr>& frames) override;
  void clear() override;
  void close() override;

  std::uint64_t writeOffset() const { return _writeOffset; }
  bool compactionScheduled() const { return _compactionScheduled; }
  bool holdsLock() const { return _lockHeld; }

 private:
  void takeLock();
  void releaseLock();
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
  bool _lockHeld = false;
  // A failed write whose bytes could not be cut off yet.
  bool _dirtyTail = false;
};

}  // namespace qorm
