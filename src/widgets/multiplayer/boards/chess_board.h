#pragma once
// The chess board: a status line, the board drawn from the player's side with its coordinates, and
// a move field. A move takes two taps (game_logic/multiplayer/chess_board_state.h) or is typed;
// a move onto a promotion first asks for the piece. The server referees everything.

#include <QPointer>
#include <QWidget>

#include "game_logic/multiplayer/chess_board_state.h"
#include "widgets/multiplayer/game_type_registry.h"

class DialogOverlay;
class QLabel;
class QLineEdit;
class QPushButton;

class ChessBoard : public QWidget, public GameBoardView {
  Q_OBJECT
 public:
  explicit ChessBoard(const GameBoardParams& params, QWidget* parent = nullptr);
  void setParams(const GameBoardParams& params) override;

  const ChessGrid& grid() const { return _grid; }
  const std::optional<ChessSquare>& selected() const { return _taps.selected(); }
  QString statusText() const;
  // The displayed cell (0, 0 top left) and the grid square it shows.
  ChessSquare squareAt(int displayRow, int displayCol) const;
  // Where the grid square lies in this view; a click there taps it.
  QRect squareRect(ChessSquare square) const;
  // What the grid square is painted with, after every rule of the drawing.
  QColor squareColor(ChessSquare square) const;
  bool isTargetMarked(ChessSquare square) const;
  void tapSquare(ChessSquare square);
  // The open piece choice, if any.
  DialogOverlay* promotionDialog() const { return _promotion; }
  void showPromotionDialog(const QString& from, const QString& to);
  QLineEdit* moveField() const { return _field; }
  QPushButton* moveButton() const { return _sendButton; }
  QLabel* waitingLabel() const { return _waiting; }

 private:
  void _sendTyped();
  void _send(const QString& move);
  void _refresh();
  void _paintBoard(QPainter& painter, const QRect& area) const;
  QRect _boardRect(const QRect& area) const;

  GameBoardParams _params;
  ChessGrid _grid;
  ChessTapMachine _taps;
  QLabel* _status = nullptr;
  QWidget* _canvas = nullptr;
  QWidget* _moveRow = nullptr;
  QLineEdit* _field = nullptr;
  QPushButton* _sendButton = nullptr;
  QLabel* _waiting = nullptr;
  QPointer<DialogOverlay> _promotion;
};
