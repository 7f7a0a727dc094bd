// The arcade's result queue and history against the stand-in server on loopback, in this
// process: saveResult with 1,000 unsent results waiting (each sent and marked), pendingCount over
// 10,000 stored results, and the first frame of the results tab over 10,000 stored results. Each
// prints its figure (results/s, ms) and its ratio to a yardstick measured in the same run: the same
// number of bare loopback POSTs of the same body, and one scan of the box.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include "devserver/dev_server.h"
#include "models/arcade/arcade_records.h"
#include "models/auth/login_outcome.h"
#include "platform/preferences/fake_preference_store.h"
#include "platform/secure_store/fake_secure_store.h"
#include "providers/arcade_score_provider.h"
#include "services/api/api_service.h"
#include "services/arcade/arcade_score_service.h"
#include "services/auth/auth_service.h"
#include "services/diagnostics/device_info_service.h"
#include "services/storage/database_service.h"
#include "widgets/arcade/arcade_views.h"

namespace {

constexpr int kUnsent = 1000;
constexpr int kStored = 10000;

// Signs in as the user that ArcadeBench puts into the server's store, so the name and password
// here must match the ones given there. Any outcome other than LoginSuccess gives false, which the
// constructor turns into an exception.
QCoro::Task<bool> arcadeSignIn(ApiService* api) {
  const LoginOutcome outcome =
      co_await api->login(QStringLiteral("vedouci"), QStringLiteral("heslo"));
  co_return outcome == LoginOutcome(LoginSuccess{});
}

// All results share one game and one variant, so a single query finds them all. The index sets the
// first number and moves the time back by i seconds, which keeps the results of one fill apart. An
// index of -1 gives a time one second ahead and 60 + (-1 % 300) = 59, unlike any queued result.
std::shared_ptr<ArcadeGameResult> benchResult(int i, bool synced) {
  return std::make_shared<ArcadeGameResult>(QStringLiteral("2048"), QStringLiteral("4x4"), i,
                                            60 + i % 300, QDateTime::currentDateTime().addSecs(-i),
                                            synced, Json{{"moves", i}, {"bestTile", 256}});
}

// Seconds per unit of each figure, for the ratios printed at the end.
double gRawPost = 0, gSaveResult = 0, gBoxScan = 0, gPendingCount = 0, gFirstFrame = 0;

// The shared fixture: later members hold raw pointers to earlier ones, such as _auth to _secure
// and _service to _database, so the declaration order keeps each target alive until its users are
// gone.
class ArcadeBench {
 public:
  ArcadeBench() {
    // The in-memory stores go in before any service is built, and the server must be listening and
    // know the user before the sign-in below.
    SecureStore::install(&_secure);
    PreferenceStore::setInstance(_preferences);
    if (!_server.start()) throw std::runtime_error("the stand-in server cannot listen");
    devserver::DevUser leader;
    leader.id = 1;
    leader.username = QStringLiteral("vedouci");
    _server.store().addUser(leader, QStringLiteral("heslo"), 100);
    QCoro::waitFor(_database.init());
    QCoro::waitFor(_device.init());
    _auth = std::make_unique<AuthService>(&_secure);
    _api = std::make_unique<ApiService>(_auth.get(), &_device, _server.url().toString());
    if (!QCoro::waitFor(arcadeSignIn(_api.get()))) throw std::runtime_error("sign-in failed");
    _service = std::make_unique<ArcadeScoreService>(_api.get(), &_database);
    _scores = std::make_unique<ArcadeScoreProvider>(_service.get());
  }
  // Users go before what they use: the provider, then the service, then the API client. The global
  // store pointer is cleared while _secure still exists, so it is not left pointing at a destroyed
  // member.
  ~ArcadeBench() {
    _scores.reset();
    _service.reset();
    _api.reset();
    SecureStore::install(nullptr);
    PreferenceStore::setInstance(nullptr);
  }

  // Clearing first keeps results of an earlier benchmark out of the count. Each save is waited
  // for, so the box is complete when this returns.
  void fill(int count, bool synced) {
    DatabaseService::clearArcadeBoxes();
    for (int i = 0; i < count; ++i)
      QCoro::waitFor(_database.saveArcadeResult(benchResult(i, synced)));
  }

  ApiService& api() { return *_api; }
  DatabaseService& database() { return _database; }
  ArcadeScoreService& service() { return *_service; }
  ArcadeScoreProvider& scores() { return *_scores; }

