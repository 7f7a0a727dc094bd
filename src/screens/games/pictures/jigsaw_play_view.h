#pragma once
// Where the jigsaw is played: the board, as large a square as fits, centred, and under it the tray
// strip (96 high) with the pieces still waiting, in the tray's order, each painted at cell 64
// whatever the board's size; a strip wider than the view scrolls sideways. A piece of the tray or
// one lying loose on the board is dragged with the pointer at its centre, at the board's cell size,
// while its old place shows it faint; let go over the board it is dropped there (the game decides
// whether it snaps in), anywhere else it stays where it was.

#include <QImage>
#include <QPointF>
#include <QWidget>
#include <functional>
#include <optional>

#include "game_logic/arcade/jigsaw/jigsaw_logic.h"
#include "screens/games/pictures/jigsaw_board_painter.h"

class QScrollBar;

class JigsawPlayView : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kTrayHeight = 96;
  static constexpr double kTrayCell = 64;
  static constexpr double kTrayTab = 16;

  // `onDrop` gets the piece and the point it was let go at, in cells from the board's top-left.
  explicit JigsawPlayView(std::function<void(int, QPointF)> onDrop, QWidget* parent = nullptr);

  void setGame(const GameJigsawLogic* game);
  void setPicture(const QImage& picture);
  QRectF boardRect() const;
  QRectF trayRect() const;
  // The box of the tray's `index`-th piece in the view (scrolled), and the piece being dragged.
  QRectF trayBoxOf(int index) const;
  std::optional<int> draggedPiece() const { return _dragged; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  std::optional<int> _pieceAt(QPointF point) const;
  void _layoutTray();
  std::function<void(int, QPointF)> _onDrop;
  std::optional<GameJigsawLogic> _game;
  QImage _picture;
  // The pieces cut once per picture and cell size: the board's and the tray's.
  JigsawPieceImages _boardPieces, _trayPieces;
  QScrollBar* _trayScroll = nullptr;
  std::optional<int> _dragged;
  QPointF _pointer;
};
