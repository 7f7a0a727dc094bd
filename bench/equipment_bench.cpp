// The equipment screens, offscreen: the group detail filtering 5,000 items per keystroke (the text
// typed one character at a time, the cards laid out after each), one viewport of its card grid
// painted, and a barcode search over 50 groups of 200 items each against the stand-in server on
// loopback, in this process. Each prints ms and its ratio to a yardstick measured in the same run:
// the bare filter function over the same items, a plain icon list of the same size painted, and
// the same 101 list requests sent one after another.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListView>
#include <QStringListModel>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include "devserver/dev_server.h"
#include "models/auth/login_outcome.h"
#include "models/equipment/equipment_api_results.h"
#include "platform/preferences/fake_preference_store.h"
#include "platform/secure_store/fake_secure_store.h"
#include "screens/equipment/equipment_group_detail_screen.h"
#include "services/api/api_service.h"
#include "services/auth/auth_service.h"
#include "services/diagnostics/device_info_service.h"

namespace {

constexpr int kItems = 5000;
constexpr int kGroups = 50;
constexpr int kGroupItems = 200;
// Nine characters, so one iteration makes nine filter passes, from "k" to the full text, and the
// per-key figures divide by nine.
const QString kTyped = QStringLiteral("kotlik 12");

// Seconds per unit of each figure, for the ratios printed at the end.
double gBareFilter = 0, gKeystroke = 0, gPlainPaint = 0, gGridPaint = 0, gSerialGets = 0,
       gSearch = 0;

// The fields follow from the id alone, so runs see the same data. Id 25100 gives type "vehicle"
// (25100 % 4 = 0), no active loan (25100 % 3 = 2), and location 9, "Sklad 9" (25100 % 12 = 8, plus
// 1).
Json benchItem(qint64 id, qint64 groupId) {
  static const char* const kinds[] = {"vehicle", "tool", "electronics", "general"};
  return Json{{"nId", id},
              {"nGroupId", groupId},
              {"sName", QStringLiteral("Kotlík %1").arg(id).toStdString()},
              {"sBarcode", QStringLiteral("B-%1").arg(id).toStdString()},
              {"sType", kinds[id % 4]},
              {"nActiveLoans", id % 3 == 0 ? 1 : 0},
              {"nQuantity", 1},
              {"nLocationId", 1 + id % 12},
              {"sLocationName", QStringLiteral("Sklad %1").arg(1 + id % 12).toStdString()}};
}

// Wraps the list as an answer body of the form {"data": {key: list}}. The doubled inner braces
// make "data" an object with one member; a single pair there would become a two-element array.
QByteArray listBody(const char* key, const Json& list) {
  return QByteArray::fromStdString(Json{{"data", {{key, list}}}}.dump());
}

// The name and password must match the user the EquipmentBench constructor adds to the server. An
// outcome other than LoginSuccess yields false, which the constructor turns into an exception.
QCoro::Task<bool> equipmentSignIn(ApiService* api) {
  const LoginOutcome outcome =
      co_await api->login(QStringLiteral("vedouci"), QStringLiteral("heslo"));
  co_return outcome == LoginOutcome(LoginSuccess{});
}

// The fixture shared by the benchmarks that need items or the server. It installs the fake stores,
// starts the server, signs one client in, and builds the answer bodies once, so that making and
// serialising JSON stays out of the timed loops.
class EquipmentBench {
 public:
  EquipmentBench() {
    SecureStore::install(&_secure);
    PreferenceStore::setInstance(_preferences);
    if (!_server.start()) throw std::runtime_error("the stand-in server cannot listen");
    devserver::DevUser leader;
    leader.id = 1;
    leader.username = QStringLiteral("vedouci");
    // The user has to be in the store before the sign-in below.
    _server.store().addUser(leader, QStringLiteral("heslo"), 100);
    QCoro::waitFor(_device.init());
    _auth = std::make_unique<AuthService>(&_secure);
    _api = std::make_unique<ApiService>(_auth.get(), &_device, _server.url().toString());
    if (!QCoro::waitFor(equipmentSignIn(_api.get()))) throw std::runtime_error("sign-in failed");

    Json bigList = Json::array();
    for (int i = 1; i <= kItems; ++i) bigList.push_back(benchItem(i, 1));
    _bigItems = listBody("items", bigList);
    // Parsed from the same JSON the server sends for the large group, so the bare filter and the
    // screen work on equal items.
    for (const Json& item : bigList) _items.append(EquipmentItem::fromJson(item));

    Json groups = Json::array();
    for (int g = 1; g <= kGroups; ++g) {
      groups.push_back(
          Json{{"nId", g}, {"sName", QStringLiteral("Skupina %1").arg(g).toStdString()}});
      Json items = Json::array();
      // Ids are g * 1000 + i, so group 25 holds 25000 to 25199. They stay distinct across groups
      // while kGroupItems is at most 1000; beyond that, neighbouring groups would share barcodes
      // and the search check for exactly one item could fail.
      for (int i = 0; i < kGroupItems; ++i) items.push_back(benchItem(g * 1000 + i, g));
      Json places = Json::array();
      for (int p = 0; p < 10; ++p) {
        // Place ids are g * 100 + p, 2500 to 2509 for group 25. The "P-" prefix keeps place codes
        // apart from the items' "B-" codes.
        places.push_back(Json{{"nId", g * 100 + p},
                              {"sName", QStringLiteral("Police %1").arg(p).toStdString()},
                              {"nGroupId", g},
                              {"sBarcode", QStringLiteral("P-%1-%2").arg(g).arg(p).toStdString()}});
      }
      _groupBodies.append(
          {QStringLiteral("/api/v2/equipment/items/%1").arg(g), listBody("items", items)});
      _groupBodies.append(
          {QStringLiteral("/api/v2/equipment/locations/%1").arg(g), listBody("locations", places)});
    }
    _groupsBody = listBody("groups", groups);
  }
  ~EquipmentBench() {
    // The client holds plain pointers to _auth and _device, so it goes first; then the global
    // stores are unset before the fakes behind them are destroyed with the members.
    _api.reset();
    SecureStore::install(nullptr);
    PreferenceStore::setInstance(nullptr);
  }

