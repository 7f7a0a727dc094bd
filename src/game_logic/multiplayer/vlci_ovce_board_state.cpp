/*
 * Builds the cross-shaped board of the wolf and sheep game, reads its pieces and turns taps into a
 * step or a chain of jumps. Geometry comes from one table of places, from which neighbours and
 * jump midpoints are derived. tap() selects a piece and then either returns a step at once or
 * starts a chain, which _extend() plays on a private copy of the board until no jump is left or
 * endChain() stops it. takeState() has to supply the points before the first tap.
 */
#include "game_logic/multiplayer/vlci_ovce_board_state.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineF>
#include <QPoint>
#include <QStringList>
#include <array>
#include <cmath>

#include "game_logic/multiplayer/board_json_text.h"

namespace vlci_ovce {

namespace {

// Numbers the points row by row, with 3, 3, 7, 7, 7, 3 and 3 in a row, 33 in all. Point 6 is
// therefore column 0 of row 2. These numbers index the server's list and appear in the move text,
// so their order must not change.
const std::array<QPoint, kPoints>& places() {
  static const std::array<QPoint, kPoints> table = [] {
    std::array<QPoint, kPoints> out{};
    int i = 0;
    for (int row = 0; row < 7; ++row) {
      const bool wide = row >= 2 && row <= 4;
      for (int column = wide ? 0 : 2; column <= (wide ? 6 : 4); ++column)
        out[i++] = QPoint(column, row);
    }
    return out;
  }();
  return table;
}

// Places in the cut-off corners or outside the lattice give none, which is how adjacency() finds
// the board's edges.
std::optional<int> pointAt(int column, int row) {
  for (int i = 0; i < kPoints; ++i) {
    if (places()[i] == QPoint(column, row)) return i;
  }
  return std::nullopt;
}

QString pieceText(const QJsonValue& value) { return boardScalarText(value); }

}  // namespace

// The index is not checked, so callers have to pass a valid point.
QPoint lattice(int point) { return places()[point]; }

QPointF centre(int point) {
  const QPoint at = lattice(point);
  return QPointF(30 + 60 * at.x(), 30 + 60 * at.y());
}

std::optional<int> hitPoint(QPointF surface) {
  for (int i = 0; i < kPoints; ++i) {
    if (QLineF(surface, centre(i)).length() <= kHitRadius) return i;
  }
  return std::nullopt;
}

const QHash<int, QList<int>>& adjacency() {
  // Computed once and kept for the life of the program.
  static const QHash<int, QList<int>> table = [] {
    QHash<int, QList<int>> out;
    for (int p = 0; p < kPoints; ++p) {
      const QPoint at = places()[p];
      QList<int> next;
      // Only straight neighbours count, in the order up, down, left, right. For the middle point
      // 16 that gives 9, 23, 15, 17.
      for (const QPoint step : {QPoint(0, -1), QPoint(0, 1), QPoint(-1, 0), QPoint(1, 0)}) {
        if (const std::optional<int> n = pointAt(at.x() + step.x(), at.y() + step.y())) next << *n;
      }
      out.insert(p, next);
    }
    return out;
  }();
  return table;
}

// Tells whether two points lie exactly two apart in a straight line and which point is between
// them: 4 and 16 give 9. It looks at geometry only, not at the pieces.
std::optional<int> jumpMidpoint(int a, int b) {
  if (a < 0 || b < 0 || a >= kPoints || b >= kPoints) return std::nullopt;
  const QPoint pa = places()[a];
  const QPoint pb = places()[b];
  const bool column = pa.x() == pb.x() && std::abs(pa.y() - pb.y()) == 2;
  const bool row = pa.y() == pb.y() && std::abs(pa.x() - pb.x()) == 2;
  if (!column && !row) return std::nullopt;
  // One difference is 2 and the other 0, so both sums are even and the halves exact.
  return pointAt((pa.x() + pb.x()) / 2, (pa.y() + pb.y()) / 2);
}

QList<QString> readPoints(const std::optional<QString>& state) {
  QList<QString> points(kPoints);
  if (!state) return points;
  const QJsonDocument document = QJsonDocument::fromJson(state->toUtf8());
  if (!document.isObject()) return points;
  const QJsonValue list = document.object().value(QStringLiteral("points"));
  // A list of another length is dropped whole, leaving all points free.
  if (!list.isArray() || list.toArray().size() != kPoints) return points;
  const QJsonArray array = list.toArray();
  for (int i = 0; i < kPoints; ++i) points[i] = pieceText(array[i]);
  return points;
}

QString myPiece(const std::optional<QString>& role) {
  return role == QStringLiteral("wolf") ? QStringLiteral("w") : QStringLiteral("s");
}

QList<int> MoveBuilder::stepTargets(const QList<QString>& board, int from) {
  QList<int> out;
  for (const int n : adjacency().value(from)) {
    if (board[n].isEmpty()) out << n;
  }
  return out;
}

// Only the wolf jumps, and only over a sheep onto a free point. With the wolf on 4, a sheep on 9
// and 16 free, the result holds 16.
QList<int> MoveBuilder::jumpTargets(const QList<QString>& board, int from,
                                    const std::optional<QString>& role) {
  QList<int> out;
  if (role != QStringLiteral("wolf")) return out;
  for (const int over : adjacency().value(from)) {
    if (board[over] != QStringLiteral("s")) continue;
    // The midpoint test lets through at most one landing point for each sheep, the one straight
    // behind it.
    for (int to = 0; to < kPoints; ++to) {
      if (board[to].isEmpty() && jumpMidpoint(from, to) == over) out << to;
    }
  }
  return out;
}

// The same text again keeps the selection and an unfinished chain, so a repeated update does not
// interrupt a jump. A different text drops both, as they belong to the old position.
void MoveBuilder::takeState(const std::optional<QString>& state) {
  if (!_seenState || state != _state) {
    _selected.reset();
    _targets.clear();
    _chain.clear();
    _chainBoard.clear();
  }
  _seenState = true;
  _state = state;
  _points = readPoints(state);
}

std::optional<QString> MoveBuilder::tap(int point, bool canAct,
                                        const std::optional<QString>& role) {
  if (!canAct || point < 0 || point >= kPoints) return std::nullopt;
  if (!_chain.isEmpty()) {
    // Continuations are judged on the chain's own board, where the sheep already jumped are gone
    // and the wolf has moved.
    if (!jumpTargets(_chainBoard, _chain.last(), role).contains(point)) return std::nullopt;
    return _extend(point, role);
  }
  if (!_selected) {
    if (_points[point] != myPiece(role)) return std::nullopt;
    _selected = point;
    _targets.clear();
    for (const int n : stepTargets(_points, point)) _targets.insert(n);
    for (const int n : jumpTargets(_points, point, role)) _targets.insert(n);
    return std::nullopt;
  }
  const int from = *_selected;
  if (point == from) {
    _selected.reset();
    _targets.clear();
    return std::nullopt;
  }
  if (!_targets.contains(point)) return std::nullopt;
  _selected.reset();
  _targets.clear();
  // The targets mix steps and jumps. A step covers a distance of one and a jump two, so a point is
  // never both, and a step is sent without starting a chain.
  if (stepTargets(_points, from).contains(point))
    return QString::number(from) + QStringLiteral("-") + QString::number(point);
  // The chain begins with the starting point, because _extend() takes its origin from the last
  // entry.
  _chain = {from};
  _chainBoard = _points;
  return _extend(point, role);
}

// Plays one jump on the chain's board and sends the move when no further jump exists; otherwise
// the chain waits for another tap or for endChain().
std::optional<QString> MoveBuilder::_extend(int to, const std::optional<QString>& role) {
  const int from = _chain.last();
  QList<QString> board = _chainBoard;
  // The jumped sheep has to go before the next targets are worked out, or the same sheep could be
  // jumped again.
  if (const std::optional<int> over = jumpMidpoint(from, to)) board[*over].clear();
  board[from].clear();
  board[to] = myPiece(role);
  _chainBoard = board;
  _chain << to;
  if (jumpTargets(_chainBoard, to, role).isEmpty()) return _submit();
  return std::nullopt;
}

std::optional<QString> MoveBuilder::endChain() {
  // A single entry is just a starting point, not a move, so nothing is sent.
  if (_chain.size() < 2) return std::nullopt;
  return _submit();
}

// Joins the visited points, as in "4-16-18", without naming the sheep taken, and empties the chain
// so that the next tap starts a new selection.
QString MoveBuilder::_submit() {
  QStringList parts;
  for (const int p : _chain) parts << QString::number(p);
  _chain.clear();
  _chainBoard.clear();
  return parts.join(QLatin1Char('-'));
}

bool MoveBuilder::canEndChain(const std::optional<QString>& role) const {
  return _chain.size() >= 2 && !jumpTargets(_chainBoard, _chain.last(), role).isEmpty();
}

QString MoveBuilder::header(const std::optional<QString>& role, bool canAct) const {
  QString text = QStringLiteral("Hraješ jako ") +
                 (role == QStringLiteral("wolf") ? QStringLiteral("vlk") : QStringLiteral("ovce"));
  // A board that takes no move (a finished or waiting game, the other's turn) asks for none.
  if (!canAct) return text;
  // The chain is tested before the selection because starting a chain clears the selection, and
  // the header would otherwise ask for a new piece.
  if (!_chain.isEmpty()) return text + QStringLiteral(" — pokračuj ve skoku, nebo ukonči tah");
  if (!_selected) return text + QStringLiteral(" — vyber figuru");
  return text + QStringLiteral(" — klepni na cílový bod");
}

}  // namespace vlci_ovce
