// The file system of POSIX systems: open(2), pread/pwrite, ftruncate, fsync, flock and rename(2).
//
// Writes loop over partial writes and EINTR, so a write only returns when every byte was handed to
// the kernel. Locks are flock(2) locks: they belong to the open file, so two opens of one lock file
// exclude each other also within one process.
#pragma once

#include "qorm/io/file_system.h"

namespace qorm {

class PosixFileSystem : public FileSystem {
 public:
  char separator() const override { return '/'; }
  std::unique_ptr<File> open(const std::string& path, OpenMode mode) override;
  std::vector<std::uint8_t> readFile(const std::string& path) override;
  bool exists(const std::string& path) override;
  void createFile(const std::string& path) override;
  void remove(const std::string& path) override;
  void rename(const std::string& from, const std::string& to) override;
  bool isDirectory(const std::string& path) override;
  void createDirectories(const std::string& path) override;
  void syncDirectory(const std::string& path) override;
};

}  // namespace qorm
