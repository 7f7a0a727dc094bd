#include "screens/qr/qr_routes.h"

#include "app/app_provider_registry.h"
#include "providers/qr_games_provider.h"
#include "screens/auth/auth_routes.h"
#include "screens/placeholder_screen.h"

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
  return {qrWithId(QStringLiteral("qr-debug/:gameId"), QStringLiteral("QrDebugScreen")),
          AppRoute{QStringLiteral("qr-scan/:code"), [](const RouteState& state) {
                     return qrPlaceholder(
                         QStringLiteral("DeepLinkScanScreen"),
                         {{QStringLiteral("code"), state.param(QStringLiteral("code"))}});
                   }}};
}

// The QR pages are stand-ins so far: the route table's own entries show them.
QList<RenderEntry> qrRenderEntries() { return {}; }
