#pragma once
// The correspondence games beside the games catalogue's section panel (landscape, tablet and
// larger): the sessions page's content under a header row with refresh and add, in Czech only. It
// loads once after its first frame and then follows the games holder.

#include <QPointer>
#include <QWidget>

#include "navigation/game_navigation_controller.h"

class GameProvider;
class MultiplayerSessionList;
class PullToRefresh;
class QToolButton;

class MultiplayerRightPanel : public QWidget {
  Q_OBJECT
 public:
  // `push` opens a page on top of the catalogue (the router's push by default).
  explicit MultiplayerRightPanel(GameProvider* games, GamePagePush push = {},
                                 QWidget* parent = nullptr);
  MultiplayerRightPanel(GameProvider* games, QWidget* parent)
      : MultiplayerRightPanel(games, {}, parent) {}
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
