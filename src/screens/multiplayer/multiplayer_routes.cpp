#include "screens/multiplayer/multiplayer_routes.h"

#include "app/app_provider_registry.h"
#include "providers/game_provider.h"
#include "screens/multiplayer/game_setup_route_screen.h"
#include "screens/multiplayer/multiplayer_game_screen.h"
#include "screens/multiplayer/multiplayer_sessions_screen.h"
#include "screens/placeholder_screen.h"
#include "utils/spawn.h"
#include "widgets/arcade/arcade_views.h"
#include "widgets/multiplayer/boards/logik_board.h"
#include "widgets/multiplayer/multiplayer_session_list.h"

#include <QPushButton>

namespace multiplayer_routes_detail {

// The demo's sessions (the stand-in's seeded games).
constexpr qint64 kDemoGomoku = 1;
constexpr qint64 kDemoInvitation = 3;
constexpr qint64 kDemoReversi = 40;
constexpr qint64 kDemoFinished = 41;

QString gameLocation(qint64 id) { return QStringLiteral("/home/games/multiplayer/%1").arg(id); }

// The session as the holder has it, else its id and type: the page's first refresh fills it in.
std::function<std::any()> demoSession(qint64 id, QString type) {
  return [id, type] {
    GameSession session;
    session.nId = id;
    session.sGameType = type;
    session.sStatus = QStringLiteral("active");
    AppProviderRegistry* registry = AppProviderRegistry::instance();
    if (GameProvider* games = registry ? registry->read<GameProvider>() : nullptr) {
      for (const GameSession& held : games->sessions()) {
        if (held.nId == id) return std::any(held);
      }
    }
    return std::any(session);
  };
}

MultiplayerGameScreen* gameScreenIn(QWidget* page) {
  if (auto* screen = qobject_cast<MultiplayerGameScreen*>(page)) return screen;
  return page ? page->findChild<MultiplayerGameScreen*>() : nullptr;
}

// The tab in portrait; in landscape the side panel opened at it.
bool showTab(QWidget* page, const QString& label, int index) {
  if (render_steps::chooseTab(page, label)) return true;
  MultiplayerGameScreen* screen = gameScreenIn(page);
  if (!screen || !screen->scaffold()->isLandscape()) return false;
  screen->scaffold()->openPanelAtTab(index);
  return true;
}

MultiplayerSessionList* sessionListIn(QWidget* page) {
  return page ? page->findChild<MultiplayerSessionList*>() : nullptr;
}

// The demo's first session of that game and status, once the holder has it (the lists load after
// their first frame).
std::optional<GameSession> heldSession(const QString& type, const QString& status) {
  AppProviderRegistry* registry = AppProviderRegistry::instance();
  GameProvider* games = registry ? registry->read<GameProvider>() : nullptr;
  if (!games) return std::nullopt;
  for (int tries = 0; tries < 100; ++tries) {
    for (const GameSession& held : games->sessions()) {
      if (held.sGameType == type && held.sStatus == status) return held;
    }
    render_steps::wait(50);
  }
  return std::nullopt;
}

}  // namespace multiplayer_routes_detail
using namespace multiplayer_routes_detail;

AppRoute multiplayerGameRoute() {
  return AppRoute{QStringLiteral(":id"), [](const RouteState& state) -> QWidget* {
                    const auto* session = state.extraAs<GameSession>();
                    const bool highlight =
                        state.queryParam(QStringLiteral("highlight")) == QStringLiteral("true");
                    if (!AppProviderRegistry::instance()) {
                      // Without the application (route tests) the page names what it would show.
                      if (!session)
                        return new PlaceholderScreen(QStringLiteral("MultiplayerSessionsScreen"));
                      return new PlaceholderScreen(
                          QStringLiteral("MultiplayerGameScreen"),
                          {{QStringLiteral("sessionId"), QString::number(session->nId)},
                           {QStringLiteral("highlight"),
                            highlight ? QStringLiteral("true") : QStringLiteral("false")}});
                    }
                    if (!session)
                      return new PlaceholderScreen(QStringLiteral("MultiplayerSessionsScreen"));
                    return new MultiplayerGameScreen(
                        MultiplayerGameScreen::Services::fromRegistry(), *session, highlight);
                  }};
}

AppRoute multiplayerSetupRoute() {
  return AppRoute{QStringLiteral(":id/setup"), [](const RouteState& state) -> QWidget* {
                    const qint64 id = state.intParam(QStringLiteral("id"));
                    AppProviderRegistry* registry = AppProviderRegistry::instance();
                    if (!registry) {
                      return new PlaceholderScreen(
                          QStringLiteral("GameSetupRouteScreen"),
                          {{QStringLiteral("gameTypeId"), QString::number(id)}});
                    }
                    return new GameSetupRouteScreen(
                        registry->read<GameProvider>(), id, [](const GameSession& session) {
                          return new MultiplayerGameScreen(
                              MultiplayerGameScreen::Services::fromRegistry(), session, false);
                        });
                  }};
}

AppRoute multiplayerSessionsRoute() {
  return AppRoute{QStringLiteral("multiplayer"),
                  [](const RouteState&) -> QWidget* {
                    AppProviderRegistry* registry = AppProviderRegistry::instance();
                    if (!registry)
                      return new PlaceholderScreen(QStringLiteral("MultiplayerSessionsScreen"));
                    return new MultiplayerSessionsScreen(registry->read<GameProvider>());
                  },
                  {multiplayerSetupRoute(), multiplayerGameRoute()}};
}

