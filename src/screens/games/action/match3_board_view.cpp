/*
 * Paints the match-3 board and turns a left click into a cell index for the callback. The setters
 * and shrink(), fall() and shake() only store state, start an animation and ask for a repaint;
 * _paintTile() then derives the look of a tile from that state and the animations' current values.
 * Nothing here waits for an animation or moves on to the next stage, so the caller has to call
 * shrink(), fall() and setTiles() in order and at the right moments. tileRect() is the one source
 * of geometry, shared by painting and hit testing.
 */
#include "screens/games/action/match3_board_view.h"

#include <QEasingCurve>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStaticText>
#include <cmath>

#include "game_logic/arcade/match3/game_match3_logic.h"
#include "widgets/common/icons.h"
#include "widgets/common/theme.h"

namespace {

constexpr int kMatch3Columns = GameMatch3Logic::kSize;
constexpr double kMatch3Gap = 2.0;
constexpr double kMatch3Radius = 6.0;

const QColor kMatch3Orange(0xFF, 0x98, 0x00);
const QColor kMatch3RedAccent(0xFF, 0x52, 0x52);
const QColor kMatch3PurpleAccent(0xE0, 0x40, 0xFB);
const QColor kMatch3Amber(0xFF, 0xC1, 0x07);
const QColor kMatch3Yellow(0xFF, 0xEB, 0x3B);

// Blends two colours channel by channel, alpha included. `t` is held to 0..1, so a level outside
// that range gives one of the two colours and not an invalid one.
QColor match3Mix(const QColor& from, const QColor& to, double t) {
  t = std::clamp(t, 0.0, 1.0);
  return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * t),
                          float(from.greenF() + (to.greenF() - from.greenF()) * t),
                          float(from.blueF() + (to.blueF() - from.blueF()) * t),
                          float(from.alphaF() + (to.alphaF() - from.alphaF()) * t));
}

// Runs 0 to 1 over `ms` and repaints the view at every new value; the painting code turns the
// number into a shift, a scale or a fade.
void match3Animation(QVariantAnimation& animation, int ms, QEasingCurve::Type curve,
                     QWidget* view) {
  animation.setStartValue(0.0);
  animation.setEndValue(1.0);
  animation.setDuration(ms);
  animation.setEasingCurve(curve);
  QObject::connect(&animation, &QVariantAnimation::valueChanged, view, [view] { view->update(); });
}

// An animation that is not running counts as complete. A tile is therefore drawn at its end state
// both before the first start and after the last frame.
double match3Progress(const QVariantAnimation& animation) {
  if (animation.state() != QAbstractAnimation::Running) return 1.0;
  return animation.currentValue().toDouble();
}

}  // namespace

