// The two binaries a user starts, each in its own process as scripts/run starts them: the built
// stand-in server on a free port (with no display) and the built client offscreen against it, its
// outside map services pointed at it. The client signs in and opens every route of the route
// table once (the games catalogue's every section too); then both still run, the stand-in has
// answered every request with a route of its own, and neither printed a fault.

#include <gtest/gtest.h>

#include <QDir>
#include <QHash>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>

#include "app/router_routes.h"
#include "support/wait_until.h"

namespace real_binaries_walk_test {

using testing_support::waitUntil;

// A sanitized client on a busy two-core machine takes about a second a route.
constexpr int kWalkMs = 6 * 60 * 1000;

// Lines that mean a fault, in either process's output.
const char* const kFaults[] = {
    "QFontDatabase",      "Aborted",        "AddressSanitizer",
    "LeakSanitizer",      "runtime error:", "terminate called",
    "Segmentation fault", "ERROR",          "QWidget::repaint: Recursive repaint",
};

// A process whose output is read line by line as it comes.
class Child {
 public:
  Child() {
    _process.setProcessChannelMode(QProcess::SeparateChannels);
    QObject::connect(&_process, &QProcess::readyReadStandardOutput,
                     [this] { _out += _process.readAllStandardOutput(); });
    QObject::connect(&_process, &QProcess::readyReadStandardError,
                     [this] { _err += _process.readAllStandardError(); });
  }
  ~Child() {
    if (_process.state() == QProcess::NotRunning) return;
    _process.terminate();
    if (!_process.waitForFinished(10000)) {
      _process.kill();
      _process.waitForFinished(5000);
    }
  }
  void start(const QString& program, const QStringList& arguments,
             const QProcessEnvironment& environment) {
    _process.setProcessEnvironment(environment);
    _process.start(program, arguments);
    _process.waitForStarted(30000);
  }
  bool running() const { return _process.state() == QProcess::Running; }
  QStringList lines() const { return QString::fromUtf8(_out).split(u'\n', Qt::SkipEmptyParts); }
  QString everything() const { return QString::fromUtf8(_out + _err); }
  void write(const QByteArray& bytes) { _process.write(bytes); }
  // Ends the process as a user's window manager would, and waits for it.
  void end() {
    if (_process.state() == QProcess::NotRunning) return;
    _process.terminate();
    if (!_process.waitForFinished(20000)) _process.kill();
    _process.waitForFinished(5000);
    _out += _process.readAllStandardOutput();
    _err += _process.readAllStandardError();
  }