  // The answers of one search (or of its serial yardstick): the group list and every group's two.
  void scriptSearch() {
    using devserver::Method;
    _server.scriptNext(Method::Get, QStringLiteral("/api/v2/equipment/groups"), {200, _groupsBody});
    // std::as_const keeps the loop from detaching the shared list.
    for (const auto& [path, body] : std::as_const(_groupBodies))
      _server.scriptNext(Method::Get, path, {200, body});
  }
  void scriptGroupItems() {
    // This is the path scriptSearch also answers for group 1, but with 5,000 items instead of 200.
    // Script it right before the request it is meant for, or a search and a screen could receive
    // each other's answer.
    _server.scriptNext(devserver::Method::Get, QStringLiteral("/api/v2/equipment/items/1"),
                       {200, _bigItems});
  }

  ApiService& api() { return *_api; }
  const QList<EquipmentItem>& items() const { return _items; }
  // Lists the paths in the order scriptSearch scripts them: the group list, then items and
  // locations per group, 1 + 2 * 50 = 101.
  QStringList paths() const {
    QStringList all{QStringLiteral("/api/v2/equipment/groups")};
    for (const auto& entry : _groupBodies) all << entry.first;
    return all;
  }

 private:
  // Declaration order matters: _auth points to _secure, and _api points to _auth and _device, so
  // the later members must be destroyed before the ones they use.
  FakeSecureStore _secure;
  std::shared_ptr<FakePreferenceStore> _preferences = std::make_shared<FakePreferenceStore>();
  devserver::DevServer _server;
  DeviceInfoService _device;
  std::unique_ptr<AuthService> _auth;
  std::unique_ptr<ApiService> _api;
  QByteArray _bigItems;
  QByteArray _groupsBody;
  QList<std::pair<QString, QByteArray>> _groupBodies;
  QList<EquipmentItem> _items;
};

// Built on the first call, which starts the server and signs in through an event loop, so call it
// after QApplication exists and before a timed loop begins.
EquipmentBench& equipmentBench() {
  static EquipmentBench instance;
  return instance;
}

// The group detail over the 5,000 items, loaded and shown at a desktop width (three columns).
std::unique_ptr<EquipmentGroupDetailScreen> openGroupDetail(EquipmentBench& b) {
  b.scriptGroupItems();
  EquipmentGroupDetailScreen::Services services;
  services.api = &b.api();
  EquipmentGroup group;
  // Id 1 has to match the path in scriptGroupItems.
  group.nId = 1;
  group.sName = QStringLiteral("Kuchyně");
  auto screen = std::make_unique<EquipmentGroupDetailScreen>(services, group);
  screen->resize(1200, 800);
  screen->show();
  QElapsedTimer waited;
  waited.start();
  // The item count is tested as well as isLoading(), so the loop does not end early if loading has
  // not begun yet. After 30 seconds it gives up, and the caller gets nullptr.
  while ((screen->isLoading() || screen->items().size() != kItems) && waited.elapsed() < 30000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  if (screen->items().size() != kItems) return nullptr;
  QCoreApplication::processEvents();
  if (screen->bodyState() != u"list") return nullptr;
  return screen;
}

void BM_YardstickBareFilter(benchmark::State& state) {
  EquipmentBench& b = equipmentBench();
  QElapsedTimer timer;
  qint64 ns = 0;
  for (auto _ : state) {
    // A separate timer runs beside the library's own, because main needs the figures as plain
    // numbers for the ratios.
    timer.start();
    for (qsizetype n = 1; n <= kTyped.size(); ++n) {
      EquipmentGroupItemFilters filters;
      filters.query = kTyped.left(n);
      benchmark::DoNotOptimize(filterEquipmentGroupItems(b.items(), filters).size());
    }
    ns += timer.nsecsElapsed();
  }
  // Total nanoseconds to seconds per key: 900 ms over 10 iterations of nine keys gives 0.01 s,
  // shown as 10 ms/key.
  gBareFilter = ns / 1e9 / double(state.iterations()) / double(kTyped.size());
  state.counters["ms/key"] = gBareFilter * 1e3;
}

void BM_GroupDetailFilterPerKeystroke(benchmark::State& state) {
  EquipmentBench& b = equipmentBench();
  const auto screen = openGroupDetail(b);
  if (!screen) {
    // Leaves gKeystroke at 0, so main prints no ratio for it.
    state.SkipWithError("the group did not load");
    return;
  }
  QElapsedTimer timer;
  qint64 ns = 0;
  for (auto _ : state) {
    timer.start();
    for (qsizetype n = 1; n <= kTyped.size(); ++n) {
      screen->searchField()->setText(kTyped.left(n));
      // Inside the timed part, so work the text change posts to the event loop counts towards the
      // keystroke.
      QCoreApplication::processEvents();
    }
    ns += timer.nsecsElapsed();
    state.PauseTiming();
    // Back to the unfiltered list, untimed, so the first key of the next iteration starts from the
    // 5,000 items again.
    screen->searchField()->clear();
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
  gKeystroke = ns / 1e9 / double(state.iterations()) / double(kTyped.size());
  state.counters["ms/key"] = gKeystroke * 1e3;
}

void BM_YardstickPlainListPaint(benchmark::State& state) {
  QStringList names;
  for (int i = 1; i <= kItems; ++i) names << QStringLiteral("Kotlík %1").arg(i);
  QStringListModel model(names);
  QListView view;
  view.setModel(&model);
  view.setViewMode(QListView::IconMode);
  view.setWrapping(true);
  view.setUniformItemSizes(true);
  // The same size as the group detail screen, so both paint equal areas.
  view.resize(1200, 800);
  view.show();
  // Lets the view handle its show and layout events before timing starts.
  QCoreApplication::processEvents();
  QElapsedTimer timer;
  qint64 ns = 0;
  for (auto _ : state) {
    timer.start();
    const QPixmap frame = view.grab();
    benchmark::DoNotOptimize(frame.width());
    ns += timer.nsecsElapsed();
  }
  gPlainPaint = ns / 1e9 / double(state.iterations());
  state.counters["ms"] = gPlainPaint * 1e3;
}

void BM_GroupDetailGridViewportPaint(benchmark::State& state) {
  EquipmentBench& b = equipmentBench();
  const auto screen = openGroupDetail(b);
  if (!screen) {
    state.SkipWithError("the group did not load");
    return;
  }
  QElapsedTimer timer;
  qint64 ns = 0;
  for (auto _ : state) {
    timer.start();
    // Grabs the whole screen widget, so whatever surrounds the grid is painted and timed too.
    const QPixmap frame = screen->grab();
    benchmark::DoNotOptimize(frame.width());
    ns += timer.nsecsElapsed();
  }
  gGridPaint = ns / 1e9 / double(state.iterations());
  state.counters["ms"] = gGridPaint * 1e3;
}

// The paths are taken by value so that they live in the coroutine's frame across each co_await.
QCoro::Task<void> serialGets(ApiService* api, QStringList paths) {
  for (const QString& path : paths) {
    http::RequestOptions options;
    options.method = "GET";
    options.path = path;
    // Awaited before the next request is sent, so no two overlap. The answer is dropped, so the
    // yardstick has no item parsing of its own.
    co_await api->send(std::move(options));
  }
}

void BM_YardstickSerialListGets(benchmark::State& state) {
  EquipmentBench& b = equipmentBench();
  QElapsedTimer timer;
  qint64 ns = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Scripted again for each iteration, outside both clocks.
    b.scriptSearch();
    state.ResumeTiming();
    timer.start();
    QCoro::waitFor(serialGets(&b.api(), b.paths()));
    ns += timer.nsecsElapsed();
  }
  gSerialGets = ns / 1e9 / double(state.iterations());
  state.counters["ms"] = gSerialGets * 1e3;
}

void BM_BarcodeSearchOverGroups(benchmark::State& state) {
  EquipmentBench& b = equipmentBench();
  QElapsedTimer timer;
  qint64 ns = 0;
  for (auto _ : state) {
    state.PauseTiming();
    b.scriptSearch();
    state.ResumeTiming();
    timer.start();
    // The code is typed in lower case with spaces around it, while the item is stored as "B-25100"
    // (group 25, i = 100). Finding it requires the search to ignore both differences.
    const EquipmentBarcodeSearch found =
        QCoro::waitFor(b.api().searchEquipmentByBarcode(QStringLiteral(" b-25100 ")));
    ns += timer.nsecsElapsed();
    // Checked after the timer is read. A search that stopped early or missed the item would look
    // fast, so it is reported as an error and gSearch stays 0.
    if (found.groupsById.size() != kGroups || found.items.size() != 1) {
      state.SkipWithError("the search did not see every group or missed the code");
      return;
    }
  }
  gSearch = ns / 1e9 / double(state.iterations());
  state.counters["ms"] = gSearch * 1e3;
}

// Benchmarks run in the order registered, so each yardstick precedes the figure it is compared
// with. Real time is reported because CPU time would leave out waiting on the network.
BENCHMARK(BM_YardstickBareFilter)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GroupDetailFilterPerKeystroke)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_YardstickPlainListPaint)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GroupDetailGridViewportPaint)
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_YardstickSerialListGets)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BarcodeSearchOverGroups)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // Must be set before QApplication is constructed, which is when Qt picks its platform plugin.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("orvik-equipment-bench"));
  QCoreApplication::setOrganizationName(QStringLiteral("orvik"));
  QTemporaryDir home;
  // Set before the first benchmark builds the fixture, so data files go to the temporary folder,
  // which is removed when main returns.
  qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // A figure is still 0 when its benchmark was filtered out on the command line or skipped with an
  // error; the test then drops the line and avoids dividing by zero.
  if (gBareFilter > 0 && gKeystroke > 0)
    std::printf("group detail per keystroke over %d items: %.2f ms; / the bare filter: %.2f\n",
                kItems, gKeystroke * 1e3, gKeystroke / gBareFilter);
  if (gPlainPaint > 0 && gGridPaint > 0)
    std::printf("card grid viewport painted: %.2f ms; / a plain icon list: %.2f\n",
                gGridPaint * 1e3, gGridPaint / gPlainPaint);
  if (gSerialGets > 0 && gSearch > 0)
    std::printf("barcode search over %d groups of %d: %.2f ms; / the same lists one by one: %.2f\n",
                kGroups, kGroupItems, gSearch * 1e3, gSearch / gSerialGets);
  return 0;
}