Match3BoardView::Match3BoardView(std::function<void(int)> onTap, QWidget* parent)
    : QWidget(parent), _onTap(std::move(onTap)) {
  setObjectName(QStringLiteral("match3Board"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  setCursor(Qt::PointingHandCursor);
  match3Animation(_shrinkAnimation, kShrinkMs, QEasingCurve::InBack, this);
  match3Animation(_fallAnimation, kFallMs, QEasingCurve::OutCubic, this);
  match3Animation(_shakeAnimation, kShakeMs, QEasingCurve::Linear, this);
  match3Animation(_frameAnimation, kFrameChangeMs, QEasingCurve::Linear, this);
  // finished comes only when the fade reaches its end, not from stop(). Cells of an interrupted
  // fade thus stay in the set and join the next one.
  connect(&_frameAnimation, &QVariantAnimation::finished, this, [this] { _frameChanged.clear(); });
}

void Match3BoardView::setEmojis(const QStringList& emojis) {
  _emojis = emojis;
  update();
}

// Puts the board at rest: pending removals and drops are forgotten and their animations stopped,
// so tiles that had shrunk away become visible again with their new values.
void Match3BoardView::setTiles(const QList<int>& values) {
  _tiles = values;
  _removing.clear();
  _drops.clear();
  _fallAnimation.stop();
  _shrinkAnimation.stop();
  update();
}

void Match3BoardView::setSelected(std::optional<int> cell) {
  if (_selected == cell) return;
  // Both the cell losing the selection and the one gaining it change their look, so both are
  // marked for the fade.
  if (_selected) _frameChanged.insert(*_selected);
  if (cell) _frameChanged.insert(*cell);
  _selected = cell;
  _frameAnimation.stop();
  _frameAnimation.start();
  update();
}

void Match3BoardView::setHintCells(std::optional<std::pair<int, int>> cells) {
  _hint = cells;
  update();
}

void Match3BoardView::setHintLevel(double level) {
  _hintLevel = level;
  // The level may change continuously while no hint is shown; the board is repainted only when
  // there is a pair to colour.
  if (_hint) update();
}

// Once the animation has ended these cells stay at scale 0, that is hidden, until fall() or
// setTiles() clears the set.
void Match3BoardView::shrink(const QSet<int>& cells) {
  _removing = cells;
  _shrinkAnimation.stop();
  _shrinkAnimation.start();
  update();
}

void Match3BoardView::fall(const QList<int>& values, const QList<int>& drops) {
  _tiles = values;
  _drops = drops;
  // The cells emptied by the last shrink now hold new tiles; left in the set, they would stay
  // hidden or keep shrinking.
  _removing.clear();
  ++_waveGeneration;
  _shrinkAnimation.stop();
  _fallAnimation.stop();
  _fallAnimation.start();
  update();
}

void Match3BoardView::shake(const QSet<int>& cells) {
  _shaking = cells;
  // Counts every call, also the one with an empty set that ends a shake.
  ++_shakeGeneration;
  _shakeAnimation.stop();
  if (!cells.isEmpty()) _shakeAnimation.start();
  update();
}

QRectF Match3BoardView::tileRect(int cell) const {
  const double side = std::min(width(), height());
  // Eight tiles share what the seven gaps leave: a side of 360 gives (360 - 14) / 8 = 43.25 per
  // tile, and neighbouring columns start 45.25 apart.
  const double tile = (side - kMatch3Gap * (kMatch3Columns - 1)) / kMatch3Columns;
  const QPointF origin((width() - side) / 2.0, (height() - side) / 2.0);
  const int row = cell / kMatch3Columns;
  const int column = cell % kMatch3Columns;
  return {origin.x() + column * (tile + kMatch3Gap), origin.y() + row * (tile + kMatch3Gap), tile,
          tile};
}

// Tests the resting places of the tiles, so a tile that is still falling or shaking is hit at its
// own cell. With no tiles set there is no hit.
std::optional<int> Match3BoardView::cellAt(QPointF point) const {
  for (int cell = 0; cell < _tiles.size(); ++cell)
    if (tileRect(cell).contains(point)) return cell;
  return std::nullopt;
}

double Match3BoardView::_frameProgress(int cell) const {
  if (!_frameChanged.contains(cell)) return 1.0;
  return match3Progress(_frameAnimation);
}

void Match3BoardView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF first = tileRect(0);
  const QRectF last = tileRect(GameMatch3Logic::kCells - 1);
  // Tiles falling in from above start outside the board: they show only inside it.
  painter.setClipRect(first.united(last));
  for (int cell = 0; cell < _tiles.size(); ++cell) _paintTile(painter, cell);
}

void Match3BoardView::_paintTile(QPainter& painter, int cell) {
  const ColorScheme& colors = Theme::instance().colors();
  const int value = _tiles[cell];
  // A negative value stands for an empty cell, which shows nothing.
  if (value < 0) return;
  QRectF rect = tileRect(cell);
  const double tile = rect.width();

  // `_drops` may be shorter than the board or empty; a cell without an entry does not fall.
  if (const int drop = cell < _drops.size() ? _drops[cell] : 0; drop >= 1) {
    const double t = match3Progress(_fallAnimation);
    // The offset goes from the full drop to zero. With tiles of 40, a drop of 3 rows and t = 0.5
    // the tile is drawn 0.5 * 3 * 42 = 63 above its cell.
    rect.translate(0, -(1.0 - t) * drop * (tile + kMatch3Gap));
  }
  if (_shaking.contains(cell) && _shakeAnimation.state() == QAbstractAnimation::Running) {
    const double t = _shakeAnimation.currentValue().toDouble();
    // Five half swings that die away: at t = 0.1 the shift is 0.072 of a tile, and at t = 0 and t
    // = 1 it is zero, so the tile starts and ends in its place.
    rect.translate(std::sin(5 * M_PI * t) * 0.08 * (1 - t) * tile, 0);
  }
  double scale = 1.0;
  // The InBack curve first dips below zero, so the scale rises a little above 1 before the tile
  // shrinks.
  if (_removing.contains(cell)) scale = std::max(0.0, 1.0 - match3Progress(_shrinkAnimation));
  if (scale <= 0.0) return;

  painter.save();
  // With the origin moved to the tile's centre the scale shrinks the tile towards its middle, and
  // everything below is laid out around (0, 0).
  painter.translate(rect.center());
  painter.scale(scale, scale);
  const QRectF box(-tile / 2, -tile / 2, tile, tile);

  const int special = GameMatch3Logic::specialOf(value);
  const bool selected = _selected == cell;
  const bool hinted = _hint && (_hint->first == cell || _hint->second == cell);
  const double hintValue = hinted ? _hintLevel : 0.0;
  QColor background = selected ? colors.primaryContainer : colors.surfaceContainerHighest;
  QColor border = Qt::transparent;
  double borderWidth = 0;
  // One frame per tile, by priority: the selection, then the hint, then the special kind. At the
  // bottom of the pulse, level 0, a hinted tile falls through to its ordinary look.
  if (selected) {
    border = colors.primary;
    borderWidth = 2;
  } else if (hintValue > 0) {
    border = match3Mix(kMatch3Amber, kMatch3Yellow, hintValue);
    borderWidth = 2.5;
  } else if (special == GameMatch3Logic::rowClearer || special == GameMatch3Logic::columnClearer) {
    border = kMatch3Orange;
    borderWidth = 2;
  } else if (special == GameMatch3Logic::bomb) {
    border = kMatch3RedAccent;
    borderWidth = 2;
  } else if (special == GameMatch3Logic::colorBomb) {
    border = kMatch3PurpleAccent;
    borderWidth = 2;
  }
  const double frame = _frameProgress(cell);
  if (frame < 1.0) {
    // Fading from the other look: in to the selection, or out of it.
    const QColor otherBackground =
        selected ? colors.surfaceContainerHighest : colors.primaryContainer;
    background = match3Mix(otherBackground, background, frame);
    // Only the frame of the new look fades in; the old frame is not drawn any more.
    border.setAlphaF(float(border.alphaF() * frame));
  }
  QPainterPath shape;
  // A stroke is centred on its path. Moving the path in by half the width keeps the whole frame
  // inside the tile.
  shape.addRoundedRect(
      box.adjusted(borderWidth / 2, borderWidth / 2, -borderWidth / 2, -borderWidth / 2),
      kMatch3Radius, kMatch3Radius);
  painter.fillPath(shape, background);
  if (borderWidth > 0) painter.strokePath(shape, QPen(border, borderWidth));

  const int kind = GameMatch3Logic::kindOf(value);
  const QString emoji =
      special == GameMatch3Logic::colorBomb ? QStringLiteral("\U0001F308") : _emojis.value(kind);
  QFont font(QStringLiteral("Noto Color Emoji"));
  // The pixel size has to stay above zero, hence the floor of 6 for a tiny board. A tile of 43.25
  // gives 25.
  font.setPixelSize(std::max(6, int(tile * 0.58)));
  painter.setFont(font);
  painter.setPen(colors.onSurface);
  const QStaticText& text = _emojiText(emoji, font);
  const QSizeF size = text.size();
  painter.drawStaticText(box.center() - QPointF(size.width() / 2, size.height() / 2), text);

  // The mark of a line clearer or a bomb, 12 points in the bottom-right corner.
  const QRectF mark(box.right() - 14, box.bottom() - 14, 12, 12);
  if (special == GameMatch3Logic::rowClearer)
    paintMaterialIcon(painter, u"swap_horiz", mark, kMatch3Orange);
  else if (special == GameMatch3Logic::columnClearer)
    paintMaterialIcon(painter, u"swap_vert", mark, kMatch3Orange);
  else if (special == GameMatch3Logic::bomb)
    paintMaterialIcon(painter, u"flare", mark, kMatch3RedAccent);
  painter.restore();
}

// The cache is keyed by the emoji alone, so a new pixel size empties it. The returned reference
// points into the hash and must be used before the next call, which may insert or clear.
const QStaticText& Match3BoardView::_emojiText(const QString& emoji, const QFont& font) {
  if (font.pixelSize() != _emojiPixelSize) {
    _emojiTexts.clear();
    _emojiPixelSize = font.pixelSize();
  }
  auto it = _emojiTexts.find(emoji);
  if (it == _emojiTexts.end()) {
    QStaticText text(emoji);
    text.setTextFormat(Qt::PlainText);
    text.prepare(QTransform(), font);
    it = _emojiTexts.insert(emoji, text);
  }
  return *it;
}

void Match3BoardView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  if (const std::optional<int> cell = cellAt(event->position()); cell && _onTap) _onTap(*cell);
}
