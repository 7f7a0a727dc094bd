#pragma once
// Shadow match on the game page: the question, the bar of the round's time and the silhouette
// above the four cards (beside them when the space is wider than tall). The round clock ticks
// every 100 ms; an answer shows for 800 ms (the picked card red when wrong, the right one green),
// then the next round starts, and after the tenth the result follows. Nothing is saved.

#include <QPointer>
#include <QTimer>
#include <optional>

#include "game_logic/arcade/shadow_match/shadow_match_logic.h"
#include "screens/games/pictures/picture_game_plugin.h"

class PictureCardsView;
class PictureSilhouetteView;
class QLabel;
class ShadowMatchTimeBar;

class ShadowMatchPlugin : public PictureGamePlugin {
  Q_OBJECT
 public:
  static constexpr int kTickMs = 100;
  static constexpr int kAnswerMs = 800;
  static constexpr int kMinimumPictures = 4;

  ShadowMatchPlugin();
  ~ShadowMatchPlugin() override;

  bool allowLandscapeZoom() const override { return true; }
  bool showsHelpButton() const override { return false; }
  void phaseChanged(ArcadePhase phase) override;
  int endDelayMs() const override { return kAnswerMs; }

  QWidget* view() override;

  void create(const QString& variant) override;
  bool isFinished() const override;
  qint64 currentScore() const override;
  ArcadeGameEnd end(qint64 elapsedSeconds) const override;
  QString historyTitle(const ArcadeGameResult& result) const override;
  QString leaderboardSubtitle(const ArcadeLeaderboardEntry& entry,
                              const QString& variantLabel) const override;

  // A tap on the card of `option` (0 to 3, as shown).
  void tapOption(int option);
  // A tenth of the round and the end of the answer's pause (the timers' ends; tests call them
  // for a fake clock).
  void tick();
  void finishAnswer();
  QTimer* roundTimer() { return &_round; }
  QTimer* answerTimer() { return &_answer; }
  const std::optional<GameShadowMatchLogic>& game() const { return _game; }
  // Seeds the game of a render entry.
  void setGame(const GameShadowMatchLogic& game);
  PictureSilhouetteView* silhouette() const { return _silhouette; }
  PictureCardsView* options() const { return _options; }
  ShadowMatchTimeBar* timeBar() const { return _bar; }

 protected:
  QStringList statusParts(qint64 elapsedSeconds) const override;

 private:
  void _afterAnswer();
  void _refresh();
  std::optional<GameShadowMatchLogic> _game;
  QTimer _round;
  QTimer _answer;
  QPointer<QWidget> _view;
  QLabel* _question = nullptr;
  ShadowMatchTimeBar* _bar = nullptr;
  PictureSilhouetteView* _silhouette = nullptr;
  PictureCardsView* _options = nullptr;
};

// The bar of the round's time: deep purple, red below 30 %.
class ShadowMatchTimeBar : public QWidget {
 public:
  ShadowMatchTimeBar();
  void setProgress(double progress, bool red);
  double progress() const { return _progress; }
  QColor fillColor() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double _progress = 1;
  bool _red = false;
};

std::unique_ptr<ArcadeGamePlugin> makeShadowMatchPlugin();
