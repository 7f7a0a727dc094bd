#include "widgets/common/formatted_points.h"

#include "utils/number_formatter.h"

FormattedPoints::FormattedPoints(QVariant points, std::optional<QString> suffix,
                                 std::optional<QFont> font, QWidget* parent)
    : QLabel(parent), _points(std::move(points)), _suffix(std::move(suffix)) {
  setTextFormat(Qt::PlainText);
  if (font) setFont(*font);
  updateText();
}

void FormattedPoints::setPoints(QVariant points) {
  _points = std::move(points);
  updateText();
}

void FormattedPoints::updateText() {
  QString text = formatPoints(_points);
  if (_suffix) text += u' ' + *_suffix;
  setText(text);
  setAccessibleName(text);
  // The colour belongs to the value, not to the theme; the label's own style sheet wins over the
  // application's.
  setStyleSheet(QStringLiteral("color: %1;").arg(getPointsColor(_points).name(QColor::HexRgb)));
}
