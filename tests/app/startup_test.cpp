/*
 * Drives the application's start-up sequence and checks the log it leaves, on disk and on the
 * console. Most tests go through runStart, which runs a whole start and returns the stamped
 * messages. Others install captureConsole and count what reaches the Qt message handler. The
 * expected sequence is nine messages: a toolkit line, the seven in kStepLines, then the window
 * line; failure tests expect the same nine with one step's text changed. Environment variables,
 * the working folder and the installed notifier are process-wide, so each test sets them before
 * its start.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include "app/app_bootstrap.h"
#include "platform/notifications/fake_desktop_notifier.h"
#include "platform/secure_store/fake_secure_store.h"
#include "support/run_task.h"
#include "support/test_home.h"

using testing_support::runTask;

namespace {

// Returns an empty list if the log cannot be opened, which is why callers use value(0) before they
// know the size. A file ending in a newline splits into one extra empty entry, so "a\nb\n" would
// count three lines; that last entry is dropped.
QStringList readLog() {
  QFile file(StartupLogger::defaultPath());
  if (!file.open(QIODevice::ReadOnly)) return {};
  QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

// Strips "[<local ISO time>] " and checks its form.
QString message(const QString& line) {
  static const QRegularExpression stamp(
      QStringLiteral(R"(^\[(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3})\] (.*)$)"));
  const auto match = stamp.match(line);
  // A non-fatal check, since gtest's ASSERT macros cannot be used in a function that returns a
  // value. Without a match, captured(2) is a null string and the caller's comparison fails as
  // well.
  EXPECT_TRUE(match.hasMatch()) << line.toStdString();
  return match.captured(2);
}

// The messages of one whole start, console or file, without their stamps.
QStringList runStart() {
  // The order matters: init produces the context that afterRunApp needs. All nine messages are
  // logged by the end of beforeRunApp, as the console tests that stop there also count nine.
  AppBootstrap bootstrap(std::make_unique<StartupLogger>());
  auto context = runTask(bootstrap.init());
  EXPECT_NE(context, nullptr);
  bootstrap.beforeRunApp();
  runTask(bootstrap.afterRunApp(*context));
  EXPECT_TRUE(context->runtime->isStarted());
  QStringList messages;
  const QStringList lines = readLog();
  for (qsizetype i = 1; i < lines.size(); ++i) messages << message(lines[i]);
  return messages;
}

// The steps of an undisturbed, signed-out start, in order. Entry i is expected at messages[i + 1],
// after the toolkit line, so a new or moved step shifts the indexes used in the failure tests too.
const QStringList kStepLines = {
    QStringLiteral("BackgroundSyncService.initialize OK"),
    QStringLiteral("DatabaseService OK"),
    QStringLiteral("DeviceInfoService OK"),
    QStringLiteral("checkAuthStatus OK: isAuthenticated=false"),
    QStringLiteral("LocalNotificationService OK"),
    QStringLiteral("BackgroundSyncService.registerPeriodicSync OK"),
    QStringLiteral("WearBridge.init OK"),
};

// Global because a Qt message handler is a plain function pointer and cannot carry a capture.
// Tests clear it before installing the handler.
QStringList gConsole;
void captureConsole(QtMsgType, const QMessageLogContext&, const QString& text) { gConsole << text; }

// The start-up reads the stored sign-in; a test never reaches the user's keyring.
class Startup : public ::testing::Test {
 protected:
  void SetUp() override { SecureStore::install(&_secure); }
  // The installed pointer refers to a member of the fixture, so it is withdrawn before gtest
  // destroys the fixture.
  void TearDown() override { SecureStore::install(nullptr); }
  FakeSecureStore _secure;
};

}  // namespace

TEST_F(Startup, NormalStartLogsNineLinesInOrder) {
  const QStringList messages = runStart();
  ASSERT_EQ(readLog().value(0), QStringLiteral("--- startup ---"));
  // Fatal on purpose: the checks below index into the list.
  ASSERT_EQ(messages.size(), 9) << messages.join(u'\n').toStdString();
  EXPECT_TRUE(messages.first().startsWith(QStringLiteral("UI toolkit ready")));
  EXPECT_EQ(messages.mid(1, 7), kStepLines);
  EXPECT_EQ(messages.last(), QStringLiteral("Showing the main window"));
}

// Started from a checkout or a document folder, the client leaves nothing there: the log is in
// the user's state folder, made for the user alone.
TEST_F(Startup, TheLogIsInTheStateFolderAndTheWorkingFolderStaysEmpty) {
  const QString working = testing_support::testHome() + QStringLiteral("/checkout");
  QDir().mkpath(working);
  QDir::setCurrent(working);
  const QStringList messages = runStart();
  EXPECT_EQ(messages.size(), 9) << messages.join(u'\n').toStdString();
  // Hidden is included so that a dot file left in the folder would also fail the test.
  EXPECT_EQ(QDir(working).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList());
  const QString state = qEnvironmentVariable("XDG_STATE_HOME");
  EXPECT_EQ(StartupLogger::defaultPath(), state + QStringLiteral("/orvik/orvik_startup.log"));
  EXPECT_EQ(readLog().value(0), QStringLiteral("--- startup ---"));
  // In Qt's permission flags the two low hex digits are group and other. A folder with mode 0700
  // gives no bits under 0x0077, while 0750 would give 0x0050.
  EXPECT_EQ(QFile::permissions(state + QStringLiteral("/orvik")) & 0x0077, 0);
}

// A state folder that cannot be made: every line still reaches the console.
TEST_F(Startup, AStateFolderThatCannotBeMadeStillReachesTheConsole) {
  const QString blocker = testing_support::testHome() + QStringLiteral("/state_is_a_file");
  // Opening for writing creates the empty file, and the temporary closes it at the end of the
  // statement. No folder can then be made below that path.
  QFile(blocker).open(QIODevice::WriteOnly);
  qputenv("XDG_STATE_HOME", blocker.toLocal8Bit());
  gConsole.clear();
  auto previous = qInstallMessageHandler(captureConsole);
  AppBootstrap bootstrap(std::make_unique<StartupLogger>());
  auto context = runTask(bootstrap.init());
  bootstrap.beforeRunApp();
  // Restored before the assertions, since a failing ASSERT returns at once and would leave the
  // capture installed.
  qInstallMessageHandler(previous);
  ASSERT_NE(context, nullptr);
  int lines = 0;
  // Other Qt messages may arrive through the same handler; only those opening with a stamp's
  // bracket count.
  for (const QString& text : gConsole) lines += text.startsWith(u'[') ? 1 : 0;
  EXPECT_EQ(lines, 9) << gConsole.join(u'\n').toStdString();
  EXPECT_TRUE(QFileInfo(blocker).isFile());
}

TEST_F(Startup, SecondStartReplacesTheLog) {
  runStart();
  const QStringList second = runStart();
  EXPECT_EQ(second.size(), 9);
  // One marker shows that the second start began a new file rather than appending to the first.
  EXPECT_EQ(readLog().count(QStringLiteral("--- startup ---")), 1);
  // The last start's file is removed beside the start, not left next to the new log.
  const QString previous = StartupLogger::defaultPath() + QStringLiteral(".old");
  // The removal may still be running when runStart returns, so it is polled for up to ten seconds.
  // The loop ends either way, and the check after it decides.
  QDeadlineTimer deadline(10000);
  while (QFile::exists(previous) && !deadline.hasExpired()) QThread::msleep(5);
  EXPECT_FALSE(QFile::exists(previous));
}

TEST_F(Startup, FailingGuardedStepIsLoggedAndStartGoesOn) {
  // A data home below a regular file cannot be created, so opening the database fails.
  const QString blocker = testing_support::testHome() + QStringLiteral("/not_a_dir");
  QFile(blocker).open(QIODevice::WriteOnly);
  qputenv("XDG_DATA_HOME", (blocker + QStringLiteral("/data")).toLocal8Bit());

  const QStringList messages = runStart();
  ASSERT_EQ(messages.size(), 9) << messages.join(u'\n').toStdString();
  EXPECT_TRUE(
      messages[2].startsWith(QStringLiteral("DatabaseService ERROR: Cannot create the database")))
      << messages[2].toStdString();
  // The database step is messages[2], so the five after it must equal kStepLines from index 2,
  // showing that the failure stopped none of them.
  EXPECT_EQ(messages.mid(3, 5), kStepLines.mid(2, 5));
}

TEST_F(Startup, DesktopToastsOffIsInformationNotAnError) {
  FakeDesktopNotifier noDaemon;
  noDaemon.setUpError = QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown");
  DesktopNotifier* previous = &DesktopNotifier::instance();
  DesktopNotifier::install(&noDaemon);
  const QStringList messages = runStart();
  // The fake lives on this test's stack, so the earlier notifier goes back before any ASSERT can
  // leave the function.
  DesktopNotifier::install(previous);
  ASSERT_EQ(messages.size(), 9) << messages.join(u'\n').toStdString();
  EXPECT_EQ(messages[5], QStringLiteral("LocalNotificationService: desktop toasts off "
                                        "(org.freedesktop.DBus.Error.ServiceUnknown)"));
  for (const QString& line : messages) EXPECT_FALSE(line.contains(u"ERROR")) << line.toStdString();
}

// A notifier that fails with something other than the missing service's error: the step is
// guarded like every other, so the start goes on.
class BrokenDesktopNotifier : public FakeDesktopNotifier {
 public:
  // The unreachable co_return makes this a coroutine. The exception is then kept in the task and
  // rethrown where it is awaited; without it, the throw would come straight out of the call.
  QCoro::Task<void> setUp(QString) override {
    throw std::logic_error("notifier in a bad state");
    co_return;
  }
};

TEST_F(Startup, ANotificationSetUpFailingInAnyWayIsLoggedAndTheStartGoesOn) {
  BrokenDesktopNotifier broken;
  DesktopNotifier* previous = &DesktopNotifier::instance();
  DesktopNotifier::install(&broken);
  QStringList messages;
  // If the start did throw, messages would stay empty and the size check would stop the test,
  // after the notifier is restored.
  EXPECT_NO_THROW(messages = runStart());
  DesktopNotifier::install(previous);
  ASSERT_EQ(messages.size(), 9) << messages.join(u'\n').toStdString();
  EXPECT_EQ(messages[5], QStringLiteral("LocalNotificationService ERROR: notifier in a bad state"));
  EXPECT_EQ(messages.mid(6, 2), kStepLines.mid(5, 2));
}

TEST_F(Startup, EachConsoleLineIsOneMessageWithoutABreakOfItsOwn) {
  gConsole.clear();
  auto previous = qInstallMessageHandler(captureConsole);
  runStart();
  qInstallMessageHandler(previous);
  int lines = 0;
  for (const QString& text : gConsole) {
    if (!text.startsWith(u'[')) continue;
    ++lines;
    EXPECT_FALSE(text.contains(u'\n')) << text.toStdString();
  }
  EXPECT_EQ(lines, 9);
}

TEST_F(Startup, GuardedStepReportsTheErrorText) {
  AppBootstrap bootstrap(std::make_unique<StartupLogger>());
  // init is not run here, so the logger is started by hand. The log then holds two lines, the
  // marker and the step's.
  bootstrap.logger().start();
  auto failing = []() -> QCoro::Task<void> {
    throw std::runtime_error("disk on fire");
    co_return;
  };
  runTask(bootstrap.runStartupStep(QStringLiteral("Probe"), failing()));
  ASSERT_EQ(readLog().size(), 2);
  EXPECT_EQ(message(readLog()[1]), QStringLiteral("Probe ERROR: disk on fire"));
}

TEST_F(Startup, UnwritableWorkingDirectoryStillReachesTheConsole) {
  // A working directory that no longer exists refuses new files, even for root.
  const QString gone = testing_support::testHome() + QStringLiteral("/gone");
  QDir().mkpath(gone);
  QDir::setCurrent(gone);
  // The process stays in the removed folder, so creating a file by relative path fails.
  QDir(gone).removeRecursively();

  gConsole.clear();
  auto previous = qInstallMessageHandler(captureConsole);
  AppBootstrap bootstrap(std::make_unique<StartupLogger>());
  auto context = runTask(bootstrap.init());
  bootstrap.beforeRunApp();
  qInstallMessageHandler(previous);

  ASSERT_NE(context, nullptr);
  EXPECT_FALSE(QFile::exists(gone + QStringLiteral("/orvik_startup.log")));
  QStringList lines;
  for (const QString& text : gConsole) {
    if (text.startsWith(u'[')) lines << message(text.trimmed());
  }
  ASSERT_EQ(lines.size(), 9) << gConsole.join(u'\n').toStdString();
  EXPECT_EQ(lines.mid(1, 7), kStepLines);
}

// A desktop without a session bus (so without any keyring): the start goes on, signed out, through
// every step, with the keyring store itself rather than a fake. The start runs in a process of its
// own (this binary again, running only StartWithoutSessionBusChild.Run), since a process reaches
// its session bus once.
namespace {
const char* kStartWithoutBusVariable = "ORVIK_TEST_START_WITHOUT_BUS";
}  // namespace

TEST(StartWithoutSessionBusChild, Run) {
  // In an ordinary run of the whole binary the variable is unset, and this test skips itself.
  if (qEnvironmentVariableIsEmpty(kStartWithoutBusVariable))
    GTEST_SKIP() << "started by StartWithoutSessionBus only";
  // Uses plain TEST rather than the Startup fixture, so no fake secure store is installed.
  const QStringList messages = runStart();
  ASSERT_EQ(messages.size(), 9) << messages.join(u'\n').toStdString();
  EXPECT_EQ(messages.mid(1, 7), kStepLines) << messages.join(u'\n').toStdString();
}

TEST(StartWithoutSessionBus, ReachesTheLastStepSignedOut) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QString::fromLatin1(kStartWithoutBusVariable), QStringLiteral("1"));
  // Points the child at a socket path where nothing listens, so connecting to the session bus
  // fails.
  environment.insert(
      QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
      QStringLiteral("unix:path=") + testing_support::testHome() + QStringLiteral("/no-bus-here"));
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    environment.remove(QString::fromLatin1(name));
  }
  // With the display variables gone, the offscreen platform lets the child run its interface
  // without a desktop.
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  QProcess child;
  child.setProcessEnvironment(environment);
  // Joins standard error to standard output, so the one readAll below holds both the gtest report
  // and the logged messages.
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=StartWithoutSessionBusChild.Run")});
  ASSERT_TRUE(child.waitForStarted());
  ASSERT_TRUE(child.waitForFinished(180000));
  const QByteArray output = child.readAll();
  EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
  // The exit code alone is not enough: gtest also returns 0 when the test is skipped or the filter
  // matches nothing. This line appears only if the child's test really ran and passed.
  EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
  EXPECT_FALSE(output.contains("Uncaught error")) << output.toStdString();
}
