// Start-up of the release client over a prepared data folder: a signed-in user with 500 campers
// and 10,000 events (and again with 100,000). Each iteration starts the client offscreen with its
// start-up probe on and times it from the start of the process until the probe reports the first
// painted frame; the probe's peak resident memory is reported beside it.
//
// The signed-in state lives in the secure storage, so the benchmark needs a Secret Service: run it
// through scripts/bench, which gives it a private D-Bus session and a throwaway keyring. The folder
// of each size is prepared once (boxes written through the database service) and reused.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>

#include "models/diary/camper.h"
#include "models/diary/event.h"
#include "services/auth/auth_service.h"
#include "services/storage/database_service.h"
#include "services/storage/settings_service.h"

#ifndef ORVIK_CLIENT_PATH
#error "ORVIK_CLIENT_PATH must name the client binary"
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
  co_await settings.setServerUrl(QStringLiteral("http://127.0.0.1:9"));
  AuthService auth;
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

void BM_StartupToFirstFrame(benchmark::State& state) {
  const int events = static_cast<int>(state.range(0));
  const Prepared* prepared = nullptr;
  try {
    prepared = &preparedFor(events);
  } catch (const std::exception& e) {
    state.SkipWithError((std::string("cannot prepare the data folder: ") + e.what()).c_str());
    return;
  }
  static const QRegularExpression probeLine(
      QStringLiteral("orvik-startup-probe first-frame peak-rss-kb=(\\d+)"));
  double peakKb = 0;
  for (auto _ : state) {
    QProcess client;
    client.setProcessEnvironment(prepared->env);
    client.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer timer;
    timer.start();
    client.start(QStringLiteral(ORVIK_CLIENT_PATH), {});
    QByteArray out;
    QRegularExpressionMatch match;
    while (!(match = probeLine.match(QString::fromLatin1(out))).hasMatch()) {
      if (!client.waitForReadyRead(60000)) break;
      out += client.readAllStandardOutput();
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    client.waitForFinished(30000);
    if (!match.hasMatch()) {
      state.SkipWithError(("the client painted no frame: " +
                           client.readAllStandardError().right(2000).toStdString())
                              .c_str());
      return;
    }
    state.SetIterationTime(seconds);
    peakKb = std::max(peakKb, match.captured(1).toDouble());
  }
  state.counters["peak_rss_MB"] = peakKb / 1024.0;
  state.counters["events"] = events;
  state.counters["campers"] = kCampers;
}

BENCHMARK(BM_StartupToFirstFrame)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(5)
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
  std::printf("Aim with 10,000 events: first frame under 200 ms, peak memory under 150 MB.\n");
  return 0;
}
