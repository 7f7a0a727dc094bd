#pragma once
// The mill board's reading of the server's state and the move the player builds on it: placing
// while stones remain in hand, moving along the lines, flying with three stones. A move that
// closes a mill on the board's own copy waits for the stone to take and goes out as one text
// ("P2x12", "9-10x20"). Whose turn it is, the stone counts and the end of the game are the
// server's.

#include <QList>
#include <QPointF>
#include <QSet>
#include <QString>
#include <array>
#include <optional>

namespace mlyn {

constexpr int kPoints = 24;
constexpr double kSurface = 420;   // the drawing's side in its own units
constexpr double kHitRadius = 24;  // a tap this far from a point's centre still hits it

// The points' neighbours along the drawn lines, in the board's order.
const QList<int>& links(int point);
// The 16 mills in the order they are tested.
const QList<std::array<int, 3>>& mills();
// A point's centre on the 420 × 420 surface.
QPointF centre(int point);
// The first point (in number order) within kHitRadius of a surface position.
std::optional<int> hitPoint(QPointF surface);
// True when a mill through `index` holds `piece` on all three points.
bool formsMill(const QList<QString>& points, int index, const QString& piece);

// {"points": 24 texts ("w", "b", "" free; null is ""), "hand": {"white": n, "black": n}}. A state
// that is no such object, or a "points" list of another length, is a free board with empty hands.
struct Position {
  QList<QString> points = QList<QString>(kPoints);
  int whiteHand = 0;
  int blackHand = 0;

  static Position read(const std::optional<QString>& state);
  int handOf(const std::optional<QString>& role) const;
};

// What the player's taps have built so far. A state text different from the last one seen drops
// all of it, so a move waiting for its capture never outlives the position it was made on.
// A move sent with its capture stays shown as played while it is on its way (the same state
// again, `moveOnItsWay`); the server's answer replaces it, and the same state once the move is
// no longer on its way (refused) shows the server's position again.
class MoveBuilder {
 public:
  void takeState(const std::optional<QString>& state, bool moveOnItsWay = false);
  // The move text when this tap completes a move; nothing happens while the player cannot act.
  std::optional<QString> tap(int point, bool canAct, const std::optional<QString>& role);

  const Position& position() const { return _position; }
  const std::optional<int>& selected() const { return _selected; }
  const QSet<int>& targets() const { return _targets; }
  const QSet<int>& captures() const { return _captures; }
  const std::optional<QString>& pendingMove() const { return _pending; }
  // The stones as the board shows them: while a move waits for its capture, with the stone that
  // closed the mill already on its point (and gone from where it came); once the capture is
  // sent, with the taken stone gone too, until the server answers.
  const QList<QString>& shownPoints() const;
  bool placing(const std::optional<QString>& role) const;
  bool flying(const std::optional<QString>& role) const;
  // The line above the board (Czech in both languages); without `canAct` only the player's side, no
  // call to move.
  QString header(const std::optional<QString>& role, bool canAct) const;

 private:
  std::optional<QString> _finish(const QString& candidate, std::optional<int> from, int to,
                                 const std::optional<QString>& role);
  void _clear();

  Position _position;
  std::optional<QString> _state;
  bool _seenState = false;
  std::optional<int> _selected;
  QSet<int> _targets;
  std::optional<QString> _pending;
  QList<QString> _pendingPoints;
  // The position after the capture the player sent, shown until the server answers.
  std::optional<QList<QString>> _sentPoints;
  QSet<int> _captures;
};

// "w" for the role "white", "b" for any other.
QString myStone(const std::optional<QString>& role);
QString opponentStone(const std::optional<QString>& role);

}  // namespace mlyn
