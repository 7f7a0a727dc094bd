#include "screens/qr/qr_render_entries.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QTime>
#include <QTimer>
#include <stdexcept>

#include "config/api_config.h"
#include "models/diary/pending_changes.h"
#include "platform/camera_scanner/camera_source.h"
#include "platform/camera_scanner/fake_camera_source.h"
#include "platform/location/fake_position_source.h"
#include "platform/location/position_source.h"
#include "providers/diary/data_provider.h"
#include "providers/qr_games_provider.h"
#include "registry/app_provider_registry.h"
#include "screens/auth/auth_routes.h"
#include "screens/auth/login_approve_scan_screen.h"
#include "screens/placeholder_screen.h"
#include "screens/qr/deep_link_scan_screen.h"
#include "screens/qr/game_detail_screen.h"
#include "screens/qr/manage/qr_manage_game_detail_screen.h"
#include "screens/qr/manage/qr_manage_screen.h"
#include "screens/qr/qr_debug_screen.h"
#include "screens/qr/qr_games_screen.h"
#include "screens/qr/qr_routes.h"
#include "screens/qr/scan_screen.h"
#include "services/auth/auth_service.h"
#include "services/diagnostics/file_log.h"
#include "utils/spawn.h"
#include "utils/timed_wait.h"
#include "widgets/qr/camera_scan_view.h"
#include "widgets/qr/qr_scan_result_sheet.h"

namespace {

// The QR games' holder of the run, or null.
QrGamesProvider* qrGamesHolder() { return AppProviderRegistry::lookup<QrGamesProvider>(); }

// The QR log of the pictures: game 1's online scan, queued scan and failed send on a July
// afternoon, and a line of game 12 that game 1's page must not show. Written at once (the log's
// own writes run behind the page's first read), over whatever an earlier rendering left.
void writeDemoQrLog() {
  FileLog& log = QrLog::instance();
  const QString path = log.currentPath();
  if (path.isEmpty()) return;
  QFile::remove(path + QStringLiteral(".1"));
  QFile::remove(path);
  const auto at = [](int h, int m, int s) {
    return QDateTime(QDate(2026, 7, 5), QTime(h, m, s)).toMSecsSinceEpoch();
  };
  struct Line {
    qint64 ts;
    const char* event;
    const char* detail;
  };
  const Line lines[] = {
      {at(14, 3, 9), "scan-online-ok", "gameId=1 code=LES-1 accepted=true"},
      {at(14, 5, 12), "scan-online-ok", "gameId=12 code=REKA-1 accepted=true"},
      {at(14, 21, 40), "scan-enqueued", "gameId=1 code=LES-2"},
      {at(14, 22, 3), "sync-error", "gameId=1 count=1: HTTP null null (connection error)"},
  };
  for (const Line& line : lines) {
    FileLog::writeLine(
        path,
        FileLog::formatLine(line.ts, QStringLiteral("app"), QString::fromLatin1(line.event),
                            QString::fromLatin1(line.detail)) +
            '\n',
        log.maxBytes());
  }
}

// The demo's free game, as its page hands it on to the scan screen.
QrGameRouteExtra demoQrGameExtra() {
  QrGame game;
  game.nId = 1;
  game.sName = QStringLiteral("Lesní stezka");
  game.sMode = QStringLiteral("free");
  return QrGameRouteExtra{game, std::nullopt};
}

// What the pictures' camera sees: a table with a sheet of paper on it, no code yet.
QImage demoCameraPicture() {
  QImage image(1280, 720, QImage::Format_RGB32);
  QPainter painter(&image);
  QLinearGradient wood(0, 0, 1280, 720);
  wood.setColorAt(0, QColor(0x8d, 0x6e, 0x63));
  wood.setColorAt(1, QColor(0x5d, 0x40, 0x37));
  painter.fillRect(image.rect(), wood);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.translate(640, 360);
  painter.rotate(-8);
  painter.fillRect(QRect(-260, -200, 520, 400), QColor(0xf5, 0xf5, 0xf0));
  return image;
}

// The scan page's camera in the pictures: started by the page, it shows the demo picture.
class DemoCameraSource : public FakeCameraSource {
 public:
  void start() override {
    FakeCameraSource::start();
    QTimer::singleShot(0, this, [this] { show(demoCameraPicture()); });
  }
};

}  // namespace

