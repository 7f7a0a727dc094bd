// Start-up of the release client over a prepared data folder (a signed-in user with 500 campers
// and 10,000 events, and again with 100,000), measured beside its yardstick: bare_window, a bare
// Qt Widgets window with a label, a line edit and a button. Each round starts both programs
// offscreen with the start-up probe on, one after the other and in alternating order (so a drift
// in the machine's load falls on both), and times each whole process from its start until the probe
// reports the first painted frame. The figures are the medians of the rounds and their ratio, and
// the same ratio of the processor time each process used until its first frame (steadier than the
// wall time on a loaded machine, but blind to waits for other processes such as the keyring), and
// beside them the moment each process was about to build its window (the client's start-up steps,
// the sign-in check among them, come before it; the bare window has none). The
// client's peak resident memory is read once its start-up has settled (the work that waited for the
// first frame has run), the largest over the rounds.
//
// The signed-in state lives in the secure storage, so the benchmark needs a Secret Service: run it
// through scripts/bench, which gives it a private D-Bus session and a throwaway keyring; on a
// shared machine pin it to two cores (taskset -c 2,3 scripts/bench startup_bench). The folder of
// each size is prepared once (boxes written through the database service) and reused.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

#include "config/server_origin.h"
#include "models/diary/camper.h"
#include "models/diary/event.h"
#include "services/auth/auth_service.h"
#include "services/storage/database_service.h"
#include "services/storage/settings_service.h"

#if !defined(ORVIK_CLIENT_PATH) || !defined(ORVIK_BARE_WINDOW_PATH)
#error "ORVIK_CLIENT_PATH and ORVIK_BARE_WINDOW_PATH must name the two programs"
#endif

namespace {

constexpr int kCampers = 500;
constexpr int kGroups = 10;

// The environment that puts every folder of the client (data, settings, cache, runtime, the local
// socket of the single instance) under `root`, leaving only the D-Bus session shared.
QProcessEnvironment environmentUnder(const QString& root) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME",
                           "XDG_STATE_HOME", "XDG_RUNTIME_DIR", "TMPDIR"}) {
    const QString dir = root + QLatin1Char('/') + QString::fromLatin1(name).toLower();
    QDir().mkpath(dir);
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert(QString::fromLatin1(name), dir);
  }
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  env.insert(QStringLiteral("ORVIK_STARTUP_PROBE"), QStringLiteral("1"));
  return env;
}

RecordList<Camper> makeCampers() {
  RecordList<Camper> campers;
  for (int i = 1; i <= kCampers; ++i) {
    auto camper = std::make_shared<Camper>();
    camper->nId = i;
    camper->nGroupId = 1 + i % kGroups;
    camper->sName = QStringLiteral("Jméno%1").arg(i);
    camper->sSurname = QStringLiteral("Příjmení%1").arg(i);
    camper->sNickname = QStringLiteral("Přezdívka%1").arg(i);
    camper->sGroupName = QStringLiteral("Oddíl %1").arg(camper->nGroupId);
    campers << camper;
  }
  return campers;
}

RecordList<Event> makeEvents(int count) {
  RecordList<Event> events;
  events.reserve(count);
  const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-60);
  for (int i = 1; i <= count; ++i) {
    auto event = std::make_shared<Event>();
    event->nId = i;
    event->personId = 1 + i % kCampers;
    event->sNote = QStringLiteral("Pomoc při stavbě stanu a úklidu tábořiště, den %1").arg(i % 60);
    event->dtTimeStamp = EventTimestamp::fromText(start.addSecs(i * 60).toString(Qt::ISODate));
    event->points = QString::number(i % 11 - 5);
    event->sPersonName = QStringLiteral("Jméno%1 Příjmení%1").arg(event->personId);
    event->nOriginatorId = 2;
    event->sOriginatorName = QStringLiteral("Vedoucí Demo");
    event->aPersons = QList<EventPerson>{};
    events << event;
  }
  return events;
}

QCoro::Task<void> prepare(int events) {
  DatabaseService database;
  co_await database.init();
  co_await database.saveCampers(makeCampers());
  co_await database.saveEvents(makeEvents(events));
  SettingsService settings;
  // Nothing listens there: the client starts offline over its local data, as in the field.
  const QString server = QStringLiteral("http://127.0.0.1:9");
  co_await settings.setServerUrl(server);
  // What the client's sign-in stores beside the tokens: the owner of the local data and the
  // account it remembers as signed in.
  AuthService auth;
  const QString origin = serverOriginKey(server);
  co_await auth.saveLastLoginUsername(QStringLiteral("vedouci"));
  co_await auth.saveLastSessionUserId(QStringLiteral("2"));
  co_await auth.saveLastSessionOrigin(origin);
  co_await auth.saveLastSessionUserName(QStringLiteral("vedouci"));
  // Named first: GCC 12 destroys a temporary of a co_await expression twice.
  const RememberedAccount account{QStringLiteral("2"), origin, QStringLiteral("vedouci"),
                                  QStringLiteral("1")};
  co_await auth.saveRememberedAccount(account);
  co_await auth.saveTokens(QStringLiteral("bench-access"), QStringLiteral("bench-refresh"),
                           QStringLiteral("2"), QStringLiteral("vedouci"), QStringLiteral("1"),
                           QStringLiteral("Oddíl 1"));
}

