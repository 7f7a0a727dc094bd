/*
 * Shortens the text anew at each paint to the width the label has then, leaving text() whole for
 * callers.
 */
#include "widgets/common/elided_line_label.h"

#include <QPainter>
#include <QStyle>

ElidedLineLabel::ElidedLineLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
  setTextFormat(Qt::PlainText);
  setProperty("elides", true);
  // Ignored lets a layout squeeze the label below its size hint, which for a QLabel covers the
  // full text.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidedLineLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect area = contentsRect();
  const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, area.width());
  style()->drawItemText(&painter, area, int(alignment()), palette(), isEnabled(), shown,
                        foregroundRole());
}
