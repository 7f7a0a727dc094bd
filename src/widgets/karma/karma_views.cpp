/*
 * Builds and paints a status pill, a coloured chip and a history chart for karma, and empties
 * layouts so that they can be filled again. The pill rebuilds its style sheet from the theme at
 * construction and on each theme change, while a chip's style is set once. The chart reduces its
 * history to finite values and their range when it is constructed, and painting scales by that
 * stored range.
 */
#include "widgets/karma/karma_views.h"

#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "utils/karma_format.h"
#include "widgets/common/theme.h"
#include "widgets/dashboard/dashboard_legible.h"

KarmaStatusBadge::KarmaStatusBadge(const KarmaStatus& status, QWidget* parent)
    : QLabel(parent), _gold(status.gold) {
  setObjectName(QStringLiteral("karmaStatusBadge"));
  setTextFormat(Qt::PlainText);
  setText(status.label);
  paintScheme();
  // With the badge as receiver, Qt drops the connection when the badge is destroyed.
  connect(&Theme::instance(), &Theme::changed, this, &KarmaStatusBadge::paintScheme);
}

void KarmaStatusBadge::paintScheme() {
  // The pill lies on a card of either scheme: a gold status is an amber tint of the surface with
  // the deep orange in the tone that reads on it, another a raised grey with the variant ink.
  const ColorScheme& colors = Theme::instance().colors();
  QColor background = colors.surfaceContainerHighest;
  QColor foreground = colors.onSurfaceVariant;
  if (_gold) {
    background = Theme::blend(colors.surface, colors.amber700, colors.dark ? 0.24 : 0.28);
    // The ink is chosen against the finished tint, so the background has to be computed first.
    foreground = dashboard_legible::legible(QColor(0xFF, 0x6F, 0x00), background, 4.5);
  }
  setStyleSheet(QStringLiteral(
                    "QLabel { background: %1; color: %2; border-radius: 10px; padding: 2px 10px; }")
                    .arg(Theme::css(background), Theme::css(foreground)));
}

void KarmaStatusBadge::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  // A press dragged off the badge before the release does not count as a click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
    emit clicked();
}

void clearKarmaLayout(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* widget = item->widget()) widget->deleteLater();
    // A nested layout is itself the item.
    if (QLayout* child = item->layout()) clearKarmaLayout(child);
    // takeAt() hands over ownership of the item. Deleting a widget's item leaves the widget itself
    // to deleteLater(); a nested layout is deleted here, after the recursion has emptied it.
    delete item;
  }
}

QLabel* makeKarmaColorChip(const QString& text, const QColor& color, QWidget* parent) {
  auto* chip = new QLabel(text, parent);
  chip->setTextFormat(Qt::PlainText);
  const QColor tint = karmaTint(color, 0.12);
  chip->setStyleSheet(
      QStringLiteral("QLabel { color: %1; background: rgba(%2, %3, %4, %5); "
                     "border: 1px solid %1; border-radius: 8px; padding: 4px 8px; }")
          .arg(Theme::css(color))
          .arg(tint.red())
          .arg(tint.green())
          .arg(tint.blue())
          .arg(tint.alphaF()));
  return chip;
}

KarmaLineChart::KarmaLineChart(const KarmaHistory& history, double currentKarma, bool withAxes,
                               QWidget* parent)
    : QWidget(parent), _current(currentKarma), _withAxes(withAxes) {
  setObjectName(QStringLiteral("karmaLineChart"));
  for (const KarmaHistoryPoint& point : history.history) {
    // A NaN would spoil the range and the coordinates. A skipped entry leaves no gap: 5, NaN, 7 is
    // drawn as two neighbouring points.
    if (std::isfinite(point.karma)) _values << point.karma;
  }
  if (!_values.isEmpty()) {
    _min = *std::min_element(_values.begin(), _values.end());
    _max = *std::max_element(_values.begin(), _values.end());
  }
  // A flat or empty history is widened so that painting never divides by zero: a lone 5 gives the
  // range 4 to 6, an empty one -1 to 1.
  if (_max - _min < 1e-9) {
    _min -= 1;
    _max += 1;
  }
  setMinimumHeight(80);
}

QColor KarmaLineChart::lineColor() const { return karmaColor(_current); }

QStringList KarmaLineChart::leftAxisLabels() const {
  QStringList labels;
  if (!_withAxes) return labels;
  constexpr int kSteps = 4;
  for (int i = 0; i <= kSteps; ++i) {
    // A range of 0 to 10 gives 0, 2.5, 5, 7.5 and 10, shown as 0, 2, 5, 7 and 10.
    const double value = _min + (_max - _min) * i / kSteps;
    labels << QString::number(static_cast<qint64>(std::trunc(value)));
  }
  return labels;
}

void KarmaLineChart::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const ColorScheme& colors = Theme::instance().colors();
  const int left = _withAxes ? 40 : 0;
  const QRectF area(left, 4, width() - left - 4, height() - 8);
  const auto yOf = [&](double value) {
    // Screen y grows downwards, so the minimum lands on the bottom edge and the maximum on the
    // top.
    return area.bottom() - (value - _min) / (_max - _min) * area.height();
  };
  if (_withAxes) {
    const QStringList labels = leftAxisLabels();
    painter.setFont(Theme::font(TextStyle::LabelSmall));
    for (int i = 0; i < labels.size(); ++i) {
      const double y = area.bottom() - area.height() * i / (labels.size() - 1);
      painter.setPen(QPen(colors.outlineVariant, 1));
      painter.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
      painter.setPen(colors.onSurfaceVariant);
      painter.drawText(QRectF(0, y - 8, left - 6, 16), Qt::AlignRight | Qt::AlignVCenter,
                       labels.at(i));
    }
  }
  // One point makes no line and would divide by zero below; the grid is already drawn by then.
  if (_values.size() < 2) return;
  QPainterPath line;
  for (int i = 0; i < _values.size(); ++i) {
    const QPointF point(area.left() + area.width() * i / (_values.size() - 1), yOf(_values.at(i)));
    if (i == 0)
      line.moveTo(point);
    else
      line.lineTo(point);
  }
  // Only this copy is closed along the bottom, so the stroked line gets no sides or base.
  QPainterPath fill = line;
  fill.lineTo(area.right(), area.bottom());
  fill.lineTo(area.left(), area.bottom());
  fill.closeSubpath();
  const QColor color = lineColor();
  painter.fillPath(fill, karmaTint(color, 0.2));
  painter.setPen(QPen(color, 2));
  painter.drawPath(line);
}
