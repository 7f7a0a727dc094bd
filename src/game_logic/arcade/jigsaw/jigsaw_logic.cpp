/*
 * Runs a jigsaw on an n × n board: it deals the pieces, shapes their edges, judges drops, scores
 * and saves. A piece starts in the tray, may lie loose after a missed drop, and ends placed on its
 * home cell. The edge shapes are not saved but made again from the seed, so the way they are drawn
 * from it has to stay the same. Loose positions are not saved either; fromJson puts those pieces
 * back in the tray. Points and drops are measured in cells, while outlines use the cell size the
 * caller gives.
 */
#include "game_logic/arcade/jigsaw/jigsaw_logic.h"

#include <QLineF>
#include <algorithm>
#include <cmath>
#include <random>
#include <utility>

#include "game_logic/arcade/arcade_state_json.h"
#include "game_logic/arcade/game_random.h"

GameJigsawLogic::GameJigsawLogic(JigsawVariant variant, QString imageFile, qint64 seed,
                                 QList<bool> placed, QList<int> trayOrder, int wrongDrops)
    : _variant(variant),
      _n(pictureBoardGridSize(variant)),
      _imageFile(std::move(imageFile)),
      _seed(seed),
      _placed(std::move(placed)),
      _trayOrder(std::move(trayOrder)),
      _wrongDrops(wrongDrops) {
  // Comes last because the shapes depend on both the seed and the grid size.
  generateEdges();
}

GameJigsawLogic GameJigsawLogic::create(JigsawVariant variant, const QString& imageFile) {
  return create(variant, imageFile, GameRandom::forClass(u"jigsaw"));
}

GameJigsawLogic GameJigsawLogic::create(JigsawVariant variant, const QString& imageFile,
                                        GameRandom& random) {
  const int n = pictureBoardGridSize(variant);
  QList<int> tray;
  for (int i = 0; i < n * n; ++i) tray << i;
  // The tray takes its draws before the seed does; swapping the two would deal a different game
  // from the same generator state.
  random.shuffle(tray);
  // After the shuffle, in two draws (a bound must fit an int): 16 high bits, then 15 low ones.
  const qint64 high = random.nextInt(1 << 16), low = random.nextInt(1 << 15);
  // The high part fills bits 15 to 30, so the seed runs from 0 to 2^31 - 1 and fits the 32-bit
  // engine whole: high 1 and low 5 give 32,773.
  const qint64 seed = (high << 15) | low;
  return GameJigsawLogic(variant, imageFile, seed, QList<bool>(n * n, false), std::move(tray), 0);
}

// Draws the inner edges in a fixed order, first those between left and right neighbours, then
// those between upper and lower ones, row by row. For n = 3 that is 6 and 6 draws. Another order
// would change the shapes of saved games.
void GameJigsawLogic::generateEdges() {
  // The bits are the generator's raw outputs (their top bit), never a library distribution, whose
  // draws the standard library may choose: a saved seed must give the same shapes wherever it is
  // read.
  std::mt19937 engine(static_cast<std::mt19937::result_type>(_seed));
  // The engine yields 32 bits, so the shift leaves just the top one: 1 makes a knob, 0 a socket,
  // as seen from the left or upper piece.
  const auto nextEdge = [&engine] { return (engine() >> 31) != 0 ? 1 : -1; };
  _horizontal.clear();
  _vertical.clear();
  for (int r = 0; r < _n; ++r) {
    QList<int> row;
    for (int c = 0; c < _n - 1; ++c) row << nextEdge();
    _horizontal << row;
  }
  for (int r = 0; r < _n - 1; ++r) {
    QList<int> row;
    for (int c = 0; c < _n; ++c) row << nextEdge();
    _vertical << row;
  }
}

int GameJigsawLogic::placedCount() const { return int(_placed.count(true)); }

bool GameJigsawLogic::isGameOver() const { return placedCount() == totalPieces(); }

