#pragma once
// The hill climber on the game page (plain page): a chooser of its own (vehicles locked by the
// best distance of the variant shown, the three variants, "Jet!"), then the scene advanced by the
// page on every frame, gas and brake held on the two buttons or on Right/D and Left/A, and a new
// game waiting for its first gas. Leaving the game tab pauses and saves the game.

#include <QPointer>
#include <memory>

#include "game_logic/arcade/riruziru/riruziru_logic.h"
#include "screens/games/action/frame_game_plugin.h"
#include "screens/games/action/riruziru_views.h"

class RiruziruPlugin : public FrameGamePlugin<GameRiruziruLogic> {
  Q_OBJECT
 public:
  RiruziruPlugin();
  ~RiruziruPlugin() override;

  ArcadeGameIdentity identity() const override;
  QList<ArcadeVariantChoice> variants() const override;

  QWidget* view() override;
  QWidget* preGameView() override;
  bool keyDown(QKeyEvent* event) override;
  bool keyUp(QKeyEvent* event) override;
  void advance(double seconds) override;
  void variantShown(const QString& id) override;
  void setScoreProvider(ArcadeScoreProvider* scores) override;

  bool isFinished() const override { return _logic && _logic->isGameOver(); }
  qint64 currentScore() const override { return _logic ? _logic->distanceMeters() : 0; }
  QString statusLine(qint64 elapsedSeconds, bool landscape) const override;
  ArcadeGameEnd end(qint64 elapsedSeconds) const override;
  QString historyTitle(const ArcadeGameResult& result) const override;
  QString leaderboardSubtitle(const ArcadeLeaderboardEntry& entry,
                              const QString& variantLabel) const override;

  // The label of a variant id, or the id itself.
  static QString variantLabel(const QString& id);

  QString selectedVehicleId() const { return _vehicleId; }
  RiruziruChooser* chooser() const { return _chooser; }
  RiruziruGameView* gameView() const { return _view; }

 private:
  void _setGas(bool held);
  void _setBrake(bool held);
  void _start();
  void _refreshBest();
  std::unique_ptr<GameRiruziruLogic> _newLogic(const QString& variant) const override;
  void _savedTaken() override;
  void _refreshView() override;

  QString _vehicleId = QStringLiteral("jeep");
  QPointer<ArcadeScoreProvider> _scores;
  QPointer<RiruziruChooser> _chooser;
  QPointer<RiruziruGameView> _view;
};

std::unique_ptr<ArcadeGamePlugin> makeRiruziruPlugin();
