#pragma once
// Colour match on the game page: the grid of tiles, one of them a little lighter or darker, with
// score, level, difference and grid above it in portrait and the lives as hearts in the app bar.
// A tap shows for 350 ms whether it hit (the tapped tile green or red, after a miss the odd tile
// green too) and takes no other tap meanwhile; a miss on the last life ends the game at once and
// its feedback holds the result dialog back. Saved when the page is left by back navigation.

#include <QPointer>
#include <QTimer>
#include <optional>

#include "game_logic/arcade/color_match/color_match_logic.h"
#include "screens/games/held_game_plugin.h"

class ColorMatchBoard;
class ReactionInfoChip;
class QLabel;

class ColorMatchPlugin : public HeldGamePlugin<ColorMatchGame> {
  Q_OBJECT
 public:
  static constexpr int kFeedbackMs = 350;
  struct Feedback {
    bool hit = false;
    int index = 0;
  };

  ColorMatchPlugin();
  ~ColorMatchPlugin() override;

  QList<ArcadeVariantChoice> variants() const override;
  bool allowLandscapeZoom() const override { return true; }
  QString variantChoiceTitle() const override { return QStringLiteral("Vyber obtížnost"); }
  std::optional<ArcadeLives> lives() const override;
  int endDelayMs() const override { return kFeedbackMs; }
  void phaseChanged(ArcadePhase phase) override { _playing = phase == ArcadePhase::playing; }
  void showElapsed(qint64 elapsedSeconds, bool landscape) override;

  QWidget* view() override;
  bool keyDown(QKeyEvent* event) override;

  void create(const QString& variant) override;
  bool isFinished() const override { return _game && _game->isGameOver; }
  qint64 currentScore() const override { return _game ? _game->score : 0; }
  QString statusLine(qint64 elapsedSeconds, bool landscape) const override;
  ArcadeGameEnd end(qint64 elapsedSeconds) const override;
  QString historyTitle(const ArcadeGameResult& result) const override;
  QString leaderboardSubtitle(const ArcadeLeaderboardEntry& entry,
                              const QString& variantLabel) const override;

  // A tap on the tile at `index` (row by row).
  void tapCell(int index);
  // The end of the feedback (its timer calls this; tests call it for a fake clock).
  void finishFeedback();
  const std::optional<Feedback>& feedback() const { return _feedback; }
  QTimer* feedbackTimer() { return &_feedbackTimer; }
  QWidget* board() const;
  // The tile's colour as shown, with the feedback's tint.
  QColor shownColor(int index) const;
  // Seeds the game of a render entry.
  void setGame(const ColorMatchGame& game, const QString& variant);

 private:
  void _restored(const ArcadeSavedGame& saved) override;
  void _refresh();
  std::optional<Feedback> _feedback;
  bool _playing = false;
  bool _landscape = false;
  QTimer _feedbackTimer;
  QPointer<QWidget> _view;
  ColorMatchBoard* _board = nullptr;
  QWidget* _chips = nullptr;
  ReactionInfoChip* _scoreChip = nullptr;
  ReactionInfoChip* _levelChip = nullptr;
  ReactionInfoChip* _diffChip = nullptr;
  ReactionInfoChip* _gridChip = nullptr;
  QLabel* _hint = nullptr;
};

std::unique_ptr<ArcadeGamePlugin> makeColorMatchPlugin();
