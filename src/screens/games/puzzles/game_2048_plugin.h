#pragma once
// 2048 on the game page: the banner "Hra skončila" over a finished board, the board of tiles and
// the counters under it in portrait. Arrows or a swipe push the tiles; the game is saved after
// every push that changes it (except the push that ends it), when the page is left and when the
// application is paused or closed. The status line shows the best stored score of the size.

#include <QElapsedTimer>
#include <QPointer>
#include <optional>

#include "game_logic/arcade/game_2048/game_2048_logic.h"
#include "screens/games/held_game_plugin.h"

class Board2048;
class PuzzleStatRow;
class QLabel;

// A saved board is its grid alone: its size comes from the variant, its score from the saved score.
template <>
Game2048 readHeldGame<Game2048>(const ArcadeSavedGame& saved);

class Game2048Plugin : public HeldGamePlugin<Game2048> {
  Q_OBJECT
 public:
  enum class Push { left, right, up, down };

  Game2048Plugin();

  QString variantChoiceTitle() const override { return QStringLiteral("Velikost pole"); }
  // The question names the size by its id ("4x4"), as the status line does.
  QString resumeVariantLabel(const QString& id) const override { return id; }
  QList<ArcadeVariantChoice> variants() const override;
  bool allowLandscapeZoom() const override { return true; }
  bool showsSavedScore() const override { return true; }
  bool leaderboardHasSwitcher() const override { return false; }
  void setScoreProvider(ArcadeScoreProvider* scores) override;
  void showElapsed(qint64 elapsedSeconds, bool landscape) override;
  void phaseChanged(ArcadePhase phase) override;

  QWidget* view() override;
  bool keyDown(QKeyEvent* event) override;

  void create(const QString& variant) override;
  bool isFinished() const override { return _game && _game->isGameOver(); }
  qint64 currentScore() const override { return _game ? _game->score() : 0; }
  QString statusLine(qint64 elapsedSeconds, bool landscape) const override;
  ArcadeGameEnd end(qint64 elapsedSeconds) const override;
  QString historySubtitle(const ArcadeGameResult& result,
                          const QString& variantLabel) const override;
  QString leaderboardSubtitle(const ArcadeLeaderboardEntry& entry,
                              const QString& variantLabel) const override;

  // The size of a variant id: the number before its first "x", 4 when there is none.
  static int sizeFromVariant(const QString& id);
  // A push (keys and swipes end here); false when it changed nothing.
  bool push(Push direction);
  // The end of a drag: its whole movement and its speed as it was let go (pixels per second).
  void swipe(QPointF movement, QPointF endSpeed);
  Board2048* board() const { return _board; }
  // The best stored score of the played size, "-" without one.
  QString bestText() const;

 private:
  void _restored(const ArcadeSavedGame& saved) override;
  void _refresh();
  qint64 _elapsed = 0;
  bool _over = false;
  QPointer<ArcadeScoreProvider> _scores;
  QPointer<QWidget> _view;
  QLabel* _banner = nullptr;
  Board2048* _board = nullptr;
  PuzzleStatRow* _stats = nullptr;
};

// The board: a frame of square tiles 6 px apart, each in the colour of its value. A drag over it
// pushes at its end.
class Board2048 : public QWidget {
  Q_OBJECT
 public:
  explicit Board2048(Game2048Plugin* plugin, QWidget* parent = nullptr);
  void setGame(const Game2048* game);
  static QColor tileColor(int value);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QPointer<Game2048Plugin> _plugin;
  const Game2048* _game = nullptr;
  QPointF _start;
  QPointF _last;
  QPointF _speed;
  QElapsedTimer _moved;
  bool _dragging = false;
};

std::unique_ptr<ArcadeGamePlugin> makeGame2048Plugin();
