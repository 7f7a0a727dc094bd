/*
 * Checks that preferences keep their value and type in the INI file, that the shared store can be
 * replaced, and that the fake store fails or delays writes on request. Each read or write is a
 * task that runTask carries to its end, and a failure inside it surfaces as an exception there. A
 * read has three outcomes: the value, none for an absent key, or a type error for a value of
 * another type. The INI tests work below the test home folder, so the path the store writes to
 * matters as much as what it writes.
 */
#include "platform/preferences/preference_store.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>

#include "platform/preferences/fake_preference_store.h"
#include "platform/preferences/qsettings_preference_store.h"
#include "support/run_task.h"
#include "support/test_home.h"

using testing_support::runTask;

namespace {

// Has to name the file the default store writes, since the first test copies it from here; a store
// writing elsewhere would make that copy fail.
QString iniPath() {
  return testing_support::testHome() + QStringLiteral("/xdg_config_home/orvik/orvik.ini");
}

TEST(QSettingsPreferenceStore, ValuesReadBackWithTheirTypesFromTheApplicationsIniFile) {
  QSettingsPreferenceStore store;
  // Quotes, a comma and an equals sign have meaning in an INI file, so the text comes back whole
  // only if they are escaped.
  runTask(store.setString(QStringLiteral("text"), QStringLiteral("a, \"b\" = c")));
  runTask(store.setInt(QStringLiteral("int"), 2024));
  // Beyond the range of 32 bits, so a store that narrowed the number would return another one.
  runTask(store.setInt(QStringLiteral("big"), -9'000'000'000'000LL));
  // The sum is 0.30000000000000004 rather than 0.3. It is compared exactly below, so the file must
  // keep all 17 significant digits.
  runTask(store.setDouble(QStringLiteral("double"), 0.1 + 0.2));
  runTask(store.setBool(QStringLiteral("bool"), false));
  runTask(
      store.setStringList(QStringLiteral("list"), {QStringLiteral("a,b"), QStringLiteral("c")}));
  // Lists of one and of no entries are the hard ones in an INI file: the first looks like a plain
  // string, and the second must not be taken for an absent key.
  runTask(store.setStringList(QStringLiteral("one"), {QStringLiteral("campers")}));
  runTask(store.setStringList(QStringLiteral("empty"), {}));

  // A copy is read from disk, not from this process's cache of the file: what a later run would
  // see.
  const QString copy = testing_support::testHome() + QStringLiteral("/copy.ini");
  // Succeeds in giving the values only if the finished writes have reached the disk. QFile::copy
  // refuses to overwrite, so copy.ini must not exist yet.
  ASSERT_TRUE(QFile::copy(iniPath(), copy));
  QSettingsPreferenceStore reread(copy);
  EXPECT_EQ(runTask(reread.getString(QStringLiteral("text"))), QStringLiteral("a, \"b\" = c"));
  EXPECT_EQ(runTask(reread.getInt(QStringLiteral("int"))), 2024);
  EXPECT_EQ(runTask(reread.getInt(QStringLiteral("big"))), -9'000'000'000'000LL);
  EXPECT_EQ(runTask(reread.getDouble(QStringLiteral("double"))), 0.1 + 0.2);
  EXPECT_EQ(runTask(reread.getBool(QStringLiteral("bool"))), false);
  EXPECT_EQ(runTask(reread.getStringList(QStringLiteral("list"))),
            QStringList({QStringLiteral("a,b"), QStringLiteral("c")}));
  EXPECT_EQ(runTask(reread.getStringList(QStringLiteral("one"))),
            QStringList{QStringLiteral("campers")});
  EXPECT_EQ(runTask(reread.getStringList(QStringLiteral("empty"))), QStringList());
  EXPECT_TRUE(runTask(reread.containsKey(QStringLiteral("empty"))));
}

TEST(QSettingsPreferenceStore, AbsentAndRemovedKeysReadAsNone) {
  QSettingsPreferenceStore store;
  EXPECT_EQ(runTask(store.getString(QStringLiteral("missing"))), std::nullopt);
  // None, not an empty list: a caller can tell a key never set from a list stored empty.
  EXPECT_EQ(runTask(store.getStringList(QStringLiteral("missing"))), std::nullopt);
  runTask(store.setBool(QStringLiteral("flag"), true));
  runTask(store.remove(QStringLiteral("flag")));
  runTask(store.remove(QStringLiteral("never-there")));
  EXPECT_FALSE(runTask(store.containsKey(QStringLiteral("flag"))));
  EXPECT_EQ(runTask(store.getBool(QStringLiteral("flag"))), std::nullopt);
}

TEST(QSettingsPreferenceStore, AValueOfAnotherTypeIsATypeError) {
  QSettingsPreferenceStore store;
  runTask(store.setString(QStringLiteral("word"), QStringLiteral("abc")));
  runTask(store.setStringList(QStringLiteral("list"), {QStringLiteral("a"), QStringLiteral("b")}));
  // The key is there but "abc" is neither a number nor a truth value. Throwing keeps this apart
  // from the none of an absent key.
  EXPECT_THROW(runTask(store.getInt(QStringLiteral("word"))), PreferenceTypeError);
  EXPECT_THROW(runTask(store.getDouble(QStringLiteral("word"))), PreferenceTypeError);
  EXPECT_THROW(runTask(store.getBool(QStringLiteral("word"))), PreferenceTypeError);
  EXPECT_THROW(runTask(store.getString(QStringLiteral("list"))), PreferenceTypeError);
}

TEST(QSettingsPreferenceStore, AnUnwritableFileFailsTheWrite) {
  // The configuration folder is a plain file, so the INI file cannot be created below it.
  const QString blocked = testing_support::testHome() + QStringLiteral("/blocked");
  QFile file(blocked);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  // The path is process-wide and is taken up by QSettings objects made afterwards, so it has to be
  // set before the store is created.
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, blocked);

