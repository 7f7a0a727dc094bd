#pragma once
// The slingshot on the game page (plain page): a chooser of its own (three levels, "Spustit!"),
// then the scene advanced by the page on every frame, the pull by dragging anywhere in it, a
// camera that follows the flying ball and glides back after the shot, and the overlay after each
// shot. Leaving the game tab pauses and saves the game; a saved game keeps only its level, so a
// resume plays the level again from the start with the time kept.

#include <QPointer>
#include <memory>

#include "game_logic/arcade/prak/prak_logic.h"
#include "screens/games/action/frame_game_plugin.h"
#include "screens/games/action/prak_views.h"

class PrakPlugin : public ChooserGamePlugin<GamePrakLogic, PrakChooser> {
  Q_OBJECT
 public:
  // The camera aims as if the view were 5 m wide, whatever its width, and eases 7 % of the way
  // each frame.
  static constexpr double kCameraViewMetres = 5;
  static constexpr double kCameraEasing = 0.07;

  PrakPlugin();
  ~PrakPlugin() override;

  ArcadeGameIdentity identity() const override;
  QList<ArcadeVariantChoice> variants() const override;

  QWidget* view() override;
  void advance(double seconds) override;
  void phaseChanged(ArcadePhase phase) override;

  bool isFinished() const override { return _logic && _logic->isFinished(); }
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

  // A point of the scene (its pixels, y down) in the world, by the last layout's scale (the
  // scene's height / 8.5) and the camera.
  QPointF touchToWorld(QPointF pixel) const;
  // The pull gestures over the scene, in its pixels.
  void panStart(QPointF pixel);
  void panUpdate(QPointF pixel);
  void panEnd();
  void panCancel();
  void nextShot();

  double cameraX() const { return _cameraX; }
  PrakGameView* gameView() const { return _view; }

 private:
  std::unique_ptr<GamePrakLogic> _newLogic(const QString& variant) const override;
  void _gameTaken() override;
  void _refreshView() override;
  void _takeLayout(QSizeF scene);
  void _pullTo(QPointF pixel);

  double _cameraX = 0;
  bool _playing = false;
  double _scale = 70;  // until the first layout
  double _viewHeight = 500;
  QPointer<PrakGameView> _view;
};

std::unique_ptr<ArcadeGamePlugin> makePrakPlugin();
