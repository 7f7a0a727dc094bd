/*
 * Builds the list of multiplayer pages to be shown with the demo's data, each with a name and a
 * route location and, where needed, an account, a session to hand over and an `open` step that
 * brings the page to the wanted state. Games with a known id get their session through
 * demoSession, which asks the games holder when it is called; the logik games are searched by type
 * and status with heldSession. The steps find widgets under the page or on the navigator and
 * return false when something they need is not there. Steps that depend on data still loading poll
 * with a limit. Labels such as "Nová hra" are matched in Czech, so those steps need the interface
 * in that language.
 */
#include "screens/multiplayer/multiplayer_render_entries.h"

#include <QLineEdit>
#include <QPushButton>

#include "navigation/app_navigator.h"
#include "providers/game_provider.h"
#include "registry/app_provider_registry.h"
#include "screens/multiplayer/game_setup_route_screen.h"
#include "screens/multiplayer/multiplayer_game_screen.h"
#include "screens/multiplayer/multiplayer_routes.h"
#include "screens/multiplayer/multiplayer_sessions_screen.h"
#include "screens/multiplayer/waiting_for_opponent_screen.h"
#include "screens/placeholder_screen.h"
#include "utils/spawn.h"
#include "widgets/arcade/arcade_views.h"
#include "widgets/multiplayer/boards/chess_board.h"
#include "widgets/multiplayer/boards/logik_board.h"
#include "widgets/multiplayer/boards/shedding_boards.h"
#include "widgets/multiplayer/multiplayer_create_game_dialog.h"
#include "widgets/multiplayer/multiplayer_session_list.h"

#include <QLineEdit>
#include <QPushButton>

