#pragma once
// Planarity on the game page: nodes are dragged until no two edges cross. Every grab is one move,
// whether or not the node moved; the layout is judged only at the release, so crossings that
// vanish during a drag and come back before it ends do not win. The score is
// max(0, 1000 − 10 × moves − seconds ÷ 5). The running game is saved when the page is left; a
// layout saved without crossings comes back as finished.

#include <QPointer>
#include <optional>

#include "game_logic/arcade/planarity/planarity_logic.h"
#include "screens/games/held_game_plugin.h"

class QLabel;
class PlanarityBoardView;

class PlanarityPlugin : public HeldGamePlugin<PlanarityGame> {
  Q_OBJECT
 public:
  PlanarityPlugin();

  QString variantChoiceTitle() const override { return QStringLiteral("Vyber obtížnost"); }
  QList<ArcadeVariantChoice> variants() const override;
  bool allowLandscapeZoom() const override { return true; }
  bool leaderboardHasSwitcher() const override { return false; }
  void showElapsed(qint64 elapsedSeconds, bool landscape) override;

  QWidget* view() override;
  bool keyDown(QKeyEvent* event) override;

  void create(const QString& variant) override;
  bool isFinished() const override { return _game && _game->crossingCount == 0; }
  qint64 currentScore() const override { return scoreOf(_game ? _game->moves : 0, _elapsed); }
  QString statusLine(qint64 elapsedSeconds, bool landscape) const override;
  ArcadeGameEnd end(qint64 elapsedSeconds) const override;
  QString historyTitle(const ArcadeGameResult& result) const override;
  QString leaderboardSubtitle(const ArcadeLeaderboardEntry& entry,
                              const QString& variantLabel) const override;

  static qint64 scoreOf(qint64 moves, qint64 seconds) {
    return std::max<qint64>(0, 1000 - 10 * moves - seconds / 5);
  }
  // The pointer on the board, in its pixels.
  void press(QPointF position);
  void drag(QPointF position);
  void release();
  std::optional<int> draggedNode() const { return _dragged; }
  PlanarityBoardView* board() const { return _board; }
  // Seeds the game of a render entry.
  void setGame(const PlanarityGame& game);

 private:
  void _restored(const ArcadeSavedGame& saved) override;
  void _refresh();
  std::optional<int> _dragged;
  qint64 _elapsed = 0;
  bool _landscape = false;
  QPointer<QWidget> _view;
  PlanarityBoardView* _board = nullptr;
  QWidget* _chips = nullptr;
  QLabel* _hint = nullptr;
};

std::unique_ptr<ArcadeGamePlugin> makePlanarityPlugin();
