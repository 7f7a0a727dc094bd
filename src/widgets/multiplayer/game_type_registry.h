#pragma once
// The thirteen multiplayer games and what sets them apart: name, icon, how many opponents, whether
// a private setup comes before play, the board view and how often an open game is refreshed.
// Everything else (sessions, moves, chat) is common to them all.
//
// A board view gets one GameBoardParams per build and answers with one move text through onMove;
// it never talks to the server and never changes the session. Until a game's own board exists, its
// entry builds a least view that names the game.

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>

#include "models/multiplayer/multiplayer_records.h"

class AppLocalizations;
class QWidget;

struct GameBoardParams {
  GameSession session;
  std::optional<QString> role;  // the user's sRole; none when the user does not play
  bool canAct = false;          // active, the user's turn and no move on its way
  bool isSubmitting = false;
  // Sends one move; completes when the game screen is done with it, and never fails.
  std::function<QCoro::Task<void>(QString)> onMove;
  bool highlightLastMove = false;
  std::optional<QString> lastMove;
  QStringList legalMoves;
  bool inCheck = false;
};

// A board that keeps state of its own between builds (a picked cell, an animation) takes each new
// snapshot of the parameters instead of being made again; it compares them with the last itself.
class GameBoardView {
 public:
  virtual ~GameBoardView() = default;
  virtual void setParams(const GameBoardParams& params) = 0;
};

struct GameTypeInfo {
  QString id;
  QString labelCs;
  QString labelEn;
  QString icon;  // a Material icon's name
  int maxOpponents = 1;
  bool needsSetup = false;
  // Present exactly when needsSetup is: the least page that names the game, which a game's own
  // setup screen stands in for (screens/multiplayer/multiplayer_setup_pages.h).
  std::function<QWidget*(qint64 sessionId)> setupBuilder;
  std::function<QWidget*(const GameBoardParams&)> boardBuilder;
  bool ownSubmitIndicator = false;
  std::chrono::milliseconds refreshInterval{15000};

  QString label(const AppLocalizations& l10n) const;
};

// The games in the order the filter bar and the create-game dialog list them.
const QList<GameTypeInfo>& gameTypeRegistry();
const GameTypeInfo* gameTypeInfo(const QString& id);

// The game's name in that language; the id itself for an unknown game.
QString gameTypeLabel(const AppLocalizations& l10n, const QString& id);
// The entry's icon, or the generic games icon.
QString gameTypeIcon(const QString& id);
// The entry's opponent limit; 1 for an unknown game.
int gameTypeMaxOpponents(const QString& id);
// A known game with a setup step whose session is in "setup".
bool multiplayerSessionNeedsSetup(const GameSession& session);