namespace multiplayer_routes_detail {

// The demo's sessions (the stand-in's seeded games).
constexpr qint64 kDemoGomoku = 1;
constexpr qint64 kDemoInvitation = 3;
constexpr qint64 kDemoReversi = 40;
constexpr qint64 kDemoFinished = 41;
constexpr qint64 kDemoMlyn = 70;
constexpr qint64 kDemoVlciOvce = 71;
constexpr qint64 kDemoClovece = 72;
constexpr qint64 kDemoBattleship = 46;
constexpr qint64 kDemoChess = 48;
constexpr qint64 kDemoDama = 49;
constexpr qint64 kDemoDamaCzech = 50;
// The card tables' own sessions (seeded for their pictures).
constexpr qint64 kDemoUno = 120;
constexpr qint64 kDemoPrsi = 121;
constexpr qint64 kDemoPrsiPending = 122;
constexpr qint64 kDemoPoker = 123;
constexpr qint64 kDemoPokerSeatOut = 124;

// For kDemoChess this gives "/home/games/multiplayer/48". The set-up entries append "/setup",
// which makes the same path that MultiplayerGameScreen builds when it leaves for the set-up, so
// the two must change together.
QString gameLocation(qint64 id) { return QStringLiteral("/home/games/multiplayer/%1").arg(id); }

// The session as the holder has it, else its id and type: the page's first refresh fills it in.
std::function<std::any()> demoSession(qint64 id, QString type) {
  // The lookup runs when the function is called, not when the entry is built, so it sees what the
  // holder has by then. Id and type are captured by value because the function outlives this call.
  return [id, type] {
    GameSession session;
    session.nId = id;
    session.sGameType = type;
    // The fallback counts as active whatever the entry is about, the invitation and the finished
    // game included; their real status comes with the held copy.
    session.sStatus = QStringLiteral("active");
    AppProviderRegistry* registry = AppProviderRegistry::instance();
    if (GameProvider* games = registry ? registry->read<GameProvider>() : nullptr) {
      for (const GameSession& held : games->sessions()) {
        // Both returns wrap a GameSession by value, so whoever unpacks the std::any can expect
        // that one type, and later changes in the holder do not reach this copy.
        if (held.nId == id) return std::any(held);
      }
    }
    return std::any(session);
  };
}

// The page may be the game screen itself or hold it inside, as the set-up route does. The cast
// comes first because findChild searches descendants and would not return the page itself. Null
// when there is no page or no game screen in it.
MultiplayerGameScreen* gameScreenIn(QWidget* page) {
  if (auto* screen = qobject_cast<MultiplayerGameScreen*>(page)) return screen;
  return page ? page->findChild<MultiplayerGameScreen*>() : nullptr;
}

// The tab in portrait; in landscape the side panel opened at it.
bool showTab(QWidget* page, const QString& label, int index) {
  // `label` is the visible tab text, while `index` counts the tabs in the order
  // MultiplayerGameScreen configures them: 0 game, 1 chat, 2 rules. Both must name the same tab,
  // or portrait and landscape show different ones.
  if (render_steps::chooseTab(page, label)) return true;
  MultiplayerGameScreen* screen = gameScreenIn(page);
  if (!screen || !screen->scaffold()->isLandscape()) return false;
  screen->scaffold()->openPanelAtTab(index);
  return true;
}

// Taps the first card of the player's hand once the board has it: the seeded wild card or queen,
// whose picker opens and waits (nothing is sent).
bool tapFirstCard(QWidget* page) {
  // At most 40 tries with 50 ms between them, so about 2 s for the board to be built and the hand
  // to be dealt. The board is looked up anew in each try, because it may not exist in the first
  // ones.
  for (int attempt = 0; attempt < 40; ++attempt) {
    auto* board = page ? page->findChild<SheddingCardBoard*>() : nullptr;
    if (board && !board->handCards().isEmpty()) {
      board->handCards().first()->tap();
      // Gives the picker time to open before the step reports success.
      render_steps::wait(100);
      return true;
    }
    render_steps::wait(50);
  }
  return false;
}

// The step stays empty here; an entry that needs one sets `open` on the result, as the uno colour
// and prsi suit entries do with tapFirstCard.
RenderEntry cardTableEntry(const char* name, qint64 id, const char* type,
                           RenderCoverage coverage = RenderCoverage::full) {
  return RenderEntry{QString::fromLatin1(name),
                     gameLocation(id),
                     RenderAccount::leader,
                     demoSession(id, QString::fromLatin1(type)),
                     {},
                     coverage};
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
  // Up to 100 rounds of 50 ms, about 5 s in all. The wait lies outside the inner loop, so the list
  // is read afresh each round and not held on to while it may change. The match is returned as a
  // copy for the same reason.
  for (int tries = 0; tries < 100; ++tries) {
    for (const GameSession& held : games->sessions()) {
      if (held.sGameType == type && held.sStatus == status) return held;
    }
    render_steps::wait(50);
  }
  return std::nullopt;
}

// The create-game dialog as the sessions page's "Nová hra" opens it, or null.
MultiplayerCreateGameDialog* openedCreateDialog(QWidget* page) {
  // The button is found by its text. A null page and a button that could not be clicked both end
  // in null.
  if (!page || !render_steps::clickButton(page, QStringLiteral("Nová hra"))) return nullptr;
  render_steps::wait(100);
  // Searched from the window and not from the page, so the dialog is found wherever in the window
  // it is attached.
  return page->window()->findChild<MultiplayerCreateGameDialog*>();
}

// The dialog at its second step for `type` (the opponent and the options), with `then` done on it.
RenderEntry createStepEntry(const char* name, const char* type,
                            std::function<bool(MultiplayerCreateGameDialog*)> then = {}) {
  RenderEntry entry{QString::fromLatin1(name), QStringLiteral("/home/games/multiplayer")};
  entry.coverage = RenderCoverage::sheet;
  // The step runs after this function has returned, so it keeps its own QString and its own copy
  // of `then`.
  entry.open = [type = QString::fromLatin1(type), then](QWidget* page) {
    MultiplayerCreateGameDialog* dialog = openedCreateDialog(page);
    if (!dialog) return false;
    dialog->chooseGameType(type);
    render_steps::wait(100);
    // Without a `then` the chosen game type is enough for success; otherwise its answer decides.
    return !then || then(dialog);
  };
  return entry;
}

// Waits up to `ms` for `done`, a little at a time.
bool waitFor(const std::function<bool()>& done, int ms) {
  // Checks before each wait, so a condition that already holds costs no time. The limit is rounded
  // up to whole 50 ms steps: 3000 gives 60 waits, 120 gives three, or 150 ms.
  for (int waited = 0; waited < ms; waited += 50) {
    if (done()) return true;
    render_steps::wait(50);
  }
  // One last check after the final wait, which would otherwise go unused. It also means that a
  // limit of 0 still checks once.
  return done();
}

}  // namespace multiplayer_routes_detail
using namespace multiplayer_routes_detail;

