/*
 * Carries out the engine's file operations with POSIX system calls. PosixFileSystem::open turns an
 * OpenMode into open(2) flags and hands out a PosixFile, which owns the descriptor and does the
 * reading, writing, locking and syncing. Calls that a signal may interrupt are mostly repeated on
 * EINTR, and other failures mostly leave as a FileError built from errno. The file system object
 * holds no state, so threads can share it, while each open file carries its own position.
 */
#include "qorm/io/posix_file_system.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qorm {

FileError::FileError(int errorNumber, const std::string& operation, const std::string& path)
    : std::system_error(errorNumber, std::generic_category(), operation + " " + path),
      _operation(operation),
      _path(path) {}

// Cuts at the last separator: "/data/a.box" gives "/data", "/a.box" gives "/", "a.box" gives ".".
// A trailing separator counts as the cut, so "a/b/" gives "a/b".
std::string parentDirectory(const std::string& path, char separator) {
  auto cut = path.find_last_of(separator);
  if (cut == std::string::npos) return ".";
  if (cut == 0) return path.substr(0, 1);
  return path.substr(0, cut);
}

namespace {

// Reads errno itself, so it must be called directly after the failed system call, before anything
// else can overwrite it.
[[noreturn]] void fail(const char* operation, const std::string& path) {
  throw FileError(errno, operation, path);
}

// The position is kept here and not in the kernel's file offset. pread and pwrite leave that
// offset alone, which is why readAt and writeAt cannot disturb a sequential read or write.
class PosixFile : public File {
 public:
  PosixFile(std::string path, int fd, std::uint64_t position)
      : File(std::move(path)), _fd(fd), _position(position) {}
  ~PosixFile() override {
    if (_fd >= 0) ::close(_fd);
  }

  std::size_t read(std::span<std::uint8_t> dst) override {
    auto n = readAt(_position, dst);
    _position += n;
    return n;
  }

  std::size_t readAt(std::uint64_t offset, std::span<std::uint8_t> dst) override {
    requireOpen("read");
    std::size_t done = 0;
    // pread may return less than asked before the end of the file. With 100 bytes wanted and 60
    // delivered, the next round asks for 40 at offset + 60.
    while (done < dst.size()) {
      auto n =
          ::pread(_fd, dst.data() + done, dst.size() - done, static_cast<off_t>(offset + done));
      if (n < 0) {
        if (errno == EINTR) continue;
        fail("read", path());
      }
      // Zero bytes means the end of the file. This is the only way to a short result, and
      // FrameIoHelper relies on that to recognise its last window.
      if (n == 0) break;
      done += static_cast<std::size_t>(n);
    }
    return done;
  }

  void write(std::span<const std::uint8_t> src) override {
    writeAt(_position, src);
    // Reached only when writeAt did not throw, so after a failed write the position still marks
    // where the write began, even if part of the bytes got into the file.
    _position += src.size();
  }

  void writeAt(std::uint64_t offset, std::span<const std::uint8_t> src) override {
    requireOpen("write");
    std::size_t done = 0;
    while (done < src.size()) {
      auto n =
          ::pwrite(_fd, src.data() + done, src.size() - done, static_cast<off_t>(offset + done));
      if (n < 0) {
        if (errno == EINTR) continue;
        fail("write", path());
      }
      done += static_cast<std::size_t>(n);
    }
  }

  std::uint64_t position() override { return _position; }
  void setPosition(std::uint64_t position) override { _position = position; }

  std::uint64_t length() override {
    requireOpen("stat");
    struct stat st {};
    if (::fstat(_fd, &st) != 0) fail("stat", path());
    return static_cast<std::uint64_t>(st.st_size);
  }

  // Since the position stays put, a caller that cuts the file below it must set it back; otherwise
  // the next write leaves a gap of zeros.
  void truncate(std::uint64_t length) override {
    requireOpen("truncate");
    while (::ftruncate(_fd, static_cast<off_t>(length)) != 0) {
      if (errno != EINTR) fail("truncate", path());
    }
  }

  void sync() override {
    requireOpen("sync");
    while (::fsync(_fd) != 0) {
      if (errno != EINTR) fail("sync", path());
    }
  }

  void lockExclusive() override {
    requireOpen("lock");
    while (::flock(_fd, LOCK_EX | LOCK_NB) != 0) {
      if (errno != EINTR) fail("lock", path());
    }
  }

