#pragma once
// Simon says on the game page (plain page, a panel of its own before the game, the result inside
// the game tab, no play time, nothing saved). The game lights its sequence 700 ms after the start
// of each round, each colour for the variant's flash time with its tone, then a dark gap; then the
// player repeats it. A tap lights its button for 180 ms; a completed round shows "Perfektní!
// Připrav se…" for 800 ms before the next one plays, a wrong colour ends the game.
//
// A game keeps the variant it was started with (timings, buttons, the variant its result is
// filed under); the leaderboard's switcher only picks the leaderboard. A tap is judged when it is
// made, and only while its round awaits a colour, so taps of a quick burst cannot read past a
// completed round nor end a game twice. Every wait is one timer: a new game stops it.

#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

#include "game_logic/arcade/simon_says/simon_says_logic.h"
#include "platform/audio/wav_player.h"
#include "screens/games/arcade_game_plugin.h"

class QLabel;
class QPushButton;
class QStackedWidget;
class ReactionInfoChip;
class SimonPad;

class SimonSaysPlugin : public ArcadeGamePlugin {
  Q_OBJECT
 public:
  enum class Phase { idle, showingSequence, playerInput, success, gameOver };
  static constexpr int kLeadInMs = 700;
  static constexpr int kTapLightMs = 180;
  static constexpr int kSuccessMs = 800;

  SimonSaysPlugin();
  ~SimonSaysPlugin() override;

  ArcadeGameIdentity identity() const override;
  std::optional<QString> helpId() const override { return QStringLiteral("simon_says"); }
  // The leaderboard's segments: each variant by the part of its label before " — ".
  QList<ArcadeVariantChoice> variants() const override;
  QString defaultVariant() const override { return QStringLiteral("normal"); }
  int saveMoments() const override { return arcadeSaveNone; }
  bool usesPlainPage() const override { return true; }
  bool usesPageClock() const override { return false; }
  std::optional<qint64> playTimeSeconds() const override { return 0; }
  bool showsInlineResult() const override { return true; }
  std::optional<QString> historyEmptyText() const override;
  QWidget* preGameView() override;
  QCoro::Task<std::optional<ArcadeResumeChoice>> checkResume(QWidget* context,
                                                             ArcadeScoreService* service) override;
  QString choiceStatusLine(bool landscape) const override;

  QWidget* view() override;
  bool keyDown(QKeyEvent* event) override;

  void create(const QString& variant) override;
  void restore(const ArcadeSavedGame& saved) override;
  bool isFinished() const override { return _phase == Phase::gameOver; }
  QString stateJson() const override { return {}; }
  qint64 currentScore() const override { return _logic ? _logic->score() : 0; }
  QString statusLine(qint64 elapsedSeconds, bool landscape) const override;
  ArcadeGameEnd end(qint64 elapsedSeconds) const override;
  QString historyTitle(const ArcadeGameResult& result) const override;
  QString historySubtitle(const ArcadeGameResult& result,
                          const QString& variantLabel) const override;
  QString leaderboardSubtitle(const ArcadeLeaderboardEntry& entry,
                              const QString& variantLabel) const override;
  QString leaderboardScoreText(const ArcadeLeaderboardEntry& entry) const override {
    return QStringLiteral("%1 b").arg(entry.score);
  }

  // A tap on the button of colour `color`.
  void tapColor(int color);
  // The pending wait's end (its timer calls this; tests call it for a fake clock).
  void finishWait();
  // "Hrát znovu": back to the panel, the variant kept.
  void playAgain();
  // The panel's variant buttons.
  void selectVariant(const QString& id);

  Phase phase() const { return _phase; }
  int litColor() const { return _lit; }
  const std::optional<SimonSaysLogic>& logic() const { return _logic; }
  const QString& selectedVariant() const { return _selected; }
  QTimer* waitTimer() { return &_wait; }
  QString bannerText() const;
  // The results view's lines: points and rounds, and the icon's name.
  QStringList resultTexts() const;
  QString resultIcon() const;
  QWidget* pad() const;
  QPushButton* panelButton(const QString& id) const;
  QPushButton* startButton() const { return _start; }
  QPushButton* againButton() const { return _again; }
  // Seeds the game of a render entry: a game at `sequence`, waiting for the player's colours.
  void setGame(const SimonSaysLogic& logic, Phase phase);

  // "kolo", "kola" or "kol" for a number of rounds.
  static QString roundsWord(int rounds);

 private:
  void _after(int ms, std::function<void()> next);
  void _playSequence();
  void _showColor(int index);
  void _playTone(int color);
  void _gameOver();
  void _refresh();
  void _buildResult();
  void _stylePanel();

  std::optional<SimonSaysLogic> _logic;
  Phase _phase = Phase::idle;
  int _lit = -1;
  QString _selected = QStringLiteral("normal");
  QTimer _wait;
  std::function<void()> _next;
  QList<QByteArray> _tones;
  std::vector<std::unique_ptr<WavVoice>> _voices;

  QPointer<QWidget> _view;
  QStackedWidget* _stack = nullptr;
  QWidget* _active = nullptr;
  QLabel* _banner = nullptr;
  ReactionInfoChip* _roundChip = nullptr;
  ReactionInfoChip* _pointsChip = nullptr;
  SimonPad* _pad = nullptr;
  QWidget* _resultHolder = nullptr;
  QWidget* _result = nullptr;
  QPushButton* _again = nullptr;
  QPointer<QWidget> _panel;
  QList<QPushButton*> _panelButtons;
  QPushButton* _start = nullptr;
  QString _resultIconName;
  QStringList _resultTexts;
};

std::unique_ptr<ArcadeGamePlugin> makeSimonSaysPlugin();