// One prepared folder per size, kept for every iteration of that size. It is written by a child
// process of this program running with the client's environment: the box store, the settings and
// the secure storage of a process are bound to the folders they first see.
struct Prepared {
  std::unique_ptr<QTemporaryDir> root;
  QProcessEnvironment env;
};

QString prepareFolder(const QString& self, const QProcessEnvironment& env, int events) {
  QProcess child;
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(self, {QStringLiteral("--prepare"), QString::number(events)});
  if (!child.waitForFinished(600000)) return QStringLiteral("the preparation did not end");
  if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
    return QString::fromLocal8Bit(child.readAll()).right(2000);
  }
  return {};
}

const Prepared& preparedFor(int events) {
  static std::map<int, Prepared> folders;
  auto it = folders.find(events);
  if (it != folders.end()) return it->second;
  Prepared prepared{std::make_unique<QTemporaryDir>(), {}};
  prepared.env = environmentUnder(prepared.root->path());
  const QString failure =
      prepareFolder(QCoreApplication::applicationFilePath(), prepared.env, events);
  if (!failure.isEmpty()) throw std::runtime_error(failure.toStdString());
  return folders.emplace(events, std::move(prepared)).first->second;
}

constexpr int kRounds = 9;

constexpr double kAimRatio = 1.4;
constexpr double kAimPeakMb = 100;
constexpr int kPeakAimEvents = 100000;

// Each size's figures against the aim, printed after the table.
struct Verdict {
  int events = 0;
  double ratio = 0;
  double peakMb = 0;
};

std::vector<Verdict>& verdicts() {
  static std::vector<Verdict> all;
  return all;
}

struct StartRun {
  double stepsDoneSeconds = 0;  // the start-up's steps have run, the window is about to be built
  double firstFrameSeconds = 0;
  double firstFrameCpuSeconds = 0;  // processor time of the process itself, less load-sensitive
  double settledKb = 0;
  std::string failure;  // empty when the probe reported both lines
};

