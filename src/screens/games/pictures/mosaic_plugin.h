#pragma once
// Mosaic on the game page: the round's picture under its cover of dark tiles, uncovered one tile
// per interval until the pick, and the four options below it (beside it across a wide window).
// Five rounds; "Znovu" after a pick leads to the next. Nothing is saved.

#include <QSet>
#include <optional>

#include "game_logic/arcade/mosaic/mosaic_logic.h"
#include "screens/games/pictures/picture_loads.h"
#include "screens/games/pictures/reveal_quiz_plugin.h"

class QPainter;

// The dark cover over the picture in `square`: N × N tiles of RGB 424242 with the uncovered ones
// cleared so the picture shows through; nothing once the round is answered.
void paintMosaicCover(QPainter& painter, const QRectF& square, int gridSize,
                      const QSet<int>& uncovered, bool answered);

// The round's picture, cropped to fill the largest centred square, with the cover over it.
class MosaicPictureView : public QWidget {
  Q_OBJECT
 public:
  explicit MosaicPictureView(QWidget* parent = nullptr);
  void show(const QString& file, int gridSize, const QSet<int>& uncovered, bool answered);
  QRectF square() const;
  bool isSettled() const { return _file.isEmpty() || _loads.isSettled(_file); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString _file;
  int _gridSize = 4;
  QSet<int> _uncovered;
  bool _answered = false;
  PictureLoads _loads;
};

class MosaicPlugin : public RevealQuizPlugin<GameMosaicLogic> {
  Q_OBJECT
 public:
  MosaicPlugin();
  ~MosaicPlugin() override;

  QList<ArcadeVariantChoice> variants() const override;

  MosaicPictureView* pictureView() const { return _picture; }

 protected:
  QWidget* _makePicture() override;
  QString _infoText(const GameMosaicLogic& game) const override;
  void _showPicture(const GameMosaicLogic& game) override;
  GameMosaicLogic _deal(const QString& variant) const override;
  QString _variantIdOf(const GameMosaicLogic& game) const override;
  void _revealMore(GameMosaicLogic& game) const override { game.revealNext(); }
  int _intervalMs(const GameMosaicLogic& game) const override;
  bool _revealedAll(const GameMosaicLogic& game) const override { return game.allRevealed(); }
  qint64 _scoreOf(const GameMosaicLogic& game) const override { return game.score(); }

 private:
  MosaicPictureView* _picture = nullptr;
};

std::unique_ptr<ArcadeGamePlugin> makeMosaicPlugin();
