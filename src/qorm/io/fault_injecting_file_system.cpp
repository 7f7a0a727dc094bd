/*
 * Wraps a base file system and the files it opens so that armed faults can interrupt chosen calls.
 * File calls that can fail go back to the owning file system, which looks for a matching fault
 * before the base is touched. Faults wait in one list, are taken out as they fire and so act once.
 * A torn write also sets a crash flag, which later checks and writes test first, until reset()
 * clears it. An opened file refers to its file system, which must outlive it.
 */
#include "qorm/io/fault_injecting_file_system.h"

#include <cerrno>

namespace qorm {

namespace {

class FaultInjectingFile : public File {
 public:
  // Reading base->path() before the move is sound because the File base class is initialized
  // before the members.
  FaultInjectingFile(FaultInjectingFileSystem& fs, std::unique_ptr<File> base)
      : File(base->path()), _fs(fs), _base(std::move(base)) {}

  std::size_t read(std::span<std::uint8_t> dst) override {
    _fs.check(FaultInjectingFileSystem::Operation::read, path());
    // Counted after the check, so a read that an injected fault stops does not show in
    // readCount().
    _fs.countRead();
    return _base->read(dst);
  }
  std::size_t readAt(std::uint64_t offset, std::span<std::uint8_t> dst) override {
    _fs.check(FaultInjectingFileSystem::Operation::read, path());
    _fs.countRead();
    return _base->readAt(offset, dst);
  }
  void write(std::span<const std::uint8_t> src) override {
    _fs.write(path(), src, [&](std::span<const std::uint8_t> part) { _base->write(part); });
  }
  void writeAt(std::uint64_t offset, std::span<const std::uint8_t> src) override {
    // A torn write calls the lambda twice, so the offset has to advance: with offset 100 and a
    // prefix of 10, the garbled bytes go to 110.
    std::uint64_t at = offset;
    _fs.write(path(), src, [&](std::span<const std::uint8_t> part) {
      _base->writeAt(at, part);
      at += part.size();
    });
  }
  std::uint64_t position() override { return _base->position(); }
  void setPosition(std::uint64_t position) override { _base->setPosition(position); }
  std::uint64_t length() override {
    // Shares the read faults, so asking for the length can use up a fault armed for the next read;
    // readCount() stays unchanged.
    _fs.check(FaultInjectingFileSystem::Operation::read, path());
    return _base->length();
  }
  void truncate(std::uint64_t length) override {
    _fs.check(FaultInjectingFileSystem::Operation::truncate, path());
    _base->truncate(length);
  }
  void sync() override {
    _fs.check(FaultInjectingFileSystem::Operation::sync, path());
    _base->sync();
  }
  void lockExclusive() override {
    _fs.check(FaultInjectingFileSystem::Operation::lock, path());
    _base->lockExclusive();
  }
  bool isStillAtPath() override { return _base->isStillAtPath(); }
  // Closing always closes, also after a crash: the kernel closes the files of a dead process. Only
  // an armed fault reports a failure, after the file is closed.
  void close() override {
    if (_closed) return;
    // Set before the call, so a close that throws is not tried again.
    _closed = true;
    _fs.close(path(), [&] { _base->close(); });
  }

