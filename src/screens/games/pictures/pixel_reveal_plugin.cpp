/*
 * Paints the round's picture blurred and plugs the rules of the game into the shared reveal quiz.
 * At a refresh the base class calls _showPicture(), which hands the current σ and those of the
 * phases to come to BlurredPictureView::show(). The view requests the file, has the blurs worked
 * out ahead through _prepare(), and paints what the cache has ready. A loaded picture, a finished
 * blur and a new size each lead back to _prepare() or to a repaint, so no caller has to wait.
 */
#include "screens/games/pictures/pixel_reveal_plugin.h"

#include <QPainter>
#include <QPainterPath>

#include "l10n/app_localizations.h"
#include "screens/games/pictures/picture_blur.h"
#include "widgets/common/theme.h"

BlurredPictureView::BlurredPictureView(QWidget* parent)
    : QWidget(parent), _loads(this, [this] {
        _prepare();
        update();
      }) {
  setObjectName(QStringLiteral("pixelRevealPicture"));
  connect(&_blurs, &PictureBlurCache::ready, this, qOverload<>(&QWidget::update));
}

void BlurredPictureView::show(const QString& file, double sigma, QList<double> laterSigmas) {
  // Refreshes also come without a new phase, as on a language change, and then there is nothing to
  // prepare or paint.
  if (file == _file && sigma == _sigma && laterSigmas == _laterSigmas) return;
  _file = file;
  _sigma = sigma;
  _laterSigmas = std::move(laterSigmas);
  if (!file.isEmpty()) _loads.request(file);
  _prepare();
  update();
}

QRectF BlurredPictureView::_box(const QImage& image, QSize* pixels) const {
  // A 400 x 200 image in a 300 x 300 view at pixel ratio 2 gives a 300 x 150 box at y = 75 and 600
  // x 300 pixels.
  const QSizeF fitted = QSizeF(image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
  *pixels = width() < 4 || height() < 4 ? QSize() : (fitted * devicePixelRatioF()).toSize();
  return QRectF(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
}

void BlurredPictureView::_prepare() {
  const QImage* image = _loads.image(_file);
  QSize pixels;
  if (!image) return;
  _box(*image, &pixels);
  if (pixels.isEmpty()) return;
  const qreal dpr = devicePixelRatioF();
  // σ is kept in logical pixels while the blur runs on device pixels: 10 at ratio 2 becomes 20.
  // paintEvent() must ask with the same file, size and scaled σ, or it would miss what is prepared
  // here.
  QList<double> sigmas{_sigma * dpr};
  for (double later : _laterSigmas) sigmas << later * dpr;
  _blurs.prepare(_file, *image, pixels, sigmas);
}

void BlurredPictureView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  _prepare();
}

void BlurredPictureView::paintEvent(QPaintEvent*) {
  const QImage* image = _loads.image(_file);
  if (!image) return;
  QSize pixels;
  const QRectF box = _box(*image, &pixels);
  if (pixels.isEmpty()) return;
  _prepare();  // a change of the screen's pixel ratio
  const QImage shown = _blurs.phase(_file, pixels, _sigma * devicePixelRatioF());
  if (shown.isNull()) return;  // its blur is on its way: the sharp picture would give it away
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // A stand-in of another size is scaled into place.
  p.setRenderHint(QPainter::SmoothPixmapTransform, shown.size() != pixels);
  QPainterPath clip;
  clip.addRoundedRect(box, 12, 12);
  p.setClipPath(clip);
  p.drawImage(box, shown);
}

PixelRevealPlugin::PixelRevealPlugin()
    : RevealQuizPlugin({"pixel-reveal", "blur_on", 0xFFFF9800, "Odhal obraz", "Pixel Reveal"},
                       QStringLiteral("pixelRevealView")) {}

PixelRevealPlugin::~PixelRevealPlugin() = default;

QList<ArcadeVariantChoice> PixelRevealPlugin::variants() const {
  // The description names the phase the game really keeps, taken from the same table.
  const auto choice = [](PixelRevealVariant variant, const QString& cs, const QString& en) {
    const PixelRevealVariantInfo& info = arcade_variants::infoOf(variant);
    return ArcadeVariantChoice{
        QLatin1String(info.id), AppLocalizations::pair(cs, en),
        QString::number(info.phaseIntervalMs / 1000.0, 'g', 3) + QStringLiteral(" s/fáze")};
  };
  return {choice(PixelRevealVariant::easy, QStringLiteral("Lehce"), QStringLiteral("Easy")),
          choice(PixelRevealVariant::medium, QStringLiteral("Středně"), QStringLiteral("Medium")),
          choice(PixelRevealVariant::hard, QStringLiteral("Těžce"), QStringLiteral("Hard"))};
}

QWidget* PixelRevealPlugin::_makePicture() {
  _picture = new BlurredPictureView;
  return _picture;
}

QString PixelRevealPlugin::_infoText(const GamePixelRevealLogic& game) const {
  // Phases count from 0 in the logic and from 1 on the screen. The total is plain text here, so it
  // has to be changed along with kLastPhase.
  return AppLocalizations::pair(QStringLiteral("Fáze %1/8"), QStringLiteral("Phase %1/8"))
      .arg(game.phase() + 1);
}

void PixelRevealPlugin::_showPicture(const GamePixelRevealLogic& game) {
  QList<double> later;
  // An answered game skips the loop and gets σ 0, with no later phase to prepare for. In phase 2
  // the list holds the σ of phases 3 to kLastPhase.
  for (int phase = game.phase() + 1; !game.answered() && phase <= GamePixelRevealLogic::kLastPhase;
       ++phase)
    later << GamePixelRevealLogic::blurOf(game.variant(), phase);
  _picture->show(game.correctFile(), game.answered() ? 0.0 : game.currentBlur(), later);
}

GamePixelRevealLogic PixelRevealPlugin::_deal(const QString& variant) const {
  return GamePixelRevealLogic(
      _files,
      arcade_variants::variantOf<PixelRevealVariant>(variant).value_or(PixelRevealVariant::easy));
}

QString PixelRevealPlugin::_variantIdOf(const GamePixelRevealLogic& game) const {
  // Read back from the game, so an unknown id that _deal() turned into easy is kept as the id of
  // easy.
  return QLatin1String(arcade_variants::infoOf(game.variant()).id);
}

int PixelRevealPlugin::_intervalMs(const GamePixelRevealLogic& game) const {
  return arcade_variants::infoOf(game.variant()).phaseIntervalMs;
}

std::unique_ptr<ArcadeGamePlugin> makePixelRevealPlugin() {
  return std::make_unique<PixelRevealPlugin>();
}
