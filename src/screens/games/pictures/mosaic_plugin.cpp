/*
 * Paints a picture under a cover that opens tile by tile, and gives the reveal quiz the mosaic's
 * variants, pace, deal and texts. _showPicture passes the round's state to the picture view, which
 * keeps a copy, requests the file and repaints. Each paint draws the picture if it is loaded and
 * then the cover from that copy, so a picture arriving late needs only another repaint.
 * _makePicture has to run before _showPicture, which uses `_picture` unchecked.
 */
#include "screens/games/pictures/mosaic_plugin.h"

#include <QPainter>
#include <QPainterPath>

#include "l10n/app_localizations.h"
#include "widgets/common/theme.h"

namespace {

// "1.5 s/dílek" from 1500 ms: the description follows the game's own pace.
QString secondsText(int ms) { return QString::number(ms / 1000.0, 'g', 3); }

}  // namespace

void paintMosaicCover(QPainter& painter, const QRectF& square, int gridSize,
                      const QSet<int>& uncovered, bool answered) {
  // A grid size below 1 must not get past here, since the tile edges are divided by it.
  if (answered || square.isEmpty() || gridSize < 1) return;
  // The layer is made in device pixels to stay sharp: a square of 300 at a ratio of 2 gets 600 ×
  // 600. A square that rounds to no pixels is left out, as an empty image cannot be painted on.
  const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  const QSize pixels = (square.size() * dpr).toSize();
  if (pixels.isEmpty()) return;
  // A layer of its own: clearing a tile there lets the picture below show through it.
  QImage layer(pixels, QImage::Format_ARGB32_Premultiplied);
  // From here a painter on the layer works in logical units, which is why the tile rectangles
  // below are divided by the ratio again.
  layer.setDevicePixelRatio(dpr);
  layer.fill(QColor(0x42, 0x42, 0x42));
  {
    // The enclosing block ends this painter before the layer itself is drawn.
    QPainter cover(&layer);
    // In the default mode filling with a transparent colour would change nothing; Clear wipes the
    // cover's pixels.
    cover.setCompositionMode(QPainter::CompositionMode_Clear);
    // Whole device pixels per edge, so neighbouring tiles meet without a seam.
    const auto edge = [&](int i, int length) { return qRound(qreal(i) * length / gridSize); };
    // Tile 9 of a 4 × 4 grid is column 1, row 2. With 6 tiles across 100 pixels the edges fall at
    // 0, 17, 33, 50, 67, 83 and 100, so tiles are 16 or 17 wide and leave no gap.
    for (int tile : uncovered) {
      if (tile < 0 || tile >= gridSize * gridSize) continue;
      const int column = tile % gridSize, row = tile / gridSize;
      const int x0 = edge(column, pixels.width()), x1 = edge(column + 1, pixels.width());
      const int y0 = edge(row, pixels.height()), y1 = edge(row + 1, pixels.height());
      cover.fillRect(QRectF(x0 / dpr, y0 / dpr, (x1 - x0) / dpr, (y1 - y0) / dpr), Qt::transparent);
    }
  }
  painter.drawImage(square, layer);
}

MosaicPictureView::MosaicPictureView(QWidget* parent)
    : QWidget(parent), _loads(this, [this] { update(); }) {
  setObjectName(QStringLiteral("mosaicPicture"));
}

// Hides QWidget::show(), so a plain show() on a variable of this type does not compile. An empty
// file name is stored but not requested.
void MosaicPictureView::show(const QString& file, int gridSize, const QSet<int>& uncovered,
                             bool answered) {
  _file = file;
  _gridSize = gridSize;
  _uncovered = uncovered;
  _answered = answered;
  if (!file.isEmpty()) _loads.request(file);
  update();
}

QRectF MosaicPictureView::square() const {
  const qreal side = std::min(width(), height());
  return {(width() - side) / 2, (height() - side) / 2, side, side};
}

void MosaicPictureView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF box = square();
  if (box.width() < 4) return;
  QPainterPath clip;
  clip.addRoundedRect(box, 8, 8);
  p.setClipPath(clip);
  // This colour fills the square until the picture is there.
  p.fillRect(box, Theme::instance().colors().surfaceContainerHighest);
  if (const QImage* image = _loads.image(_file)) {
    // A picture of 800 × 600 in a square of 300 would cover it at 400 × 300, a scale of 0.5. The
    // part to draw is then 600 × 600 of its own pixels, starting at (100, 0), so equal strips are
    // lost left and right.
    const QSizeF covering =
        QSizeF(image->size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
    const qreal scale = covering.width() / image->width();
    const QSizeF part(box.width() / scale, box.height() / scale);
    p.drawImage(
        box, *image,
        QRectF(QPointF((image->width() - part.width()) / 2, (image->height() - part.height()) / 2),
               part));
  }
  paintMosaicCover(p, box, _gridSize, _uncovered, _answered);
}

MosaicPlugin::MosaicPlugin()
    : RevealQuizPlugin({"mosaic", "grid_view", 0xFF00BCD4, "Mozaika", "Mosaic"},
                       QStringLiteral("mosaicView")) {}

MosaicPlugin::~MosaicPlugin() = default;

QList<ArcadeVariantChoice> MosaicPlugin::variants() const {
  const auto choice = [](MosaicVariant variant, const QString& cs, const QString& en) {
    const MosaicVariantInfo& info = arcade_variants::infoOf(variant);
    return ArcadeVariantChoice{QLatin1String(info.id), AppLocalizations::pair(cs, en),
                               secondsText(info.tileIntervalMs) + QStringLiteral(" s/dílek")};
  };
  return {
      choice(MosaicVariant::easy, QStringLiteral("Lehce 4×4"), QStringLiteral("Easy 4×4")),
      choice(MosaicVariant::medium, QStringLiteral("Středně 6×6"), QStringLiteral("Medium 6×6")),
      choice(MosaicVariant::hard, QStringLiteral("Těžce 8×8"), QStringLiteral("Hard 8×8"))};
}

QWidget* MosaicPlugin::_makePicture() {
  _picture = new MosaicPictureView;
  return _picture;
}

QString MosaicPlugin::_infoText(const GameMosaicLogic& game) const {
  return AppLocalizations::pair(QStringLiteral("%1/%2 dílků odkryto"),
                                QStringLiteral("%1/%2 tiles revealed"))
      .arg(game.revealedCount())
      .arg(game.totalTiles());
}

void MosaicPlugin::_showPicture(const GameMosaicLogic& game) {
  _picture->show(game.correctFile(), game.gridSize(), game.revealedIndices(), game.answered());
}

// An id that names no variant deals an easy game.
GameMosaicLogic MosaicPlugin::_deal(const QString& variant) const {
  return GameMosaicLogic(
      _files, arcade_variants::variantOf<MosaicVariant>(variant).value_or(MosaicVariant::easy));
}

// Gives back the id that _deal takes, read from the game itself, so a game dealt with the fallback
// reports "easy".
QString MosaicPlugin::_variantIdOf(const GameMosaicLogic& game) const {
  return QLatin1String(arcade_variants::infoOf(game.variant()).id);
}

int MosaicPlugin::_intervalMs(const GameMosaicLogic& game) const {
  return arcade_variants::infoOf(game.variant()).tileIntervalMs;
}

std::unique_ptr<ArcadeGamePlugin> makeMosaicPlugin() { return std::make_unique<MosaicPlugin>(); }
