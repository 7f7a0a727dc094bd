// The sync run against the stand-in server on loopback, in this process, each figure beside a
// yardstick measured in the same run:
//
// - push: 1,000 queued diary events sent by the run (one request each, as the run sends them)
//   beside a bare Qt Network loop that sends the same 1,000 requests to the same server, one after
//   the other. Aim: at least 0.8 of the bare loop's rate, and the processor time per item (less
//   disturbed by a neighbour than the wall time) at most 1.25 times the bare loop's. The push runs
//   twice per round: with the tokens in an in-memory store and with them in the keyring, as the
//   application keeps them (every request reads its token through the storage queue). Aim: the
//   keyring run at least 0.9 of the in-memory run's rate. Without a keyring (outside scripts/bench)
//   the keyring run is left out and says so.
// - pull: a full pull of the server's events (pages of 50, then one write of the events box)
//   beside a bare loop that fetches the same pages and parses them with nlohmann-json. Aims: at
//   least 0.5 of the bare loop's rate and at least 20,000 events/s.
// - queue length: 10,000 queued events of one kind beside 100: the time per item at 10,000 at most
//   1.2 times that at 100 (no step may walk the queue per item).
//
// Each round measures the yardstick and the run, in turns first, and each figure is the median of
// its rounds, so a neighbour's load on the machine falls on both sides alike.
//
// The data folder and settings live in a throwaway folder; the keyring run's entries sit under a
// service name of their own in the throwaway keyring scripts/bench starts, so the benchmark touches
// nothing of the user's.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrlQuery>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <vector>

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
#include "utils/clock.h"

namespace {

constexpr int kQueuedEvents = 1000;
constexpr int kServerEvents = 10000;
constexpr int kShortQueue = 100;
constexpr int kLongQueue = 10000;
constexpr int kCampers = 50;
constexpr qint64 kLeaderId = 1;

QCoro::Task<bool> signIn(ApiService* api) {
  const LoginOutcome outcome =
      co_await api->login(QStringLiteral("vedouci"), QStringLiteral("heslo"));
  co_return outcome == LoginOutcome(LoginSuccess{});
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double secondsOf(const QElapsedTimer& timer) { return double(timer.nsecsElapsed()) / 1e9; }

// The processor time of this process (every thread), in seconds.
double processSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Wall and processor seconds of one piece of work.
struct Spent {
  double wall = 0;
  double processor = 0;
};

template <class F>
Spent spentOn(F&& work) {
  QElapsedTimer timer;
  const double before = processSeconds();
  timer.start();
  work();
  return {secondsOf(timer), processSeconds() - before};
}

// The tokens of one client, its server client and its sync service, signed in as the leader.
struct Client {
  Client(SecureStore* store, DeviceInfoService* device, DatabaseService* database,
         const QString& url)
      : auth(store), api(&auth, device, url) {
    if (!QCoro::waitFor(signIn(&api))) throw std::runtime_error("sign-in failed");
    sync = std::make_unique<SyncService>(&api, database, nullptr, nullptr, nullptr,
                                         std::make_shared<QrScanSyncService>(&api));
  }
  AuthService auth;
  ApiService api;
  std::unique_ptr<SyncService> sync;
};

// Whether the keyring answers here: a write and a read of an entry of the benchmark's own.
bool keyringAnswers(SecureStore& store) {
  try {
    QCoro::waitFor(store.write(QStringLiteral("probe"), QStringLiteral("1")));
    return QCoro::waitFor(store.read(QStringLiteral("probe"))) == QStringLiteral("1");
  } catch (const SecureStoreError& error) {
    std::printf("no keyring answers (%s): the keyring run is left out\n", error.what());
    return false;
  }
}

// A signed-in leader, the local boxes and a sync service without the later queues' services
// (their steps have nothing queued here), and a bare Qt Network client with the same headers.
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
    _memory = std::make_unique<Client>(&_secure, &_device, &_database, _server.url().toString());
    if (keyringAnswers(*_keyringStore))
      _keyring = std::make_unique<Client>(_keyringStore.get(), &_device, &_database,
                                          _server.url().toString());
    const std::optional<QString> token = QCoro::waitFor(_memory->auth.getAccessToken());
    if (!token) throw std::runtime_error("no access token after the sign-in");
    _bearer = "Bearer " + token->toUtf8();
    if (_device.hasUserAgent()) _userAgent = _device.userAgent().toUtf8();
  }

  ~Bench() {
    _keyring.reset();
    _memory.reset();
    SecureStore::install(nullptr);
    PreferenceStore::setInstance(nullptr);
  }

