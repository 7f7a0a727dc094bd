#pragma once
// Snake on the game page: three speeds (the grid's size and the step time), a step timer beside
// the page's one-second clock, arrows or WASD and drags to turn. Saved when the game tab is left,
// when the application pauses or closes and when the page is left, and paused there: the snake
// stays still until the page is opened again.

#include <QPointer>
#include <QTimer>
#include <memory>
#include <optional>

#include "game_logic/arcade/snake/snake_logic.h"
#include "screens/games/action/snake_view.h"
#include "screens/games/held_game_plugin.h"

struct SnakeSpeed {
  const char* id;
  const char* label;
  int size;  // rows = columns
  int tickMs;
};
// "slow", "medium", "fast" in this order.
const QList<SnakeSpeed>& snakeSpeeds();
// The speed of `id`; "medium" for an id it does not know.
const SnakeSpeed& snakeSpeed(const QString& id);

class SnakePlugin : public HeldGamePlugin<GameSnakeLogic> {
  Q_OBJECT
 public:
  SnakePlugin();
  ~SnakePlugin() override;

  QList<ArcadeVariantChoice> variants() const override;
  bool pausesWhenSaved() const override { return true; }
  bool allowLandscapeZoom() const override { return true; }
  bool leaderboardHasSwitcher() const override { return false; }
  QString variantChoiceTitle() const override { return QStringLiteral("Vyber rychlost"); }
  QString variantChoiceIcon() const override { return QStringLiteral("route"); }

  QWidget* view() override;
  bool keyDown(QKeyEvent* event) override;
  bool keyDownWhileStill(QKeyEvent* event) const override;
  void phaseChanged(ArcadePhase phase) override;
  void showElapsed(qint64 elapsedSeconds, bool landscape) override;

  void create(const QString& variant) override;
  bool isFinished() const override { return _game && _game->isGameOver; }
  qint64 currentScore() const override { return _game ? _game->score() : 0; }
  QString statusLine(qint64 elapsedSeconds, bool landscape) const override;
  ArcadeGameEnd end(qint64 elapsedSeconds) const override;
  QString historyTitle(const ArcadeGameResult& result) const override;
  QString leaderboardSubtitle(const ArcadeLeaderboardEntry& entry,
                              const QString& variantLabel) const override;

  // One step of the snake (the step timer calls it; tests call it for a fake clock).
  void step();
  // A drag over the game view ended towards `direction`; it reaches the game whether or not it
  // runs.
  void swipe(SnakeDirection direction);
  QTimer* stepTimer() { return &_stepTimer; }
  SnakeGameView* gameView() const { return _view; }
  // Seeds the game of a render entry or a test.
  void setGame(const GameSnakeLogic& game);

 private:
  void _restored(const ArcadeSavedGame& saved) override;
  void _refresh();
  bool _playing = false;
  qint64 _elapsed = 0;
  bool _landscape = false;
  QTimer _stepTimer;
  QPointer<SnakeGameView> _view;
};

std::unique_ptr<ArcadeGamePlugin> makeSnakePlugin();
