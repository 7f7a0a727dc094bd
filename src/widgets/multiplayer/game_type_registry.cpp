/*
 * Holds the fixed table of multiplayer games and answers lookups by game id. The table is built on
 * first use through entry(), which also picks each game's board builder and, where a setup is
 * needed, its setup builder. The free functions all search the table through gameTypeInfo and
 * supply a fallback for an id it does not hold, so callers need no check of their own except when
 * they use gameTypeInfo directly.
 */
#include "widgets/multiplayer/game_type_registry.h"

#include <QLabel>

#include "l10n/app_localizations.h"
#include "widgets/multiplayer/boards/multiplayer_boards.h"

namespace game_registry_detail {

// Names the game until its own board arrives.
QWidget* leastBoard(const QString& id, const GameBoardParams& params) {
  // The label has no parent, so whoever calls the builder has to place or delete it. Its text is
  // taken in the language active now and does not follow a later change.
  auto* view = new QLabel(gameTypeLabel(AppLocalizations::of(), id));
  view->setObjectName(QStringLiteral("MultiplayerBoard_") + id);
  view->setAlignment(Qt::AlignCenter);
  view->setProperty("sessionId", params.session.nId);
  return view;
}

QWidget* leastSetup(const QString& id, qint64 sessionId) {
  auto* view = new QLabel(gameTypeLabel(AppLocalizations::of(), id));
  view->setObjectName(QStringLiteral("MultiplayerSetup_") + id);
  view->setAlignment(Qt::AlignCenter);
  view->setProperty("sessionId", sessionId);
  return view;
}

// Turns one row of the table into a full record. The last two parameters have defaults, so a row
// names them only when the game differs.
GameTypeInfo entry(const char* id, const QString& cs, const QString& en, const char* icon,
                   int maxOpponents, bool needsSetup, bool ownSubmitIndicator = false,
                   std::chrono::milliseconds refresh = std::chrono::milliseconds(15000)) {
  GameTypeInfo info;
  info.id = QString::fromLatin1(id);
  info.labelCs = cs;
  info.labelEn = en;
  info.icon = QString::fromLatin1(icon);
  info.maxOpponents = maxOpponents;
  info.needsSetup = needsSetup;
  // The builders run long after this function has returned, so they capture their own copy of the
  // id.
  const QString key = info.id;
  // Without a setup step the builder stays empty, and calling an empty std::function throws; test
  // needsSetup or the builder first.
  if (needsSetup) {
    info.setupBuilder = [key](qint64 sessionId) { return leastSetup(key, sessionId); };
  }
  // The game's own board comes first; an empty result falls back to the plain label, so
  // boardBuilder can be called for every entry.
  info.boardBuilder = multiplayerBoardBuilder(key);
  if (!info.boardBuilder)
    info.boardBuilder = [key](const GameBoardParams& params) { return leastBoard(key, params); };
  info.ownSubmitIndicator = ownSubmitIndicator;
  info.refreshInterval = refresh;
  return info;
}

}  // namespace game_registry_detail
using namespace game_registry_detail;

// Tests only the start of the locale name, so both "cs" and "cs_CZ" give the Czech label and every
// other language gets the English one.
QString GameTypeInfo::label(const AppLocalizations& l10n) const {
  return l10n.localeName().startsWith(QStringLiteral("cs")) ? labelCs : labelEn;
}

const QList<GameTypeInfo>& gameTypeRegistry() {
  // Poker has to spell out the false for ownSubmitIndicator to reach the refresh interval behind
  // it, 3 seconds instead of 15.
  static const QList<GameTypeInfo> registry = {
      entry("chess", QStringLiteral("Šachy"), QStringLiteral("Chess"), "grid_on", 1, false),
      entry("piskvorky", QStringLiteral("Piškvorky"), QStringLiteral("Gomoku"), "circle_outlined",
            1, false),
      entry("battleship", QStringLiteral("Lodě"), QStringLiteral("Battleship"), "water", 1, true),
      entry("reversi", QStringLiteral("Reversi"), QStringLiteral("Reversi"), "contrast", 1, false),
      entry("dama", QStringLiteral("Dáma"), QStringLiteral("Draughts"), "grid_4x4", 1, false),
      entry("dama_czech", QStringLiteral("Česká dáma"), QStringLiteral("Czech draughts"),
            "grid_4x4", 1, false),
      entry("mlyn", QStringLiteral("Mlýn"), QStringLiteral("Nine Men's Morris"), "hexagon_outlined",
            1, false),
      entry("vlci_ovce", QStringLiteral("Vlci a ovce"), QStringLiteral("Wolves and Sheep"), "pets",
            1, false),
      entry("logik", QStringLiteral("Logik"), QStringLiteral("Logik"), "password", 1, true),
      entry("clovece_nezlob_se", QStringLiteral("Člověče, nezlob se!"), QStringLiteral("Ludo"),
            "casino", 3, false, true),
      entry("prsi", QStringLiteral("Prší"), QStringLiteral("Prší"), "style", 6, false),
      entry("uno", QStringLiteral("Uno"), QStringLiteral("Uno"), "filter_none", 7, false),
      entry("poker", QStringLiteral("Poker"), QStringLiteral("Poker"), "toll", 7, false, false,
            std::chrono::milliseconds(3000)),
  };
  return registry;
}

// Compares ids exactly, including case, and returns null for an unknown one. The pointer stays
// valid for the rest of the run because the table is constant and never rebuilt.
const GameTypeInfo* gameTypeInfo(const QString& id) {
  for (const GameTypeInfo& info : gameTypeRegistry()) {
    if (info.id == id) return &info;
  }
  return nullptr;
}

// For "chess" this gives "Šachy" in Czech and "Chess" otherwise.
QString gameTypeLabel(const AppLocalizations& l10n, const QString& id) {
  const GameTypeInfo* info = gameTypeInfo(id);
  return info ? info->label(l10n) : id;
}

QString gameTypeIcon(const QString& id) {
  const GameTypeInfo* info = gameTypeInfo(id);
  return info ? info->icon : QStringLiteral("sports_esports");
}

// For "prsi" this gives 6, which makes up to 7 players with the user.
int gameTypeMaxOpponents(const QString& id) {
  const GameTypeInfo* info = gameTypeInfo(id);
  return info ? info->maxOpponents : 1;
}

// Both conditions must hold: a "battleship" session in "setup" gives true, while a "chess" session
// in the same status gives false because its entry has no setup step.
bool multiplayerSessionNeedsSetup(const GameSession& session) {
  const GameTypeInfo* info = gameTypeInfo(session.sGameType);
  return info && info->needsSetup && session.sStatus == QStringLiteral("setup");
}
