#pragma once
// Odd one out on the game page: "Najdi vetřelce!" above a square grid of one picture with one odd
// cell (another picture, or the same one turned). A tap flashes green or red for 350 ms, during
// which further taps do nothing; a miss also shows where the odd cell was. The lives show in the
// portrait actions, the offline chip in both orientations. Nothing is saved.

#include <QPointer>
#include <QTimer>
#include <optional>
#include <utility>

#include "game_logic/arcade/odd_one_out/odd_one_out_logic.h"
#include "screens/games/pictures/picture_game_plugin.h"

class PictureGridView;
class QLabel;

class OddOneOutPlugin : public LevelPictureGamePlugin<GameOddOneOutLogic> {
  Q_OBJECT
 public:
  static constexpr int kFeedbackMs = 350;

  OddOneOutPlugin();
  ~OddOneOutPlugin() override;

  std::optional<ArcadeLives> lives() const override;
  void phaseChanged(ArcadePhase phase) override;

  QWidget* view() override;

  void create(const QString& variant) override;
  bool isFinished() const override;

  void tapCell(int cell);
  // The end of the feedback pause (its timer's end; tests call it for a fake clock).
  void finishFeedback();
  QTimer* feedbackTimer() { return &_feedbackTimer; }
  // The last tap while its feedback shows: (cell, hit).
  const std::optional<std::pair<int, bool>>& feedback() const { return _feedback; }
  // Seeds the game of a render entry.
  void setGame(const GameOddOneOutLogic& game);
  PictureGridView* grid() const { return _grid; }

 protected:
  QStringList statusParts(qint64 elapsedSeconds) const override;

 private:
  void _refresh();
  std::optional<std::pair<int, bool>> _feedback;
  QTimer _feedbackTimer;
  QPointer<QWidget> _view;
  QLabel* _heading = nullptr;
  PictureGridView* _grid = nullptr;
};

std::unique_ptr<ArcadeGamePlugin> makeOddOneOutPlugin();
