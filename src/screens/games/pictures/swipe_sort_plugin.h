#pragma once
// Swipe sort on the game page: the two categories with the seconds left between them, the card,
// and a button for each side; a quick horizontal drag anywhere on the view sorts too. Each sort
// slides the card (already showing the next picture) to its side and back. Once the deck is used
// up the score shows until the countdown ends the game. Pictures without two categories of five
// deal no game: the page then says so instead of offering the variants. Nothing is saved, and
// the game has no help.

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <optional>

#include "game_logic/arcade/swipe_sort/swipe_sort_logic.h"
#include "screens/games/arcade_game_plugin.h"

class QLabel;
class QPushButton;
class QStackedWidget;
class SwipeSortCard;
class SwipeSortCategoryChip;

class SwipeSortPlugin : public ArcadeGamePlugin {
  Q_OBJECT
 public:
  static constexpr double kMinimumSwipeSpeed = 200;  // logical pixels a second
  static constexpr int kSlide = 300;
  static constexpr int kSlideBackMs = 250;

  SwipeSortPlugin();
  ~SwipeSortPlugin() override;

  ArcadeGameIdentity identity() const override;
  std::optional<QString> helpId() const override { return std::nullopt; }
  QList<ArcadeVariantChoice> variants() const override;
  QString defaultVariant() const override { return QStringLiteral("easy"); }
  int saveMoments() const override { return arcadeSaveNone; }
  bool allowLandscapeZoom() const override { return true; }
  ArcadePictures pictures() const override { return ArcadePictures::listOnce; }
  int minimumPictures() const override { return 0; }
  bool showsOfflineChip(bool) const override { return false; }
  void setPictureFiles(const QStringList& files) override { _files = files; }
  QWidget* refusalView() override;
  bool clearsSavedGameOnStart() const override { return false; }
  QCoro::Task<std::optional<ArcadeResumeChoice>> checkResume(QWidget* context,
                                                             ArcadeScoreService* service) override;
  void phaseChanged(ArcadePhase phase) override;

  QWidget* view() override;
  bool keyDown(QKeyEvent* event) override;

  void create(const QString& variant) override;
  void restore(const ArcadeSavedGame& saved) override;
  bool isFinished() const override;
  QString stateJson() const override { return {}; }
  qint64 currentScore() const override;
  QString statusLine(qint64 elapsedSeconds, bool landscape) const override;
  ArcadeGameEnd end(qint64 elapsedSeconds) const override;
  QString historyTitle(const ArcadeGameResult& result) const override;
  QString leaderboardSubtitle(const ArcadeLeaderboardEntry& entry,
                              const QString& variantLabel) const override;

  // Sorts the shown card (true: left).
  void swipe(bool left);
  // The end of a horizontal drag at `velocity` logical pixels a second (negative: leftwards):
  // faster than 200 either way sorts, anything slower does nothing.
  void endDrag(double velocity);
  // One second of the countdown and the card's way back to the middle (the timers' ends; tests
  // call them for a fake clock).
  void tick();
  void finishSlide();
  QTimer* countdownTimer() { return &_countdown; }
  QTimer* slideBackTimer() { return &_slideBack; }
  // Where the card is going: −300, 0 or +300.
  int cardOffset() const { return _cardOffset; }
  const std::optional<GameSwipeSortLogic>& game() const { return _game; }
  // Seeds the game of a render entry.
  void setGame(const GameSwipeSortLogic& game);
  QWidget* playView() const;
  QLabel* scoreLabel() const { return _score; }
  SwipeSortCard* card() const { return _card; }
  // Whether the shown card's picture has been fetched (or failed); for render entries.
  bool isCardSettled() const;
  QPushButton* leftButton() const { return _leftButton; }
  QPushButton* rightButton() const { return _rightButton; }

 private:
  void _refresh();
  void _setOffset(int offset);
  std::optional<GameSwipeSortLogic> _game;
  QString _variantId = QStringLiteral("easy");
  QStringList _files;
  QTimer _countdown;
  QTimer _slideBack;
  int _cardOffset = 0;
  QPointer<QWidget> _view;
  QPointer<QWidget> _refusal;
  QStackedWidget* _stack = nullptr;
  QWidget* _play = nullptr;
  SwipeSortCategoryChip* _chipA = nullptr;
  SwipeSortCategoryChip* _chipB = nullptr;
  QLabel* _seconds = nullptr;
  SwipeSortCard* _card = nullptr;
  QPushButton* _leftButton = nullptr;
  QPushButton* _rightButton = nullptr;
  QLabel* _score = nullptr;
};

std::unique_ptr<ArcadeGamePlugin> makeSwipeSortPlugin();
