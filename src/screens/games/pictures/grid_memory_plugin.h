#pragma once
// Grid memory on the game page: a heading that counts the memorising time down or asks for the
// cells left, the board, and in recall the tapped count. Nothing is saved; the rules stay in the
// landscape panel and the portrait row has no help button.

#include <QPointer>
#include <QTimer>
#include <optional>

#include "game_logic/arcade/grid_memory/grid_memory_logic.h"
#include "screens/games/pictures/picture_game_plugin.h"

class GridMemoryBoardView;
class QLabel;

class GridMemoryPlugin : public LevelPictureGamePlugin<GameGridMemoryLogic> {
  Q_OBJECT
 public:
  static constexpr int kNextRoundMs = 400;

  GridMemoryPlugin();
  ~GridMemoryPlugin() override;

  QList<ArcadeVariantChoice> variants() const override;
  bool allowLandscapeZoom() const override { return true; }
  bool showsHelpButton() const override { return false; }
  void phaseChanged(ArcadePhase phase) override;

  QWidget* view() override;

  void create(const QString& variant) override;
  bool isFinished() const override;

  // A tap on cell `cell`.
  void tapCell(int cell);
  // One second of the memorising time and the end of the pause after a right round (the timers'
  // ends; tests call them for a fake clock).
  void tickMemorize();
  void finishPause();
  QTimer* memorizeTimer() { return &_memorize; }
  QTimer* pauseTimer() { return &_pause; }
  // Seeds the game of a render entry.
  void setGame(const GameGridMemoryLogic& game);
  GridMemoryBoardView* board() const { return _board; }

 protected:
  QStringList statusParts(qint64 elapsedSeconds) const override;

 private:
  void _startMemorize();
  void _refresh();
  QTimer _memorize;
  QTimer _pause;
  QPointer<QWidget> _view;
  GridMemoryBoardView* _board = nullptr;
  QLabel* _heading = nullptr;
  QLabel* _count = nullptr;
};

std::unique_ptr<ArcadeGamePlugin> makeGridMemoryPlugin();
