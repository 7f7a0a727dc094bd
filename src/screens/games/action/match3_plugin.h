#pragma once
// Match-3 on the game page: a tile set and a variant chosen before the game, then the board with
// the score, the moves or time left and the best combo above it in portrait. Two taps swap two
// neighbouring tiles; each wave of the move is shown in turn (the pair swaps, the matched tiles
// shrink away, the rest fall), a swap that lines nothing up shakes. After 3 s without a tap a
// pair that works glows. The moves and time left turn red and pulse when they run low; a timed
// game ends at 2 minutes, or when the move being shown at that moment has played out.
//
// The rules are GameMatch3Logic's; this only turns taps into swaps and shows what they did. The
// game keeps running while it is saved (the application paused, the page left).

#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QVariantAnimation>
#include <memory>
#include <optional>
#include <utility>

#include "game_logic/arcade/match3/game_match3_logic.h"
#include "providers/arcade_score_provider.h"
#include "screens/games/held_game_plugin.h"

class Match3BoardView;
class QButtonGroup;
class QLabel;

// The tile pictures: six emoji, one per kind.
struct Match3EmojiSet {
  QString id;
  QString czech;
  QString english;
  QStringList emojis;

  QString label() const;
  static const QList<Match3EmojiSet>& all();
  // The set with `id`; the camp set for any other id.
  static const Match3EmojiSet& byId(const QString& id);
};

class Match3Plugin : public HeldGamePlugin<GameMatch3Logic> {
  Q_OBJECT
 public:
  static constexpr int kSwapMs = 150;
  static constexpr int kShrinkMs = 250;
  static constexpr int kFallMs = 320;
  static constexpr int kShakeMs = 420;
  static constexpr int kHintMs = 3000;
  static constexpr int kHintPulseMs = 800;
  static constexpr int kLowPulseMs = 600;
  static constexpr int kTimedSeconds = 120;

  Match3Plugin();
  ~Match3Plugin() override;

  QList<ArcadeVariantChoice> variants() const override;
  bool allowLandscapeZoom() const override { return true; }
  // The leaderboard shows the variant picked, played or resumed, and the switcher's own pick.
  bool leaderboardFollowsPlayedVariant() const override { return true; }
  void setScoreProvider(ArcadeScoreProvider* scores) override { _scores = scores; }
  // The variant of a discarded or resumed saved game shows as chosen.
  void variantShown(const QString& id) override;

  QWidget* view() override;
  QWidget* preGameView() override;
  bool keyDown(QKeyEvent* event) override;
  void phaseChanged(ArcadePhase phase) override;
  // A move that ends the game ends it at once, so that leaving during its waves still stores the
  // result; the result waits until the waves have been shown.
  int endDelayMs() const override { return _endDelayMs; }
  void showElapsed(qint64 elapsedSeconds, bool landscape) override;

  void create(const QString& variant) override;
  bool isFinished() const override { return _game && _game->isGameOver; }
  qint64 currentScore() const override { return _game ? _game->score : 0; }
  QString statusLine(qint64 elapsedSeconds, bool landscape) const override;
  ArcadeGameEnd end(qint64 elapsedSeconds) const override;
  QString historyTitle(const ArcadeGameResult& result) const override;
  QString historySubtitle(const ArcadeGameResult& result,
                          const QString& variantLabel) const override;
  QString leaderboardSubtitle(const ArcadeLeaderboardEntry& entry,
                              const QString& variantLabel) const override;

  // "Tahy: 12", a time left or the time played.
  QString progressLabel() const;
  bool isLowProgress() const;
  // 3 from 5000, 2 from 2000 (moves); 8000 / 3000 (timed); 15000 / 5000 (endless); else 1.
  static int starsFor(Match3Variant variant, int score);

  // A tap on the tile at `cell`.
  void tapTile(int cell);
  // The timers of a move's waves, a shake and the hint; tests fire them for a fake clock.
  QTimer* waveTimer() { return &_waveTimer; }
  QTimer* shakeTimer() { return &_shakeTimer; }
  QTimer* hintTimer() { return &_hintTimer; }
  void finishWaveWait();
  void finishShake();
  void showHint();

  // Seeds the game of a render entry or a test (its board, counters and variant).
  void setGame(const GameMatch3Logic& game);
  const QString& emojiSetId() const { return _emojiSet; }
  void setEmojiSet(const QString& id);
  bool isBusy() const { return _busy; }
  std::optional<int> selected() const { return _selected; }
  const std::optional<std::pair<int, int>>& hint() const { return _hint; }
  const std::optional<QList<int>>& displayBoard() const { return _display; }
  bool isLowProgressPulsing() const { return _lowPulse.state() == QAbstractAnimation::Running; }
  Match3BoardView* board() const { return _board; }

 private:
  void _restored(const ArcadeSavedGame& saved) override;
  enum class WaveWait { none, swap, shrink, fall };

  void _resetView();
  void _doSwap(int a, int b);
  void _showWave();
  void _endMove();
  void _scheduleHint();
  void _cancelHint();
  void _updateLowProgress();
  bool _timeIsUp() const;
  void _finishGame();
  void _refresh();
  void _refreshChips();
  void _retranslate();

  QString _emojiSet = QStringLiteral("camp");
  qint64 _elapsed = 0;
  bool _running = false;
  bool _landscape = false;
  QPointer<ArcadeScoreProvider> _scores;

  // The view's state of the game.
  std::optional<QList<int>> _display;
  std::optional<int> _selected;
  bool _busy = false;
  std::optional<std::pair<int, int>> _hint;
  // The move being shown.
  Match3SwapResult _move;
  int _wave = 0;
  WaveWait _waveWait = WaveWait::none;
  QTimer _waveTimer;
  QTimer _shakeTimer;
  QTimer _hintTimer;
  QVariantAnimation _hintPulse;
  QVariantAnimation _lowPulse;
  // Taken when the game ends, before its result is stored.
  bool _personalBest = false;
  int _endDelayMs = 0;
  bool _finishing = false;

  QPointer<QWidget> _view;
  Match3BoardView* _board = nullptr;
  QWidget* _chips = nullptr;
  QLabel* _scoreValue = nullptr;
  QLabel* _scoreCaption = nullptr;
  QLabel* _progressValue = nullptr;
  QLabel* _progressCaption = nullptr;
  QLabel* _comboValue = nullptr;
  QLabel* _comboCaption = nullptr;
  QPointer<QWidget> _preGame;
  QLabel* _tileSetHeading = nullptr;
  QButtonGroup* _tileSets = nullptr;
  ArcadeVariantSelector* _selector = nullptr;
};

std::unique_ptr<ArcadeGamePlugin> makeMatch3Plugin();
