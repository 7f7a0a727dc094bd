#pragma once
// Number rush on the game page: the 5×5 grid with the due number marked, the time in tenths, the
// due number and how many remain above it in portrait, and "Nová hra" under the grid, which starts
// again at once. A wrong tap flashes its tile for 300 ms and costs nothing. The game keeps its own
// clock of 100 ms steps; it is saved when the application is paused or closed and after every
// right tap that does not finish it, with the time in whole seconds.

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <optional>

#include "game_logic/arcade/number_rush/number_rush_logic.h"
#include "screens/games/held_game_plugin.h"

class NumberRushBoard;
class ReactionInfoChip;
class QPushButton;

class NumberRushPlugin : public HeldGamePlugin<NumberRushGame> {
  Q_OBJECT
 public:
  static constexpr int kStepMs = 100;
  static constexpr int kFlashMs = 300;

  NumberRushPlugin();
  ~NumberRushPlugin() override;

  QList<ArcadeVariantChoice> variants() const override;
  bool allowLandscapeZoom() const override { return true; }
  QString variantChoiceTitle() const override { return QStringLiteral("Připrav se"); }
  bool usesPageClock() const override { return false; }
  std::optional<qint64> playTimeSeconds() const override { return _timeMs / 1000; }
  bool startsNextGameAtOnce() const override { return true; }
  bool leaderboardHasSwitcher() const override { return false; }
  QString choiceStatusLine(bool landscape) const override;
  void phaseChanged(ArcadePhase phase) override;
  void showElapsed(qint64 elapsedSeconds, bool landscape) override;

  QWidget* view() override;
  bool keyDown(QKeyEvent* event) override;

  void create(const QString& variant) override;
  bool isFinished() const override { return _game && _game->isFinished(); }
  qint64 currentScore() const override { return NumberRushGame::scoreFor(_timeMs); }
  QString statusLine(qint64 elapsedSeconds, bool landscape) const override;
  ArcadeGameEnd end(qint64 elapsedSeconds) const override;
  QString historyTitle(const ArcadeGameResult& result) const override;
  QString historySubtitle(const ArcadeGameResult& result,
                          const QString& variantLabel) const override;
  QString leaderboardSubtitle(const ArcadeLeaderboardEntry& entry,
                              const QString& variantLabel) const override;
  // The time the score stands for.
  QString leaderboardScoreText(const ArcadeLeaderboardEntry& entry) const override {
    return NumberRushGame::formatMs(NumberRushGame::kScoreMs - entry.score);
  }

  // A tap on the tile at `index`.
  void tapCell(int index);
  // 100 ms of the game's clock (its timer calls this; tests call it for a fake clock).
  void step();
  // The end of a wrong tap's flash (its timer calls this).
  void finishFlash(int index);
  qint64 timeMs() const { return _timeMs; }
  const QSet<int>& wrongCells() const { return _wrong; }
  QTimer* stepTimer() { return &_step; }
  QTimer* flashTimer(int index) const { return _flashes.value(index); }
  QWidget* board() const;
  QPushButton* restartButton() const { return _newGame; }
  // The three counters as shown: time, target, remaining.
  QStringList shownCounters() const;
  // Seeds the game of a render entry.
  void setGame(const NumberRushGame& game, qint64 timeMs);

 private:
  void _restored(const ArcadeSavedGame& saved) override;
  void _refresh();
  qint64 _timeMs = 0;
  QSet<int> _wrong;
  QHash<int, QTimer*> _flashes;
  bool _playing = false;
  QTimer _step;
  QPointer<QWidget> _view;
  NumberRushBoard* _board = nullptr;
  QWidget* _chips = nullptr;
  ReactionInfoChip* _timeChip = nullptr;
  ReactionInfoChip* _targetChip = nullptr;
  ReactionInfoChip* _remainingChip = nullptr;
  QPushButton* _newGame = nullptr;
};

std::unique_ptr<ArcadeGamePlugin> makeNumberRushPlugin();
