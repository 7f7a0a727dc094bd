/*
 * Paints a round button by hand from three pieces of state: icon name, highlight and rotation.
 * Each setter returns early when its value is unchanged and otherwise schedules a repaint, so
 * callers may set them as often as they like; paintEvent reads the state afresh.
 */
#include "widgets/explorer/map_round_button.h"

#include <QPainter>

#include "widgets/common/icons.h"
#include "widgets/common/theme.h"

MapRoundButton::MapRoundButton(QString icon, int iconSize, QWidget* parent)
    : QAbstractButton(parent), _icon(std::move(icon)), _iconSize(iconSize) {
  setFixedSize(44, 44);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setProperty("overlay", true);
}

void MapRoundButton::setIconName(const QString& icon) {
  if (icon == _icon) return;
  _icon = icon;
  update();
}

void MapRoundButton::setHighlighted(bool on) {
  if (on == _highlighted) return;
  _highlighted = on;
  update();
}

void MapRoundButton::setIconRotation(double degrees) {
  if (degrees == _rotation) return;
  _rotation = degrees;
  update();
}

void MapRoundButton::setTip(const QString& text) {
  setToolTip(text);
  setAccessibleName(text);
}

void MapRoundButton::paintEvent(QPaintEvent*) {
  const ColorScheme& colors = Theme::instance().colors();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // In the 44 px square this leaves a 38 px circle, set one pixel above the middle so that the
  // shadow has room below.
  const QRectF disc = QRectF(rect()).adjusted(3, 2, -3, -4);
  // A soft shadow: a few widening rings of faint black under the disc.
  p.setPen(Qt::NoPen);
  // The rings overlap, so the shadow is darkest near the disc and fades outwards, the widest
  // reaching 2.1 px past it.
  for (int i = 3; i >= 1; --i) {
    p.setBrush(QColor(0, 0, 0, 0x16));
    p.drawEllipse(disc.translated(0, 2).adjusted(-i * 0.7, -i * 0.7, i * 0.7, i * 0.7));
  }
  p.setBrush(_highlighted ? colors.primaryContainer : colors.surface);
  p.drawEllipse(disc);
  if (hasFocus()) {
    p.setPen(QPen(colors.primary, 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(disc.adjusted(1, 1, -1, -1));
  }
  // The origin moves to the disc's centre before the turn, so the icon spins in place; the disc,
  // shadow and focus ring are already drawn and stay unturned.
  p.translate(disc.center());
  p.rotate(_rotation);
  const QRectF icon(-_iconSize / 2.0, -_iconSize / 2.0, _iconSize, _iconSize);
  paintMaterialIcon(p, _icon, icon, _highlighted ? colors.onPrimaryContainer : colors.onSurface);
}