namespace {

// The management detail of a demo game, opened from its card (so the list has been loaded), on
// the tab `tab` (empty: the first).
bool openManagedGame(QWidget* page, const QString& game, const QString& tab = {}) {
  using namespace render_steps;
  QWidget* root = page->window();
  // Each step waits for what it needs to find; the picture itself waits for the page to settle.
  if (!clickButton(root, game)) return false;
  if (tab.isEmpty()) return true;
  QDeadlineTimer deadline(5000);
  while (!chooseTab(root, tab)) {
    if (deadline.hasExpired()) return false;
    wait(20);
  }
  return true;
}

RenderEntry managedGameEntry(const char* name, const char* game, const char* tab,
                             const char* button, RenderCoverage coverage) {
  const QString gameName = QString::fromUtf8(game);
  const QString tabName = QString::fromUtf8(tab);
  const QString buttonName = QString::fromUtf8(button);
  return RenderEntry{QString::fromLatin1(name),
                     QStringLiteral("/home/games/qr/manage"),
                     RenderAccount::leader,
                     {},
                     [gameName, tabName, buttonName](QWidget* page) {
                       if (!openManagedGame(page, gameName, tabName)) return false;
                       if (buttonName.isEmpty()) return true;
                       return render_steps::clickButton(page->window(), buttonName);
                     },
                     coverage};
}

// The games list after one download answered by `loader` (then the server's again): a failure
// leaves the cached list with its banner, an empty answer the empty list.
RenderEntry reloadedGamesEntry(const char* name, QrGamesProvider::GamesLoader loader,
                               RenderCoverage coverage) {
  // A position refused, so that its banner shows too.
  const auto refused = [] {
    QrGamesScreen::Services services = QrGamesScreen::Services::system();
    services.position = []() -> QCoro::Task<std::unique_ptr<PositionSource>> {
      auto source = std::make_unique<FakePositionSource>();
      source->permission = LocationPermission::denied;
      source->afterRequest = LocationPermission::denied;
      co_return source;
    };
    return std::any(services);
  };
  return RenderEntry{QString::fromLatin1(name),
                     QStringLiteral("/home/games/qr"),
                     RenderAccount::camper,
                     refused,
                     [loader](QWidget* page) {
                       QrGamesProvider* games = qrGamesHolder();
                       if (!games) return false;
                       render_steps::wait(800);
                       games->setGamesLoader(loader);
                       const bool clicked =
                           render_steps::clickButton(page->window(), QStringLiteral("Obnovit"));
                       render_steps::wait(800);
                       games->setGamesLoader({});
                       return clicked;
                     },
                     coverage};
}

}  // namespace

// The game pages' pictures.
namespace qr_routes_detail {

// A demo game as the games list hands it on: running (so with its scan button).
QrGameRouteExtra runningDemoGame(qint64 id, const char* name, const char* mode) {
  QrGame game;
  game.nId = id;
  game.sName = QString::fromUtf8(name);
  game.sMode = QString::fromLatin1(mode);
  game.dtStarted = QDateTime::currentDateTimeUtc().addSecs(-3600);
  return QrGameRouteExtra{game, std::nullopt};
}

// The tab `label` of a game's page: the tab bar when narrow, the side list when wide.
bool chooseGameTab(QWidget* page, const QString& label) {
  QWidget* root = page->window();
  render_steps::wait(800);
  const bool chosen =
      render_steps::chooseTab(root, label) || render_steps::clickButton(root, label);
  render_steps::wait(400);
  return chosen;
}

// A game's page with `open` run on it once it has loaded.
RenderEntry gamePageEntry(const char* name, qint64 id, const char* game, const char* mode,
                          std::function<bool(QWidget*)> open, RenderCoverage coverage) {
  const QrGameRouteExtra extra = runningDemoGame(id, game, mode);
  return RenderEntry{QString::fromLatin1(name), QStringLiteral("/home/games/qr/%1").arg(id),
                     RenderAccount::camper,     [extra] { return std::any(extra); },
                     std::move(open),           coverage};
}

// The demo camper's checkpoint `code` of game `id` found (a second scan is refused as a
// duplicate: still found), then the game loaded again.
bool findCheckpoint(QWidget* page, qint64 id, const QString& code) {
  QrGamesProvider* games = qrGamesHolder();
  auto* screen = qobject_cast<GameDetailScreen*>(page);
  if (!games || !screen) return false;
  render_steps::wait(600);
  spawn(
      [](QPointer<QrGamesProvider> holder, qint64 game, QString scanned) -> QCoro::Task<void> {
        if (holder) co_await holder->scan(scanned, game);
        if (holder) co_await holder->loadGame(game);
      }(games, id, code),
      QStringLiteral("qr-game-found"), ErrorKind::caught);
  render_steps::wait(1200);
  return true;
}

bool findFirstCheckpoint(QWidget* page) { return findCheckpoint(page, 1, QStringLiteral("LES-1")); }

}  // namespace qr_routes_detail

