/*
 * Holds a count of lives left out of a total and paints it as a row of hearts: setLives clamps and
 * stores both counts, sizeHint turns the total into a width, and paintEvent reads them at each
 * repaint.
 */
#include "widgets/arcade/arcade_lives_row.h"

#include <QPainter>
#include <algorithm>

#include "l10n/app_localizations.h"
#include "widgets/common/icons.h"
#include "widgets/common/theme.h"

namespace {

constexpr int kHeartSize = 20;
constexpr int kHeartGap = 2;

}  // namespace

ArcadeLivesRow::ArcadeLivesRow(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("arcadeLivesRow"));
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ArcadeLivesRow::setLives(int left, int total) {
  total = std::max(0, total);
  left = std::clamp(left, 0, total);
  if (left == _left && total == _total) return;
  // Compared before _total is overwritten below. Only the total changes the width, so losing a
  // life repaints without asking for a new layout.
  const bool resized = total != _total;
  _left = left;
  _total = total;
  const QString text =
      AppLocalizations::pair(QStringLiteral("Životy: %1 z %2"), QStringLiteral("Lives: %1 of %2"))
          .arg(_left)
          .arg(_total);
  setAccessibleName(text);
  setToolTip(text);
  if (resized) updateGeometry();
  update();
}

QSize ArcadeLivesRow::sizeHint() const {
  // Gaps lie only between hearts: 3 lives take 3 * 20 + 2 * 2 = 64. Without the test, no lives
  // would give -2.
  const int width = _total > 0 ? _total * kHeartSize + (_total - 1) * kHeartGap : 0;
  return {width, kHeartSize};
}

void ArcadeLivesRow::paintEvent(QPaintEvent* event) {
  Q_UNUSED(event)
  QPainter painter(this);
  const ColorScheme& colors = Theme::instance().colors();
  const QColor red(0xF4, 0x43, 0x36);
  const int top = (height() - kHeartSize) / 2;
  for (int i = 0; i < _total; ++i) {
    const QRectF cell(i * (kHeartSize + kHeartGap), top, kHeartSize, kHeartSize);
    if (i < _left) {
      paintMaterialIcon(painter, u"favorite", cell, red);
    } else {
      paintMaterialIcon(painter, u"favorite_border", cell, colors.onSurfaceVariant);
    }
  }
}