// Each inner edge is stored once, from the side of the upper or left piece, and its neighbour
// reads it negated, so a knob always meets a socket. If `_vertical[0][1]` is 1, the piece in row 0
// has a knob below and the one in row 1 a socket above. The board's rim gives 0, a straight side.
int GameJigsawLogic::topEdge(int row, int column) const {
  return row <= 0 ? 0 : -_vertical[row - 1][column];
}

int GameJigsawLogic::rightEdge(int row, int column) const {
  return column >= _n - 1 ? 0 : _horizontal[row][column];
}

int GameJigsawLogic::bottomEdge(int row, int column) const {
  return row >= _n - 1 ? 0 : _vertical[row][column];
}

int GameJigsawLogic::leftEdge(int row, int column) const {
  return column <= 0 ? 0 : -_horizontal[row][column - 1];
}

bool GameJigsawLogic::placeCorrect(int piece) {
  // onBoard is asked first, as it guards the index into `_placed`.
  if (!onBoard(piece) || _placed[piece]) return false;
  _placed[piece] = true;
  // A piece can come from the tray or from lying loose, so it is taken out of both.
  _trayOrder.removeAll(piece);
  _loose.remove(piece);
  return true;
}

JigsawDropResult GameJigsawLogic::drop(int piece, QPointF point) {
  if (!onBoard(piece) || _placed[piece] || isGameOver()) return JigsawDropResult::refused;
  // Written as a negated range test so that a coordinate that is not a number is refused too.
  if (!(point.x() >= 0 && point.x() <= _n && point.y() >= 0 && point.y() <= _n))
    return JigsawDropResult::refused;
  // Pieces are numbered row by row, so remainder and whole quotient give column and row: for n =
  // 3, piece 5 has its home at (2.5, 1.5).
  const QPointF home((piece % _n) + 0.5, (piece / _n) + 0.5);
  // A drop at (2.2, 1.8) is about 0.42 from that home and is placed; one at (2, 1) is about 0.71
  // away and is missed.
  if (QLineF(point, home).length() <= 0.5) {
    placeCorrect(piece);
    return JigsawDropResult::placed;
  }
  ++_wrongDrops;
  // The piece now lies loose on the board. Dropped amiss again, it just gets a new position, and
  // each miss counts.
  _trayOrder.removeAll(piece);
  // The box is 1.5 cells wide: its top-left corner 0.75 cells up and left of the point centres it.
  _loose[piece] = point - QPointF(0.75, 0.75);
  return JigsawDropResult::missed;
}

// Gives the outline from a to b, without a itself. For an edge other than 0 the two points must
// differ, as the direction is divided by their distance. From (0, 0) to (100, 0) with a knob and
// tab 20, the neck runs from x = 36 to 64 and the head from 30 to 70 at y = -20, so the head is
// wider than its neck.
QList<JigsawSegment> GameJigsawLogic::sidePath(QPointF a, QPointF b, int edge, double tab) {
  if (edge == 0) return {JigsawSegment{false, {}, {}, b}};
  const QPointF along = b - a;
  const double length = std::hypot(along.x(), along.y());
  const QPointF u = along / length;
  // The normal points into a clockwise piece; a knob bulges the other way, a socket into it.
  const QPointF normal(-u.y(), u.x());
  // The neighbour walks the same side from b to a with the opposite sign. Both its normal and its
  // edge are reversed, so d comes out the same, and as the fractions are symmetric about the
  // middle the two outlines coincide. Any change to them must keep that symmetry.
  const QPointF d = edge > 0 ? -normal : normal;
  const QPointF neck1 = a + 0.36 * length * u, neck2 = a + 0.64 * length * u;
  const QPointF head = a + 0.5 * length * u + tab * d;
  const QPointF corner1 = head - 0.2 * length * u, corner2 = head + 0.2 * length * u;
  return {
      JigsawSegment{false, {}, {}, neck1},
      JigsawSegment{true, neck1 + 0.2 * tab * d, corner1 - 0.4 * tab * d, corner1},
      JigsawSegment{true, corner1 + 0.55 * tab * d, corner2 + 0.55 * tab * d, corner2},
      JigsawSegment{true, corner2 - 0.4 * tab * d, neck2 + 0.2 * tab * d, neck2},
      JigsawSegment{false, {}, {}, b},
  };
}

