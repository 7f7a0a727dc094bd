#pragma once
// The ball maze on the game page (plain page): a level chooser of its own, then the maze advanced
// by the page on every frame. On entry, before the saved game is offered, the page waits (half a
// second at most) to learn whether the device has a motion sensor: with one the ball follows the
// device's tilt and a hint says so, without one an on-screen stick pushes it. A new game waits for
// a tap on its start box; the score counts only the time after that tap, play time counts it all.
// Leaving the game tab pauses and saves the game.

#include <QPointer>
#include <functional>
#include <memory>

#include "game_logic/arcade/bludiste/bludiste_logic.h"
#include "platform/sensors/sensor_stream.h"
#include "screens/games/action/bludiste_views.h"
#include "screens/games/action/frame_game_plugin.h"

class BludistePlugin : public ChooserGamePlugin<GameBludisteLogic, BludisteChooser> {
  Q_OBJECT
 public:
  // A fresh accelerometer stream each time one is needed; by default the system's.
  using SensorFactory = std::function<std::unique_ptr<SensorStream>()>;
  static constexpr int kDetectionMs = 500;
  // Readings come in units of g; the tilt is a push of 9 m/s² to either side at full.
  static constexpr double kStandardGravity = 9.80665;
  static constexpr double kFullTilt = 9;

  explicit BludistePlugin(SensorFactory sensors = {});
  ~BludistePlugin() override;

  ArcadeGameIdentity identity() const override;
  QList<ArcadeVariantChoice> variants() const override;

  QWidget* view() override;
  void advance(double seconds) override;
  void phaseChanged(ArcadePhase phase) override;
  QCoro::Task<void> beforeResumeQuestion() override;

  bool isFinished() const override { return _logic && _logic->won(); }
  qint64 currentScore() const override { return _logic ? _logic->score() : 0; }
  QString statusLine(qint64 elapsedSeconds, bool landscape) const override;
  ArcadeGameEnd end(qint64 elapsedSeconds) const override;
  QString historyTitle(const ArcadeGameResult& result) const override;
  QString historySubtitle(const ArcadeGameResult& result,
                          const QString& variantLabel) const override;
  QString leaderboardSubtitle(const ArcadeLeaderboardEntry& entry,
                              const QString& variantLabel) const override;

  // The label of a variant id, or the id itself.
  static QString variantLabel(const QString& id);

  bool hasAccelerometer() const { return _hasAccelerometer; }
  // Whether the tilt of the device is being read into the game.
  bool readsTilt() const { return _tilt != nullptr; }
  BludisteGameView* gameView() const { return _view; }

 private:
  void _startAccelerometer();
  void _stopAccelerometer();
  void _onTilt(double x, double y);
  void _start();
  std::unique_ptr<GameBludisteLogic> _newLogic(const QString& variant) const override;
  void _refreshView() override;

  SensorFactory _sensors;
  bool _hasAccelerometer = false;
  bool _playing = false;
  std::unique_ptr<SensorStream> _tilt;
  QPointer<BludisteGameView> _view;
};

std::unique_ptr<ArcadeGamePlugin> makeBludistePlugin();
