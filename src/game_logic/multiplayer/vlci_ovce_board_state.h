#pragma once
// The wolves and sheep board's reading of the server's state and the move the player builds on
// it: a step to a free neighbour goes out at once; a wolf's jump over a sheep starts a chain
// played on the board's own copy, which goes out by itself when no further jump exists (or
// earlier, when the player ends it). Direction rules, whose turn it is and the result are the
// server's.

#include <QHash>
#include <QList>
#include <QPointF>
#include <QSet>
#include <QString>
#include <optional>

namespace vlci_ovce {

constexpr int kPoints = 33;
constexpr double kSurface = 420;
constexpr double kHitRadius = 24;

// (column, row) of a point on the 7 × 7 lattice.
QPoint lattice(int point);
// The point's centre on the 420 × 420 surface.
QPointF centre(int point);
// The first point (in number order) within kHitRadius of a surface position.
std::optional<int> hitPoint(QPointF surface);
// Neighbours up, down, left and right (in that order) as far as they exist.
const QHash<int, QList<int>>& adjacency();
// The point jumped over from a to b: two rows apart in one column or two columns apart in one
// row, the point between (when it exists); none otherwise.
std::optional<int> jumpMidpoint(int a, int b);

// {"points": 33 texts ("w" wolf, "s" sheep, "" free; null is "")}; anything else, or a list of
// another length, is a board of free points.
QList<QString> readPoints(const std::optional<QString>& state);

// "w" for the role "wolf", "s" for any other role (also none).
QString myPiece(const std::optional<QString>& role);

class MoveBuilder {
 public:
  void takeState(const std::optional<QString>& state);
  // The move text when this tap completes a move; nothing happens while the player cannot act.
  std::optional<QString> tap(int point, bool canAct, const std::optional<QString>& role);
  // Sends the chain with the points reached so far; none when no chain is in progress.
  std::optional<QString> endChain();

  const QList<QString>& points() const { return _points; }
  // The chain board while a chain is in progress, else the server's points.
  const QList<QString>& shownPoints() const { return _chain.isEmpty() ? _points : _chainBoard; }
  const std::optional<int>& selected() const { return _selected; }
  const QSet<int>& targets() const { return _targets; }
  const QList<int>& chain() const { return _chain; }
  // A chain of at least two points from whose end a further jump exists: it may end early.
  bool canEndChain(const std::optional<QString>& role) const;
  // The line over the board; without `canAct` only the player's side, no call to move.
  QString header(const std::optional<QString>& role, bool canAct) const;

  static QList<int> stepTargets(const QList<QString>& board, int from);
  static QList<int> jumpTargets(const QList<QString>& board, int from,
                                const std::optional<QString>& role);

 private:
  std::optional<QString> _extend(int to, const std::optional<QString>& role);
  QString _submit();

  QList<QString> _points = QList<QString>(kPoints);
  std::optional<QString> _state;
  bool _seenState = false;
  std::optional<int> _selected;
  QSet<int> _targets;
  QList<int> _chain;
  QList<QString> _chainBoard;
};

}  // namespace vlci_ovce