// Entries are plain values, and several start as a copy of another and then override fields. The
// order therefore matters: `rules` and `abandon` take the session and the sheet coverage from
// `chat`, so a change to `chat` above those copies reaches them too.
QList<RenderEntry> multiplayerRenderEntries() {
  const QString gomoku = gameLocation(kDemoGomoku);
  RenderEntry piskvorky{QStringLiteral("multiplayer-game-piskvorky"), gomoku, RenderAccount::leader,
                        demoSession(kDemoGomoku, QStringLiteral("piskvorky"))};
  RenderEntry reversi{QStringLiteral("multiplayer-game-reversi"), gameLocation(kDemoReversi),
                      RenderAccount::leader, demoSession(kDemoReversi, QStringLiteral("reversi"))};
  RenderEntry mlyn{QStringLiteral("multiplayer-game-mlyn"), gameLocation(kDemoMlyn),
                   RenderAccount::leader, demoSession(kDemoMlyn, QStringLiteral("mlyn"))};
  RenderEntry vlciOvce{QStringLiteral("multiplayer-game-vlci-ovce"), gameLocation(kDemoVlciOvce),
                       RenderAccount::leader,
                       demoSession(kDemoVlciOvce, QStringLiteral("vlci_ovce"))};
  RenderEntry clovece{QStringLiteral("multiplayer-game-clovece"), gameLocation(kDemoClovece),
                      RenderAccount::leader,
                      demoSession(kDemoClovece, QStringLiteral("clovece_nezlob_se"))};
  RenderEntry chat = piskvorky;
  chat.name = QStringLiteral("multiplayer-game-chat");
  chat.open = [](QWidget* page) { return showTab(page, QStringLiteral("Chat"), 1); };
  chat.coverage = RenderCoverage::sheet;
  RenderEntry rules = chat;
  rules.name = QStringLiteral("multiplayer-game-rules");
  rules.open = [](QWidget* page) { return showTab(page, QStringLiteral("Pravidla"), 2); };
  RenderEntry menu =
      menuEntry(QStringLiteral("multiplayer-game-menu"), gomoku, QStringLiteral("Možnosti hry"));
  // menuEntry is given no session, so the one of the same game is copied over from `piskvorky`.
  menu.extra = piskvorky.extra;
  menu.open = [](QWidget* page) {
    // This is the label MultiplayerGameScreen gives both of its menu buttons, the bar's and the
    // side panel's, which share one menu. It hides both unless the session is active, so this
    // entry needs a game in play.
    const QString label = QStringLiteral("Možnosti hry");
    if (render_steps::openMenu(page, label)) return true;
    // In landscape the menu lies in the side panel.
    MultiplayerGameScreen* screen = gameScreenIn(page);
    if (!screen) return false;
    // The panel's button can be reached once the panel is open; the short wait comes before the
    // second try.
    screen->scaffold()->openPanelAtTab(0);
    render_steps::wait(50);
    return render_steps::openMenu(page, label);
  };
  RenderEntry abandon = chat;
  abandon.name = QStringLiteral("multiplayer-game-abandon");
  abandon.open = [](QWidget* page) {
    MultiplayerGameScreen* screen = gameScreenIn(page);
    if (!screen) return false;
    // Started and not waited for: confirmAbandon stays suspended until its dialog is answered, and
    // the open dialog is what this entry shows. Nothing is abandoned unless the answer is yes.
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
  RenderEntry chess{QStringLiteral("multiplayer-game-chess"), gameLocation(kDemoChess),
                    RenderAccount::leader, demoSession(kDemoChess, QStringLiteral("chess"))};
  RenderEntry promotion = chess;
  promotion.name = QStringLiteral("multiplayer-game-chess-promotion");
  promotion.coverage = RenderCoverage::sheet;
  promotion.open = [](QWidget* page) {
    // One lookup without polling: if the board is not built yet, the step fails at once, unlike
    // tapFirstCard.
    auto* board = page ? page->findChild<ChessBoard*>() : nullptr;
    if (!board) return false;
    // The squares are handed over directly; no move is played or sent first.
    board->showPromotionDialog(QStringLiteral("e7"), QStringLiteral("e8"));
    return true;
  };
  RenderEntry dama{QStringLiteral("multiplayer-game-dama"), gameLocation(kDemoDama),
                   RenderAccount::leader, demoSession(kDemoDama, QStringLiteral("dama"))};
  RenderEntry damaCzech{QStringLiteral("multiplayer-game-dama-czech"),
                        gameLocation(kDemoDamaCzech),
                        RenderAccount::leader,
                        demoSession(kDemoDamaCzech, QStringLiteral("dama_czech")),
                        {},
                        RenderCoverage::narrow};
  RenderEntry battleship{QStringLiteral("multiplayer-game-battleship"),
                         gameLocation(kDemoBattleship), RenderAccount::leader,
                         demoSession(kDemoBattleship, QStringLiteral("battleship"))};
  // The set-up page through its route, pushed over the game as the game list opens a session
  // still to be set up, and the waiting page after it, as the sent fleet opens it.
  RenderEntry battleshipSetup = battleship;
  battleshipSetup.name = QStringLiteral("multiplayer-battleship-setup");
  battleshipSetup.open = [](QWidget*) {
    AppRouter* router = AppRouter::instance();
    if (!router) return false;
    // Goes to "/home/games/multiplayer/46/setup". The step ignores the page it is given, since the
    // router puts the new one on top.
    router->push(gameLocation(kDemoBattleship) + QStringLiteral("/setup"));
    render_steps::wait(200);
    return true;
  };
  RenderEntry waiting = battleship;
  waiting.name = QStringLiteral("multiplayer-battleship-waiting");
  waiting.coverage = RenderCoverage::narrow;
  waiting.open = [](QWidget*) {
    AppNavigator* navigator = appNavigatorKey();
    if (!navigator) return false;
    // Pushed on the navigator directly with its texts given here, so no fleet has to be placed and
    // sent to reach this page.
    navigator->push(new WaitingForOpponentScreen(
        QStringLiteral("Lodě"), QStringLiteral("Rozmístění odesláno.\nČeká se na soupeře…")));
    return true;
  };
  RenderEntry uno = cardTableEntry("multiplayer-game-uno", kDemoUno, "uno");
  RenderEntry unoColour =
      cardTableEntry("multiplayer-game-uno-colour", kDemoUno, "uno", RenderCoverage::sheet);
  unoColour.open = tapFirstCard;
  RenderEntry prsi = cardTableEntry("multiplayer-game-prsi", kDemoPrsi, "prsi");
  RenderEntry prsiPending = cardTableEntry("multiplayer-game-prsi-pending", kDemoPrsiPending,
                                           "prsi", RenderCoverage::narrow);
  RenderEntry prsiSuit =
      cardTableEntry("multiplayer-game-prsi-suit", kDemoPrsi, "prsi", RenderCoverage::sheet);
  prsiSuit.open = tapFirstCard;
  RenderEntry poker = cardTableEntry("multiplayer-game-poker", kDemoPoker, "poker");
  RenderEntry pokerOut = cardTableEntry("multiplayer-game-poker-seat-out", kDemoPokerSeatOut,
                                        "poker", RenderCoverage::narrow);
  // The list takes copies, so a change made to one of these variables below this point would have
  // no effect on it.
  QList<RenderEntry> entries = {
      piskvorky, reversi,     mlyn,       vlciOvce,        clovece, chat,  menu,
      abandon,   rules,       invitation, finished,        unknown, chess, promotion,
      dama,      damaCzech,   battleship, battleshipSetup, waiting, uno,   unoColour,
      prsi,      prsiPending, prsiSuit,   poker,           pokerOut};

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
    // Unlike the battleship entries, this one has no fixed id: it starts on the list page and
    // takes the first logik game still in set-up. If none turns up within heldSession's limit, the
    // step fails.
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
    // The found session travels along as the route's extra, much as demoSession supplies it for
    // the entries with a fixed id.
    router->push(gameLocation(session->nId), std::any(*session));
    render_steps::wait(300);
    return true;
  };
  RenderEntry picker = board;
  picker.name = QStringLiteral("multiplayer-logik-picker");
  picker.coverage = RenderCoverage::sheet;
  // Keeps a copy of the board's step and runs it first, so `board.open` must be set before this
  // line.
  picker.open = [open = board.open](QWidget* page) {
    if (!open(page)) return false;
    // The row is on the page just pushed, not on `page`, which is the list beneath it. The router
    // needs no check here: the board's step returns true only when there is one.
    QWidget* top = AppRouter::instance()->navigator()->topPage();
    auto* row = top ? top->findChild<LogikPegRow*>() : nullptr;
    if (!row || row->pegSlots().isEmpty()) return false;
    row->pegSlots().first()->click();
    render_steps::wait(300);
    return true;
  };
  entries << setup << board << picker;

  entries << clickingEntry(QStringLiteral("multiplayer-create"), list, QStringLiteral("Nová hra"));
  entries << createStepEntry("multiplayer-create-chess", "chess")
          << createStepEntry("multiplayer-create-piskvorky", "piskvorky")
          << createStepEntry("multiplayer-create-poker", "poker")
          << createStepEntry("multiplayer-create-ludo", "clovece_nezlob_se");
  // Another server's players: the ones played with, the stand-in's first server and its hits.
  entries << createStepEntry(
      "multiplayer-create-federation", "chess", [](MultiplayerCreateGameDialog* dialog) {
        // The dialog may be destroyed during the waits below; the guard turns null then, while the
        // raw pointer would dangle.
        QPointer<MultiplayerCreateGameDialog> shown(dialog);
        dialog->chooseRemote();
        // A vanished dialog ends the wait early instead of using up the 3 s, and the second check
        // of `shown` then tells that case from a finished load. Past this line the raw pointer is
        // valid until the next wait.
        if (!waitFor([&] { return !shown || !shown->isFederationLoading(); }, 3000) || !shown)
          return false;
        dialog->selectServer(1);
        QLineEdit* search = dialog->searchField();
        if (!search) return false;
        search->setText(QStringLiteral("Te"));
        // QLineEdit::setText does not emit textEdited, so the text is also passed to the dialog
        // directly and the search does not depend on which signal the field is wired to.
        dialog->searchTextChanged(search->text());
        // Here a vanished dialog does not count as done: the wait runs out and the step fails, as
        // it does when the search finds nobody.
        return waitFor([&] { return shown && !shown->searchResults().isEmpty(); }, 3000);
      });
  return entries;
}