JigsawPiecePath GameJigsawLogic::buildPiecePath(int column, int row, double tab,
                                                double cell) const {
  const QPointF topLeft(0, 0), topRight(cell, 0), bottomRight(cell, cell), bottomLeft(0, cell);
  JigsawPiecePath path{topLeft, {}};
  // Sides follow clockwise with y pointing down, each starting where the last ended; sidePath
  // relies on this direction for its normal. The edge methods take the row first, unlike this
  // method.
  path.segments << sidePath(topLeft, topRight, topEdge(row, column), tab)
                << sidePath(topRight, bottomRight, rightEdge(row, column), tab)
                << sidePath(bottomRight, bottomLeft, bottomEdge(row, column), tab)
                << sidePath(bottomLeft, topLeft, leftEdge(row, column), tab);
  return path;
}

qint64 GameJigsawLogic::computeScore(qint64 elapsedSeconds) const {
  // With 9 pieces, 3 wrong drops and 100 seconds the score is 900 - 60 - 200 = 640; it never falls
  // below 0.
  return std::max<qint64>(
      0, 100 * qint64(totalPieces()) - 20 * qint64(_wrongDrops) - 2 * elapsedSeconds);
}

QString GameJigsawLogic::toJson() const {
  // One arg call fills all the places at once, so a "%1" inside the image name is not taken for a
  // place to fill.
  return QStringLiteral(
             "{\"variant\":%1,\"imageFile\":%2,\"seed\":%3,\"placed\":%4,\"trayOrder\":%5,"
             "\"wrongDrops\":%6}")
      .arg(arcade_json::quoted(pictureBoardVariantId(_variant)), arcade_json::quoted(_imageFile),
           QString::number(_seed), arcade_json::list(_placed), arcade_json::list(_trayOrder),
           QString::number(_wrongDrops));
}

GameJigsawLogic GameJigsawLogic::fromJson(const QString& text) {
  const QJsonObject object = arcade_json::parseObject(text);
  const PictureBoardHead head = readPictureBoardHead(object);
  const int n = head.gridSize;
  const qint64 seed = arcade_json::readInt(object, QStringLiteral("seed"), 0, seedLimit - 1);
  const QList<bool> placed = arcade_json::readBoolList(object, QStringLiteral("placed"));
  // Checked before the loops below, which index `placed` by piece number up to n * n - 1.
  if (placed.size() != n * n)
    arcade_json::fail(QStringLiteral("\"placed\" holds %1 entries, the board %2 pieces")
                          .arg(placed.size())
                          .arg(n * n));
  // The bounds given here keep each number a valid index for `seen` and `placed`.
  QList<int> tray = arcade_json::readIntList(object, QStringLiteral("trayOrder"), 0, n * n - 1);
  QList<bool> seen(n * n, false);
  for (int piece : tray) {
    if (seen[piece])
      arcade_json::fail(QStringLiteral("\"trayOrder\" holds piece %1 twice").arg(piece));
    if (placed[piece])
      arcade_json::fail(QStringLiteral("\"trayOrder\" holds piece %1, already placed").arg(piece));
    seen[piece] = true;
  }
  const int wrongDrops = int(arcade_json::readInt(object, QStringLiteral("wrongDrops"), 0,
                                                  std::numeric_limits<int>::max()));
  // Pieces that lay loose when the game was saved are in neither list; without this they could
  // never be dragged again and the game could never end.
  for (int piece = 0; piece < n * n; ++piece)
    if (!placed[piece] && !seen[piece]) tray << piece;
  return GameJigsawLogic(head.variant, head.imageFile, seed, placed, std::move(tray), wrongDrops);
}
