#include "widgets/common/card_grid.h"

#include <QListView>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>

int cardGridLayoutWidth(const QListView* view) {
  // With the bar always on, maximumViewportSize() has already taken it off.
  int width = view->maximumViewportSize().width();
  // The view reserves the bar's extent (and, for styles that frame only the contents, the frame)
  // for a bar that may appear, shown or not; a bar that overlaps the contents takes no room.
  if (view->verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded &&
      view->flow() == QListView::LeftToRight) {
    QStyle* style = view->style();
    const QScrollBar* bar = view->verticalScrollBar();
    if (!style->pixelMetric(QStyle::PM_ScrollView_ScrollBarOverlap, nullptr, bar)) {
      int frame = 0;
      if (style->styleHint(QStyle::SH_ScrollView_FrameOnlyAroundContents, nullptr, view)) {
        QStyleOption option;
        option.initFrom(view);
        frame = style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, view) * 2;
      }
      width -= style->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, bar) + frame;
    }
  }
  return std::max(1, width);
}

QSize setCardGrid(QListView* view, int columns, int cellHeight) {
  // A cell starting at x wraps when x + width passes the last pixel (width - 1), so n cells fit
  // in n * width <= layout width - 1.
  const int cells = std::max(1, columns);
  const int width = std::max(1, (cardGridLayoutWidth(view) - 1) / cells);
  const QSize cell(width, std::max(1, cellHeight));
  view->setGridSize(cell);
  return cell;
}

QSize cardGridCellSize(const QStyleOptionViewItem& option, QSize fallback) {
  if (const auto* view = qobject_cast<const QListView*>(option.widget)) {
    if (view->gridSize().isValid()) return view->gridSize();
  }
  return fallback;
}