  bool isStillAtPath() override {
    requireOpen("stat");
    struct stat mine {};
    struct stat named {};
    if (::fstat(_fd, &mine) != 0) fail("stat", path());
    if (::stat(path().c_str(), &named) != 0) {
      if (errno == ENOENT) return false;
      fail("stat", path());
    }
    // Inode numbers are unique only within one device, so both must match. A file deleted and
    // created again under the same path, or replaced by a rename, fails this test.
    return mine.st_dev == named.st_dev && mine.st_ino == named.st_ino;
  }

  void close() override {
    if (_fd < 0) return;
    int fd = _fd;
    // Cleared before the call, so that even when close fails and throws, the destructor does not
    // close the number again; it may by then belong to another file.
    _fd = -1;
    // close(2) must not be retried on EINTR on Linux: the descriptor is gone either way.
    if (::close(fd) != 0 && errno != EINTR) fail("close", path());
  }

 private:
  void requireOpen(const char* operation) {
    if (_fd < 0) throw FileError(EBADF, operation, path());
  }

  int _fd;
  std::uint64_t _position;
};

}  // namespace

FileSystem& FileSystem::standard() {
  static PosixFileSystem fs;
  return fs;
}

std::unique_ptr<File> PosixFileSystem::open(const std::string& path, OpenMode mode) {
  int flags = O_CLOEXEC;
  switch (mode) {
    case OpenMode::read:
      flags |= O_RDONLY;
      break;
    case OpenMode::append:
    // O_APPEND is left out on purpose: on Linux it makes pwrite append whatever offset it is
    // given, which would break writeAt. Append mode differs from keep only in the starting
    // position set below.
    case OpenMode::keep:
      flags |= O_WRONLY | O_CREAT;
      break;
    case OpenMode::truncate:
      flags |= O_WRONLY | O_CREAT | O_TRUNC;
      break;
  }
  int fd;
  do {
    fd = ::open(path.c_str(), flags, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) fail("open", path);
  auto file = std::make_unique<PosixFile>(path, fd, 0);
  // The PosixFile already owns the descriptor here, so it is closed if length() throws.
  if (mode == OpenMode::append) file->setPosition(file->length());
  return file;
}

std::vector<std::uint8_t> PosixFileSystem::readFile(const std::string& path) {
  auto file = open(path, OpenMode::read);
  std::vector<std::uint8_t> bytes(file->length());
  auto n = file->readAt(0, bytes);
  // Fewer bytes than fstat promised means the file shrank in between; the unread tail is dropped.
  bytes.resize(n);
  // A file that grew between fstat and pread: read the rest too.
  std::uint8_t chunk[65536];
  while (true) {
    auto more = file->readAt(bytes.size(), chunk);
    if (more == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + more);
  }
  file->close();
  return bytes;
}

bool PosixFileSystem::exists(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) return true;
  // ENOTDIR means a parent in the path is no directory, so the name cannot exist. Other errors,
  // such as a denied permission, leave the question open and are thrown.
  if (errno == ENOENT || errno == ENOTDIR) return false;
  fail("stat", path);
}

void PosixFileSystem::createFile(const std::string& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) fail("create", path);
  ::close(fd);
}

void PosixFileSystem::remove(const std::string& path) {
  if (::unlink(path.c_str()) != 0) fail("delete", path);
}

void PosixFileSystem::rename(const std::string& from, const std::string& to) {
  // rename(2) replaces `to` atomically.
  if (::rename(from.c_str(), to.c_str()) != 0) fail("rename", from);
}

bool PosixFileSystem::isDirectory(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode);
}

void PosixFileSystem::createDirectories(const std::string& path) {
  if (path.empty() || isDirectory(path)) return;
  auto parent = parentDirectory(path, '/');
  // Works upwards until a directory exists, then creates downwards: for "/a/b/c" with only "/a"
  // present it makes "/a/b", then "/a/b/c". EEXIST is accepted below because another process may
  // create the directory after the check.
  if (parent != path && parent != ".") createDirectories(parent);
  if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) fail("create directory", path);
}

void PosixFileSystem::syncDirectory(const std::string& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) fail("open directory", path);
  int rc;
  do {
    rc = ::fsync(fd);
  } while (rc != 0 && errno == EINTR);
  // close may overwrite errno, so the result of fsync is kept first.
  int saved = errno;
  ::close(fd);
  if (rc != 0) throw FileError(saved, "sync directory", path);
}

}  // namespace qorm