QList<RenderEntry> multiplayerRenderEntries() {
  const QString gomoku = gameLocation(kDemoGomoku);
  RenderEntry piskvorky{QStringLiteral("multiplayer-game-piskvorky"), gomoku, RenderAccount::leader,
                        demoSession(kDemoGomoku, QStringLiteral("piskvorky"))};
  RenderEntry reversi{QStringLiteral("multiplayer-game-reversi"), gameLocation(kDemoReversi),
                      RenderAccount::leader, demoSession(kDemoReversi, QStringLiteral("reversi"))};
  RenderEntry chat = piskvorky;
  chat.name = QStringLiteral("multiplayer-game-chat");
  chat.open = [](QWidget* page) { return showTab(page, QStringLiteral("Chat"), 1); };
  chat.coverage = RenderCoverage::sheet;
  RenderEntry rules = chat;
  rules.name = QStringLiteral("multiplayer-game-rules");
  rules.open = [](QWidget* page) { return showTab(page, QStringLiteral("Pravidla"), 2); };
  RenderEntry menu =
      menuEntry(QStringLiteral("multiplayer-game-menu"), gomoku, QStringLiteral("Možnosti hry"));
  menu.extra = piskvorky.extra;
  menu.open = [](QWidget* page) {
    const QString label = QStringLiteral("Možnosti hry");
    if (render_steps::openMenu(page, label)) return true;
    // In landscape the menu lies in the side panel.
    MultiplayerGameScreen* screen = gameScreenIn(page);
    if (!screen) return false;
    screen->scaffold()->openPanelAtTab(0);
    render_steps::wait(50);
    return render_steps::openMenu(page, label);
  };
  RenderEntry abandon = chat;
  abandon.name = QStringLiteral("multiplayer-game-abandon");
  abandon.open = [](QWidget* page) {
    MultiplayerGameScreen* screen = gameScreenIn(page);
    if (!screen) return false;
    spawn(screen->confirmAbandon(), QStringLiteral("render.abandon"), ErrorKind::caught);
    return true;
  };
  RenderEntry invitation{QStringLiteral("multiplayer-game-invitation"),
                         gameLocation(kDemoInvitation),
                         RenderAccount::leader,
                         demoSession(kDemoInvitation, QStringLiteral("piskvorky")),
                         {},
                         RenderCoverage::narrow};
  RenderEntry finished{QStringLiteral("multiplayer-game-finished"),
                       gameLocation(kDemoFinished),
                       RenderAccount::leader,
                       demoSession(kDemoFinished, QStringLiteral("piskvorky")),
                       {},
                       RenderCoverage::narrow};
  // No session of the server has this type: the page says it cannot show it.
  RenderEntry unknown{QStringLiteral("multiplayer-game-unknown"),
                      gameLocation(99),
                      RenderAccount::leader,
                      demoSession(99, QStringLiteral("x")),
                      {},
                      RenderCoverage::narrow};
  QList<RenderEntry> entries = {piskvorky, reversi,    chat,     rules,  menu,
                                abandon,   invitation, finished, unknown};

  const QString list = QStringLiteral("/home/games/multiplayer");
  entries << RenderEntry{QStringLiteral("multiplayer-sessions"), list};
  entries << RenderEntry{QStringLiteral("multiplayer-sessions-camper"),
                         list,
                         RenderAccount::camper,
                         {},
                         {},
                         RenderCoverage::narrow};
  RenderEntry filtered{QStringLiteral("multiplayer-sessions-filtered"), list};
  filtered.coverage = RenderCoverage::narrow;
  filtered.open = [](QWidget* page) {
    MultiplayerSessionList* sessions = sessionListIn(page);
    if (!sessions) return false;
    // No demo game was abandoned: the filter leaves nothing.
    sessions->setStatusFilter(QStringLiteral("abandoned"));
    return true;
  };
  entries << filtered;
  entries << clickingEntry(QStringLiteral("games-multiplayer-panel"), QStringLiteral("/home/games"),
                           QStringLiteral("Korespondenční hry"));

  RenderEntry setup{QStringLiteral("multiplayer-logik-setup"), list};
  setup.open = [](QWidget*) {
    const std::optional<GameSession> session =
        heldSession(QStringLiteral("logik"), QStringLiteral("setup"));
    AppRouter* router = AppRouter::instance();
    if (!session || !router) return false;
    router->push(gameLocation(session->nId) + QStringLiteral("/setup"));
    render_steps::wait(200);
    return true;
  };
  RenderEntry board{QStringLiteral("multiplayer-logik-board"), list};
  board.open = [](QWidget*) {
    const std::optional<GameSession> session =
        heldSession(QStringLiteral("logik"), QStringLiteral("active"));
    AppRouter* router = AppRouter::instance();
    if (!session || !router) return false;
    router->push(gameLocation(session->nId), std::any(*session));
    render_steps::wait(300);
    return true;
  };
  RenderEntry picker = board;
  picker.name = QStringLiteral("multiplayer-logik-picker");
  picker.coverage = RenderCoverage::sheet;
  picker.open = [open = board.open](QWidget* page) {
    if (!open(page)) return false;
    QWidget* top = AppRouter::instance()->navigator()->topPage();
    auto* row = top ? top->findChild<LogikPegRow*>() : nullptr;
    if (!row || row->pegSlots().isEmpty()) return false;
    row->pegSlots().first()->click();
    render_steps::wait(300);
    return true;
  };
  entries << setup << board << picker;
  return entries;
}
