#pragma once
// The page of the correspondence games, "/home/games/multiplayer": the open invitations, the
// filters, the user's sessions and the button for a new game. It loads the sessions (forced from
// the server) and the invitations once after its first frame; afterwards it follows the games
// holder's poll and the user's refreshes.

#include <QPointer>
#include <QWidget>

#include "navigation/game_navigation_controller.h"
#include "widgets/multiplayer/multiplayer_create_game_dialog.h"

class CollapsibleHeaderScaffold;
class GameProvider;
class MultiplayerSessionList;
class QPushButton;
class QToolButton;

// The campers of the run's data holder, read when the create-game dialog opens.
MultiplayerCamperSource registryCamperChoices();

class MultiplayerSessionsScreen : public QWidget {
  Q_OBJECT
 public:
  // `push` opens a page on top of this one (the router's push by default).
  explicit MultiplayerSessionsScreen(GameProvider* games, GamePagePush push = {},
                                     QWidget* parent = nullptr);
  MultiplayerSessionList* list() const { return _list; }
  QToolButton* refreshButton() const { return _refresh; }
  QPushButton* createButton() const { return _create; }

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void _retranslate();

  QPointer<GameProvider> _games;
  CollapsibleHeaderScaffold* _scaffold = nullptr;
  MultiplayerSessionList* _list = nullptr;
  QToolButton* _refresh = nullptr;
  QPushButton* _create = nullptr;
  bool _loadAsked = false;
};
