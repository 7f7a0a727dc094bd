#pragma once
// The battleship set-up page: the player places the ten ships on a 10 × 10 grid (the rules in
// game_logic/multiplayer/battleship_board_state.h), may take the last one back, and sends the
// fleet. Then the game page follows, or the waiting page while the opponent still places theirs.

#include <QCoro/QCoroTask>
#include <QWidget>
#include <any>
#include <functional>

#include "game_logic/multiplayer/battleship_board_state.h"

class GameProvider;
class ProgressRing;
class QLabel;
class QPushButton;
class QToolButton;

class BattleshipSetupScreen : public QWidget {
  Q_OBJECT
 public:
  struct Services {
    GameProvider* games = nullptr;
    // Puts a route (with its extra object) in this page's place.
    std::function<void(QWidget* page, QString location, std::any extra)> replaceByRoute;
    // Puts another page in this page's place.
    std::function<void(QWidget* page, QWidget* replacement)> replaceByPage;
    static Services fromRegistry();
  };

  BattleshipSetupScreen(Services services, qint64 sessionId, QWidget* parent = nullptr);

  const FleetPlacement& fleet() const { return _fleet; }
  bool isHorizontal() const { return _horizontal; }
  void setHorizontal(bool horizontal);
  bool isSubmitting() const { return _submitting; }
  // A tap on the grid's cell, as a click gives it.
  void tapCell(int row, int col);
  QRect cellRect(int row, int col) const;
  QString statusText() const;
  // The cells (on the board) of the last placement refused, marked until the next tap, undo or
  // turn of the orientation.
  const QSet<BattleshipCell>& refusedCells() const { return _refused; }
  QPushButton* confirmButton() const { return _confirm; }
  QToolButton* undoButton() const { return _undo; }
  void undo();
  QCoro::Task<void> confirm();

 private:
  friend class FleetGridView;
  void _refresh();

  Services _services;
  qint64 _sessionId;
  FleetPlacement _fleet;
  bool _horizontal = true;
  bool _submitting = false;
  QSet<BattleshipCell> _refused;
  QLabel* _status = nullptr;
  QLabel* _placing = nullptr;
  QWidget* _orientation = nullptr;
  QPushButton* _across = nullptr;
  QPushButton* _down = nullptr;
  QWidget* _grid = nullptr;
  QPushButton* _confirm = nullptr;
  QToolButton* _undo = nullptr;
  ProgressRing* _sendingRing = nullptr;
};
