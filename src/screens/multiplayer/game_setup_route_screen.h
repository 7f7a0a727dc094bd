#pragma once
// The page of "/home/games/multiplayer/:id/setup": the private setup of the session's game. A
// session the games holder does not have yet is asked of the server once (a failure leaves the
// spinner until the user leaves); the page follows the holder and shows the setup once it is
// there. A game without a setup step shows its game page instead: sending it a setup of another
// game would only be refused.

#include <QPointer>
#include <QWidget>
#include <functional>

#include "models/multiplayer/multiplayer_records.h"

class GameProvider;
class QVBoxLayout;

class GameSetupRouteScreen : public QWidget {
  Q_OBJECT
 public:
  // Builds the game page of a session (the route's own game page by default).
  using GamePage = std::function<QWidget*(const GameSession&)>;
  GameSetupRouteScreen(GameProvider* games, qint64 sessionId, GamePage gamePage = {},
                       QWidget* parent = nullptr);

  qint64 sessionId() const { return _sessionId; }
  bool refreshRequested() const { return _refreshRequested; }
  // The page shown now: the spinner, the setup page or the game page.
  QWidget* shown() const { return _shown; }

 private:
  void _rebuild();

  QPointer<GameProvider> _games;
  qint64 _sessionId;
  GamePage _gamePage;
  bool _refreshRequested = false;
  QString _shownFor;  // the type whose page is shown ("" for the spinner)
  QWidget* _shown = nullptr;
  QVBoxLayout* _layout = nullptr;
};
