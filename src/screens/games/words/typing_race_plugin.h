#pragma once
// The typing race on the game page: a race of the server's words (drawn through a word service of
// its own over the shared pools), one word at a time against the clock; a space or Enter submits
// the typed word. Its own panel before the race shows the variants, a spinner while the words are
// drawn and the error when fewer than five distinct words came. The clock is the game's own: it
// counts the remaining seconds down and hands the page the seconds played. Not resumable.

#include <QPointer>
#include <QTimer>
#include <optional>

#include "game_logic/arcade/typing_race/typing_race_logic.h"
#include "screens/games/held_game_plugin.h"

class ArcadeVariantSelector;
class QLabel;
class QLineEdit;
class QStackedWidget;
class TypingRaceProgressBar;
class WordPoolService;

class TypingRacePlugin : public SetUpGamePlugin {
  Q_OBJECT
 public:
  static constexpr int kWordsPerRace = 40;
  static constexpr int kFewestWords = 5;

  // `pools` is the shared word service: each race draws through a copy of it (the same server
  // client and preference entries).
  explicit TypingRacePlugin(WordPoolService* pools);
  ~TypingRacePlugin() override;

  QList<ArcadeVariantChoice> variants() const override;
  bool allowLandscapeZoom() const override { return true; }
  bool showsHelpButton() const override { return false; }
  bool leaderboardFollowsPlayedVariant() const override { return true; }
  bool usesPageClock() const override { return false; }
  std::optional<qint64> playTimeSeconds() const override { return _elapsed; }
  QWidget* preGameView() override;
  void phaseChanged(ArcadePhase phase) override;

  QWidget* view() override;
  bool keyDown(QKeyEvent* event) override;

  void create(const QString& variant) override;
  // Never resumed: there is no saved race.
  void restore(const ArcadeSavedGame& saved) override;
  bool isFinished() const override { return _game && _game->isExhausted(); }
  QString stateJson() const override { return {}; }
  qint64 currentScore() const override { return _game ? _game->score() : 0; }
  QString statusLine(qint64 elapsedSeconds, bool landscape) const override;
  ArcadeGameEnd end(qint64 elapsedSeconds) const override;
  QString historyTitle(const ArcadeGameResult& result) const override;
  QString leaderboardSubtitle(const ArcadeLeaderboardEntry& entry,
                              const QString& variantLabel) const override;

  // The start button of the panel: draws the words of the selected variant, then starts.
  void requestStart();
  void selectVariant(const QString& id);
  // One second of the race clock (its timer calls this; tests call it for a fake clock).
  void tick();
  QTimer* clock() { return &_timer; }
  // The typing field's text changed / Enter was pressed in it.
  void onTextChanged(const QString& text);
  void submitTyped(const QString& text);

  const std::optional<TypingRaceGame>& game() const { return _game; }
  bool isLoading() const { return _loading; }
  const std::optional<QString>& error() const { return _error; }
  int remainingSeconds() const { return _remaining; }
  bool isPlaying() const { return _playing; }
  QLineEdit* field() const { return _field; }
  QLabel* wordLabel() const { return _word; }
  QLabel* countersLabel() const { return _counters; }
  ArcadeVariantSelector* selector() const { return _selector; }
  QStackedWidget* panel() const { return _panel; }
  QLabel* errorLabel() const { return _errorText; }
  // The label of a variant id in the current language; the id itself for any other.
  static QString variantLabel(const QString& id);

 private:
  QCoro::Task<void> _drawAndStart(QString variant);
  void _refresh();
  void _finish();

  WordPoolService* _pools;
  std::optional<TypingRaceGame> _game;
  std::optional<QStringList> _pendingWords;
  QString _selected = QStringLiteral("easy");
  QString _variant = QStringLiteral("easy");
  int _total = 60;
  int _remaining = 0;
  qint64 _elapsed = 0;
  bool _playing = false;
  bool _loading = false;
  std::optional<QString> _error;
  QTimer _timer;
  QPointer<QWidget> _view;
  QPointer<QStackedWidget> _panel;
  ArcadeVariantSelector* _selector = nullptr;
  QWidget* _loadingView = nullptr;
  QWidget* _errorView = nullptr;
  QLabel* _errorText = nullptr;
  TypingRaceProgressBar* _bar = nullptr;
  QStackedWidget* _stage = nullptr;
  QLabel* _word = nullptr;
  QLineEdit* _field = nullptr;
  QLabel* _counters = nullptr;
  QLabel* _done = nullptr;
};

std::unique_ptr<ArcadeGamePlugin> makeTypingRacePlugin();