 private:
  QProcess _process;
  QByteArray _out;
  QByteArray _err;
};

QStringList faultsIn(const QString& output) {
  QStringList found;
  for (const QString& line : output.split(u'\n', Qt::SkipEmptyParts)) {
    for (const char* fault : kFaults) {
      if (line.contains(QLatin1String(fault))) {
        found << line;
        break;
      }
    }
  }
  return found;
}

// The environment of a run: a home of its own (settings, boxes, cache), the session's keyring,
// and no display.
QProcessEnvironment privateEnvironment(const QString& home) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.remove(QStringLiteral("DISPLAY"));
  environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
  environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
  environment.insert(QStringLiteral("HOME"), home);
  for (const char* folder :
       {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
    environment.insert(QString::fromLatin1(folder),
                       home + u'/' + QString::fromLatin1(folder).toLower());
  return environment;
}

struct Account {
  const char* name;
  const char* user;
  const char* password;
  const char* routes;  // the walk's prefix of route paths
};

class RealBinariesWalk : public testing::TestWithParam<Account> {};

TEST_P(RealBinariesWalk, EveryRouteOpensAndBothProcessesStayWell) {
  if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
    GTEST_SKIP() << "no D-Bus session: the client keeps its tokens in the session's keyring";
  const Account account = GetParam();
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());

  // The stand-in on a free port, without a display: its map tiles draw text all the same.
  Child server;
  server.start(QStringLiteral(ORVIK_DEVSERVER_BINARY),
               {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--log-requests")},
               privateEnvironment(home.path() + QStringLiteral("/server")));
  QString origin;
  ASSERT_TRUE(waitUntil(
      [&] {
        for (const QString& line : server.lines())
          if (line.startsWith(QLatin1String("http://"))) origin = line.trimmed();
        return !origin.isEmpty() || !server.running();
      },
      30000));
  ASSERT_FALSE(origin.isEmpty()) << server.everything().toStdString();

  QProcessEnvironment client = privateEnvironment(home.path() + QStringLiteral("/client"));
  client.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  client.insert(QStringLiteral("ORVIK_DEMO_NMEA_LOG"), QStringLiteral(ORVIK_DEMO_WALK_LOG));
  client.insert(QStringLiteral("ORVIK_ROUTE_WALK"), origin);
  client.insert(QStringLiteral("ORVIK_ROUTE_WALK_USER"), QString::fromLatin1(account.user));
  client.insert(QStringLiteral("ORVIK_ROUTE_WALK_PASSWORD"), QString::fromLatin1(account.password));
  client.insert(QStringLiteral("ORVIK_ROUTE_WALK_PREFIX"), QString::fromLatin1(account.routes));
  Child app;
  app.start(QStringLiteral(ORVIK_CLIENT_BINARY), {}, client);

  // The second factor's code, as a user reads it from the mail the stand-in prints.
  static const QRegularExpression mailed(QStringLiteral("sign-in code (\\S+)"));
  bool codeGiven = false;
  const auto ended = [&] {
    const QStringList lines = app.lines();
    if (!codeGiven && lines.contains(QStringLiteral("walk: code for %1?").arg(account.user))) {
      QString code;
      for (const QString& line : server.lines())
        if (const auto match = mailed.match(line); match.hasMatch()) code = match.captured(1);
      if (!code.isEmpty()) {
        app.write(code.toLatin1() + '\n');
        codeGiven = true;
      }
    }
    return lines.contains(QStringLiteral("walk: done")) ||
           lines.filter(QStringLiteral("walk: failed")).size() > 0 || !app.running() ||
           !server.running();
  };
  const bool over = waitUntil(ended, kWalkMs);
  const QStringList walked = app.lines();
  EXPECT_TRUE(over) << "the walk did not end in time";
  EXPECT_TRUE(walked.contains(QStringLiteral("walk: done")))
      << walked.filter(QStringLiteral("walk: ")).join(u'\n').toStdString();
  EXPECT_TRUE(app.running()) << "the client ended";
  EXPECT_TRUE(server.running()) << "the stand-in ended";

  // Every route of the table below the prefix, each once.
  QStringList routes;
  for (const QString& path : appRoutePaths())
    if (path.startsWith(QLatin1String("/home")) && path.startsWith(QLatin1String(account.routes)))
      routes << path;
  ASSERT_FALSE(routes.isEmpty());
  for (const QString& route : routes) {
    const QString opened = QStringLiteral("walk: open %1 at ").arg(route);
    const qsizetype times = std::count_if(walked.cbegin(), walked.cend(),
                                          [&](const QString& l) { return l.startsWith(opened); });
    EXPECT_EQ(times, 1) << route.toStdString();
  }
  if (routes.contains(QStringLiteral("/home/games"))) {
    EXPECT_FALSE(
        walked.filter(QRegularExpression(QStringLiteral("^walk: sections [1-9]"))).isEmpty())
        << "the catalogue's sections were not chosen";
  }

  app.end();
  server.end();
  // The stand-in answered every request it was asked, each with a route of its own, none with a
  // server error.
  QHash<QString, int> unanswered;
  QStringList unserved;
  QStringList failed;
  for (const QString& line : server.lines()) {
    const QStringList parts = line.split(u' ');
    if (parts.size() >= 3 && parts[0] == QLatin1String("asked")) {
      ++unanswered[parts[1] + u' ' + parts[2]];
    } else if (parts.size() >= 4 && parts[0] == QLatin1String("answered")) {
      --unanswered[parts[1] + u' ' + parts[2]];
      if (parts[3].toInt() >= 500) failed << line;
    } else if (parts.size() >= 3 && parts[0] == QLatin1String("unserved")) {
      unserved << line;
    }
  }
  for (auto it = unanswered.cbegin(); it != unanswered.cend(); ++it)
    EXPECT_LE(it.value(), 0) << it.key().toStdString() << " asked without an answer";
  EXPECT_TRUE(unserved.isEmpty()) << unserved.join(u'\n').toStdString();
  EXPECT_TRUE(failed.isEmpty()) << failed.join(u'\n').toStdString();
  EXPECT_GT(server.lines().filter(QStringLiteral("answered GET /api/")).size(), 0);

  const QStringList clientFaults = faultsIn(app.everything());
  EXPECT_TRUE(clientFaults.isEmpty()) << clientFaults.join(u'\n').toStdString();
  const QStringList serverFaults = faultsIn(server.everything());
  EXPECT_TRUE(serverFaults.isEmpty()) << serverFaults.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Accounts, RealBinariesWalk,
                         testing::Values(
                             // The demo leader opens every route.
                             Account{"leader", "vedouci", "vedouci-demo", "/home"},
                             // The demo administrator signs in through the e-mailed second factor
                             // across the two processes, and opens the settings.
                             Account{"admin", "admin", "admin-demo", "/home/settings"}),
                         [](const testing::TestParamInfo<Account>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace real_binaries_walk_test
