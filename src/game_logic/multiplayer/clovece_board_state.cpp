/*
 * Decodes the ludo state, maps positions to pixels, and finds which pieces a roll can move and
 * which one a tap hits. Positions count from each colour's own start, and piecePixelPosition turns
 * them into shared track cells. The cell tables are written for red alone; rotated turns them a
 * quarter per colour index. clovecValidMoveIndices gives the list that pieceAtTap expects as its
 * movable pieces.
 */
#include "game_logic/multiplayer/clovece_board_state.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineF>
#include <cmath>

namespace clovece {

namespace {

// One rotation maps (r, c) to (c, −r); the offsets are from the centre cell (5, 5).
QPoint rotated(QPoint offset, int times) {
  int r = offset.x();
  int c = offset.y();
  // The double modulo folds negative counts too: -1 becomes three turns.
  for (int i = 0; i < ((times % 4) + 4) % 4; ++i) {
    const int nr = c;
    const int nc = -r;
    r = nr;
    c = nc;
  }
  // QPoint's x holds the row and y the column throughout the cell functions.
  return QPoint(r + 5, c + 5);
}

// An integer position or roll; none for anything else (a real with a fraction included).
std::optional<int> integerOf(const QJsonValue& value) {
  if (!value.isDouble()) return std::nullopt;
  const double number = value.toDouble();
  if (!std::isfinite(number) || number != std::trunc(number) || std::abs(number) > 1e6)
    return std::nullopt;
  return static_cast<int>(number);
}

}  // namespace

const QStringList& colours() {
  static const QStringList list = {QStringLiteral("red"), QStringLiteral("yellow"),
                                   QStringLiteral("green"), QStringLiteral("blue")};
  return list;
}

std::optional<int> colourIndex(const std::optional<QString>& colour) {
  if (!colour) return std::nullopt;
  const qsizetype index = colours().indexOf(*colour);
  return index < 0 ? std::nullopt : std::optional<int>(static_cast<int>(index));
}

QPoint clovecTrackCell(int trackIndex) {
  static const QPoint kTemplate[10] = {{-1, -5}, {-1, -4}, {-1, -3}, {-1, -2}, {-1, -1},
                                       {-2, -1}, {-3, -1}, {-4, -1}, {-5, -1}, {-5, 0}};
  // Indices wrap both ways: 40 becomes 0 and -1 becomes 39. For 13, template entry 3 is (-1, -2);
  // one turn makes it (-2, 1), which is cell (3, 6).
  const int i = ((trackIndex % 40) + 40) % 40;
  return rotated(kTemplate[i % 10], i / 10);
}

QPoint clovecHomeCell(int colour, int k) {
  static const QPoint kTemplate[4] = {{0, -4}, {0, -3}, {0, -2}, {0, -1}};
  return rotated(kTemplate[std::clamp(k, 0, 3)], colour);
}

QPoint clovecBaseCell(int colour, int k) {
  static const QPoint kTemplate[4] = {{-4, -4}, {-4, -3}, {-3, -4}, {-3, -3}};
  return rotated(kTemplate[std::clamp(k, 0, 3)], colour);
}

// Column becomes x and row becomes y. The 24 is the margin of 8 plus half a cell, so cell (4, 0)
// has its centre at (24, 152).
QPointF cellCentre(QPoint cell) { return QPointF(cell.y() * 32 + 24, cell.x() * 32 + 24); }

QPointF piecePixelPosition(int colour, int pieceIndex, int position) {
  if (position >= kFinished) {
    // Colours 0 to 3 shift by -9, -3, 3 and 9.
    const double shift = (colour - 1.5) * 6;
    return cellCentre(QPoint(5, 5)) + QPointF(shift, shift);
  }
  if (position >= kFirstHome) return cellCentre(clovecHomeCell(colour, position - kFirstHome));
  // Each colour starts ten cells after the one before, so position 35 of colour 2 is 55, which
  // wraps to track cell 15.
  if (position >= 0) return cellCentre(clovecTrackCell(position + 10 * colour));
  return cellCentre(clovecBaseCell(colour, pieceIndex));
}

LudoState LudoState::read(const std::optional<QString>& state) {
  // Kept apart from the state being filled, so a failure halfway through drops the pieces already
  // decoded.
  const LudoState unreadable;
  if (!state) return unreadable;
  const QJsonDocument document = QJsonDocument::fromJson(state->toUtf8());
  if (!document.isObject()) return unreadable;
  const QJsonObject object = document.object();
  const QJsonValue pieces = object.value(QStringLiteral("pieces"));
  if (!pieces.isObject()) return unreadable;
  LudoState read;
  for (int colour = 0; colour < 4; ++colour) {
    const QJsonValue list = pieces.toObject().value(colours()[colour]);
    if (list.isUndefined() || list.isNull()) continue;
    if (!list.isArray() || list.toArray().size() != 4) return unreadable;
    for (int k = 0; k < 4; ++k) {
      const std::optional<int> position = integerOf(list.toArray()[k]);
      if (!position || *position < kYard || *position > kFinished) return unreadable;
      read.pieces[colour][k] = *position;
    }
  }
  const QJsonValue roll = object.value(QStringLiteral("pendingRoll"));
  if (!roll.isUndefined() && !roll.isNull()) {
    if (!roll.isDouble()) return unreadable;
    const double number = std::trunc(roll.toDouble());
    // The fraction was cut first, so 6.9 counts as 6, whereas a piece position with a fraction is
    // refused.
    if (!(number >= 1 && number <= 6)) return unreadable;
    read.pendingRoll = static_cast<int>(number);
  }
  return read;
}

// Positions -1, 0, 41 and 44 with a roll of 3 give pieces 1 and 2, the latter finishing exactly.
// With a 6, piece 0 is blocked by piece 1 on the start and piece 2 would overshoot, leaving only
// piece 1.
QList<int> clovecValidMoveIndices(const QList<int>& positions, int roll) {
  QList<int> out;
  for (int i = 0; i < positions.size(); ++i) {
    const int position = positions[i];
    if (position >= kFinished) continue;
    int target = 0;
    if (position == kYard) {
      if (roll != 6) continue;
      target = 0;
    } else {
      target = position + roll;
    }
    if (target > kFinished) continue;
    if (target != kFinished) {
      bool blocked = false;
      for (int j = 0; j < positions.size(); ++j)
        blocked = blocked || (j != i && positions[j] == target);
      if (blocked) continue;
    }
    out << i;
  }
  return out;
}

std::optional<int> pieceAtTap(int colour, const QList<int>& positions, const QList<int>& movable,
                              QPointF surface) {
  for (int i = 0; i < positions.size(); ++i) {
    // A piece that cannot move is passed over, so it never takes the tap from a movable one.
    if (!movable.contains(i)) continue;
    // Cell centres lie at least 32 apart, more than twice the radius, so a tap reaches the pieces
    // of one cell at most.
    if (QLineF(surface, piecePixelPosition(colour, i, positions[i])).length() <= kPickRadius)
      return i;
  }
  return std::nullopt;
}

}  // namespace clovece
