#pragma once
// The jigsaw on the game page: one picture chosen above the variant choice, cut into n × n pieces
// that the player drags from the tray onto the board; a piece let go within half a cell of its
// place snaps in, anywhere else on the board it counts a miss and lies there to be dragged again.
// Portrait shows the pieces placed, the misses and the time above the board; landscape leaves them
// to the page's status line. The page waits 900 ms after the last piece, with the whole picture
// shown, before the result.

#include <QPointF>
#include <memory>
#include <optional>

#include "game_logic/arcade/jigsaw/jigsaw_logic.h"
#include "screens/games/pictures/picture_puzzle_plugin.h"

class JigsawPlayView;
class QLabel;

class JigsawPlugin : public PicturePuzzlePlugin<GameJigsawLogic> {
  Q_OBJECT
 public:
  JigsawPlugin();
  ~JigsawPlugin() override;

  ArcadeGameIdentity identity() const override;
  std::optional<QString> helpId() const override { return QStringLiteral("jigsaw"); }
  QWidget* view() override;
  QString statusLine(qint64 elapsedSeconds, bool landscape) const override;

  // Piece `piece` let go at `point`, in cells from the board's top-left corner.
  void dropPiece(int piece, QPointF point);
  JigsawPlayView* playView() const { return _play; }

 protected:
  int _pieceCount(int gridSize) const override { return gridSize * gridSize; }
  bool _solved(const GameJigsawLogic& game) const override { return game.isGameOver(); }
  void _refresh() override;
  void _showPicture() override;
  void _showTime(qint64 elapsedSeconds, bool landscape) override;
  Json _resultCounts(const GameJigsawLogic& game) const override;
  QString _countDetail(const GameJigsawLogic& game) const override;
  const char* _countKey() const override { return "wrongDrops"; }
  QString _countWord() const override { return QStringLiteral("chyb"); }

 private:
  JigsawPlayView* _play = nullptr;
};

std::unique_ptr<ArcadeGamePlugin> makeJigsawPlugin();