  // Queues `count` events and returns the request bodies the run will send for them.
  QList<QByteArray> queueEvents(int count) {
    QList<QByteArray> bodies;
    for (int i = 0; i < count; ++i) {
      auto record = std::make_shared<PendingEvent>();
      record->localId = QString::number(1'700'000'000'000LL + ++_ids);
      record->personIds = {1 + i % kCampers, 1 + (i + 7) % kCampers};
      record->note = QStringLiteral("Pomoc při stavbě stanu %1").arg(i);
      record->points = 1.5;
      record->createdAt = QDateTime::currentDateTime();
      const nlohmann::json body{{"personIds", {record->personIds[0], record->personIds[1]}},
                                {"sNote", record->note.toStdString()},
                                {"fPoints", record->points}};
      bodies << QByteArray::fromStdString(body.dump());
      QCoro::waitFor(_database.savePendingEvent(record));
    }
    return bodies;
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

  // The yardstick of the push: each body POSTed in turn, the next once the answer is read.
  // Returns the seconds taken; throws when the server refused one.
  double barePush(const QList<QByteArray>& bodies) {
    QNetworkRequest request = bareRequest(QStringLiteral("/api/v2/event"));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    qsizetype next = 0;
    int refused = 0;
    QEventLoop loop;
    std::function<void()> sendNext = [&] {
      if (next == bodies.size()) {
        loop.quit();
        return;
      }
      QNetworkReply* reply = _bare.post(request, bodies[next++]);
      QObject::connect(reply, &QNetworkReply::finished, &loop, [&, reply] {
        reply->readAll();
        if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 201) ++refused;
        reply->deleteLater();
        sendNext();
      });
    };
    QElapsedTimer timer;
    timer.start();
    QTimer::singleShot(0, &loop, sendNext);
    loop.exec();
    const double seconds = secondsOf(timer);
    if (refused != 0) throw std::runtime_error("the server refused requests of the bare loop");
    return seconds;
  }

  // The yardstick of the pull: every page of the full events list fetched in turn and parsed.
  // Returns the seconds taken and counts the events read.
  double barePull(qsizetype& events) {
    events = 0;
    int page = 0;
    bool failed = false;
    QEventLoop loop;
    std::function<void()> fetchNext = [&] {
      QNetworkRequest request = bareRequest(QStringLiteral("/api/v2/event"));
      QUrl url = request.url();
      url.setQuery(QStringLiteral("page=%1&limit=50&includeDetails=true").arg(++page));
      request.setUrl(url);
      QNetworkReply* reply = _bare.get(request);
      QObject::connect(reply, &QNetworkReply::finished, &loop, [&, reply] {
        const QByteArray bytes = reply->readAll();
        reply->deleteLater();
        const nlohmann::json body = nlohmann::json::parse(bytes, nullptr, false);
        const nlohmann::json* data =
            body.is_object() && body.contains("data") ? &body["data"] : nullptr;
        if (!data || !(*data)["events"].is_array()) {
          failed = true;
          loop.quit();
          return;
        }
        events += qsizetype((*data)["events"].size());
        if ((*data)["pagination"].value("hasNext", false)) {
          fetchNext();
        } else {
          loop.quit();
        }
      });
    };
    QElapsedTimer timer;
    timer.start();
    QTimer::singleShot(0, &loop, fetchNext);
    loop.exec();
    const double seconds = secondsOf(timer);
    if (failed) throw std::runtime_error("a page of the bare pull was not a page");
    return seconds;
  }

  DatabaseService& database() { return _database; }
  SyncService& sync() { return *_memory->sync; }
  // The client with its tokens in the keyring, or null without one.
  SyncService* keyringSync() { return _keyring ? _keyring->sync.get() : nullptr; }

 private:
  QNetworkRequest bareRequest(const QString& path) {
    QNetworkRequest request(QUrl(_server.url().toString() + path));
    request.setRawHeader("Authorization", _bearer);
    request.setRawHeader("Accept", "application/json");
    if (!_userAgent.isEmpty()) request.setRawHeader("User-Agent", _userAgent);
    return request;
  }

  FakeSecureStore _secure;
  std::shared_ptr<FakePreferenceStore> _preferences = std::make_shared<FakePreferenceStore>();
  devserver::DevServer _server;
  DatabaseService _database;
  DeviceInfoService _device;
  std::unique_ptr<SecureStore> _keyringStore =
      SecureStore::createKeyring(QStringLiteral("orvik-sync-bench"));
  std::unique_ptr<Client> _memory;
  std::unique_ptr<Client> _keyring;
  QNetworkAccessManager _bare;
  QByteArray _bearer;
  QByteArray _userAgent;
  qint64 _ids = 0;
};

Bench& bench() {
  static Bench instance;
  return instance;
}

// Sends what is queued with `sync`; the seconds taken, or none when items were left.
std::optional<Spent> pushWith(Bench& b, SyncService& sync) {
  const Spent spent = spentOn([&] { QCoro::waitFor(sync.syncPendingEvents()); });
  if (!b.database().getPendingEvents().isEmpty()) return std::nullopt;
  return spent;
}

std::optional<double> runPush(Bench& b) {
  const std::optional<Spent> spent = pushWith(b, b.sync());
  return spent ? std::optional<double>(spent->wall) : std::nullopt;
}

