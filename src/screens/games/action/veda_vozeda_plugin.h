#pragma once
// The wheel morph on the game page (plain page): the three variants in the page's choice (a pick
// also sets the leaderboard's variant), then the strip advanced by the page on every frame by the
// real time since the previous one, a new game waiting for its start tap (Space or Enter), the
// drawing pad opened by the alert, "Kolo", D or the right arrow, and a crash when a poor wheel is
// kept too long. Leaving the game tab pauses and saves the game.

#include <QPointer>
#include <memory>

#include "game_logic/arcade/veda_vozeda/veda_vozeda_logic.h"
#include "screens/games/action/frame_game_plugin.h"
#include "screens/games/action/veda_vozeda_view.h"

class GameDrawingPad;

class VedaVozedaPlugin : public FrameGamePlugin<GameVedaVozedaLogic> {
  Q_OBJECT
 public:
  VedaVozedaPlugin();
  ~VedaVozedaPlugin() override;

  ArcadeGameIdentity identity() const override;
  QList<ArcadeVariantChoice> variants() const override;
  QString variantChoiceTitle() const override { return QStringLiteral("Vyber obtížnost"); }
  bool leaderboardFollowsPick() const override { return true; }

  QWidget* view() override;
  bool keyDown(QKeyEvent* event) override;
  bool keyDownWhileStill(QKeyEvent* event) const override;
  // The strip moves by the real time between frames, however long; the logic keeps such a step
  // from turning its speed factor round.
  bool unclampedFrameTime() const override { return true; }
  void advance(double seconds) override;
  void phaseChanged(ArcadePhase phase) override;

  bool isFinished() const override { return _logic && _logic->isGameOver(); }
  qint64 currentScore() const override { return _logic ? _logic->computeScore() : 0; }
  QString statusLine(qint64 elapsedSeconds, bool landscape) const override;
  ArcadeGameEnd end(qint64 elapsedSeconds) const override;
  QString historyTitle(const ArcadeGameResult& result) const override;
  QString historySubtitle(const ArcadeGameResult& result,
                          const QString& variantLabel) const override;
  QString leaderboardSubtitle(const ArcadeLeaderboardEntry& entry,
                              const QString& variantLabel) const override;

  // The label of a variant id, or the id itself.
  static QString variantLabel(const QString& id);
  // "Mřížka 12×12  •  3 s na kreslení" (the seconds rounded half up).
  static QString variantDescription(const VedaVozedaVariantConfig& config);

  // A tap on the scene: starts a game waiting for its start.
  void tap();
  // Opens the pad for the coming (or current) kind while the game runs.
  void openDrawingPad();

  VedaVozedaGameView* gameView() const { return _view; }
  GameDrawingPad* pad() const { return _view ? _view->pad() : nullptr; }

 private:
  std::unique_ptr<GameVedaVozedaLogic> _newLogic(const QString& variant) const override;
  void _gameTaken() override;
  void _refreshView() override;
  void _closePad();

  bool _running = false;
  QPointer<VedaVozedaGameView> _view;
};

std::unique_ptr<ArcadeGamePlugin> makeVedaVozedaPlugin();
