#pragma once
// The ludo board's reading of the server's state, its geometry and the pieces that may move with
// a roll. The server rolls, checks and applies every move and sends pieces hit by another colour
// back to the yard; the board only shows the pieces and offers the ones a roll can move.

#include <QList>
#include <QPoint>
#include <QPointF>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace clovece {

constexpr int kYard = -1;
constexpr int kFirstHome = 40;
constexpr int kFinished = 44;
constexpr double kSurface = 368;  // 11 cells of 32 and a margin of 8 on each side
constexpr double kPickRadius = 15.2;

// "red", "yellow", "green", "blue": a colour's index is its place here.
const QStringList& colours();
// The colour's index, none for any other text.
std::optional<int> colourIndex(const std::optional<QString>& colour);

// Cells as (row, column) of the 11 × 11 grid. The track runs clockwise from red's start (4, 0).
QPoint clovecTrackCell(int trackIndex);    // 0 to 39
QPoint clovecHomeCell(int colour, int k);  // k 0 to 3, from the edge inwards
QPoint clovecBaseCell(int colour, int k);  // the yard's four cells in the colour's corner
QPointF cellCentre(QPoint cell);
// Where a piece of `colour` at `position` (−1 to 44) is drawn on the 368-unit surface; a piece at
// 44 stands in the centre cell shifted diagonally by colour, so four colours never overlap.
QPointF piecePixelPosition(int colour, int pieceIndex, int position);

// {"pieces": {colour: four positions}, "pendingRoll": 1 to 6 or absent}. A missing colour is four
// pieces in the yard. Anything unreadable (not JSON, no "pieces" object, a list that is not four
// integers, a position outside −1 to 44, a roll that is not a number from 1 to 6) puts every
// piece in its yard with no roll pending: a stray number never reaches the cell tables.
struct LudoState {
  QList<QList<int>> pieces = QList<QList<int>>(4, QList<int>(4, kYard));
  std::optional<int> pendingRoll;

  static LudoState read(const std::optional<QString>& state);
};

// The pieces (in ascending number) of one colour that may move with `roll`: none finished, one in
// the yard only with a 6 onto 0, none past 44, 44 always, no other target held by an own piece.
QList<int> clovecValidMoveIndices(const QList<int>& positions, int roll);

// The movable piece played by a tap on the 368-unit surface: the lowest number within
// kPickRadius (inclusive) of the tap; none elsewhere.
std::optional<int> pieceAtTap(int colour, const QList<int>& positions, const QList<int>& movable,
                              QPointF surface);

}  // namespace clovece
