#include "qorm/backend/backend_manager.h"

#include "qorm/util/logger.h"
#include "qorm/util/qorm_error.h"

namespace qorm {

std::unique_ptr<FileStorageBackend> BackendManager::open(
    const std::string& name, const std::optional<std::string>& directory) {
  if (!directory)
    throw QormError("You need to initialize Qorm or provide a path to store the box.");
  std::string dir = *directory;
  if (dir.size() > 1 && dir.back() == _separator) dir.pop_back();
  if (!_fs.isDirectory(dir)) _fs.createDirectories(dir);
  auto boxPath = dir + _separator + name + ".qorm";
  auto lockPath = dir + _separator + name + ".lock";
  auto backend = std::make_unique<FileStorageBackend>(_fs, boxPath, lockPath);
  // The lock comes first. Until it is ours another process may hold the box: its compaction file
  // is not ours to delete, and a length or handle taken now may be stale by the time we write.
  backend->takeLock();
  try {
    findQormFileAndCleanUp(name, dir);
    backend->open();
  } catch (const std::exception&) {
    try {
      backend->close();
    } catch (const std::exception& closeError) {
      Logger::i(std::string("Could not release the box after a failed open: ") + closeError.what());
    }
    throw;
  }
  return backend;
}

std::string BackendManager::findQormFileAndCleanUp(const std::string& name,
                                                   const std::string& directory) {
  auto boxPath = directory + _separator + name + ".qorm";
  auto compactionPath = directory + _separator + name + ".qormc";
  if (_fs.exists(boxPath)) {
    if (_fs.exists(compactionPath)) _fs.remove(compactionPath);
    return boxPath;
  }
  if (_fs.exists(compactionPath)) {
    Logger::i("Completing interrupted compaction.");
    _fs.rename(compactionPath, boxPath);
    // Durability: the completed rename is forced to the disk before the box is used.
    _fs.syncDirectory(directory);
    return boxPath;
  }
  _fs.createFile(boxPath);
  return boxPath;
}

}  // namespace qorm
