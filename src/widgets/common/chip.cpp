/*
 * Draws two small self-painted widgets in the theme's colours: a button that can carry a leading
 * icon or check mark, and a counter that shrinks to a dot without text. Each reports a size from
 * its font and text, and its paint code repeats the same paddings, so the two must change
 * together. Colours are read from Theme at every paint, whereas the fonts are set once in the
 * constructors.
 */
#include "widgets/common/chip.h"

#include <QEnterEvent>
#include <QPainter>

#include "widgets/common/theme.h"

Chip::Chip(const QString& text, QWidget* parent) : QAbstractButton(parent) {
  setText(text);  // also its accessible name
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setFont(Theme::font(TextStyle::LabelLarge));
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Chip::setIcon(const QString& icon) {
  _icon = icon;
  updateGeometry();
  update();
}

QSize Chip::sizeHint() const {
  const QFontMetrics fm(font());
  const bool leading = !_icon.isEmpty() || (isCheckable() && isChecked());
  // A text 50 wide gives 16 + 50 + 16 = 82, or 34 + 50 + 16 = 100 with a leading picture.
  const int width = (leading ? 8 + 18 + 8 : 16) + fm.horizontalAdvance(text()) + 16;
  return {width, 32};
}

// Disabled is tested first, then pressed, then hover or focus, so a stronger state hides a weaker
// one. An unchecked chip has no fill to tint, so its state layer is blended over the surface
// colour instead.
QColor Chip::backgroundColor() const {
  const auto& c = Theme::instance().colors();
  QColor bg = isChecked() ? c.secondaryContainer : QColor(Qt::transparent);
  if (!isEnabled()) return isChecked() ? Theme::withOpacity(c.onSurface, 0.12) : bg;
  const QColor layer = isChecked() ? c.onSecondaryContainer : c.onSurfaceVariant;
  if (isDown()) return Theme::blend(isChecked() ? bg : c.surface, layer, 0.12);
  if (_hovered || hasFocus()) return Theme::blend(isChecked() ? bg : c.surface, layer, 0.08);
  return bg;
}

void Chip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const auto& c = Theme::instance().colors();
  // Half a pixel in, the 1 px outline falls on whole pixels and is not clipped at the widget's
  // edge.
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setBrush(backgroundColor());
  p.setPen(isChecked() ? Qt::NoPen
                       : QPen(isEnabled() ? c.outline : Theme::withOpacity(c.onSurface, 0.12), 1));
  p.drawRoundedRect(r, 8, 8);
  if (hasFocus()) {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(c.primary, 2));
    p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 7, 7);
  }
  const QColor fg = !isEnabled()  ? Theme::withOpacity(c.onSurface, 0.38)
                    : isChecked() ? c.onSecondaryContainer
                                  : c.onSurfaceVariant;
  int x = 16;
  // The check mark takes the icon's place while checked, so one leading slot is enough and the
  // text starts at 34 either way.
  if (isCheckable() && isChecked()) {
    paintMaterialIcon(p, QStringLiteral("check"), QRectF(8, 7, 18, 18), fg);
    x = 8 + 18 + 8;
  } else if (!_icon.isEmpty()) {
    paintMaterialIcon(p, _icon, QRectF(8, 7, 18, 18), isEnabled() ? c.primary : fg);
    x = 8 + 18 + 8;
  }
  p.setPen(fg);
  p.setFont(font());
  p.drawText(QRect(x, 0, width() - x - 16, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

void Chip::enterEvent(QEnterEvent* e) {
  _hovered = true;
  update();
  QAbstractButton::enterEvent(e);
}

void Chip::leaveEvent(QEvent* e) {
  _hovered = false;
  update();
  QAbstractButton::leaveEvent(e);
}

Badge::Badge(QWidget* parent) : QWidget(parent) {
  setFont(Theme::font(TextStyle::LabelSmall));
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // Clicks pass through to whatever lies under the badge.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Badge::setCount(int count, int maxCount) {
  if (count <= 0) {
    _text.clear();
    hide();
    return;
  }
  // With the default limit, 999 is shown as it is and 1000 becomes "999+".
  setText(count > maxCount ? QString::number(maxCount) + u'+' : QString::number(count));
  show();
}

// The text is stored before the size is updated because sizeHint reads it. updateGeometry informs
// a layout, and adjustSize resizes a badge that has none. Visibility is left alone, unlike in
// setCount.
void Badge::setText(const QString& text) {
  _text = text;
  setAccessibleName(text);
  updateGeometry();
  adjustSize();
  update();
}

QSize Badge::sizeHint() const {
  if (_text.isEmpty()) return {6, 6};
  const QFontMetrics fm(font());
  // The minimum of 16 equals the height, so a single narrow digit gets a circle rather than a thin
  // pill.
  return {std::max(16, fm.horizontalAdvance(_text) + 8), 16};
}

void Badge::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const auto& c = Theme::instance().colors();
  p.setPen(Qt::NoPen);
  p.setBrush(c.error);
  const QRectF r = rect();
  // Half the height as radius rounds the ends fully: 3 for the 6 px dot, 8 for the 16 px pill.
  p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
  if (_text.isEmpty()) return;
  p.setPen(c.onError);
  p.setFont(font());
  p.drawText(rect(), Qt::AlignCenter, _text);
}
