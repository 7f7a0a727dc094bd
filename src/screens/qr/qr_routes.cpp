#include "screens/qr/qr_routes.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QTime>

#include "app/app_provider_registry.h"
#include "providers/qr_games_provider.h"
#include "screens/auth/auth_routes.h"
#include "screens/placeholder_screen.h"
#include "screens/qr/qr_debug_screen.h"
#include "services/diagnostics/file_log.h"

namespace {

QWidget* qrPlaceholder(const QString& name, PlaceholderScreen::Arguments args = {}) {
  return new PlaceholderScreen(name, std::move(args));
}

AppRoute qrPlain(const QString& path, const QString& screen, QList<AppRoute> children = {}) {
  return AppRoute{path, [screen](const RouteState&) { return qrPlaceholder(screen); },
                  std::move(children)};
}

AppRoute qrWithId(const QString& path, const QString& screen) {
  return AppRoute{path, [screen](const RouteState& state) {
                    return qrPlaceholder(
                        screen, {{QStringLiteral("gameId"),
                                  QString::number(state.intParam(QStringLiteral("gameId")))}});
                  }};
}

AppRoute qrGameRoute(const QString& path, const QString& screen, QList<AppRoute> children = {}) {
  return AppRoute{path,
                  [screen](const RouteState& state) -> QWidget* {
                    const std::optional<QrGameRouteArguments> resolved = qrGameFor(state);
                    if (!resolved) return qrPlaceholder(QStringLiteral("QrGamesScreen"));
                    return qrPlaceholder(
                        screen, {{QStringLiteral("gameId"), QString::number(resolved->game->nId)},
                                 {QStringLiteral("position"),
                                  resolved->position ? QStringLiteral("%1,%2")
                                                           .arg(resolved->position->latitude)
                                                           .arg(resolved->position->longitude)
                                                     : QStringLiteral("none")}});
                  },
                  std::move(children)};
}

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

}  // namespace

std::optional<QrGameRouteArguments> qrGameFor(const RouteState& state) {
  QrGameRouteArguments resolved;
  resolved.gameId = state.intParam(QStringLiteral("gameId"));
  if (const auto* extra = state.extraAs<QrGameRouteExtra>()) {
    resolved.game = extra->game;
    resolved.position = extra->position;
  }
  if (!resolved.game) resolved.game = findLoadedQrGame(resolved.gameId);
  if (!resolved.game) return std::nullopt;
  return resolved;
}

std::optional<QrGame> findLoadedQrGame(qint64 id) {
  QrGamesProvider* games = AppProviderRegistry::lookup<QrGamesProvider>();
  if (!games) return std::nullopt;
  for (const QrGame& game : games->games()) {
    if (game.nId == id) return game;
  }
  return std::nullopt;
}

AppRoute qrGamesRoute() {
  return AppRoute{
      QStringLiteral("qr"),
      [](const RouteState&) { return qrPlaceholder(QStringLiteral("QrGamesScreen")); },
      {qrPlain(QStringLiteral("manage"), QStringLiteral("QrManageScreen"),
               {qrLoginCodesRoute(),
                qrWithId(QStringLiteral(":gameId"), QStringLiteral("QrManageGameDetailScreen"))}),
       qrGameRoute(QStringLiteral(":gameId"), QStringLiteral("GameDetailScreen"),
                   {qrGameRoute(QStringLiteral("scan"), QStringLiteral("ScanScreen"))})}};
}

QList<AppRoute> qrHomeRoutes() {
  return {AppRoute{QStringLiteral("qr-debug/:gameId"),
                   [](const RouteState& state) -> QWidget* {
                     return new QrDebugScreen(state.intParam(QStringLiteral("gameId")));
                   }},
          AppRoute{QStringLiteral("qr-scan/:code"), [](const RouteState& state) {
                     return qrPlaceholder(
                         QStringLiteral("DeepLinkScanScreen"),
                         {{QStringLiteral("code"), state.param(QStringLiteral("code"))}});
                   }}};
}

QList<RenderEntry> qrRenderEntries() {
  const auto demoLog = [] {
    writeDemoQrLog();
    return std::any();
  };
  RenderEntry clear =
      clickingEntry(QStringLiteral("qr-debug-clear"), QStringLiteral("/home/qr-debug/1"),
                    QStringLiteral("Smazat log"));
  clear.extra = demoLog;
  return {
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
  };
}
