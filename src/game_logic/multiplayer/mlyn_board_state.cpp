/*
 * Holds the geometry of the mill board, reads the server's position and builds a move from taps.
 * MoveBuilder keeps the last position; tap() goes through placing, or selecting and then
 * targeting, and hands the finished step to _finish(), which either returns the move text or parks
 * it until an opponent's stone is chosen. The server's position is never altered here: previews
 * are made on copies, and shownPoints() picks which one to draw. takeState() has to run before the
 * taps, since they are judged against the position it stored.
 */
#include "game_logic/multiplayer/mlyn_board_state.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineF>
#include <cmath>

#include "game_logic/multiplayer/board_json_text.h"

namespace mlyn {

namespace {

// (column, row) on the 7 × 7 lattice.
constexpr int kLattice[kPoints][2] = {
    {0, 0}, {3, 0}, {6, 0}, {1, 1}, {3, 1}, {5, 1}, {2, 2}, {3, 2}, {4, 2}, {0, 3}, {1, 3}, {2, 3},
    {4, 3}, {5, 3}, {6, 3}, {2, 4}, {3, 4}, {4, 4}, {1, 5}, {3, 5}, {5, 5}, {0, 6}, {3, 6}, {6, 6}};

// A point's content in its text form; null (and anything unreadable) is a free point.
QString pointText(const QJsonValue& value) { return boardScalarText(value); }

// Clamping comes before the cast because converting a double beyond int is undefined. A negative
// count is kept and simply means that the player is not placing.
int handCount(const QJsonValue& value) {
  if (!value.isDouble()) return 0;
  const double number = std::trunc(value.toDouble());
  if (!std::isfinite(number)) return 0;
  return static_cast<int>(std::clamp(number, -1e6, 1e6));
}

}  // namespace

// Each link is listed from both ends, so an edit has to change two rows. A point off the board
// gets a shared empty list, which keeps the returned reference valid.
const QList<int>& links(int point) {
  static const QList<QList<int>> table = {
      {1, 9},      {0, 2, 4},        {1, 14},     {4, 10},     {1, 3, 5, 7},   {4, 13},
      {7, 11},     {4, 6, 8},        {7, 12},     {0, 10, 21}, {3, 9, 11, 18}, {6, 10, 15},
      {8, 13, 17}, {5, 12, 14, 20},  {2, 13, 23}, {11, 16},    {15, 17, 19},   {12, 16},
      {10, 19},    {16, 18, 20, 22}, {13, 19},    {9, 22},     {19, 21, 23},   {14, 22}};
  static const QList<int> none;
  return point >= 0 && point < kPoints ? table[point] : none;
}

// Eight rows, then eight columns; each point lies in exactly one of each, so a single stone can
// close two mills at once.
const QList<std::array<int, 3>>& mills() {
  static const QList<std::array<int, 3>> table = {
      {0, 1, 2},    {3, 4, 5},    {6, 7, 8},   {9, 10, 11}, {12, 13, 14}, {15, 16, 17},
      {18, 19, 20}, {21, 22, 23}, {0, 9, 21},  {3, 10, 18}, {6, 11, 15},  {1, 4, 7},
      {16, 19, 22}, {8, 12, 17},  {5, 13, 20}, {2, 14, 23}};
  return table;
}

// A margin of 30 and steps of 60 fill the surface: 30 + 6 * 60 + 30 = 420. Point 4, at column 3
// and row 1, is centred at (210, 90). The index is not checked.
QPointF centre(int point) {
  return QPointF(30 + 60 * kLattice[point][0], 30 + 60 * kLattice[point][1]);
}

// Centres are at least 60 apart and the radius is 24, so the hit circles do not overlap and at
// most one point can match.
std::optional<int> hitPoint(QPointF surface) {
  for (int i = 0; i < kPoints; ++i) {
    if (QLineF(surface, centre(i)).length() <= kHitRadius) return i;
  }
  return std::nullopt;
}

// An empty piece would match three free points, so callers pass a stone's text.
bool formsMill(const QList<QString>& points, int index, const QString& piece) {
  if (points.size() != kPoints) return false;
  for (const auto& mill : mills()) {
    if (mill[0] != index && mill[1] != index && mill[2] != index) continue;
    if (points[mill[0]] == piece && points[mill[1]] == piece && points[mill[2]] == piece)
      return true;
  }
  return false;
}

QString myStone(const std::optional<QString>& role) {
  return role == QStringLiteral("white") ? QStringLiteral("w") : QStringLiteral("b");
}

QString opponentStone(const std::optional<QString>& role) {
  return role == QStringLiteral("white") ? QStringLiteral("b") : QStringLiteral("w");
}

Position Position::read(const std::optional<QString>& state) {
  Position position;
  if (!state) return position;
  const QJsonDocument document = QJsonDocument::fromJson(state->toUtf8());
  if (!document.isObject()) return position;
  const QJsonObject object = document.object();
  const QJsonValue points = object.value(QStringLiteral("points"));
  // Points and hands stand or fall together: a list of the wrong length also leaves both hands at
  // 0.
  if (!points.isArray() || points.toArray().size() != kPoints) return position;
  const QJsonArray list = points.toArray();
  for (int i = 0; i < kPoints; ++i) position.points[i] = pointText(list[i]);
  const QJsonObject hand = object.value(QStringLiteral("hand")).toObject();
  position.whiteHand = handCount(hand.value(QStringLiteral("white")));
  position.blackHand = handCount(hand.value(QStringLiteral("black")));
  return position;
}

// Unlike myStone(), which treats any role but "white" as black, an unknown role has an empty hand
// here and so is never placing.
int Position::handOf(const std::optional<QString>& role) const {
  if (role == QStringLiteral("white")) return whiteHand;
  if (role == QStringLiteral("black")) return blackHand;
  return 0;
}

// A new text drops everything built so far. The same text keeps the selection and a move waiting
// for its capture, and drops only the sent preview, once the move is no longer on its way.
void MoveBuilder::takeState(const std::optional<QString>& state, bool moveOnItsWay) {
  if (!_seenState || state != _state) {
    _clear();
    _pending.reset();
    _captures.clear();
    _sentPoints.reset();
  } else if (!moveOnItsWay) {
    _sentPoints.reset();
  }
  _seenState = true;
  _state = state;
  _position = Position::read(state);
}

// Leaves the waiting move and its captures alone; takeState() and tap() reset those themselves.
void MoveBuilder::_clear() {
  _selected.reset();
  _targets.clear();
}

bool MoveBuilder::placing(const std::optional<QString>& role) const {
  return _position.handOf(role) > 0;
}

// Exactly three stones on the board with none left in hand; with fewer, moves still follow the
// lines.
bool MoveBuilder::flying(const std::optional<QString>& role) const {
  return !placing(role) && _position.points.count(myStone(role)) == 3;
}

// The order of the stages matters: a waiting capture comes first, then placing, then selecting,
// then the target. An empty result means either that the tap was ignored or that the move needs
// another tap.
std::optional<QString> MoveBuilder::tap(int point, bool canAct,
                                        const std::optional<QString>& role) {
  if (!canAct || point < 0 || point >= kPoints) return std::nullopt;
  const QList<QString>& points = _position.points;
  if (_pending) {
    // A waiting move cannot be taken back by tapping: other taps are ignored until a stone is
    // taken or a different state arrives.
    if (!_captures.contains(point)) return std::nullopt;
    const QString move = *_pending + QStringLiteral("x") + QString::number(point);
    // The preview is copied without the taken stone, so shownPoints() does not jump back to the
    // old position while the server decides.
    _sentPoints = _pendingPoints;
    (*_sentPoints)[point].clear();
    _pending.reset();
    _captures.clear();
    return move;
  }
  if (placing(role)) {
    if (!points[point].isEmpty()) return std::nullopt;
    return _finish(QStringLiteral("P") + QString::number(point), std::nullopt, point, role);
  }
  if (!_selected) {
    if (points[point] != myStone(role)) return std::nullopt;
    _selected = point;
    _targets.clear();
    if (flying(role)) {
      for (int i = 0; i < kPoints; ++i) {
        if (points[i].isEmpty()) _targets.insert(i);
      }
    } else {
      for (const int next : links(point)) {
        if (points[next].isEmpty()) _targets.insert(next);
      }
    }
    return std::nullopt;
  }
  if (point == *_selected) {
    _clear();
    return std::nullopt;
  }
  // Targets are free points, so tapping another own stone does not switch the selection; the
  // selected one has to be tapped again first.
  if (!_targets.contains(point)) return std::nullopt;
  return _finish(QString::number(*_selected) + QStringLiteral("-") + QString::number(point),
                 _selected, point, role);
}

// Plays the step on a copy and decides whether it needs a capture. Placing on point 5 beside own
// stones on 3 and 4 closes a mill, so "P5" is held back and becomes "P5x12" once point 12 is
// tapped.
std::optional<QString> MoveBuilder::_finish(const QString& candidate, std::optional<int> from,
                                            int to, const std::optional<QString>& role) {
  QList<QString> after = _position.points;
  // The origin is emptied before the mill test, otherwise a stone sliding along a line could count
  // twice in the same mill.
  if (from) after[*from].clear();
  after[to] = myStone(role);
  _clear();
  if (!formsMill(after, to, myStone(role))) return candidate;
  const QString opponent = opponentStone(role);
  QSet<int> outside;
  QSet<int> all;
  for (int i = 0; i < kPoints; ++i) {
    if (after[i] != opponent) continue;
    all.insert(i);
    if (!formsMill(after, i, opponent)) outside.insert(i);
  }
  // With no opponent stone at all there is nothing to take: the move goes as it is rather than
  // waiting for a tap that can never come.
  if (all.isEmpty()) return candidate;
  // Stones outside mills have to be taken first; those in mills are open only when there are no
  // others. With the opponent on 0, 1, 2 and 12, only 12 can be taken.
  _captures = outside.isEmpty() ? all : outside;
  _pending = candidate;
  _pendingPoints = after;
  return std::nullopt;
}

// The returned reference points into this object, so its content can change with the next tap or
// state.
const QList<QString>& MoveBuilder::shownPoints() const {
  if (_pending) return _pendingPoints;
  return _sentPoints ? *_sentPoints : _position.points;
}

QString MoveBuilder::header(const std::optional<QString>& role, bool canAct) const {
  // Tested before canAct, so the call to capture stays visible even while taps are being ignored.
  if (_pending) return QStringLiteral("Mlýn! Vyber soupeřův kámen k sebrání");
  // The line is Czech: the colours are named in Czech, another role as the server gives it.
  const QString side = role == QStringLiteral("white")   ? QStringLiteral("bílý")
                       : role == QStringLiteral("black") ? QStringLiteral("černý")
                                                         : role.value_or(QStringLiteral("?"));
  QString text = QStringLiteral("Hraješ jako ") + side;
  // A board that takes no move (a finished or waiting game, the other's turn) asks for none.
  if (!canAct) return text;
  if (placing(role)) return text + QStringLiteral(" — klepni na volný bod pro položení kamene");
  if (!_selected) {
    return text + (flying(role) ? QStringLiteral(" — vyber kámen (létání: kamkoli)")
                                : QStringLiteral(" — vyber kámen k přesunu"));
  }
  return text + QStringLiteral(" — klepni na cílový bod");
}

}  // namespace mlyn
