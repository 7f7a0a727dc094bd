// The sync run against the stand-in server on loopback, in this process: sending 1,000 queued
// diary events (one request each, as the run sends them) and a full pull of 10,000 events (pages
// of 50, then one write of the events box). Each prints the items handled per second.
//
// The data folder, settings and secure storage live in a throwaway folder and an in-memory store,
// so the benchmark touches nothing of the user's.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include "devserver/dev_server.h"
#include "models/auth/login_outcome.h"
#include "models/diary/pending_changes.h"
#include "platform/preferences/fake_preference_store.h"
#include "platform/secure_store/fake_secure_store.h"
#include "services/api/api_service.h"
#include "services/auth/auth_service.h"
#include "services/diagnostics/device_info_service.h"
#include "services/storage/database_service.h"
#include "services/sync/qr_scan_sync_service.h"
#include "services/sync/sync_service.h"

namespace {

constexpr int kQueuedEvents = 1000;
constexpr int kServerEvents = 10000;
constexpr int kCampers = 50;
constexpr qint64 kLeaderId = 1;

QCoro::Task<bool> signIn(ApiService* api) {
  const LoginOutcome outcome =
      co_await api->login(QStringLiteral("vedouci"), QStringLiteral("heslo"));
  co_return outcome == LoginOutcome(LoginSuccess{});
}

// A signed-in leader, the local boxes and a sync service without the later queues' services
// (their steps have nothing queued here).
class Bench {
 public:
  Bench() {
    SecureStore::install(&_secure);
    PreferenceStore::setInstance(_preferences);
    if (!_server.start()) throw std::runtime_error("the stand-in server cannot listen");
    devserver::DevUser leader;
    leader.id = kLeaderId;
    leader.username = QStringLiteral("vedouci");
    leader.groupId = 1;
    leader.groupName = QStringLiteral("Vedoucí");
    _server.store().addUser(leader, QStringLiteral("heslo"), 100);
    devserver::DiaryStore& diary = _server.store().diary();
    diary.putGroup({1, QStringLiteral("Vlčata"), QStringLiteral("VL")});
    for (qint64 id = 1; id <= kCampers; ++id) {
      devserver::DevCamper camper;
      camper.id = id;
      camper.groupId = 1;
      camper.name = QStringLiteral("Jméno%1").arg(id);
      camper.surname = QStringLiteral("Příjmení%1").arg(id);
      diary.putCamper(camper);
    }
    QCoro::waitFor(_database.init());
    QCoro::waitFor(_device.init());
    _auth = std::make_unique<AuthService>(&_secure);
    _api = std::make_unique<ApiService>(_auth.get(), &_device, _server.url().toString());
    if (!QCoro::waitFor(signIn(_api.get()))) throw std::runtime_error("sign-in failed");
    _sync = std::make_unique<SyncService>(_api.get(), &_database, nullptr, nullptr, nullptr,
                                          std::make_shared<QrScanSyncService>(_api.get()));
  }

  ~Bench() {
    _sync.reset();
    _api.reset();
    SecureStore::install(nullptr);
    PreferenceStore::setInstance(nullptr);
  }

  void queueEvents(int count) {
    for (int i = 0; i < count; ++i) {
      auto record = std::make_shared<PendingEvent>();
      record->localId = QString::number(1'700'000'000'000LL + ++_ids);
      record->personIds = {1 + i % kCampers, 1 + (i + 7) % kCampers};
      record->note = QStringLiteral("Pomoc při stavbě stanu %1").arg(i);
      record->points = 1.5;
      record->createdAt = QDateTime::currentDateTime();
      QCoro::waitFor(_database.savePendingEvent(record));
    }
  }

  // Puts events on the server (once) until it holds at least `count` of them.
  void ensureServerEvents(int count) {
    devserver::DiaryStore& diary = _server.store().diary();
    count -= int(diary.events(std::nullopt).size());
    const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-30);
    for (int i = 0; i < count; ++i) {
      devserver::DevEvent event;
      event.note = QStringLiteral("Úklid tábořiště, den %1").arg(i % 30);
      event.points = i % 11 - 5;
      event.timeUtc = start.addSecs(i * 60);
      event.originatorId = kLeaderId;
      event.originatorName = QStringLiteral("Vedoucí");
      event.persons << devserver::DevEventPerson{1 + i % kCampers, true, std::nullopt};
      diary.putEvent(std::move(event));
    }
  }

  DatabaseService& database() { return _database; }
  SyncService& sync() { return *_sync; }

 private:
  FakeSecureStore _secure;
  std::shared_ptr<FakePreferenceStore> _preferences = std::make_shared<FakePreferenceStore>();
  devserver::DevServer _server;
  DatabaseService _database;
  DeviceInfoService _device;
  std::unique_ptr<AuthService> _auth;
  std::unique_ptr<ApiService> _api;
  std::unique_ptr<SyncService> _sync;
  qint64 _ids = 0;
};

Bench& bench() {
  static Bench instance;
  return instance;
}

void BM_SendQueuedEvents(benchmark::State& state) {
  Bench& b = bench();
  for (auto _ : state) {
    state.PauseTiming();
    b.queueEvents(kQueuedEvents);
    state.ResumeTiming();
    QCoro::waitFor(b.sync().syncPendingEvents());
    state.PauseTiming();
    const qsizetype left = b.database().getPendingEvents().size();
    state.ResumeTiming();
    if (left != 0) {
      state.SkipWithError("queued events were left unsent");
      return;
    }
  }
  state.counters["items"] = benchmark::Counter(double(kQueuedEvents) * double(state.iterations()),
                                               benchmark::Counter::kIsRate);
}

void BM_PullEvents(benchmark::State& state) {
  Bench& b = bench();
  // The events the send benchmark created are on the server too: the figure counts what was
  // pulled.
  b.ensureServerEvents(kServerEvents);
  double pulled = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // No stored watermark: a full pull that replaces the events box.
    QCoro::waitFor(b.database().clearAll());
    state.ResumeTiming();
    QCoro::waitFor(b.sync().syncEvents());
    state.PauseTiming();
    const qsizetype stored = b.database().getEvents().size();
    state.ResumeTiming();
    if (stored < kServerEvents) {
      state.SkipWithError("the pull stored fewer events than the server holds");
      return;
    }
    pulled += double(stored);
  }
  state.counters["items"] = benchmark::Counter(pulled, benchmark::Counter::kIsRate);
}

BENCHMARK(BM_SendQueuedEvents)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PullEvents)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("orvik-sync-bench"));
  QCoreApplication::setOrganizationName(QStringLiteral("orvik"));
  // The boxes go to a throwaway data folder.
  QTemporaryDir home;
  qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
