#pragma once
// Vanished on the game page: a heading that counts the memorising time down or asks for the
// vanished picture, the grid (all its pictures while memorising, the rest reshuffled for the
// pick) and, for the pick, the four candidates below it. The lives show in the portrait actions
// and the offline chip in both orientations. Nothing is saved.

#include <QPointer>
#include <QTimer>
#include <optional>

#include "game_logic/arcade/vanished/vanished_logic.h"
#include "screens/games/pictures/picture_game_plugin.h"

class PictureCardsView;
class PictureGridView;
class QLabel;

class VanishedPlugin : public LevelPictureGamePlugin<GameVanishedLogic> {
  Q_OBJECT
 public:
  VanishedPlugin();
  ~VanishedPlugin() override;

  std::optional<ArcadeLives> lives() const override;
  void phaseChanged(ArcadePhase phase) override;

  QWidget* view() override;

  void create(const QString& variant) override;
  bool isFinished() const override;

  // A tap on the candidate `candidate` (0 to 3, as shown).
  void tapCandidate(int candidate);
  // One second of the memorising time (its timer's end; tests call it for a fake clock).
  void tickMemorize();
  QTimer* memorizeTimer() { return &_memorize; }
  // Seeds the game of a render entry.
  void setGame(const GameVanishedLogic& game);
  QLabel* heading() const { return _heading; }
  PictureGridView* grid() const { return _grid; }
  QWidget* candidatesRow() const { return _candidatesRow; }
  PictureCardsView* candidate(int index) const { return _candidates.value(index); }

 protected:
  QStringList statusParts(qint64 elapsedSeconds) const override;

 private:
  void _refresh();
  QTimer _memorize;
  QPointer<QWidget> _view;
  QLabel* _heading = nullptr;
  PictureGridView* _grid = nullptr;
  QWidget* _candidatesRow = nullptr;
  QList<PictureCardsView*> _candidates;
};

std::unique_ptr<ArcadeGamePlugin> makeVanishedPlugin();