  QSettingsPreferenceStore store;
  EXPECT_THROW(runTask(store.setInt(QStringLiteral("selected_year"), 2024)), PreferenceWriteError);
}

TEST(PreferenceStoreInstance, IsOneSharedStoreThatTestsCanReplace) {
  const auto first = PreferenceStore::instance();
  EXPECT_NE(dynamic_cast<QSettingsPreferenceStore*>(first.get()), nullptr);
  EXPECT_EQ(runTask(PreferenceStore::getInstance()), first);

  auto fake = std::make_shared<FakePreferenceStore>();
  PreferenceStore::setInstance(fake);
  EXPECT_EQ(PreferenceStore::instance(), fake);
  // Null does not leave the application without a store: the next instance() is a QSettings one
  // again, and the fake does not leak into later tests.
  PreferenceStore::setInstance(nullptr);
  EXPECT_NE(dynamic_cast<QSettingsPreferenceStore*>(PreferenceStore::instance().get()), nullptr);
}

TEST(FakePreferenceStore, FailedWritesChangeNothingAndHeldWritesWaitForRelease) {
  FakePreferenceStore store;
  runTask(store.setInt(QStringLiteral("n"), 1));
  store.setFailWrites(true);
  EXPECT_THROW(runTask(store.setInt(QStringLiteral("n"), 2)), PreferenceWriteError);
  EXPECT_THROW(runTask(store.remove(QStringLiteral("n"))), PreferenceWriteError);
  EXPECT_EQ(runTask(store.getInt(QStringLiteral("n"))), 1);
  // One entry after three attempts: the refused write and the refused removal are not logged.
  EXPECT_EQ(store.writeLog(), QStringList{QStringLiteral("n")});

  store.setFailWrites(false);
  store.holdWrites(true);
  bool done = false;
  // The store and the flag are passed as arguments, not captured. Arguments live in the
  // coroutine's frame, while captures would die with the temporary lambda at the end of this
  // statement, before the held write resumes.
  auto write = [](FakePreferenceStore* s, bool* flag) -> QCoro::Task<void> {
    co_await s->setInt(QStringLiteral("n"), 3);
    *flag = true;
  }(&store, &done);
  EXPECT_FALSE(done);
  // The task runs up to its first wait as soon as it is called, so the write is already queued
  // here, and the read below still sees 1.
  EXPECT_EQ(store.pendingWrites(), 1);
  EXPECT_EQ(runTask(store.getInt(QStringLiteral("n"))), 1);
  store.releaseWrites();
  runTask(std::move(write));
  EXPECT_TRUE(done);
  EXPECT_EQ(runTask(store.getInt(QStringLiteral("n"))), 3);
  EXPECT_THROW(runTask(store.getString(QStringLiteral("n"))), PreferenceTypeError);
}

}  // namespace
