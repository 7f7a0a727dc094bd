#pragma once
// Tents and trees on the game page: a tap cycles a cell empty → tent → grass → empty; the hints,
// conflict marks and, in portrait, the warning line and the legend follow every tap. The running
// game is saved when the page is left; a win after s seconds scores max(100, 1000 − 3 s).

#include <QPointer>
#include <optional>

#include "game_logic/arcade/tents/tents_logic.h"
#include "screens/games/held_game_plugin.h"

class QLabel;
class TentsBoardView;

class TentsPlugin : public HeldGamePlugin<TentsGame> {
  Q_OBJECT
 public:
  TentsPlugin();

  QString variantChoiceTitle() const override { return QStringLiteral("Vyber obtížnost"); }
  QList<ArcadeVariantChoice> variants() const override;
  // The switcher names a variant by its label's first word ("Lehce").
  QList<ArcadeVariantChoice> leaderboardSwitcherChoices() const override;
  bool allowLandscapeZoom() const override { return true; }
  bool leaderboardFollowsPlayedVariant() const override { return true; }
  void showElapsed(qint64 elapsedSeconds, bool landscape) override;

  QWidget* view() override;
  bool keyDown(QKeyEvent* event) override;

  void create(const QString& variant) override;
  bool isFinished() const override { return _game && _game->isWon; }
  qint64 currentScore() const override { return scoreAfter(_elapsed); }
  QString statusLine(qint64 elapsedSeconds, bool landscape) const override;
  ArcadeGameEnd end(qint64 elapsedSeconds) const override;
  QString historyTitle(const ArcadeGameResult& result) const override;
  std::optional<ArcadeRowBadge> historyBadge(const ArcadeGameResult& result) const override;

  static qint64 scoreAfter(qint64 seconds) { return std::max<qint64>(100, 1000 - 3 * seconds); }
  void tapCell(int row, int col);
  TentsBoardView* board() const { return _board; }
  // The orange line under the board (portrait, every hint fitting, not won).
  QLabel* warning() const { return _warningText; }
  QWidget* warningRow() const { return _warning; }
  QWidget* legend() const { return _legend; }

 private:
  void _restored(const ArcadeSavedGame& saved) override;
  void _refresh();
  qint64 _elapsed = 0;
  bool _landscape = false;
  QPointer<QWidget> _view;
  TentsBoardView* _board = nullptr;
  QWidget* _warning = nullptr;
  QLabel* _warningText = nullptr;
  QWidget* _legend = nullptr;
};

std::unique_ptr<ArcadeGamePlugin> makeTentsPlugin();
