#pragma once
// The correspondence games beside the games catalogue's section panel (landscape, tablet and
// larger): the sessions page's content under a header row with refresh and add, in Czech only. It
// loads once after its first frame and then follows the games holder.

#include <QPointer>
#include <QWidget>

#include "widgets/multiplayer/game_page_push.h"
#include "widgets/multiplayer/multiplayer_create_game_dialog.h"

class GameProvider;
class MultiplayerSessionList;
class PullToRefresh;
class QToolButton;

class MultiplayerRightPanel : public QWidget {
  Q_OBJECT
 public:
  // `push` opens a page on top of the catalogue; `campers` are the ones the create-game dialog
  // offers.
  MultiplayerRightPanel(GameProvider* games, GamePagePush push, MultiplayerCamperSource campers,
                        QWidget* parent = nullptr);
  MultiplayerSessionList* list() const { return _list; }
  QToolButton* refreshButton() const { return _refresh; }
  QToolButton* createButton() const { return _create; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QPointer<GameProvider> _games;
  MultiplayerSessionList* _list = nullptr;
  PullToRefresh* _pull = nullptr;
  QToolButton* _refresh = nullptr;
  QToolButton* _create = nullptr;
  bool _loadAsked = false;
};
