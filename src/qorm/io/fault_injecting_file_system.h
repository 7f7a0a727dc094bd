// A file system for tests that passes every call to another one and fails chosen calls.
//
// Faults are armed for a path suffix (".qorm", ".lock", ...) and fire on the next matching call:
// - a failed write puts a chosen prefix of its bytes into the file and then throws (a short write
//   that the kernel reported as an error: ENOSPC, EIO);
// - a torn write puts a prefix into the file, then a few garbled bytes, and then "crashes": from
//   then on every call of this file system fails, as if the process had died mid-write. Tests then
//   reopen the files through an intact file system to see what a restart would find;
// - any other operation (open, truncate, rename, sync, lock, remove, close) can be made to fail
//   once; a failed close has closed the file all the same, as close(2) does;
// - or an action can be run just before the next matching operation, which then goes ahead: a test
//   lets another store act in the middle of an open or a compaction.
// Files opened through it, and the file system itself, may be used from another thread (a
// compaction copies on a worker, and deletes its copy there when it fails): the armed faults and
// the counters are guarded.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "qorm/io/file_system.h"

namespace qorm {

class FaultInjectingFileSystem : public FileSystem {
 public:
  enum class Operation {
    open,
    write,
    truncate,
    sync,
    rename,
    remove,
    lock,
    read,
    syncDirectory,
    close
  };

  explicit FaultInjectingFileSystem(FileSystem& base) : _base(base) {}

  // The next write to a file whose path ends with `suffix` writes `prefix` bytes (at most all of
  // them) and throws FileError(error).
  void failNextWrite(const std::string& suffix, std::size_t prefix = 0, int error = EIO);
  // The next write to a matching file writes `prefix` bytes, then `garbage` bytes that differ from
  // the data, and crashes the file system.
  void tearNextWrite(const std::string& suffix, std::size_t prefix, std::size_t garbage = 0);
  // The next `operation` on a matching path throws FileError(error).
  void failNext(Operation operation, const std::string& suffix, int error = EIO);
  // Runs `action` just before the next `operation` on a matching path, which then proceeds.
  void beforeNext(Operation operation, const std::string& suffix, std::function<void()> action);
  // Forgets every armed fault and the crash.
  void reset();

  bool crashed() const { return _crashed; }
  // How many writes reached the base file system (counting the faulty ones).
  int writeCount() const { return _writes; }
  // How many reads of opened files reached the base file system.
  int readCount() const { return _reads; }
  void countRead() { ++_reads; }

  char separator() const override { return _base.separator(); }
  std::unique_ptr<File> open(const std::string& path, OpenMode mode) override;
  std::vector<std::uint8_t> readFile(const std::string& path) override;
  bool exists(const std::string& path) override;
  void createFile(const std::string& path) override;
  void remove(const std::string& path) override;
  void rename(const std::string& from, const std::string& to) override;
  bool isDirectory(const std::string& path) override;
  void createDirectories(const std::string& path) override;
  void syncDirectory(const std::string& path) override;

  // Used by the files this file system opens.
  void check(Operation operation, const std::string& path);
  // Closes one file through `doClose`; an armed fault throws once it is closed. A crash fails no
  // close.
  void close(const std::string& path, const std::function<void()>& doClose);
  // Performs one write through `doWrite` (which writes a given span), applying an armed fault.
  void write(const std::string& path, std::span<const std::uint8_t> src,
             const std::function<void(std::span<const std::uint8_t>)>& doWrite);

 private:
  struct Fault {
    Operation operation;
    std::string suffix;
    int error;
    std::size_t prefix;
    std::size_t garbage;
    bool tear;
    std::function<void()> action;  // set: run it instead of failing
  };

  static bool matches(const std::string& path, const std::string& suffix);
  // Removes and returns the first armed fault for the operation and path, or nothing.
  bool take(Operation operation, const std::string& path, Fault& fault);

  FileSystem& _base;
  std::mutex _mutex;  // guards _faults
  std::vector<Fault> _faults;
  std::atomic<bool> _crashed = false;
  std::atomic<int> _writes = 0;
  std::atomic<int> _reads = 0;
};

}  // namespace qorm
