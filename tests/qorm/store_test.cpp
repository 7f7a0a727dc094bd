#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <random>

#include "qorm/io/fault_injecting_file_system.h"
#include "qorm_test_support.h"

namespace qorm::test {
namespace {

TEST(Store, NamesAreCaseInsensitiveAndTypesAreChecked) {
  StoreFixture f;
  auto box = f.store->openBox<Note>("Campers");
  EXPECT_EQ(box->name(), "campers");
  EXPECT_EQ(f.store->box<Note>("campers"), box);
  EXPECT_EQ(f.store->openBox<Note>("CAMPERS"), box);
  EXPECT_TRUE(f.store->isBoxOpen("CAMPERS"));
  EXPECT_TRUE(std::filesystem::exists(f.dir.file("campers.qorm")));
  for (auto& call : std::vector<std::function<void()>>{
           [&] { f.store->box<Value>("campers"); }, [&] { f.store->openBox<Value>("Campers"); }}) {
    try {
      call();
      ADD_FAILURE();
    } catch (const QormError& e) {
      EXPECT_EQ(e.message(), "The box \"campers\" is already open and of type Box<Note>.");
    }
  }
  try {
    f.store->box<Note>("never");
    ADD_FAILURE();
  } catch (const QormError& e) {
    EXPECT_EQ(e.message(), "No open box of that name; open it with Qorm.openBox() first.");
  }
}

TEST(Store, OpenWithoutDirectoryFailsAndAFailedOpenCanBeRetried) {
  QormImpl store;
  try {
    store.openBox<Value>("x");
    ADD_FAILURE();
  } catch (const QormError& e) {
    EXPECT_EQ(e.message(), "You need to initialize Qorm or provide a path to store the box.");
  }
  TempDir dir;
  store.init(dir.path() + "/deep/er/");
  auto box = store.openBox<Value>("x");
  EXPECT_TRUE(std::filesystem::exists(dir.path() + "/deep/er/x.qorm"));
  EXPECT_EQ(readBytes(dir.path() + "/deep/er/x.lock"),
            std::vector<std::uint8_t>({'{', '"', 'i', 's', 'o', 'l', 'a', 't', 'e', 'd', '"', ':',
                                       'f', 'a', 'l', 's', 'e', '}'}));
}

// An open that is still loading when a second open of the same name arrives through a callback
// (here: the repair notice) shares the first open.
TEST(Store, AnOpenArrivingDuringAnOpenOfTheSameNameSharesIt) {
  StoreFixture f;
  writeBytes(f.boxPath("shared"), {1, 2, 3});  // stray bytes: the load prints its notice
  std::shared_ptr<Box<Value>> joined;
  bool syncRefused = false;
  Logger::setSink([&](std::string_view) {
    try {
      f.store->openBox<Value>("SHARED");
    } catch (const QormError&) {
      syncRefused = true;
    }
    f.store->openBoxAsync<Value>("shared",
                                 [&](std::shared_ptr<Box<Value>> box, std::exception_ptr error) {
                                   EXPECT_FALSE(error);
                                   joined = box;
                                 });
    EXPECT_FALSE(joined) << "completes when the first open does";
  });
  auto first = f.store->openBox<Value>("shared");
  Logger::setSink({});
  EXPECT_TRUE(syncRefused);
  EXPECT_EQ(joined, first);
}

TEST(Store, WaitersOfAFailedOpenFailTooAndTheNameIsFreeAgain) {
  FaultInjectingFileSystem fs(FileSystem::standard());
  StoreFixture f(fs);
  writeBytes(f.boxPath("broken"), {1, 2, 3});
  fs.failNext(FaultInjectingFileSystem::Operation::truncate, ".qorm");  // the repair fails
  std::exception_ptr waiterError;
  Logger::setSink([&](std::string_view) {
    f.store->openBoxAsync<Value>("broken",
                                 [&](auto, std::exception_ptr error) { waiterError = error; });
  });
  EXPECT_THROW(f.store->openBox<Value>("broken"), FileError);
  Logger::setSink({});
  EXPECT_TRUE(waiterError);
  EXPECT_FALSE(f.store->isBoxOpen("broken"));
  EXPECT_NO_THROW(f.store->openBox<Value>("broken"));
  EXPECT_EQ(readBytes(f.boxPath("broken")).size(), 0u);
}

TEST(LockFile, ASecondOpenerFailsAndTheHolderKeepsItsLock) {
  StoreFixture f;
  auto holder = f.store->openBox<Value>("held");
  holder->put(1, Value("mine"));
  QormImpl second;
  second.init(f.dir.path());
  EXPECT_THROW(second.openBox<Value>("held"), FileError);
  EXPECT_TRUE(std::filesystem::exists(f.dir.file("held.lock"))) << "the holder's lock file stays";
  QormImpl third;
  third.init(f.dir.path());
  EXPECT_THROW(third.openBox<Value>("held"), FileError) << "and so does the lock itself";
  holder->put(2, Value("still mine"));
  holder->close();
  EXPECT_FALSE(std::filesystem::exists(f.dir.file("held.lock")));
  auto now = third.openBox<Value>("held");
  EXPECT_EQ(now->length(), 2u);
}

// A second store that opens a held box touches none of its files before it holds the lock: not
// the write offset (the holder may append and close in between) and not the compaction file (the
// holder may be compacting).
TEST(LockFile, ASecondOpenerTouchesNothingBeforeItHoldsTheLock) {
  using Op = FaultInjectingFileSystem::Operation;
  {
    FaultInjectingFileSystem fs(FileSystem::standard());
    StoreFixture f;
    auto holder = f.store->openBox<Value>("shared");
    holder->put(1, Value("first"));
    QormImpl second(fs);
    second.init(f.dir.path());
    fs.beforeNext(Op::lock, ".lock", [&] {
      holder->put(2, Value("acknowledged"));
      holder->close();
    });
    auto box = second.openBox<Value>("shared");
    box->put(3, Value("the second's"));
    box->close();
    LogCapture log;
    auto reopened = f.store->openBox<Value>("shared");
    EXPECT_TRUE(log.lines().empty()) << "the file needed no repair";
    ASSERT_EQ(reopened->length(), 3u);
    EXPECT_EQ(*reopened->get(2), Value("acknowledged"));
    EXPECT_EQ(*reopened->get(3), Value("the second's"));
    reopened->close();
  }
  {
    FaultInjectingFileSystem fs(FileSystem::standard());
    StoreFixture f(fs);
    auto holder = f.store->openBox<Value>("shared");
    for (int i = 0; i < 3; ++i) holder->put(1, Value(i));
    QormImpl second;
    second.init(f.dir.path());
    fs.beforeNext(Op::rename, ".qormc",
                  [&] { EXPECT_THROW(second.openBox<Value>("shared"), FileError); });
    EXPECT_NO_THROW(holder->compact());
    EXPECT_EQ(frameEnds(readBytes(f.boxPath("shared"))).size(), 1u) << "the compaction happened";
    holder->close();
  }
}

TEST(LockFile, ALockFileReplacedWhileHeldIsNotDeletedOnClose) {
  StoreFixture f;
  auto box = f.store->openBox<Value>("replaced");
  std::filesystem::remove(f.dir.file("replaced.lock"));
  writeBytes(f.dir.file("replaced.lock"), {'{', '}'});
  box->close();
  EXPECT_TRUE(std::filesystem::exists(f.dir.file("replaced.lock")));
}

TEST(LockFile, OldLockFilesAreTakenOver) {
  struct Case {
    std::string content;
    bool warns;
  };
  for (const auto& c : {Case{"{\"isolated\":false}", false}, Case{"[1,2]", false},
                        Case{"plain text", false}, Case{"{\"isolated\":true}", true}}) {
    StoreFixture f;
    writeBytes(f.dir.file("old.lock"),
               std::vector<std::uint8_t>(c.content.begin(), c.content.end()));
    LogCapture log;
    auto box = f.store->openBox<Value>("old");
    EXPECT_EQ(log.lines().size(), c.warns ? 1u : 0u) << c.content;
    auto now = readBytes(f.dir.file("old.lock"));
    EXPECT_EQ(std::string(now.begin(), now.end()), "{\"isolated\":false}");
  }
}

// A full disk does not keep a box from opening: the lock is what keeps it ours, and the lock
// file's content only a hint for the next open. One that already says what the open would write
// is left as it is; one that cannot be rewritten stays as the failed write left it.
TEST(LockFile, ABoxOpensOnAFullDisk) {
  struct Case {
    const char* name;
    std::optional<std::string> left;  // the lock file as a crash left it; none: closed cleanly
    bool written;                     // the open writes the lock file
  };
  for (const auto& c : {Case{"closed cleanly", std::nullopt, true},
                        Case{"left by a crash", "{\"isolated\":false}", false},
                        Case{"left by a crash while shared", "{\"isolated\":true}", true}}) {
    FaultInjectingFileSystem fs(FileSystem::standard());
    StoreFixture f(fs);
    auto box = f.store->openBox<Value>("full");
    box->put(1, Value("kept"));
    box->close();
    if (c.left) writeBytes(f.dir.file("full.lock"), {c.left->begin(), c.left->end()});
    const int writesBefore = fs.writeCount();
    fs.failNextWrite(".lock", 0, ENOSPC);
    LogCapture log;  // the shared box's warning
    std::shared_ptr<Box<Value>> reopened;
    ASSERT_NO_THROW(reopened = f.store->openBox<Value>("full")) << c.name;
    EXPECT_EQ(fs.writeCount() - writesBefore, c.written ? 1 : 0) << c.name;
    EXPECT_EQ(*reopened->get(1), Value("kept")) << c.name;
    QormImpl second;
    second.init(f.dir.path());
    EXPECT_THROW(second.openBox<Value>("full"), FileError) << c.name << ": the lock is held";
    reopened->close();
    EXPECT_FALSE(std::filesystem::exists(f.dir.file("full.lock"))) << c.name;
  }
}

// Two processes: the second opener of a held box fails, and the holder keeps writing.
TEST(LockFile, HeldAcrossProcesses) {
  TempDir dir;
  int toParent[2];
  int toChild[2];
  ASSERT_EQ(::pipe(toParent), 0);
  ASSERT_EQ(::pipe(toChild), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int code = 1;
    try {
      QormImpl store;
      store.init(dir.path());
      auto box = store.openBox<Value>("box");
      box->put(1, Value(1));
      char c = 'o';
      (void)!::write(toParent[1], &c, 1);
      (void)!::read(toChild[0], &c, 1);  // the parent tried and failed
      box->put(2, Value(2));
      box->close();
      code = 0;
    } catch (...) {
    }
    ::_exit(code);
  }
  char c;
  ASSERT_EQ(::read(toParent[0], &c, 1), 1);
  {
    QormImpl store;
    store.init(dir.path());
    EXPECT_THROW(store.openBox<Value>("box"), FileError);
    EXPECT_TRUE(std::filesystem::exists(dir.file("box.lock")));
  }
  (void)!::write(toChild[1], &c, 1);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  QormImpl store;
  store.init(dir.path());
  EXPECT_EQ(store.openBox<Value>("box")->length(), 2u);
  for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]}) ::close(fd);
}

