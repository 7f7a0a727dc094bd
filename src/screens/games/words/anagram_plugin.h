#pragma once
// Anagram on the plain game page: the letters of a word of the server's pools (the built-in words
// when the server gives none) or of the server's word of the day, shuffled in a pool; the player
// taps them into the answer and confirms it when it is full. A wrong answer goes back into a
// reshuffled pool and marks the answer box red until the next letter moves. The game keeps its
// own clock (the play time lives in the game) and is saved at every second and every letter tap;
// its result shows in the game tab, inside the celebration.

#include <QPointer>
#include <QTimer>
#include <optional>

#include "game_logic/arcade/anagram/anagram_logic.h"
#include "screens/games/held_game_plugin.h"

class ArcadeVariantSelector;
class QFrame;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class WordPoolService;

class AnagramPlugin : public HeldGamePlugin<AnagramGame> {
  Q_OBJECT
 public:
  explicit AnagramPlugin(WordPoolService* pools);
  ~AnagramPlugin() override;

  QList<ArcadeVariantChoice> variants() const override;
  bool usesPlainPage() const override { return true; }
  bool showsInlineResult() const override { return true; }
  std::optional<QString> resumeTitle() const override { return QStringLiteral("anagram"); }
  bool usesPageClock() const override { return false; }
  std::optional<qint64> playTimeSeconds() const override {
    return _game ? _game->elapsedSeconds() : 0;
  }
  bool leaderboardFollowsPlayedVariant() const override { return true; }
  QString leaderboardVariantFor(const QString& variant) const override;
  void leaderboardVariantChosen(const QString& id) override;
  QList<ArcadeVariantChoice> leaderboardSwitcherChoices() const override;
  QString leaderboardScoreText(const ArcadeLeaderboardEntry& entry) const override;
  QString leaderboardSubtitle(const ArcadeLeaderboardEntry& entry,
                              const QString& variantLabel) const override;
  QString variantChoiceTitle() const override { return QStringLiteral("Vyber variantu"); }
  QString choiceStatusLine(bool landscape) const override;
  QWidget* preGameView() override;
  QCoro::Task<std::optional<ArcadeResumeChoice>> checkResume(QWidget* context,
                                                             ArcadeScoreService* service) override;
  void phaseChanged(ArcadePhase phase) override;

  QWidget* view() override;
  bool keyDown(QKeyEvent* event) override;

  void create(const QString& variant) override;
  bool isFinished() const override { return _game && _game->isFinished(); }
  qint64 currentScore() const override { return _game ? _game->computeScore() : 0; }
  QString statusLine(qint64 elapsedSeconds, bool landscape) const override;
  ArcadeGameEnd end(qint64 elapsedSeconds) const override;
  QString historyTitle(const ArcadeGameResult& result) const override;
  QString historySubtitle(const ArcadeGameResult& result,
                          const QString& variantLabel) const override;
  std::optional<ArcadeRowBadge> historyBadge(const ArcadeGameResult& result) const override;

  // The player's moves.
  void tapFromPool(int index);
  void tapFromAnswer(int index);
  void clearAnswer();
  void reshuffle();
  void submit();
  // One second of the game clock (its timer calls this; tests call it for a fake clock).
  void tick();
  QTimer* clock() { return &_timer; }
  // The start button of the panel: fetches the word of the selected variant, then starts.
  void requestStart();
  void selectVariant(const QString& id);

  bool isDailyDone() const;
  bool isLoadingWord() const { return _loadingWord; }
  bool isWrongAnswer() const { return _wrongAnswer; }
  const QString& selectedVariant() const { return _variantId; }
  ArcadeVariantSelector* selector() const { return _selector; }
  QPushButton* confirmButton() const { return _confirm; }
  QLabel* wrongLine() const { return _wrongLine; }
  QFrame* answerBox() const { return _answerBox; }
  QWidget* resultsView() const { return _results; }
  // "14. 12. 2026" of the local day.
  static QString todayLabel();

 private:
  void _restored(const ArcadeSavedGame& saved) override;
  QCoro::Task<void> _fetchAndStart(QString variant);
  void _refresh();
  void _rebuildTiles();
  void _showResults();

  WordPoolService* _pools;
  ArcadeScoreService* _scores = nullptr;
  std::optional<QString> _pendingWord;
  bool _loadingWord = false;
  bool _wrongAnswer = false;
  QTimer _timer;
  QPointer<QWidget> _view;
  QPointer<QStackedWidget> _panel;
  ArcadeVariantSelector* _selector = nullptr;
  QWidget* _loadingView = nullptr;
  QStackedWidget* _stage = nullptr;
  QWidget* _active = nullptr;
  QWidget* _results = nullptr;
  QLabel* _timeValue = nullptr;
  QLabel* _poolValue = nullptr;
  QLabel* _lengthValue = nullptr;
  QToolButton* _clearAll = nullptr;
  QFrame* _answerBox = nullptr;
  QWidget* _answerTiles = nullptr;
  QLabel* _answerHint = nullptr;
  QLabel* _wrongLine = nullptr;
  QWidget* _poolTiles = nullptr;
  QLabel* _poolEmpty = nullptr;
  QToolButton* _shuffle = nullptr;
  QPushButton* _confirm = nullptr;
};

std::unique_ptr<ArcadeGamePlugin> makeAnagramPlugin();