 private:
  FakeSecureStore _secure;
  std::shared_ptr<FakePreferenceStore> _preferences = std::make_shared<FakePreferenceStore>();
  devserver::DevServer _server;
  DatabaseService _database;
  DeviceInfoService _device;
  std::unique_ptr<AuthService> _auth;
  std::unique_ptr<ApiService> _api;
  std::unique_ptr<ArcadeScoreService> _service;
  std::unique_ptr<ArcadeScoreProvider> _scores;
};

// Built on the first call, from inside a running benchmark. By then main has created the
// QApplication and set the data folder, which the database's init must not precede.
ArcadeBench& arcadeBench() {
  static ArcadeBench instance;
  return instance;
}

// Posts one at a time, each awaited before the next. The body is built once and copied into each
// request, because the options are moved away by send.
QCoro::Task<void> rawPosts(ApiService* api, int count) {
  const Json body = benchResult(1, false)->toApiJson();
  for (int i = 0; i < count; ++i) {
    http::RequestOptions options;
    options.method = "POST";
    options.path = QStringLiteral("/api/v2/arcade/result");
    options.body = body;
    co_await api->send(std::move(options));
  }
}

void BM_YardstickRawPosts(benchmark::State& state) {
  ArcadeBench& b = arcadeBench();
  QElapsedTimer timer;
  qint64 ns = 0;
  for (auto _ : state) {
    timer.start();
    // One more than the queue, to match saveResult, which sends the 1,000 waiting results and the
    // new one.
    QCoro::waitFor(rawPosts(&b.api(), kUnsent + 1));
    ns += timer.nsecsElapsed();
  }
  // Seconds per post: 3.003 s over 3 iterations is 1.001 s each, and divided by 1,001 posts gives
  // 0.001 s.
  gRawPost = ns / 1e9 / double(state.iterations()) / (kUnsent + 1);
  state.counters["results/s"] = benchmark::Counter(double(kUnsent + 1) * double(state.iterations()),
                                                   benchmark::Counter::kIsRate);
}

void BM_SaveResultWithUnsentQueue(benchmark::State& state) {
  ArcadeBench& b = arcadeBench();
  QElapsedTimer timer;
  qint64 ns = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // A run marks its results as sent, so the queue is refilled for each iteration, outside both
    // timers.
    b.fill(kUnsent, false);
    state.ResumeTiming();
    timer.start();
    const ArcadeSyncResult run = QCoro::waitFor(b.service().saveResult(benchResult(-1, false)));
    ns += timer.nsecsElapsed();
    // A partial run would look faster than it is. Returning here leaves gSaveResult at 0, so main
    // prints no ratio for it.
    if (run.synced != kUnsent + 1) {
      state.SkipWithError("not every queued result was sent");
      return;
    }
  }
  gSaveResult = ns / 1e9 / double(state.iterations()) / (kUnsent + 1);
  state.counters["results/s"] = benchmark::Counter(double(kUnsent + 1) * double(state.iterations()),
                                                   benchmark::Counter::kIsRate);
}

void BM_PendingCountOverStored(benchmark::State& state) {
  ArcadeBench& b = arcadeBench();
  b.fill(kStored, true);
  QElapsedTimer timer;
  qint64 scanNs = 0;
  qint64 countNs = 0;
  for (auto _ : state) {
    // Scan and count are timed separately within the same iteration, so both meet the same box and
    // similar machine conditions.
    timer.start();
    benchmark::DoNotOptimize(
        b.database().getArcadeResults(QStringLiteral("2048"), QStringLiteral("4x4")).size());
    scanNs += timer.nsecsElapsed();
    timer.start();
    benchmark::DoNotOptimize(b.service().pendingCount());
    countNs += timer.nsecsElapsed();
  }
  gBoxScan = scanNs / 1e9 / double(state.iterations());
  gPendingCount = countNs / 1e9 / double(state.iterations());
  state.counters["ms"] = gPendingCount * 1e3;
}

void BM_HistoryFirstFrameOverStored(benchmark::State& state) {
  ArcadeBench& b = arcadeBench();
  b.fill(kStored, true);
  QElapsedTimer timer;
  qint64 ns = 0;
  for (auto _ : state) {
    timer.start();
    // A new tab per iteration, so construction and first layout are paid each time. grab() paints
    // it without showing a window, and the tab's destruction falls after the nanoseconds are
    // added.
    ArcadeHistoryTab tab(&b.scores(), QStringLiteral("history"), Qt::blue, {});
    tab.resize(400, 700);
    b.scores().loadHistory(QStringLiteral("2048"), QStringLiteral("4x4"));
    const QPixmap frame = tab.grab();
    benchmark::DoNotOptimize(frame.width());
    ns += timer.nsecsElapsed();
  }
  gFirstFrame = ns / 1e9 / double(state.iterations());
  state.counters["ms"] = gFirstFrame * 1e3;
}

// Wall time is used because much of the work is waiting on the event loop, and the rate counters
// divide by the time chosen here.
BENCHMARK(BM_YardstickRawPosts)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveResultWithUnsentQueue)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_PendingCountOverStored)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HistoryFirstFrameOverStored)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("orvik-arcade-bench"));
  QCoreApplication::setOrganizationName(QStringLiteral("orvik"));
  QTemporaryDir home;
  qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // A figure stays 0 when its benchmark was filtered out or stopped early, so each ratio needs
  // both of its figures. For example, 0.0015 s against 0.001 s prints 1.50.
  if (gRawPost > 0 && gSaveResult > 0)
    std::printf("saveResult per queued result / bare loopback POST: %.2f\n",
                gSaveResult / gRawPost);
  if (gBoxScan > 0 && gPendingCount > 0)
    std::printf("pendingCount over %d / one scan of the box: %.2f\n", kStored,
                gPendingCount / gBoxScan);
  if (gBoxScan > 0 && gFirstFrame > 0)
    std::printf("results tab first frame over %d / one scan of the box: %.2f\n", kStored,
                gFirstFrame / gBoxScan);
  return 0;
}
