/*
 * Builds the route subtree of the QR games and two further routes for the QR log and for scan
 * links, each builder turning a RouteState into a page widget. A game's page and its scan page
 * both resolve their game through qrGameFor, which takes the game handed on with the navigation or
 * else searches the loaded ones; when neither has it, the games list appears at that address. The
 * registry is looked up when a page is built, not when the routes are, so the table can be made
 * before the services exist. Without a registry the list, game and management pages give way to
 * placeholders.
 */
#include "screens/qr/qr_routes.h"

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
#include "screens/qr/scan_screen.h"
#include "services/auth/auth_service.h"
#include "services/diagnostics/file_log.h"
#include "utils/spawn.h"
#include "utils/timed_wait.h"
#include "widgets/qr/camera_scan_view.h"
#include "widgets/qr/qr_scan_result_sheet.h"

namespace {

// Declared ahead of its body because the list and game builders below already call it.
QrGamesProvider* qrGamesHolder();

QWidget* qrPlaceholder(const QString& name, PlaceholderScreen::Arguments args = {}) {
  return new PlaceholderScreen(name, std::move(args));
}

// The player's games list; without the service graph (the route table's own tests) its stand-in.
// The pictures hand in the services they show (a position source that refuses).
QWidget* qrGamesList(const RouteState& state) {
  if (!AppProviderRegistry::instance()) return qrPlaceholder(QStringLiteral("QrGamesScreen"));
  const auto* given = state.extraAs<QrGamesScreen::Services>();
  return new QrGamesScreen(qrGamesHolder(), given ? *given : QrGamesScreen::Services::system());
}

// The player's page of a game: the game from the extra value or the games loaded, else the list.
AppRoute qrGameRoute(QList<AppRoute> children) {
  return AppRoute{
      QStringLiteral(":gameId"),
      [](const RouteState& state) -> QWidget* {
        // Resolving comes before the registry check because a game handed on as the extra value
        // needs no services, so the placeholder can still report its id and position.
        const std::optional<QrGameRouteArguments> resolved = qrGameFor(state);
        if (!resolved) return qrGamesList(state);
        if (!AppProviderRegistry::instance()) {
          const QString position = resolved->position ? QStringLiteral("%1,%2")
                                                            .arg(resolved->position->latitude)
                                                            .arg(resolved->position->longitude)
                                                      : QStringLiteral("none");
          return qrPlaceholder(QStringLiteral("GameDetailScreen"),
                               {{QStringLiteral("gameId"), QString::number(resolved->game->nId)},
                                {QStringLiteral("position"), position}});
        }
        // Dereferencing the game needs no further check: qrGameFor returns a value only when a
        // game was found.
        return new GameDetailScreen(qrGamesHolder(), *resolved->game, resolved->position,
                                    GameDetailScreen::Services::system());
      },
      std::move(children)};
}

// The scan page under a game's address, as in "/home/games/qr/1/scan". It resolves the game again
// from its own state and relies on nothing the parent page holds.
AppRoute qrScanRoute() {
  return AppRoute{QStringLiteral("scan"), [](const RouteState& state) -> QWidget* {
                    std::optional<QrGameRouteArguments> resolved = qrGameFor(state);
                    // A game that cannot be resolved: the games list, as for its page.
                    if (!resolved) return qrGamesList(state);
                    // The id is read before the game is moved into the screen below, since the
                    // services are built for that id.
                    const qint64 id = resolved->game->nId;
                    ScanScreen::Services services = ScanScreen::Services::fromRegistry(id);
                    // Only a camera handed on with the navigation replaces the reader's one; an
                    // empty function leaves what fromRegistry set.
                    if (resolved->camera) services.reader.camera = resolved->camera;
                    return new ScanScreen(std::move(*resolved->game), resolved->position,
                                          std::move(services));
                  }};
}

QrGamesProvider* qrGamesHolder() {
  AppProviderRegistry* registry = AppProviderRegistry::instance();
  return registry ? registry->read<QrGamesProvider>() : nullptr;
}

// Who may be put into a QR team: the campers as loaded now.
QList<Camper> qrCampers() {
  AppProviderRegistry* registry = AppProviderRegistry::instance();
  DataProvider* data = registry ? registry->read<DataProvider>() : nullptr;
  QList<Camper> campers;
  if (!data) return campers;
  for (const auto& camper : data->campers()) {
    // Null entries are skipped and the others copied, so the result does not depend on the
    // provider's list afterwards.
    if (camper) campers << *camper;
  }
  return campers;
}

AppRoute qrManageRoute() {
  const auto detail = AppRoute{
      QStringLiteral(":gameId"), [](const RouteState& state) -> QWidget* {
        if (!AppProviderRegistry::instance()) {
          return qrPlaceholder(QStringLiteral("QrManageGameDetailScreen"),
                               {{QStringLiteral("gameId"),
                                 QString::number(state.intParam(QStringLiteral("gameId")))}});
        }
        // The instance is used unchecked here because the branch above has already returned when
        // there is none.
        AuthService* auth = AppProviderRegistry::instance()->read<AuthService>();
        QrPictureView::Token token;
        // The token is asked for on each call instead of being fetched once when the page is
        // built. The lambda keeps a bare pointer, so the service has to outlive the page; without
        // a service the function stays empty.
        if (auth) token = [auth] { return auth->getAccessToken(); };
        // qrCampers is passed as a function, not as its result, so the page reads the campers
        // loaded at the time it calls it.
        return new QrManageGameDetailScreen(
            qrGamesHolder(), state.intParam(QStringLiteral("gameId")), qrCampers, token);
      }};
  return AppRoute{QStringLiteral("manage"),
                  [](const RouteState&) -> QWidget* {
                    // Without the service graph (the route table's own tests) the stand-in shows.
                    if (!AppProviderRegistry::instance()) {
                      return qrPlaceholder(QStringLiteral("QrManageScreen"));
                    }
                    return new QrManageScreen(qrGamesHolder(),
                                              [](const QString& path) { pushTo(path); });
                  },
                  {qrLoginCodesRoute(), detail}};
}

}  // namespace

