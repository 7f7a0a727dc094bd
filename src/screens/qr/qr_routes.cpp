#include "screens/qr/qr_routes.h"

#include "app/app_provider_registry.h"
#include "providers/diary/data_provider.h"
#include "providers/qr_games_provider.h"
#include "screens/auth/auth_routes.h"
#include "screens/placeholder_screen.h"
#include "screens/qr/manage/qr_manage_game_detail_screen.h"
#include "screens/qr/manage/qr_manage_screen.h"

namespace {

QWidget* qrPlaceholder(const QString& name, PlaceholderScreen::Arguments args = {}) {
  return new PlaceholderScreen(name, std::move(args));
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
        return new QrManageGameDetailScreen(qrGamesHolder(),
                                            state.intParam(QStringLiteral("gameId")), qrCampers);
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
      {qrManageRoute(),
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

namespace {

// The management detail of a demo game, opened from its card (so the list has been loaded), on
// the tab `tab` (empty: the first).
bool openManagedGame(QWidget* page, const QString& game, const QString& tab = {}) {
  using namespace render_steps;
  QWidget* root = page->window();
  wait(600);
  if (!clickButton(root, game)) return false;
  wait(800);
  if (!tab.isEmpty()) {
    if (!chooseTab(root, tab)) return false;
    wait(800);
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
                       if (!render_steps::clickButton(page->window(), buttonName)) return false;
                       render_steps::wait(800);
                       return true;
                     },
                     coverage};
}

}  // namespace

QList<RenderEntry> qrRenderEntries() {
  const QString manage = QStringLiteral("/home/games/qr/manage");
  using C = RenderCoverage;
  RenderEntry list{QStringLiteral("qr-manage"), manage};
  return {
      list,
      menuEntry(QStringLiteral("qr-manage-menu"), manage, QStringLiteral("Akce")),
      clickingEntry(QStringLiteral("qr-manage-new"), manage, QStringLiteral("Vytvořit hru")),
      managedGameEntry("qr-manage-detail", "Lesní stezka", "", "", C::full),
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
