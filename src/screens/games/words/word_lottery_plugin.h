#pragma once
// Word lottery on the plain game page: letters drawn from the Czech bag, words made of them until
// the clock, counting down, runs out; then the server judges the words and scores them (without
// an answer every word counts and the game scores them itself, saying so). The game keeps its own
// clock, is saved at every second, and shows its result in the game tab inside the celebration.
// The result is stored also when the page is closed while the server judges.

#include <QPointer>
#include <QTimer>
#include <optional>

#include "game_logic/arcade/word_lottery/word_lottery_logic.h"
#include "screens/games/held_game_plugin.h"

class ApiService;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

// The server's verdict on a game's words, as the results show it.
struct WordLotteryVerdict {
  QStringList validWords;
  int score = 0;
  bool serverValidated = false;
};

class WordLotteryPlugin : public HeldGamePlugin<WordLotteryGame> {
  Q_OBJECT
 public:
  explicit WordLotteryPlugin(ApiService* api);
  ~WordLotteryPlugin() override;

  // The verdict read from the server's answer: only an object with "valid_words" a list of texts
  // and "score" an integer (each may be missing: empty, 0); anything else gives none.
  static std::optional<WordLotteryVerdict> readVerdict(const std::optional<Json>& answer);

  QList<ArcadeVariantChoice> variants() const override;
  bool usesPlainPage() const override { return true; }
  bool showsInlineResult() const override { return true; }
  std::optional<QString> resumeTitle() const override { return QStringLiteral("Slovní loterii"); }
  bool usesPageClock() const override { return false; }
  std::optional<qint64> playTimeSeconds() const override;
  bool leaderboardFollowsPlayedVariant() const override { return true; }
  QList<ArcadeVariantChoice> leaderboardSwitcherChoices() const override;
  QString leaderboardScoreText(const ArcadeLeaderboardEntry& entry) const override;
  QString leaderboardSubtitle(const ArcadeLeaderboardEntry& entry,
                              const QString& variantLabel) const override;
  QString variantChoiceTitle() const override { return QStringLiteral("Vyber variantu"); }
  std::optional<QString> historyEmptyText() const override;
  QString choiceStatusLine(bool landscape) const override;
  std::optional<QCoro::Task<ArcadeGameEnd>> settleEnd(qint64 elapsedSeconds) override;
  void phaseChanged(ArcadePhase phase) override;

  QWidget* view() override;
  bool keyDown(QKeyEvent* event) override;

  void create(const QString& variant) override;
  void restore(const ArcadeSavedGame& saved) override;
  bool isFinished() const override { return _game && _game->remainingSeconds() <= 0; }
  qint64 currentScore() const override { return _game ? _game->clientScore() : 0; }
  QString statusLine(qint64 elapsedSeconds, bool landscape) const override;
  ArcadeGameEnd end(qint64 elapsedSeconds) const override;
  QString historyTitle(const ArcadeGameResult& result) const override;
  std::optional<ArcadeRowBadge> historyBadge(const ArcadeGameResult& result) const override;
  QString historySubtitle(const ArcadeGameResult& result,
                          const QString& variantLabel) const override;

  // One second of the countdown (its timer calls this; tests call it for a fake clock).
  void tick();
  QTimer* clock() { return &_timer; }
  // The player's moves.
  void appendLetter(const QString& letter);
  void backspaceLetter();
  void submitWord();
  void removeWord(const QString& word);

  bool isPlaying() const { return _playing; }
  bool isValidating() const { return _validating; }
  const std::optional<WordLotteryVerdict>& verdict() const { return _verdict; }
  const std::optional<QString>& inputError() const { return _inputError; }
  QLineEdit* entry() const { return _entry; }
  QPushButton* okButton() const { return _ok; }
  QWidget* resultsView() const { return _results; }

 private:
  friend QCoro::Task<ArcadeGameEnd> wordLotterySettle(QPointer<WordLotteryPlugin> self,
                                                      ApiService* api, QStringList letters,
                                                      QStringList words, QString variant,
                                                      QString label, int clientScore);
  void _showVerdict(const WordLotteryVerdict& verdict);
  // A game taken, new or restored, or let go: no verdict, no input error, the entry empty, the
  // view shown again.
  void _clearRound();
  void _refresh();
  void _rebuildWords();
  void _buildResults();
  void _setInputError(std::optional<QString> error);

  ApiService* _api;
  bool _playing = false;
  bool _validating = false;
  std::optional<WordLotteryVerdict> _verdict;
  std::optional<QString> _inputError;
  QTimer _timer;
  QPointer<QWidget> _view;
  QStackedWidget* _stage = nullptr;
  QWidget* _active = nullptr;
  QWidget* _validatingView = nullptr;
  QLabel* _validatingText = nullptr;
  QWidget* _results = nullptr;
  QLabel* _remainingValue = nullptr;
  QLabel* _wordsValue = nullptr;
  QLabel* _pointsValue = nullptr;
  QLineEdit* _entry = nullptr;
  QLabel* _errorLine = nullptr;
  QToolButton* _backspace = nullptr;
  QPushButton* _ok = nullptr;
  QWidget* _tiles = nullptr;
  QWidget* _wordList = nullptr;
  QVBoxLayout* _wordColumn = nullptr;
  QLabel* _noWords = nullptr;
};

std::unique_ptr<ArcadeGamePlugin> makeWordLotteryPlugin();