// A game handed on wins over the loaded list and its id is not compared with the path, so whoever
// navigates must keep the two in step. Position and camera come from the extra value alone: an
// address opened without one, whose game 1 is found in the loaded list, yields that game with no
// position and no camera.
std::optional<QrGameRouteArguments> qrGameFor(const RouteState& state) {
  QrGameRouteArguments resolved;
  resolved.gameId = state.intParam(QStringLiteral("gameId"));
  if (const auto* extra = state.extraAs<QrGameRouteExtra>()) {
    resolved.game = extra->game;
    resolved.position = extra->position;
    resolved.camera = extra->camera;
  }
  if (!resolved.game) resolved.game = findLoadedQrGame(resolved.gameId);
  if (!resolved.game) return std::nullopt;
  return resolved;
}

// Searches only what the holder has already loaded and starts no download, so an empty result can
// mean an unknown id or a list not loaded yet. The game is returned as a copy and does not follow
// later reloads.
std::optional<QrGame> findLoadedQrGame(qint64 id) {
  QrGamesProvider* games = AppProviderRegistry::lookup<QrGamesProvider>();
  if (!games) return std::nullopt;
  for (const QrGame& game : games->games()) {
    if (game.nId == id) return game;
  }
  return std::nullopt;
}

// The literal "manage" is listed ahead of ":gameId", a parameter in the same position of the path;
// keep that order when adding further literal routes here.
AppRoute qrGamesRoute() {
  return AppRoute{QStringLiteral("qr"),
                  [](const RouteState& state) { return qrGamesList(state); },
                  {qrManageRoute(), qrGameRoute({qrScanRoute()})}};
}

QList<AppRoute> qrHomeRoutes() {
  return {AppRoute{QStringLiteral("qr-debug/:gameId"),
                   [](const RouteState& state) -> QWidget* {
                     return new QrDebugScreen(state.intParam(QStringLiteral("gameId")));
                   }},
          AppRoute{QStringLiteral("qr-scan/:code"), [](const RouteState& state) -> QWidget* {
                     // The pictures hand in the answer they show: the stand-in takes a code once
                     // per player, and every picture of an entry is a scan of its own.
                     const auto* given = state.extraAs<DeepLinkScanScreen::Services>();
                     return new DeepLinkScanScreen(
                         state.param(QStringLiteral("code")),
                         given ? *given : DeepLinkScanScreen::Services::fromRegistry());
                   }}};
}
