#pragma once
// The balance ride on the game page (plain page): the three levels in the page's variant choice,
// then the course advanced by the page on every frame behind a start overlay, the motorbike
// driven and leaned on four hold buttons or on the arrows and WASD. A ride ends in a fall or at
// the finish, each with its own result; "Znovu" in either result rides the level again. Leaving
// the game tab pauses and saves the ride.

#include <QPointer>
#include <memory>

#include "game_logic/arcade/rovnovaha/rovnovaha_logic.h"
#include "screens/games/action/frame_game_plugin.h"
#include "screens/games/action/rovnovaha_views.h"

class RovnovahaPlugin : public FrameGamePlugin<GameRovnovahaLogic> {
  Q_OBJECT
 public:
  RovnovahaPlugin();
  ~RovnovahaPlugin() override;

  ArcadeGameIdentity identity() const override;
  QList<ArcadeVariantChoice> variants() const override;
  QString variantChoiceTitle() const override {
    return QStringLiteral("Rovnováha\nProjedi level motorkou bez pádu");
  }

  QWidget* view() override;
  bool keyDown(QKeyEvent* event) override;
  bool keyUp(QKeyEvent* event) override;
  void advance(double seconds) override;

  bool isFinished() const override {
    return _logic && (_logic->isFallen() || _logic->isComplete());
  }
  qint64 currentScore() const override { return _logic ? _logic->computeScore() : 0; }
  QString statusLine(qint64 elapsedSeconds, bool landscape) const override;
  ArcadeGameEnd end(qint64 elapsedSeconds) const override;
  QList<ArcadeDialogAction> resultDialogActions() const override;
  QString historyTitle(const ArcadeGameResult& result) const override;
  QString historySubtitle(const ArcadeGameResult& result,
                          const QString& variantLabel) const override;
  QString leaderboardSubtitle(const ArcadeLeaderboardEntry& entry,
                              const QString& variantLabel) const override;

  // The label of a level id ("Skalnatý svah" for one that is not a level).
  static QString variantLabel(const QString& id);

  RovnovahaGameView* gameView() const { return _view; }

 private:
  void _hold(bool GameRovnovahaLogic::*flag, bool held, bool starts);
  void _start();
  void _again();
  std::unique_ptr<GameRovnovahaLogic> _newLogic(const QString& variant) const override;
  void _refreshView() override;

  QPointer<RovnovahaGameView> _view;
};

std::unique_ptr<ArcadeGamePlugin> makeRovnovahaPlugin();
