/*
 * Paints a copy of the graph over the whole widget and passes raw pointer positions to the owner.
 * Nodes are stored as fractions of the widget and turned into pixels by nodeCentre, which both
 * painting and nodeAt use. The owner asks nodeAt which node was grabbed and returns that index
 * through setGame, where it only affects how the node is drawn.
 */
#include "screens/games/logic/planarity_board_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

PlanarityBoardView::PlanarityBoardView(Handlers handlers, QWidget* parent)
    : QWidget(parent), _handlers(std::move(handlers)) {
  setObjectName(QStringLiteral("planarityBoard"));
  setMinimumSize(200, 200);
}

void PlanarityBoardView::setGame(const PlanarityGame* game, std::optional<int> dragged) {
  _hasGame = game != nullptr;
  if (game) _game = *game;
  _dragged = dragged;
  update();
}

// The id is an index into the node list and must be in range. A node at x = 0.25 on a 400 px wide
// board lies at 100 px.
QPointF PlanarityBoardView::nodeCentre(int id) const {
  const PlanarityNode& node = _game.nodes[id];
  return {node.x * width(), node.y * height()};
}

std::optional<int> PlanarityBoardView::nodeAt(QPointF position) const {
  if (!_hasGame || width() <= 0 || height() <= 0) return std::nullopt;
  std::optional<int> found;
  double best = kGrabRadius;
  for (int i = 0; i < _game.nodes.size(); ++i) {
    const QPointF d = nodeCentre(i) - position;
    const double distance = std::hypot(d.x(), d.y());
    // The strict comparison leaves out a node exactly 32 px away and keeps the first of two
    // equals. With nodes 20 and 12 px away, best falls from 32 to 20 to 12 and the second is
    // returned.
    if (distance < best) {
      best = distance;
      found = i;
    }
  }
  return found;
}

void PlanarityBoardView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(rect(), QColor(0xF5, 0xF5, 0xF5));
  if (!_hasGame) return;
  for (int i = 0; i < _game.edges.size(); ++i) {
    const PlanarityEdge& e = _game.edges[i];
    // crossingEdges is looked up by the edge's position in the list.
    const bool crossing = _game.crossingEdges.contains(i);
    QColor colour = crossing ? QColor(0xF4, 0x43, 0x36) : QColor(0x60, 0x7D, 0x8B);
    colour.setAlphaF(crossing ? 0.8 : 0.55);
    p.setPen(QPen(colour, crossing ? 2.5 : 2.0, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(nodeCentre(e.a), nodeCentre(e.b));
  }
  for (int i = 0; i < _game.nodes.size(); ++i) {
    const QPointF centre = nodeCentre(i);
    // An empty optional equals no index, so without a drag no node is drawn as held.
    const bool held = _dragged == i;
    if (held) {
      QColor halo(0x21, 0x96, 0xF3);
      halo.setAlphaF(0.25);
      p.setPen(Qt::NoPen);
      p.setBrush(halo);
      p.drawEllipse(centre, 21, 21);
    }
    const double radius = held ? 15 : 12;
    p.setBrush(held ? QColor(0x21, 0x96, 0xF3) : QColor(0x3F, 0x51, 0xB5));
    // Also restores the outline that the halo switched off.
    p.setPen(QPen(Qt::white, 2));
    p.drawEllipse(centre, radius, radius);
  }
}

void PlanarityBoardView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  _pressed = true;
  if (_handlers.press) _handlers.press(event->position());
}

void PlanarityBoardView::mouseMoveEvent(QMouseEvent* event) {
  if (_pressed && _handlers.drag) _handlers.drag(event->position());
}

void PlanarityBoardView::mouseReleaseEvent(QMouseEvent* event) {
  if (!_pressed || event->button() != Qt::LeftButton) return;
  _pressed = false;
  if (_handlers.release) _handlers.release();
}
