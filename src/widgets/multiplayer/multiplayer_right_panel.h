#pragma once
// The multiplayer sessions beside the games catalogue's section panel.
//
// So far only the heading "Moje hry" with the number of the user's sessions, following the
// multiplayer state holder.

#include <QLabel>
#include <QPointer>
#include <QWidget>

class GameProvider;

class MultiplayerRightPanel : public QWidget {
  Q_OBJECT
 public:
  explicit MultiplayerRightPanel(GameProvider* games, QWidget* parent = nullptr);
  int sessionCount() const { return _count; }

 private:
  void _refresh();
  QPointer<GameProvider> _games;
  QLabel* _heading;
  int _count = 0;
};