QList<RenderEntry> qrRenderEntries() {
  const QString manage = QStringLiteral("/home/games/qr/manage");
  using C = RenderCoverage;
  RenderEntry list{QStringLiteral("qr-manage"), manage};
  const auto demoLog = [] {
    writeDemoQrLog();
    return std::any();
  };
  RenderEntry clear =
      clickingEntry(QStringLiteral("qr-debug-clear"), QStringLiteral("/home/qr-debug/1"),
                    QStringLiteral("Smazat log"));
  clear.extra = demoLog;
  const auto demoGame = [] { return std::any(demoQrGameExtra()); };
  const QString scanAt = QStringLiteral("/home/games/qr/1/scan");
  // The accepted sheet as the server's answer shows it; it stays up while it is pictured.
  RenderEntry accepted{QStringLiteral("qr-scan-accepted"),
                       scanAt,
                       RenderAccount::camper,
                       demoGame,
                       [](QWidget* page) {
                         QrScanResult answer;
                         answer.bAccepted = true;
                         answer.nPointsAwarded = 20;
                         answer.sLabel = QStringLiteral("Posed");
                         QrResultSheetServices services;
                         services.closeWait = ownedTimedWait(qApp);
                         spawn(showQrScanResultSheet(page, answer, services),
                               QStringLiteral("qr-scan-accepted"), ErrorKind::caught);
                         return true;
                       },
                       RenderCoverage::sheet};
  // A code the stand-in knows in no game: its refusal.
  RenderEntry rejected{QStringLiteral("qr-scan-rejected"),
                       scanAt,
                       RenderAccount::camper,
                       demoGame,
                       [](QWidget* page) {
                         auto* field =
                             page->findChild<QLineEdit*>(QStringLiteral("checkpointCode"));
                         if (!field) return false;
                         field->setText(QStringLiteral("NEZNAMY-7"));
                         return render_steps::clickButton(page, QStringLiteral("Odeslat"));
                       },
                       RenderCoverage::sheet};
  // The deep link's page with the answer `answer` (none: the send failed), narrow.
  const auto linkAnswered = [](const char* name, const char* code,
                               std::optional<QrScanResult> answer) {
    const auto services = [answer] {
      DeepLinkScanScreen::Services given = DeepLinkScanScreen::Services::fromRegistry();
      given.scan = [answer](QString) -> QCoro::Task<std::optional<QrScanResult>> {
        co_return answer;
      };
      return std::any(given);
    };
    return RenderEntry{QString::fromLatin1(name),
                       QStringLiteral("/home/qr-scan/") + QString::fromLatin1(code),
                       RenderAccount::camper,
                       services,
                       {},
                       RenderCoverage::narrow};
  };
  QrScanResult acceptedLink;
  acceptedLink.bAccepted = true;
  acceptedLink.nPointsAwarded = 10;
  acceptedLink.sLabel = QStringLiteral("Stará lípa");
  QrScanResult refusedLink;
  refusedLink.sReason = QStringLiteral("duplicate");
  const auto demoGameWithCamera = [] {
    QrGameRouteExtra extra = demoQrGameExtra();
    extra.camera = [] { return std::make_unique<DemoCameraSource>(); };
    return std::any(extra);
  };
  const QrGamesProvider::GamesLoader unreachable = []() -> QCoro::Task<QList<QrGame>> {
    throw std::runtime_error("offline");
    co_return {};
  };
  const QrGamesProvider::GamesLoader none = []() -> QCoro::Task<QList<QrGame>> { co_return {}; };
  return {
      RenderEntry{QStringLiteral("qr-games"), QStringLiteral("/home/games/qr"),
                  RenderAccount::camper},
      reloadedGamesEntry("qr-games-offline", unreachable, C::narrow),
      reloadedGamesEntry("qr-games-empty", none, C::narrow),
      qr_routes_detail::gamePageEntry("qr-game", 1, "Lesní stezka", "free", {}, C::full),
      qr_routes_detail::gamePageEntry(
          "qr-game-grid", 1, "Lesní stezka", "free",
          [](QWidget* page) {
            render_steps::wait(800);
            return render_steps::clickButton(page->window(),
                                             QStringLiteral("Zobrazit jako dlaždice"));
          },
          C::full),
      qr_routes_detail::gamePageEntry(
          "qr-game-found", 1, "Lesní stezka", "free",
          [](QWidget* page) {
            if (!qr_routes_detail::findFirstCheckpoint(page)) return false;
            // The header counts, so the English label is not among the known ones.
            const bool opened =
                render_steps::activateRowShowing(page->window(), QStringLiteral("Nalezené (1)")) ||
                render_steps::activateRowShowing(page->window(), QStringLiteral("Found (1)"));
            render_steps::wait(400);
            return opened;
          },
          C::narrow),
      qr_routes_detail::gamePageEntry(
          "qr-game-scoreboard", 1, "Lesní stezka", "free",
          [](QWidget* page) {
            return qr_routes_detail::findFirstCheckpoint(page) &&
                   qr_routes_detail::chooseGameTab(page, QStringLiteral("Scoreboard"));
          },
          C::full),
      qr_routes_detail::gamePageEntry(
          "qr-game-progress", 1, "Lesní stezka", "free",
          [](QWidget* page) {
            return qr_routes_detail::findFirstCheckpoint(page) &&
                   qr_routes_detail::chooseGameTab(page, QStringLiteral("Můj postup"));
          },
          C::full),
      // The stand-in numbers games, checkpoints and teams from one counter: the team game,
      // after two games of three checkpoints each, is 9.
      qr_routes_detail::gamePageEntry(
          "qr-game-scoreboard-team", 9, "Týmová výprava", "team",
          [](QWidget* page) {
            return qr_routes_detail::chooseGameTab(page, QStringLiteral("Scoreboard"));
          },
          C::narrow),
      // A scanner's second code while the first one's answer hangs: the line that it waits. Codes
      // of no game, so that the answers coming after the picture change nothing pictured later.
      qr_routes_detail::gamePageEntry(
          "qr-game-wedge-waiting", 1, "Lesní stezka", "free",
          [](QWidget* page) {
            auto* screen = qobject_cast<GameDetailScreen*>(page);
            if (!screen) return false;
            render_steps::wait(800);
            if (!render_steps::holdAnswers(QStringLiteral("/api/v2/qr/scan"))) return false;
            spawn(screen->handleHwScan(QStringLiteral("LES-8")),
                  QStringLiteral("qr-game-wedge-waiting"), ErrorKind::caught);
            spawn(screen->handleHwScan(QStringLiteral("LES-9")),
                  QStringLiteral("qr-game-wedge-waiting"), ErrorKind::caught);
            render_steps::wait(400);
            return !screen->waitingCodes().isEmpty();
          },
          C::full),
      qr_routes_detail::gamePageEntry(
          "qr-game-viewer", 1, "Lesní stezka", "free",
          [](QWidget* page) {
            auto* screen = qobject_cast<GameDetailScreen*>(page);
            if (!screen) return false;
            render_steps::wait(600);
            // Two pictures of the stand-in and one that never comes.
            const QString base = ApiConfig::currentBaseUrl();
            spawn(screen->openViewer({base + QStringLiteral("/api/v2/quiz/media/burn.png"),
                                      base + QStringLiteral("/api/v2/quiz/media/missing.png"),
                                      base + QStringLiteral("/api/v2/quiz/media/burn.png")},
                                     0),
                  QStringLiteral("qr-game-viewer"), ErrorKind::caught);
            render_steps::wait(1000);
            return true;
          },
          C::sheet),
      // Last of the game's pages: the three scans stay queued for whatever comes after.
      qr_routes_detail::gamePageEntry(
          "qr-game-queued", 1, "Lesní stezka", "free",
          [](QWidget* page) {
            QrGamesProvider* games = qrGamesHolder();
            if (!games) return false;
            render_steps::wait(600);
            if (games->pendingCountForGame(1) < 3) {
              for (const char* code : {"LES-2", "LES-3", "LES-9"}) {
                PendingQrScan scan;
                scan.nId = 1;
                scan.sCode = QString::fromLatin1(code);
                scan.dtScannedAt = QDateTime::currentDateTime();
                spawn(games->enqueueScan(scan), QStringLiteral("qr-game-queued"),
                      ErrorKind::caught);
              }
            }
            render_steps::wait(600);
            return games->pendingCountForGame(1) >= 3 &&
                   page->findChild<QWidget*>(QStringLiteral("qrPendingBanner"));
          },
          C::narrow),
      RenderEntry{QStringLiteral("qr-scan"), scanAt, RenderAccount::camper, demoGame},
      RenderEntry{QStringLiteral("qr-scan-camera"), scanAt, RenderAccount::camper,
                  demoGameWithCamera,
                  [](QWidget* page) {
                    auto* screen = qobject_cast<ScanScreen*>(page);
                    return screen && screen->cameraView() && screen->cameraView()->showsPicture();
                  }},
      accepted,
      rejected,
      // The web sign-in approval's scan page, with the same demo camera.
      RenderEntry{QStringLiteral("login-approve-scan-camera"),
                  QStringLiteral("/home/login-approve-scan"), RenderAccount::leader,
                  [] {
                    LoginApproveScanScreen::Services services;
                    services.reader.camera = [] { return std::make_unique<DemoCameraSource>(); };
                    return std::any(services);
                  },
                  [](QWidget* page) {
                    auto* screen = qobject_cast<LoginApproveScanScreen*>(page);
                    return screen && screen->reader()->cameraView() &&
                           screen->reader()->cameraView()->showsPicture();
                  },
                  RenderCoverage::sheet},
      RenderEntry{QStringLiteral("qr-scan-link"), QStringLiteral("/home/qr-scan/neznamy-7"),
                  RenderAccount::camper},
      linkAnswered("qr-scan-link-failed", "les-2", std::nullopt),
      linkAnswered("qr-scan-link-accepted", "les-2", acceptedLink),
      linkAnswered("qr-scan-link-refused", "les-1", refusedLink),
      RenderEntry{QStringLiteral("qr-debug"), QStringLiteral("/home/qr-debug/1"),
                  RenderAccount::leader, demoLog},
      // A game nothing was logged for.
      RenderEntry{QStringLiteral("qr-debug-empty"),
                  QStringLiteral("/home/qr-debug/999"),
                  RenderAccount::leader,
                  {},
                  {},
                  RenderCoverage::narrow},
      clear,
      list,
      menuEntry(QStringLiteral("qr-manage-menu"), manage, QStringLiteral("Akce")),
      clickingEntry(QStringLiteral("qr-manage-new"), manage, QStringLiteral("Vytvořit hru")),
      // The forest's checkpoints with their pictures (the third has none), the river's without.
      managedGameEntry("qr-manage-detail", "Lesní stezka", "", "", C::full),
      managedGameEntry("qr-manage-detail-plain", "Poklad u řeky", "", "", C::full),
      managedGameEntry("qr-manage-checkpoint-new", "Lesní stezka", "", "Přidat stanoviště",
                       C::sheet),
      managedGameEntry("qr-manage-teams", "Týmová výprava", "Týmy", "", C::full),
      managedGameEntry("qr-manage-teams-free", "Lesní stezka", "Týmy", "", C::narrow),
      managedGameEntry("qr-manage-team-new", "Týmová výprava", "Týmy", "Přidat tým", C::sheet),
      managedGameEntry("qr-manage-assign", "Týmová výprava", "Týmy", "Přiřadit členy", C::sheet),
      managedGameEntry("qr-manage-stickers", "Lesní stezka", "Nálepky", "", C::full),
      managedGameEntry("qr-manage-stickers-generate", "Lesní stezka", "Nálepky",
                       "Generovat nálepky", C::sheet),
  };
}
