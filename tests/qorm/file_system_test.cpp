/*
 * Checks the standard file system on real files, then a wrapper that makes chosen operations on it
 * fail. Each test works in a temporary directory of its own and compares whole file contents as
 * byte vectors. A fault is armed on the wrapper with a piece of path text before the operation it
 * should hit, and it fires once. The wrapper passes its work to the standard file system, so what
 * a fault left on disk can be read there even after a simulated crash.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

#include "qorm/io/fault_injecting_file_system.h"
#include "qorm/io/posix_file_system.h"
#include "temp_dir.h"

namespace qorm {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytes(std::initializer_list<int> values) {
  Bytes out;
  for (int v : values) out.push_back(static_cast<std::uint8_t>(v));
  return out;
}

TEST(PosixFileSystem, AppendWritesAtTheEndAndTruncateCutsBack) {
  test::TempDir dir;
  auto& fs = FileSystem::standard();
  auto path = dir.file("a.bin");
  {
    auto file = fs.open(path, OpenMode::truncate);
    file->write(bytes({1, 2, 3}));
  }
  auto file = fs.open(path, OpenMode::append);
  EXPECT_EQ(file->position(), 3u);
  file->write(bytes({4, 5}));
  // Overwrites the 2 in place although the file is open for appending. With pwrite this rules out
  // O_APPEND, since Linux then appends whatever the offset is.
  file->writeAt(1, bytes({9}));
  EXPECT_EQ(fs.readFile(path), bytes({1, 9, 3, 4, 5}));
  file->truncate(2);
  EXPECT_EQ(file->length(), 2u);
  EXPECT_EQ(fs.readFile(path), bytes({1, 9}));

  auto reader = fs.open(path, OpenMode::read);
  Bytes buffer(8);
  // Two bytes remain after the truncate, so a read from offset 1 into eight bytes reports a short
  // count of 1 and does not throw.
  EXPECT_EQ(reader->readAt(1, buffer), 1u);
  EXPECT_EQ(buffer[0], 9);
}

TEST(PosixFileSystem, KeepModeDoesNotEmptyAndTruncateModeDoes) {
  test::TempDir dir;
  auto& fs = FileSystem::standard();
  auto path = dir.file("k");
  fs.open(path, OpenMode::truncate)->write(bytes({1, 2}));
  // Writing starts at offset 0, so the 7 replaces the 1 and the old 2 stays behind it.
  fs.open(path, OpenMode::keep)->write(bytes({7}));
  EXPECT_EQ(fs.readFile(path), bytes({7, 2}));
  fs.open(path, OpenMode::truncate);
  EXPECT_TRUE(fs.readFile(path).empty());
}

TEST(PosixFileSystem, ExclusiveLockExcludesASecondOpenOfTheSameFile) {
  test::TempDir dir;
  auto& fs = FileSystem::standard();
  auto path = dir.file("x.lock");
  auto holder = fs.open(path, OpenMode::keep);
  holder->lockExclusive();
  // A second open in the same process must conflict too. Locks owned by the process, as fcntl's
  // record locks are, would let it through.
  auto other = fs.open(path, OpenMode::keep);
  try {
    other->lockExclusive();
    FAIL() << "the second lock was granted";
  } catch (const FileError& e) {
    EXPECT_EQ(e.code().value(), EWOULDBLOCK);
    EXPECT_EQ(e.path(), path);
  }
  holder->close();
  // Closing the holder gives up its lock, and the handle that was refused can still take it.
  EXPECT_NO_THROW(other->lockExclusive());
}

TEST(PosixFileSystem, RenameReplacesAndOpenFilesNoticeIt) {
  test::TempDir dir;
  auto& fs = FileSystem::standard();
  auto a = dir.file("a");
  auto b = dir.file("b");
  fs.open(a, OpenMode::truncate)->write(bytes({1}));
  fs.open(b, OpenMode::truncate)->write(bytes({2}));
  // This handle stays on the file that held 2, while after the rename the path names the one that
  // held 1.
  auto oldB = fs.open(b, OpenMode::read);
  EXPECT_TRUE(oldB->isStillAtPath());
  fs.rename(a, b);
  EXPECT_FALSE(fs.exists(a));
  EXPECT_EQ(fs.readFile(b), bytes({1}));
  EXPECT_FALSE(oldB->isStillAtPath());
  fs.remove(b);
  EXPECT_FALSE(fs.exists(b));
  EXPECT_THROW(fs.remove(b), FileError);
  EXPECT_THROW(fs.open(b, OpenMode::read), FileError);
}

TEST(PosixFileSystem, CreatesDirectoriesWithTheirParents) {
  test::TempDir dir;
  auto& fs = FileSystem::standard();
  auto deep = dir.file("x/y/z");
  fs.createDirectories(deep);
  EXPECT_TRUE(fs.isDirectory(deep));
  EXPECT_NO_THROW(fs.createDirectories(deep));
  EXPECT_NO_THROW(fs.syncDirectory(deep));
}

TEST(FaultInjectingFileSystem, FailedWriteLeavesItsPrefixAndThrows) {
  test::TempDir dir;
  FaultInjectingFileSystem fs(FileSystem::standard());
  auto path = dir.file("f.qorm");
  auto file = fs.open(path, OpenMode::append);
  file->write(bytes({1, 2}));
  // Two of the three bytes still reach the disk, so 3 and 4 follow the earlier 1 and 2, and the 5
  // is lost.
  fs.failNextWrite(".qorm", 2, ENOSPC);
  try {
    file->write(bytes({3, 4, 5}));
    FAIL();
  } catch (const FileError& e) {
    EXPECT_EQ(e.code().value(), ENOSPC);
  }
  EXPECT_EQ(fs.readFile(path), bytes({1, 2, 3, 4}));
  EXPECT_FALSE(fs.crashed());
  file->write(bytes({6}));  // the fault fired once
}

TEST(FaultInjectingFileSystem, TornWriteGarblesAndCrashes) {
  test::TempDir dir;
  FaultInjectingFileSystem fs(FileSystem::standard());
  auto path = dir.file("f.qorm");
  auto file = fs.open(path, OpenMode::append);
  // One byte lands intact, the next two are inverted (2 becomes 0xFD, 3 becomes 0xFC) and the
  // fourth is never written.
  fs.tearNextWrite(".qorm", 1, 2);
  EXPECT_THROW(file->write(bytes({1, 2, 3, 4})), FileError);
  EXPECT_TRUE(fs.crashed());
  EXPECT_THROW(file->write(bytes({1})), FileError);
  EXPECT_THROW(fs.open(path, OpenMode::read), FileError);
  // Read through the standard file system because the crashed wrapper refuses every open.
  EXPECT_EQ(FileSystem::standard().readFile(path), bytes({1, 0xFD, 0xFC}));
}

TEST(FaultInjectingFileSystem, OtherOperationsFailOnceForMatchingPaths) {
  test::TempDir dir;
  FaultInjectingFileSystem fs(FileSystem::standard());
  auto path = dir.file("f.qormc");
  fs.open(path, OpenMode::truncate);
  fs.failNext(FaultInjectingFileSystem::Operation::rename, ".qormc");
  // Both faults wait side by side: the truncate below uses up its own and leaves the one for
  // rename armed.
  fs.failNext(FaultInjectingFileSystem::Operation::truncate, ".qorm");
  auto other = fs.open(dir.file("g.qorm"), OpenMode::append);
  EXPECT_THROW(other->truncate(0), FileError);
  EXPECT_NO_THROW(other->truncate(0));
  EXPECT_THROW(fs.rename(path, dir.file("f.qorm")), FileError);
  EXPECT_TRUE(fs.exists(path));
  EXPECT_NO_THROW(fs.rename(path, dir.file("f.qorm")));

  // A failed close has closed the file all the same, as close(2) does.
  fs.failNext(FaultInjectingFileSystem::Operation::close, ".qorm");
  EXPECT_THROW(other->close(), FileError);
  EXPECT_NO_THROW(other->close());
  EXPECT_THROW(other->write(bytes({1})), FileError);
  EXPECT_NO_THROW(fs.open(dir.file("g.qorm"), OpenMode::append)->close());
}

}  // namespace
}  // namespace qorm
