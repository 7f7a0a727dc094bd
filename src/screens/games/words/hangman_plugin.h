#pragma once
// Hangman on the game page, in its plain form: a word of the server's pools (with the built-in
// words when the server gives none) or the server's word of the day, guessed on a QWERTZ keyboard
// of the 26 base letters; six wrong letters complete the gallows. The game is saved only when the
// page is left by back navigation. Its own panel before the game asks for the word (a spinner
// meanwhile) and says so when none comes.

#include <QPointer>
#include <QToolButton>
#include <optional>

#include "game_logic/arcade/hangman/hangman_logic.h"
#include "screens/games/held_game_plugin.h"

class ApiService;
class HangmanGallowsView;
class HangmanWordView;
class QLabel;
class QStackedWidget;
class WordKeyboard;
class WordPoolService;

struct HangmanVariant {
  QString id;
  QString label;
  int minLength;
  int maxLength;
  bool daily;
  // The variant of `id`; medium for an id that names none.
  static const HangmanVariant& byId(const QString& id);
  static const QList<HangmanVariant>& all();
};

class HangmanPlugin : public HeldGamePlugin<HangmanGame> {
  Q_OBJECT
 public:
  HangmanPlugin(WordPoolService* pools, ApiService* api);
  ~HangmanPlugin() override;

  QList<ArcadeVariantChoice> variants() const override;
  bool usesPlainPage() const override { return true; }
  bool leaderboardHasSwitcher() const override { return false; }
  ArcadeNewGameButton newGameButton() const override { return ArcadeNewGameButton::beforeHelp; }
  QList<QWidget*> extraActions(bool landscape) override;
  QList<ArcadeDialogAction> resultDialogActions() const override;
  void phaseChanged(ArcadePhase phase) override;
  QWidget* preGameView() override;
  QCoro::Task<std::optional<ArcadeResumeChoice>> checkResume(QWidget* context,
                                                             ArcadeScoreService* service) override;
  void showElapsed(qint64 elapsedSeconds, bool landscape) override;

  QWidget* view() override;
  bool keyDown(QKeyEvent* event) override;

  void create(const QString& variant) override;
  bool isFinished() const override { return _game && _game->isFinished(); }
  qint64 currentScore() const override { return _game ? _game->computeScore(_elapsed) : 0; }
  QString statusLine(qint64 elapsedSeconds, bool landscape) const override;
  ArcadeGameEnd end(qint64 elapsedSeconds) const override;
  QString historyTitle(const ArcadeGameResult& result) const override;
  std::optional<ArcadeRowBadge> historyBadge(const ArcadeGameResult& result) const override {
    return ArcadeRowBadge::outcome(arcadeResultWon(result));
  }
  QString historySubtitle(const ArcadeGameResult& result,
                          const QString& variantLabel) const override;
  QString leaderboardSubtitle(const ArcadeLeaderboardEntry& entry,
                              const QString& variantLabel) const override;

  // A tap on the key of `letter`.
  void tapLetter(QChar letter);
  // The start button of the panel: fetches the word of the selected variant, then starts.
  void requestStart();
  bool isDailyDone() const;
  bool isLoadingWord() const { return _loadingWord; }
  const QString& selectedVariant() const { return _selected; }
  void selectVariant(const QString& id);
  class ArcadeVariantSelector* selector() const {
    return _selector;
  }
  HangmanGallowsView* gallows() const { return _gallows; }
  HangmanWordView* wordView() const { return _word; }
  WordKeyboard* keyboard() const { return _keyboard; }
  QToolButton* reportButton() const { return _report; }
  // "14. 12. 2026" of the local day.
  static QString todayLabel();

 private:
  void _restored(const ArcadeSavedGame& saved) override;
  QCoro::Task<void> _fetchAndStart(QString variant);
  QCoro::Task<void> _showOffline(bool daily);
  void _refresh();
  void _openReport();

  WordPoolService* _pools;
  ApiService* _api;
  ArcadeScoreService* _scores = nullptr;
  std::optional<QString> _pendingWord;
  QString _selected = QStringLiteral("medium");
  qint64 _elapsed = 0;
  bool _loadingWord = false;
  QPointer<QWidget> _view;
  QPointer<QStackedWidget> _panel;
  ArcadeVariantSelector* _selector = nullptr;
  QWidget* _loadingView = nullptr;
  HangmanGallowsView* _gallows = nullptr;
  HangmanWordView* _word = nullptr;
  QLabel* _wrongLine = nullptr;
  QLabel* _wrongValue = nullptr;
  QLabel* _timeValue = nullptr;
  QLabel* _scoreValue = nullptr;
  QLabel* _wrongLetters = nullptr;
  WordKeyboard* _keyboard = nullptr;
  QPointer<QToolButton> _report;
};

std::unique_ptr<ArcadeGamePlugin> makeHangmanPlugin();