 private:
  FaultInjectingFileSystem& _fs;
  std::unique_ptr<File> _base;
  bool _closed = false;  // a second close does nothing, and fails nothing
};

}  // namespace

void FaultInjectingFileSystem::failNextWrite(const std::string& suffix, std::size_t prefix,
                                             int error) {
  std::lock_guard lock(_mutex);
  _faults.push_back({Operation::write, suffix, error, prefix, 0, false, {}});
}

void FaultInjectingFileSystem::tearNextWrite(const std::string& suffix, std::size_t prefix,
                                             std::size_t garbage) {
  std::lock_guard lock(_mutex);
  _faults.push_back({Operation::write, suffix, EIO, prefix, garbage, true, {}});
}

void FaultInjectingFileSystem::failNext(Operation operation, const std::string& suffix, int error) {
  std::lock_guard lock(_mutex);
  _faults.push_back({operation, suffix, error, 0, 0, false, {}});
}

void FaultInjectingFileSystem::beforeNext(Operation operation, const std::string& suffix,
                                          std::function<void()> action) {
  std::lock_guard lock(_mutex);
  // The error of 0 is not reported: a fault that carries an action runs it instead of throwing.
  _faults.push_back({operation, suffix, 0, 0, 0, false, std::move(action)});
}

// The write and read counters keep running across a reset.
void FaultInjectingFileSystem::reset() {
  std::lock_guard lock(_mutex);
  _faults.clear();
  _crashed = false;
}

bool FaultInjectingFileSystem::matches(const std::string& path, const std::string& suffix) {
  // The size test comes first because the subtraction below would wrap around for a path shorter
  // than the suffix.
  return path.size() >= suffix.size() &&
         path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Faults are searched in the order they were armed, so two for the same operation and suffix fire
// on successive calls. The fault is copied out and erased under the lock, which is released on
// return; an action may therefore use this file system or arm more faults without deadlock.
bool FaultInjectingFileSystem::take(Operation operation, const std::string& path, Fault& fault) {
  std::lock_guard lock(_mutex);
  for (auto it = _faults.begin(); it != _faults.end(); ++it) {
    if (it->operation == operation && matches(path, it->suffix)) {
      fault = *it;
      _faults.erase(it);
      return true;
    }
  }
  return false;
}

void FaultInjectingFileSystem::check(Operation operation, const std::string& path) {
  // Tested before take(), so calls after a crash leave the armed faults in the list.
  if (_crashed) throw FileError(EIO, "crashed file system:", path);
  Fault fault;
  if (!take(operation, path, fault)) return;
  if (fault.action) {
    fault.action();
    return;
  }
  throw FileError(fault.error, "injected fault:", path);
}

void FaultInjectingFileSystem::close(const std::string& path,
                                     const std::function<void()>& doClose) {
  Fault fault;
  if (!take(Operation::close, path, fault)) {
    doClose();
    return;
  }
  // The action runs while the file is still open; an injected error is thrown only after doClose,
  // so the base file is not leaked.
  if (fault.action) fault.action();
  doClose();
  if (!fault.action) throw FileError(fault.error, "injected fault:", path);
}

void FaultInjectingFileSystem::write(
    const std::string& path, std::span<const std::uint8_t> src,
    const std::function<void(std::span<const std::uint8_t>)>& doWrite) {
  if (_crashed) throw FileError(EIO, "crashed file system:", path);
  // Counts calls, not parts: a torn write adds one although it may call doWrite twice, and a write
  // refused after a crash adds none.
  ++_writes;
  Fault fault;
  if (!take(Operation::write, path, fault)) {
    doWrite(src);
    return;
  }
  if (fault.action) {
    fault.action();
    doWrite(src);
    return;
  }
  // Capped at the data: a prefix of 10 on a 4-byte write stores all 4 bytes and still throws.
  auto prefix = std::min(fault.prefix, src.size());
  if (prefix > 0) doWrite(src.first(prefix));
  if (fault.tear) {
    // Garbage only replaces bytes the caller meant to write: for 100 bytes with prefix 60 and
    // garbage 50, it is cut to 40.
    auto garbage = std::min(fault.garbage, src.size() - prefix);
    if (garbage > 0) {
      std::vector<std::uint8_t> torn(src.begin() + prefix, src.begin() + prefix + garbage);
      // Inverting all bits makes each garbled byte differ from the intended one, whatever the
      // data.
      for (auto& b : torn) b = static_cast<std::uint8_t>(~b);
      doWrite(torn);
    }
    _crashed = true;
  }
  throw FileError(fault.error, "injected write fault:", path);
}

std::unique_ptr<File> FaultInjectingFileSystem::open(const std::string& path, OpenMode mode) {
  check(Operation::open, path);
  return std::make_unique<FaultInjectingFile>(*this, _base.open(path, mode));
}

std::vector<std::uint8_t> FaultInjectingFileSystem::readFile(const std::string& path) {
  check(Operation::read, path);
  return _base.readFile(path);
}

bool FaultInjectingFileSystem::exists(const std::string& path) {
  check(Operation::read, path);
  return _base.exists(path);
}

void FaultInjectingFileSystem::createFile(const std::string& path) {
  // Creating a file or directories counts as an open, so faults armed for open fire here too.
  check(Operation::open, path);
  _base.createFile(path);
}

void FaultInjectingFileSystem::remove(const std::string& path) {
  check(Operation::remove, path);
  _base.remove(path);
}

void FaultInjectingFileSystem::rename(const std::string& from, const std::string& to) {
  // Only the source path is matched; a fault armed for the suffix of the target does not fire.
  check(Operation::rename, from);
  _base.rename(from, to);
}

bool FaultInjectingFileSystem::isDirectory(const std::string& path) {
  return _base.isDirectory(path);
}

void FaultInjectingFileSystem::createDirectories(const std::string& path) {
  check(Operation::open, path);
  _base.createDirectories(path);
}

void FaultInjectingFileSystem::syncDirectory(const std::string& path) {
  check(Operation::syncDirectory, path);
  _base.syncDirectory(path);
}

}  // namespace qorm
