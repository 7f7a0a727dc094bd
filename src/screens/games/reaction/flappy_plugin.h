#pragma once
// Flappy on the game page (plain page): the world painted straight from the game on every frame
// of its ticker, a tap anywhere or Space, Enter, Up or W (key-downs only) to flap. A new or
// resumed game stands still until its first frame has set the clock's reference; a step is at most
// 0.05 s. Leaving the game tab pauses and saves the game, which stays still until the page is
// opened again.

#include <QPointer>
#include <memory>
#include <optional>

#include "game_logic/arcade/flappy/flappy_logic.h"
#include "game_logic/arcade/frame_ticker.h"
#include "screens/games/held_game_plugin.h"

class FlappyPlugin : public HeldGamePlugin<FlappyGame> {
  Q_OBJECT
 public:
  // The ticker that drives the game; none: a precise one at about 60 frames a second.
  explicit FlappyPlugin(std::unique_ptr<FrameTicker> ticker = nullptr);
  ~FlappyPlugin() override;

  QList<ArcadeVariantChoice> variants() const override;
  bool usesPlainPage() const override { return true; }
  QString variantChoiceTitle() const override { return QStringLiteral("Vyber obtížnost"); }

  QWidget* view() override;
  bool keyDown(QKeyEvent* event) override;
  void phaseChanged(ArcadePhase phase) override;

  void create(const QString& variant) override;
  bool isFinished() const override { return _game && _game->isGameOver; }
  qint64 currentScore() const override { return _game ? _game->score : 0; }
  QString statusLine(qint64 elapsedSeconds, bool landscape) const override;
  ArcadeGameEnd end(qint64 elapsedSeconds) const override;
  QString historyTitle(const ArcadeGameResult& result) const override;
  std::optional<ArcadeRowBadge> historyBadge(const ArcadeGameResult&) const override {
    return ArcadeRowBadge{{}, QStringLiteral("🐦"), color()};
  }
  QString leaderboardSubtitle(const ArcadeLeaderboardEntry& entry,
                              const QString& variantLabel) const override;

  // A tap on the play area.
  void tap();
  FrameTicker* ticker() const { return _ticker.get(); }
  QWidget* playArea() const { return _view; }
  // Seeds the game of a render entry.
  void setGame(const FlappyGame& game);

 private:
  void _restored(const ArcadeSavedGame& saved) override;
  void _onFrame(qint64 microseconds);
  std::unique_ptr<FrameTicker> _ticker;
  FrameSteps _steps;
  bool _playing = false;
  QPointer<QWidget> _view;
};

std::unique_ptr<ArcadeGamePlugin> makeFlappyPlugin();
