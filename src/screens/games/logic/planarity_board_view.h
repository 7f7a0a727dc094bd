#pragma once
// The planarity board: edges as straight lines (red and wider while they cross another), nodes as
// indigo discs with a white ring, the held node larger, blue, with a halo. A press within 32 px of
// a node grabs the nearest (the earlier at equal distance), a drag moves it, the release lets go;
// positions are fractions of the board, so a resize keeps every node where it was.

#include <QWidget>
#include <functional>
#include <optional>

#include "game_logic/arcade/planarity/planarity_logic.h"

class PlanarityBoardView : public QWidget {
  Q_OBJECT
 public:
  static constexpr double kGrabRadius = 32;

  struct Handlers {
    std::function<void(QPointF)> press;
    std::function<void(QPointF)> drag;
    std::function<void()> release;
  };
  explicit PlanarityBoardView(Handlers handlers, QWidget* parent = nullptr);

  void setGame(const PlanarityGame* game, std::optional<int> dragged);
  // The node within the grab radius of `position`, nearest first.
  std::optional<int> nodeAt(QPointF position) const;
  QPointF nodeCentre(int id) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  Handlers _handlers;
  PlanarityGame _game;
  std::optional<int> _dragged;
  bool _hasGame = false;
  bool _pressed = false;
};