// Starts `program` once and reads the probe's two lines. A client that started signed out (its
// keyring entries not found) showed another first screen: that run measured nothing asked for.
StartRun runOnce(const QString& program, const QProcessEnvironment& env, bool signedIn) {
  static const QRegularExpression firstFrame(
      QStringLiteral("orvik-startup-probe first-frame peak-rss-kb=\\d+ cpu-ms=(\\d+)"));
  static const QRegularExpression stepsDone(QStringLiteral("orvik-startup-probe steps-done "));
  static const QRegularExpression settled(
      QStringLiteral("orvik-startup-probe settled peak-rss-kb=(\\d+)"));
  StartRun run;
  QProcess process;
  process.setProcessEnvironment(env);
  process.setProcessChannelMode(QProcess::SeparateChannels);
  QElapsedTimer timer;
  timer.start();
  process.start(program, {});
  QByteArray out;
  bool stepped = false;
  bool framed = false;
  QRegularExpressionMatch done;
  while (!(done = settled.match(QString::fromLatin1(out))).hasMatch()) {
    if (!process.waitForReadyRead(60000)) break;
    out += process.readAllStandardOutput();
    if (!stepped && stepsDone.match(QString::fromLatin1(out)).hasMatch()) {
      run.stepsDoneSeconds = timer.nsecsElapsed() / 1e9;
      stepped = true;
    }
    if (framed) continue;
    const QRegularExpressionMatch frame = firstFrame.match(QString::fromLatin1(out));
    if (frame.hasMatch()) {
      run.firstFrameSeconds = timer.nsecsElapsed() / 1e9;
      run.firstFrameCpuSeconds = frame.captured(1).toDouble() / 1000;
      framed = true;
    }
  }
  if (!process.waitForFinished(30000)) process.kill();
  const QByteArray log = process.readAllStandardError();
  if (!stepped || !framed || !done.hasMatch()) {
    run.failure = program.toStdString() +
                  " reported no end of its steps, no first frame or never settled: " +
                  log.right(2000).toStdString();
    return run;
  }
  if (signedIn && !log.contains("checkAuthStatus OK: isAuthenticated=true")) {
    run.failure = program.toStdString() + " started signed out: " + log.right(2000).toStdString();
    return run;
  }
  run.settledKb = done.captured(1).toDouble();
  return run;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void BM_StartupToFirstFrame(benchmark::State& state) {
  const int events = static_cast<int>(state.range(0));
  const Prepared* prepared = nullptr;
  try {
    prepared = &preparedFor(events);
  } catch (const std::exception& e) {
    state.SkipWithError((std::string("cannot prepare the data folder: ") + e.what()).c_str());
    return;
  }
  const QString client = QStringLiteral(ORVIK_CLIENT_PATH);
  const QString bare = QStringLiteral(ORVIK_BARE_WINDOW_PATH);
  std::vector<double> clientSeconds;
  std::vector<double> bareSeconds;
  std::vector<double> clientStepsSeconds;
  std::vector<double> bareStepsSeconds;
  std::vector<double> clientCpuSeconds;
  std::vector<double> bareCpuSeconds;
  double peakKb = 0;
  int round = 0;
  for (auto _ : state) {
    // Bare first in even rounds, the client first in odd ones.
    const bool bareFirst = round++ % 2 == 0;
    StartRun runs[2];
    for (int k = 0; k < 2; ++k) {
      const bool isBare = (k == 0) == bareFirst;
      runs[isBare ? 0 : 1] = runOnce(isBare ? bare : client, prepared->env, !isBare);
    }
    for (const StartRun& run : runs) {
      if (!run.failure.empty()) {
        state.SkipWithError(run.failure.c_str());
        return;
      }
    }
    bareStepsSeconds.push_back(runs[0].stepsDoneSeconds);
    clientStepsSeconds.push_back(runs[1].stepsDoneSeconds);
    bareSeconds.push_back(runs[0].firstFrameSeconds);
    clientSeconds.push_back(runs[1].firstFrameSeconds);
    bareCpuSeconds.push_back(runs[0].firstFrameCpuSeconds);
    clientCpuSeconds.push_back(runs[1].firstFrameCpuSeconds);
    peakKb = std::max(peakKb, runs[1].settledKb);
    state.SetIterationTime(runs[1].firstFrameSeconds);
  }
  const double clientMedian = median(clientSeconds);
  const double bareMedian = median(bareSeconds);
  state.counters["client_ms"] = clientMedian * 1000;
  state.counters["bare_ms"] = bareMedian * 1000;
  state.counters["ratio"] = clientMedian / bareMedian;
  state.counters["client_steps_ms"] = median(clientStepsSeconds) * 1000;
  state.counters["bare_steps_ms"] = median(bareStepsSeconds) * 1000;
  state.counters["client_cpu_ms"] = median(clientCpuSeconds) * 1000;
  state.counters["bare_cpu_ms"] = median(bareCpuSeconds) * 1000;
  state.counters["cpu_ratio"] = median(clientCpuSeconds) / median(bareCpuSeconds);
  state.counters["peak_rss_MB"] = peakKb / 1024.0;
  state.counters["events"] = events;
  verdicts().push_back(Verdict{events, clientMedian / bareMedian, peakKb / 1024.0});
}

BENCHMARK(BM_StartupToFirstFrame)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(kRounds)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // The same names as the client, so the prepared folders are the ones it reads.
  QCoreApplication::setApplicationName(QStringLiteral("orvik"));
  QCoreApplication::setOrganizationName(QStringLiteral("orvik"));
  if (argc == 3 && QByteArray(argv[1]) == "--prepare") {
    try {
      QCoro::waitFor(prepare(QByteArray(argv[2]).toInt()));
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
      return 1;
    }
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf(
      "ratio = median first frame of the client / that of the bare window, same run; cpu_ratio\n"
      "the same for the processor time each process used until its first frame. *_steps_ms: when\n"
      "each process was about to build its window (the client once its start-up steps had run;\n"
      "with an account remembered as signed in, as here, the keyring's answer comes beside the\n"
      "first screen, not before it); the rest is the first screen's.\n"
      "Aim: ratio at most 1.4 with 10,000 and with 100,000 events, in three runs in a row on two\n"
      "cores of an otherwise busy machine (taskset -c 0,1); peak memory with 100,000 events at\n"
      "most 100 MB.\n");
  for (const Verdict& v : verdicts()) {
    std::printf("aim %d events: ratio %.2f %s %.1f", v.events, v.ratio,
                v.ratio <= kAimRatio ? "<=" : ">", kAimRatio);
    if (v.events == kPeakAimEvents) {
      std::printf(", peak %.1f MB %s %.0f MB", v.peakMb, v.peakMb <= kAimPeakMb ? "<=" : ">",
                  kAimPeakMb);
    }
    const bool met = v.ratio <= kAimRatio && (v.events != kPeakAimEvents || v.peakMb <= kAimPeakMb);
    std::printf(": %s\n", met ? "met" : "NOT met");
  }
  return 0;
}
