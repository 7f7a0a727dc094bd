#pragma once
// Falling pairs on the game page: the previous picture above the play area, the falling picture
// in it, a green or red flash of the area after a tap or a missed pair. The fall follows a frame
// clock (about sixty frames a second, each advancing the fall by the time that passed); the
// lives show in the portrait actions. Nothing is saved.

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <optional>

#include "game_logic/arcade/falling_pairs/falling_pairs_logic.h"
#include "screens/games/pictures/picture_game_plugin.h"

class FallingPairsPlayArea;
class PictureGridView;
class QLabel;
class QStackedWidget;

class FallingPairsPlugin : public PictureGamePlugin {
  Q_OBJECT
 public:
  static constexpr int kFlashMs = 300;
  static constexpr int kFrameMs = 16;

  FallingPairsPlugin();
  ~FallingPairsPlugin() override;

  std::optional<ArcadeLives> lives() const override;
  void phaseChanged(ArcadePhase phase) override;

  QWidget* view() override;

  void create(const QString& variant) override;
  bool isFinished() const override;
  qint64 currentScore() const override;
  ArcadeGameEnd end(qint64 elapsedSeconds) const override;
  QString historyTitle(const ArcadeGameResult& result) const override;

  // A tap on the falling picture.
  void tapPicture();
  // The frame clock: `millis` of the fall pass (tests call it for a fake clock).
  void advanceFrame(qint64 millis);
  void finishFlash();
  QTimer* frameTimer() { return &_frames; }
  QTimer* flashTimer() { return &_flashTimer; }
  // None: no flash; true green, false red.
  std::optional<bool> flash() const { return _flash; }
  const std::optional<GameFallingPairsLogic>& game() const { return _game; }
  // Seeds the game of a render entry.
  void setGame(const GameFallingPairsLogic& game);
  FallingPairsPlayArea* playArea() const { return _area; }
  // The falling picture's view inside the play area (none before the view is built).
  PictureGridView* fallingPicture() const;
  QPoint fallingPicturePosition() const;

 protected:
  QStringList statusParts(qint64 elapsedSeconds) const override;

 private:
  void _afterAction();
  void _showFlash(bool right);
  void _refresh();
  std::optional<GameFallingPairsLogic> _game;
  QTimer _frames;
  QElapsedTimer _sinceFrame;
  QTimer _flashTimer;
  std::optional<bool> _flash;
  QPointer<QWidget> _view;
  QLabel* _previousLabel = nullptr;
  QStackedWidget* _previousBox = nullptr;
  PictureGridView* _previous = nullptr;
  FallingPairsPlayArea* _area = nullptr;
  QLabel* _hint = nullptr;
};

std::unique_ptr<ArcadeGamePlugin> makeFallingPairsPlugin();
