#pragma once
// Bowling on the game page (plain page): a chooser of its own (the three difficulties by their
// ball's size, "Spustit!"), then the score sheet over the lane, advanced by the page on every
// frame; the player aims, presses "Hodit!" and "Teď!" against the sweeping marker and dismisses
// each roll's result with "Další hod". The game ends when the last roll's result is dismissed.
// Leaving the game tab pauses and saves the game.

#include <QPointer>
#include <memory>

#include "game_logic/arcade/kuzelky/kuzelky_logic.h"
#include "screens/games/action/frame_game_plugin.h"
#include "screens/games/action/kuzelky_views.h"

class KuzelkyPlugin : public ChooserGamePlugin<GameKuzelkyLogic, KuzelkyChooser> {
  Q_OBJECT
 public:
  KuzelkyPlugin();
  ~KuzelkyPlugin() override;

  ArcadeGameIdentity identity() const override;
  QList<ArcadeVariantChoice> variants() const override;

  QWidget* view() override;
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

  KuzelkyGameView* gameView() const { return _view; }
  KuzelkyScoreBoard* scoreBoard() const { return _board; }

 private:
  // A press of one of the view's buttons: the game, the sheet and the status line shown again.
  void _act(void (GameKuzelkyLogic::*action)());
  std::unique_ptr<GameKuzelkyLogic> _newLogic(const QString& variant) const override;
  void _refreshView() override;

  // The buttons and the slider act only while the game is played: a game left on another tab
  // stays as it was saved.
  bool _playing = false;
  QPointer<QWidget> _tab;
  QPointer<KuzelkyGameView> _view;
  QPointer<KuzelkyScoreBoard> _board;
};

std::unique_ptr<ArcadeGamePlugin> makeKuzelkyPlugin();
