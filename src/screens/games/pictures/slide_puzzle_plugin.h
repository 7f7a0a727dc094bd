#pragma once
// The sliding puzzle on the game page: one picture chosen above the variant choice, cut into
// n × n tiles with the bottom-right one missing; a tap on a tile beside the gap slides it in. The
// page waits 900 ms after the last slide, so the whole picture shows before the result.

#include <memory>
#include <optional>

#include "game_logic/arcade/slide_puzzle/slide_puzzle_logic.h"
#include "screens/games/pictures/picture_puzzle_plugin.h"

class SlidePuzzleBoardView;

class SlidePuzzlePlugin : public PicturePuzzlePlugin<GameSlidePuzzleLogic> {
  Q_OBJECT
 public:
  SlidePuzzlePlugin();
  ~SlidePuzzlePlugin() override;

  ArcadeGameIdentity identity() const override;
  std::optional<QString> helpId() const override { return QStringLiteral("slide_puzzle"); }
  QWidget* view() override;
  QString statusLine(qint64 elapsedSeconds, bool landscape) const override;

  // A tap on the tile at board position `position`.
  void tapTile(int position);
  SlidePuzzleBoardView* board() const { return _board; }

 protected:
  // The gap is no tile.
  int _pieceCount(int gridSize) const override { return gridSize * gridSize - 1; }
  bool _solved(const GameSlidePuzzleLogic& game) const override { return game.isSolved(); }
  void _refresh() override;
  void _showPicture() override;
  Json _resultCounts(const GameSlidePuzzleLogic& game) const override {
    return Json{{"moves", game.moves()}};
  }
  QString _countDetail(const GameSlidePuzzleLogic& game) const override;
  const char* _countKey() const override { return "moves"; }
  QString _countWord() const override { return QStringLiteral("tahů"); }

 private:
  SlidePuzzleBoardView* _board = nullptr;
};

std::unique_ptr<ArcadeGamePlugin> makeSlidePuzzlePlugin();