// A child writes and acknowledges each write over a pipe; the parent kills it at a random moment.
// Every acknowledged write must be there, and the box must open.
// The children compact on threads of their own: under ThreadSanitizer, which refuses new threads
// after a fork of a process with threads (its own count), run with TSAN_OPTIONS=die_after_fork=0.
TEST(Crash, KilledWritersLoseNoAcknowledgedWrite) {
  TempDir dir;
  std::mt19937 random(2024);
  std::map<std::int64_t, std::int64_t> acked;  // key -> index of its last acknowledged write
  std::int64_t index = 0;
  for (int run = 0; run < 200; ++run) {
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    std::int64_t start = index;
    auto seed = random();
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(pipeFds[0]);
      QormImpl store;
      store.init(dir.path());
      store.registerAdapter(NoteAdapter());
      auto box = store.openBox<Note>("crash");
      std::mt19937 r(seed);
      for (std::int64_t i = start;; ++i) {
        // Few keys, so overwrites pile up and compactions happen under the knife too.
        std::int64_t key = static_cast<std::int64_t>(r() % 300);
        box->put(key, Note::make(std::string(r() % 64, 'x'), i));
        if (::write(pipeFds[1], &i, sizeof i) != sizeof i) ::_exit(1);
      }
    }
    ::close(pipeFds[1]);
    // Let it get going, then kill it at a random moment.
    std::int64_t first;
    ASSERT_EQ(::read(pipeFds[0], &first, sizeof first), static_cast<ssize_t>(sizeof first));
    ::usleep(static_cast<useconds_t>(random() % 1000));
    ::kill(child, SIGKILL);
    int status;
    ::waitpid(child, &status, 0);
    // Every index that reached the pipe was acknowledged.
    std::vector<std::int64_t> indexes{first};
    std::int64_t i;
    while (::read(pipeFds[0], &i, sizeof i) == static_cast<ssize_t>(sizeof i)) indexes.push_back(i);
    ::close(pipeFds[0]);

    // Replay the child's choices to know which key each acknowledged index wrote.
    std::mt19937 r(seed);
    std::int64_t last = indexes.back();
    std::map<std::int64_t, std::int64_t> writtenKeys;
    for (std::int64_t j = start; j <= last + 1; ++j) {
      std::int64_t key = static_cast<std::int64_t>(r() % 300);
      r();
      writtenKeys[j] = key;
      if (j <= last) acked[key] = j;
    }

    QormImpl store;
    store.init(dir.path());
    store.registerAdapter(NoteAdapter());
    auto box = store.openBox<Note>("crash");
    for (const auto& [key, ackedIndex] : acked) {
      auto note = box->get(key);
      ASSERT_TRUE(note) << "run " << run << " key " << key;
      // The acknowledged write, or the one write after it that completed unacknowledged.
      bool ok =
          note->points == ackedIndex || (note->points == last + 1 && writtenKeys[last + 1] == key);
      ASSERT_TRUE(ok) << "run " << run << " key " << key << " has " << note->points
                      << ", acknowledged " << ackedIndex;
      acked[key] = note->points;
    }
    index = last + 2;
    box->close();
  }
}

}  // namespace
}  // namespace qorm::test
