// The file system as the box engine sees it.
//
// Every file operation of the engine goes through these two interfaces, so that tests can put a
// file system in between that fails, shortens or tears writes (fault_injecting_file_system.h) and
// so that another platform only needs one more implementation (posix_file_system.h).
//
// Contract shared by every implementation:
// - Failures are thrown as FileError, carrying the operation, the path and the system's error
//   code. The engine lets them pass unchanged to its caller.
// - A write that throws may have put any prefix of its bytes into the file. Callers that need the
//   file unchanged after a failed write truncate it back themselves.
// - Nothing is forced to the disk unless sync() or syncDirectory() is called.
// - Objects are used from one thread at a time. The file system itself is also called from a
//   compaction's worker (which deletes the copy it could not finish), so an implementation keeps
//   no state that two threads could race on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <system_error>
#include <vector>

namespace qorm {

// A failed file-system call. what() reads "<operation> <path>: <system message>".
class FileError : public std::system_error {
 public:
  FileError(int errorNumber, const std::string& operation, const std::string& path);

  const std::string& operation() const { return _operation; }
  const std::string& path() const { return _path; }

 private:
  std::string _operation;
  std::string _path;
};

enum class OpenMode {
  // Read-only; the file must exist. The position starts at 0.
  read,
  // Write-only; created when missing, contents kept. The position starts at the end of the file.
  append,
  // Write-only; created when missing, emptied when it exists. The position starts at 0.
  truncate,
  // Write-only; created when missing, contents kept. The position starts at 0. Used for lock files,
  // which must not be emptied before their lock is held.
  keep,
};

// One open file. Reads and writes without an offset use and advance the file's position; the
// positioned forms leave it alone.
class File {
 public:
  virtual ~File() = default;

  const std::string& path() const { return _path; }

  // Reads up to dst.size() bytes; returns how many were read (0 at the end of the file). Short
  // reads happen only at the end of the file.
  virtual std::size_t read(std::span<std::uint8_t> dst) = 0;
  virtual std::size_t readAt(std::uint64_t offset, std::span<std::uint8_t> dst) = 0;

  // Writes all the bytes or throws (after writing any prefix of them).
  virtual void write(std::span<const std::uint8_t> src) = 0;
  virtual void writeAt(std::uint64_t offset, std::span<const std::uint8_t> src) = 0;

  virtual std::uint64_t position() = 0;
  virtual void setPosition(std::uint64_t position) = 0;
  virtual std::uint64_t length() = 0;
  // Cuts the file to `length` bytes (or extends it with zeros). The position is not changed.
  virtual void truncate(std::uint64_t length) = 0;
  // Forces the file's data and size to the disk.
  virtual void sync() = 0;

  // Takes an exclusive lock on the whole file without waiting. Throws FileError (EWOULDBLOCK) when
  // another open file holds it, in this process or another. Closing the file releases the lock.
  virtual void lockExclusive() = 0;

  // Whether this open file is still the file that `path()` names (it was not deleted or replaced
  // since it was opened). A lock is only worth something on the file that others will open.
  virtual bool isStillAtPath() = 0;

  // Closes the file; a second close does nothing. The destructor closes too, ignoring errors.
  virtual void close() = 0;

 protected:
  explicit File(std::string path) : _path(std::move(path)) {}

 private:
  std::string _path;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // The process-wide POSIX file system.
  static FileSystem& standard();

  // The platform's path separator.
  virtual char separator() const = 0;

  virtual std::unique_ptr<File> open(const std::string& path, OpenMode mode) = 0;
  // All bytes of the file, read in one piece.
  virtual std::vector<std::uint8_t> readFile(const std::string& path) = 0;
  virtual bool exists(const std::string& path) = 0;
  // Creates an empty file when none exists; an existing file is kept as it is.
  virtual void createFile(const std::string& path) = 0;
  virtual void remove(const std::string& path) = 0;
  // Renames `from` to `to`, replacing `to` when it exists, in one step: a crash leaves either the
  // old or the new file under `to`.
  virtual void rename(const std::string& from, const std::string& to) = 0;
  virtual bool isDirectory(const std::string& path) = 0;
  // Creates the directory together with every missing parent.
  virtual void createDirectories(const std::string& path) = 0;
  // Forces the directory's entries (created, renamed and deleted names) to the disk.
  virtual void syncDirectory(const std::string& path) = 0;
};

// The directory part of a path ("." when it has none).
std::string parentDirectory(const std::string& path, char separator);

}  // namespace qorm