void BM_SyncPush(benchmark::State& state) {
  Bench& b = bench();
  SyncService* keyring = b.keyringSync();
  // Per side: wall and processor seconds of each round.
  std::vector<double> wall[3], processor[3];
  enum Side { bare, memory, stored };
  int round = 0;
  for (auto _ : state) {
    // The three sides take turns at going first, so a neighbour's load falls on all alike.
    const int sides = keyring ? 3 : 2;
    for (int turn = 0; turn < sides; ++turn) {
      const int side = (round + turn) % sides;
      const QList<QByteArray> bodies = b.queueEvents(kQueuedEvents);
      std::optional<Spent> spent;
      if (side == bare) {
        spent = spentOn([&] { b.barePush(bodies); });
      } else {
        // The bare side sends what was queued too: the queue is emptied by a run only.
        spent = pushWith(b, side == memory ? b.sync() : *keyring);
        if (!spent) {
          state.SkipWithError("queued events were left unsent");
          return;
        }
        if (side == memory) state.SetIterationTime(spent->wall);
      }
      if (side == bare) QCoro::waitFor(b.sync().syncPendingEvents());
      wall[side].push_back(spent->wall);
      processor[side].push_back(spent->processor);
    }
    ++round;
  }
  const auto rate = [&](int side) { return kQueuedEvents / median(wall[side]); };
  const auto cpuPerItem = [&](int side) { return median(processor[side]) / kQueuedEvents * 1e6; };
  state.counters["items_per_s"] = rate(memory);
  state.counters["bare_per_s"] = rate(bare);
  std::printf("sync push: %.0f events/s, bare Qt Network loop %.0f/s: %.2f of it (aim 0.8)\n",
              rate(memory), rate(bare), rate(memory) / rate(bare));
  std::printf(
      "sync push: processor time %.1f us per item, bare loop %.1f us: %.2f times (aim at most "
      "1.25)\n",
      cpuPerItem(memory), cpuPerItem(bare), cpuPerItem(memory) / cpuPerItem(bare));
  if (!keyring) return;
  state.counters["keyring_per_s"] = rate(stored);
  std::printf(
      "sync push with the keyring: %.0f events/s, %.2f of the in-memory run (aim 0.9); processor "
      "time %.1f us per item, %.2f times the bare loop's\n",
      rate(stored), rate(stored) / rate(memory), cpuPerItem(stored),
      cpuPerItem(stored) / cpuPerItem(bare));
}

void BM_SyncPull(benchmark::State& state) {
  Bench& b = bench();
  // The events the push benchmark created are on the server too: the figure counts what was
  // pulled.
  b.ensureServerEvents(kServerEvents);
  std::vector<double> runRates;
  std::vector<double> bareRates;
  int round = 0;
  for (auto _ : state) {
    const bool bareFirst = round++ % 2 == 0;
    qsizetype bareEvents = 0;
    const auto bareRound = [&] {
      const double bareSeconds = b.barePull(bareEvents);
      bareRates.push_back(double(bareEvents) / bareSeconds);
    };
    if (bareFirst) bareRound();
    // No stored watermark: a full pull that replaces the events box.
    QCoro::waitFor(b.database().clearAll());
    QElapsedTimer timer;
    timer.start();
    QCoro::waitFor(b.sync().syncEvents());
    const double seconds = secondsOf(timer);
    if (!bareFirst) bareRound();
    const qsizetype stored = b.database().getEvents().size();
    if (stored < kServerEvents || stored != bareEvents) {
      state.SkipWithError("the pull stored another number of events than the server holds");
      return;
    }
    runRates.push_back(double(stored) / seconds);
    state.SetIterationTime(seconds);
  }
  const double runRate = median(runRates);
  const double bareRate = median(bareRates);
  state.counters["items_per_s"] = runRate;
  state.counters["bare_per_s"] = bareRate;
  std::printf(
      "sync pull: %.0f events/s (aim 20000), bare fetch-and-parse loop %.0f/s: %.2f of it "
      "(aim 0.5)\n",
      runRate, bareRate, runRate / bareRate);
}

void BM_QueueLength(benchmark::State& state) {
  Bench& b = bench();
  std::vector<double> shortPerItem;
  std::vector<double> longPerItem;
  for (auto _ : state) {
    b.queueEvents(kShortQueue);
    const std::optional<double> shortSeconds = runPush(b);
    b.queueEvents(kLongQueue);
    const std::optional<double> longSeconds = runPush(b);
    if (!shortSeconds || !longSeconds) {
      state.SkipWithError("queued events were left unsent");
      return;
    }
    shortPerItem.push_back(*shortSeconds / kShortQueue);
    longPerItem.push_back(*longSeconds / kLongQueue);
    state.SetIterationTime(*longSeconds);
  }
  const double atShort = median(shortPerItem);
  const double atLong = median(longPerItem);
  state.counters["us_per_item_100"] = atShort * 1e6;
  state.counters["us_per_item_10000"] = atLong * 1e6;
  std::printf(
      "queue length: %.0f us per item with 10,000 queued, %.0f us with 100: %.2f times (aim at "
      "most 1.2)\n",
      atLong * 1e6, atShort * 1e6, atLong / atShort);
}

BENCHMARK(BM_SyncPush)->Iterations(5)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_SyncPull)->Iterations(5)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_QueueLength)->Iterations(3)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  pinLocalTimeZone();  // as the application does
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
