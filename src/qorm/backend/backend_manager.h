// BackendManager: turns a box name and the store's directory into an opened file backend.
//
// Contract:
// - open(name, directory): the directory (without one trailing separator) is created with its
//   parents when missing; the backend is made and takes the box lock; only then is the box file
//   found, or completed from an interrupted compaction, or created empty, and the backend opened.
//   A failure after the lock was taken releases it again. Fails with QormError "You need to
//   initialize Qorm or provide a path to store the box." without a directory, and with the file
//   system's errors.
// - findQormFileAndCleanUp: a compaction file next to a box file is an unfinished copy and is
//   deleted; a compaction file alone is a finished one whose rename was interrupted, and is
//   moved into place ("Completing interrupted compaction.", forced to the disk).
// - Paths: <directory><separator><name>.qorm / .qormc / .lock, with the platform's separator.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "qorm/backend/file_storage_backend.h"
#include "qorm/io/file_system.h"

namespace qorm {

class BackendManager {
 public:
  explicit BackendManager(FileSystem& fs) : _fs(fs), _separator(fs.separator()) {}
  static std::unique_ptr<BackendManager> select(FileSystem& fs = FileSystem::standard()) {
    return std::make_unique<BackendManager>(fs);
  }

  std::unique_ptr<FileStorageBackend> open(const std::string& name,
                                           const std::optional<std::string>& directory);
  std::string findQormFileAndCleanUp(const std::string& name, const std::string& directory);

  FileSystem& fileSystem() { return _fs; }

 private:
  FileSystem& _fs;
  char _separator;
};

}  // namespace qorm
