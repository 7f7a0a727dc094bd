#pragma once
// The jigsaw: one picture cut into n × n interlocking pieces that the player drags from a tray onto
// the board. Piece i belongs to row i / n and column i % n. A piece dropped within half a cell of
// its home centre snaps in; a piece dropped further away counts a wrong drop and lies loose on the
// board, centred on the drop point, until it is dragged again.
//
// The shapes of all inner edges follow from the seed alone, so a saved game keeps only the seed. An
// edge value is +1 (a knob out of this piece), −1 (the socket for a neighbour's knob) or 0 (a
// straight border); two pieces sharing an edge see opposite values.

#include <QList>
#include <QMap>
#include <QPointF>
#include <QString>
#include <optional>

#include "game_logic/arcade/picture_board/picture_board.h"

class GameRandom;

using JigsawVariant = PictureBoardVariant;

// One stretch of an outline: a line to `end`, or a cubic curve to `end` through the two controls.
struct JigsawSegment {
  bool cubic = false;
  QPointF control1, control2, end;
  bool operator==(const JigsawSegment&) const = default;
};

// A closed outline, clockwise on the screen, from `start` through the segments back to `start`.
struct JigsawPiecePath {
  QPointF start;
  QList<JigsawSegment> segments;
  bool operator==(const JigsawPiecePath&) const = default;
};

enum class JigsawDropResult { refused, placed, missed };

class GameJigsawLogic {
 public:
  // A new game: the tray order shuffled, then the seed drawn, both from the class's generator
  // unless one is given.
  static GameJigsawLogic create(JigsawVariant variant, const QString& imageFile);
  static GameJigsawLogic create(JigsawVariant variant, const QString& imageFile,
                                GameRandom& random);

  // A seed is in [0, 2^31).
  static constexpr qint64 seedLimit = qint64(1) << 31;

  JigsawVariant variant() const { return _variant; }
  int gridSize() const { return _n; }
  int totalPieces() const { return _n * _n; }
  const QString& imageFile() const { return _imageFile; }
  qint64 seed() const { return _seed; }
  const QList<bool>& placed() const { return _placed; }
  const QList<int>& trayOrder() const { return _trayOrder; }
  int wrongDrops() const { return _wrongDrops; }
  int placedCount() const;
  bool isGameOver() const;
  // Loose pieces by index: the top-left corner of each one's box (1.5 cells wide, the cell a
  // quarter cell in from its top and left), in cells from the board's top-left corner.
  const QMap<int, QPointF>& loosePieces() const { return _loose; }

  // horizontalEdges[r][c]: between (r, c) and (r, c + 1); verticalEdges[r][c]: between (r, c) and
  // (r + 1, c); as seen from the first of the two.
  const QList<QList<int>>& horizontalEdges() const { return _horizontal; }
  const QList<QList<int>>& verticalEdges() const { return _vertical; }
  int topEdge(int row, int column) const;
  int rightEdge(int row, int column) const;
  int bottomEdge(int row, int column) const;
  int leftEdge(int row, int column) const;

  // Marks a piece placed and takes it out of the tray and off the loose ones; a placed piece or an
  // index off the board changes nothing. Returns whether it changed anything.
  bool placeCorrect(int piece);
  // The one move: piece `piece` let go at `point`, in cells from the board's top-left corner.
  // Within half a cell of its home centre it is placed; further away it counts a wrong drop, leaves
  // the tray and lies loose centred on the point. A point off the board, a placed piece, an index
  // off the board or a finished game is refused and changes nothing.
  JigsawDropResult drop(int piece, QPointF point);

  // The outline of the piece at (column, row), in its own coordinates (origin at its cell's
  // top-left corner), for the given tab and cell sizes.
  JigsawPiecePath buildPiecePath(int column, int row, double tab, double cell) const;
  // One side from a to b: a straight line for edge 0, otherwise a knob (edge +1: to the left of the
  // walk, out of a clockwise outline) or a socket (−1) whose top lies 1.4125 × tab off the side.
  static QList<JigsawSegment> sidePath(QPointF a, QPointF b, int edge, double tab);

  // max(0, 100 n² − 20 wrong drops − 2 seconds).
  qint64 computeScore(qint64 elapsedSeconds) const;

  // The saved state: {"variant","imageFile","seed","placed","trayOrder","wrongDrops"} in that
  // order. Loose pieces are not part of it.
  QString toJson() const;
  // Reads a saved state; an unreadable one (wrong types, a seed out of range, "placed" not n² long,
  // tray indexes off the board, repeated or placed) fails with ArcadeRestoreError. Pieces neither
  // placed nor in the tray (loose when the game was saved) go to the tray's end, so the game can
  // still be finished.
  static GameJigsawLogic fromJson(const QString& text);

  bool operator==(const GameJigsawLogic&) const = default;

 private:
  GameJigsawLogic(JigsawVariant variant, QString imageFile, qint64 seed, QList<bool> placed,
                  QList<int> trayOrder, int wrongDrops);
  void generateEdges();
  bool onBoard(int piece) const { return piece >= 0 && piece < totalPieces(); }

  JigsawVariant _variant = JigsawVariant::easy;
  int _n = 3;
  QString _imageFile;
  qint64 _seed = 0;
  QList<bool> _placed;
  QList<int> _trayOrder;
  int _wrongDrops = 0;
  QMap<int, QPointF> _loose;
  QList<QList<int>> _horizontal;
  QList<QList<int>> _vertical;
};
