#pragma once
// The two draughts boards, international on 10 × 10 and Czech on 8 × 8: a header row, then the
// board kept square. The player taps a path (game_logic/multiplayer/draughts_board_state.h) and
// sends it by tapping its last square again; the server referees everything else.

#include <QWidget>

#include "game_logic/multiplayer/draughts_board_state.h"
#include "widgets/multiplayer/game_type_registry.h"

class QLabel;
class QPushButton;

class DraughtsBoardView : public QWidget, public GameBoardView {
  Q_OBJECT
 public:
  void setParams(const GameBoardParams& params) override;

  const DraughtsVariant& variant() const { return _variant; }
  const DraughtsGrid& grid() const { return _grid; }
  const QList<DraughtsSquare>& path() const { return _path.squares(); }
  QString headerText() const;
  QPushButton* cancelButton() const { return _cancel; }
  // The board square the display cell shows (turned for black).
  DraughtsSquare squareAt(int displayRow, int displayCol) const;
  // Where the board square lies in this view; a click there taps it.
  QRect squareRect(DraughtsSquare square) const;
  QColor squareColor(DraughtsSquare square) const;
  void tapSquare(DraughtsSquare square);

 protected:
  DraughtsBoardView(const DraughtsVariant& variant, const GameBoardParams& params, QWidget* parent);

 private:
  void _refresh();
  QRect _boardRect(const QRect& area) const;
  void _paintBoard(QPainter& painter, const QRect& area) const;

  DraughtsVariant _variant;
  GameBoardParams _params;
  DraughtsGrid _grid;
  DraughtsPath _path;
  QLabel* _header = nullptr;
  QPushButton* _cancel = nullptr;
  QWidget* _canvas = nullptr;
};

class DamaBoard : public DraughtsBoardView {
  Q_OBJECT
 public:
  explicit DamaBoard(const GameBoardParams& params, QWidget* parent = nullptr);
};

class DamaCzechBoard : public DraughtsBoardView {
  Q_OBJECT
 public:
  explicit DamaCzechBoard(const GameBoardParams& params, QWidget* parent = nullptr);
};
