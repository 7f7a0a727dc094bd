#pragma once
// Pixel reveal on the game page: the round's picture blurred, sharper every phase until the pick,
// and the four options below it (beside it across a wide window). Five rounds; "Znovu" after a
// pick banks the round's points and leads to the next. Nothing is saved.

#include <QImage>
#include <optional>

#include "game_logic/arcade/pixel_reveal/pixel_reveal_logic.h"
#include "screens/games/pictures/picture_blur_cache.h"
#include "screens/games/pictures/picture_loads.h"
#include "screens/games/pictures/reveal_quiz_plugin.h"

// The round's picture fitted whole into the view, corners rounded by 12, blurred by σ logical
// pixels. The blur is worked out on the picture scaled to the size it is shown at, once for each
// picture, size and σ, off the UI thread and ahead of the phase (PictureBlurCache): the blurs of
// the round's later phases are named with the current one.
class BlurredPictureView : public QWidget {
  Q_OBJECT
 public:
  explicit BlurredPictureView(QWidget* parent = nullptr);
  void show(const QString& file, double sigma, QList<double> laterSigmas = {});
  double sigma() const { return _sigma; }
  // How many blurs were worked out so far.
  int blurCount() const { return _blurs.blurCount(); }
  PictureBlurCache* blurs() { return &_blurs; }
  bool isSettled() const { return _file.isEmpty() || _loads.isSettled(_file); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Where the picture stands and its size in device pixels (empty: nothing to show).
  QRectF _box(const QImage& image, QSize* pixels) const;
  void _prepare();
  QString _file;
  double _sigma = 0;
  QList<double> _laterSigmas;
  PictureLoads _loads;
  PictureBlurCache _blurs;
};

class PixelRevealPlugin : public RevealQuizPlugin<GamePixelRevealLogic> {
  Q_OBJECT
 public:
  PixelRevealPlugin();
  ~PixelRevealPlugin() override;

  QList<ArcadeVariantChoice> variants() const override;

  BlurredPictureView* pictureView() const { return _picture; }

 protected:
  QWidget* _makePicture() override;
  QString _infoText(const GamePixelRevealLogic& game) const override;
  void _showPicture(const GamePixelRevealLogic& game) override;
  GamePixelRevealLogic _deal(const QString& variant) const override;
  QString _variantIdOf(const GamePixelRevealLogic& game) const override;
  // Each phase is sharper; the last one is sharp.
  void _revealMore(GamePixelRevealLogic& game) const override { game.nextPhase(); }
  int _intervalMs(const GamePixelRevealLogic& game) const override;
  bool _revealedAll(const GamePixelRevealLogic& game) const override { return game.isLastPhase(); }
  qint64 _scoreOf(const GamePixelRevealLogic& game) const override { return game.totalScore(); }

 private:
  BlurredPictureView* _picture = nullptr;
};

std::unique_ptr<ArcadeGamePlugin> makePixelRevealPlugin();
