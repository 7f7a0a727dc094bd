#pragma once
// Wordle on the game page, in its plain form: the daily challenge (the server's word of the day,
// or the built-in list's when the server gives none or one that is not five letters A–Z), once a
// day, and free play with a random built-in word. Six rows of five tiles over an on-screen
// keyboard; every key press is saved, and the daily game stays saved when it ends, since a
// finished daily game of today's word is what marks the day as played.

#include <QPointer>
#include <QToolButton>
#include <optional>

#include "game_logic/arcade/wordle/wordle_logic.h"
#include "screens/games/held_game_plugin.h"

class ApiService;
class QLabel;
class WordKeyboard;
class WordPoolService;
class WordleBoardView;

class WordlePlugin : public HeldGamePlugin<WordleGame> {
  Q_OBJECT
 public:
  static constexpr int kResultDelayMs = 400;

  // Both may be null (no server: the built-in word of the day, no reports).
  WordlePlugin(WordPoolService* pools, ApiService* api);
  ~WordlePlugin() override;

  QList<ArcadeVariantChoice> variants() const override;
  bool usesPlainPage() const override { return true; }
  // The history and the leaderboard follow the mode of the shown game.
  bool leaderboardHasSwitcher() const override { return false; }
  bool usesPageClock() const override { return false; }
  std::optional<qint64> playTimeSeconds() const override { return 0; }
  ArcadeNewGameButton newGameButton() const override { return ArcadeNewGameButton::afterHelp; }
  QList<QWidget*> extraActions(bool landscape) override;
  QList<ArcadeDialogAction> resultDialogActions() const override;
  void phaseChanged(ArcadePhase phase) override;
  int endDelayMs() const override { return kResultDelayMs; }
  QCoro::Task<std::optional<ArcadeResumeChoice>> checkResume(QWidget* context,
                                                             ArcadeScoreService* service) override;
  bool keepsFinishedSavedGame(const QString& variant) const override { return variant == u"daily"; }
  bool clearsSavedGameOnStart() const override { return false; }

  QWidget* view() override;
  bool keyDown(QKeyEvent* event) override;

  void create(const QString& variant) override;
  bool isFinished() const override { return _game && _game->isFinished(); }
  qint64 currentScore() const override { return 0; }
  QString statusLine(qint64 elapsedSeconds, bool landscape) const override;
  ArcadeGameEnd end(qint64 elapsedSeconds) const override;
  QString historyTitle(const ArcadeGameResult& result) const override;
  std::optional<ArcadeRowBadge> historyBadge(const ArcadeGameResult& result) const override;
  QString historySubtitle(const ArcadeGameResult& result,
                          const QString& variantLabel) const override;
  QString leaderboardSubtitle(const ArcadeLeaderboardEntry& entry,
                              const QString& variantLabel) const override;

  // A key of the on-screen keyboard: a letter, "⌫" or "⏎".
  void pressKey(const QString& label);
  // Today's word: the server's when it gave a playable one, else the built-in word of the day.
  QString todayWord() const;
  bool isDailyDone() const;
  bool isLoadingDaily() const { return _loadingDaily; }
  const std::optional<QString>& message() const { return _message; }
  // "7. 3. 2025" of the local day.
  static QString todayLabel();
  WordleBoardView* board() const { return _board; }
  WordKeyboard* keyboard() const { return _keyboard; }
  QToolButton* reportButton() const { return _report; }

 private:
  void _restored(const ArcadeSavedGame& saved) override;
  std::optional<WordleGame> _savedPlayable(const QString& mode) const;
  void _refresh();
  void _openReport();

  WordPoolService* _pools;
  ApiService* _api;
  ArcadeScoreService* _scores = nullptr;
  std::optional<QString> _message;
  bool _loadingDaily = true;
  std::optional<QString> _serverWord;
  QPointer<QWidget> _view;
  WordleBoardView* _board = nullptr;
  QLabel* _messageLabel = nullptr;
  WordKeyboard* _keyboard = nullptr;
  QPointer<QToolButton> _report;
};

std::unique_ptr<ArcadeGamePlugin> makeWordlePlugin();
