#pragma once
// Rows of a top-to-bottom list that fit its viewport, so the list never scrolls sideways.
//
// A QListView in list mode (and a GrowingListView) stretches every row to its viewport's width by
// itself: a row's size
// hint only has to give the height. A hint as wide as the view (the option's rectangle when the
// rows share one size) or as the viewport at the last layout makes the content wider than the
// viewport as soon as the vertical scroll bar takes its place, and the list scrolls sideways by
// that bar's width. So row delegates answer listRowHint (no width) and measure the heights of
// rows that wrap at listRowWidth.

#include <QSize>

class QAbstractScrollArea;
class QListView;
class QStyleOptionViewItem;

// The width a row's content is measured at: the viewport's widest width less the vertical scroll
// bar where one may appear. Measured so, a row's height does not change when the bar comes or
// goes (which would lay the list out again and again at the edge); without the bar the row has a
// little room to spare.
int listRowWidth(const QStyleOptionViewItem& option);
// The same for the list `view` itself.
int listRowWidth(const QAbstractScrollArea* view);

// The size hint of a row `height` high: no width in a top-to-bottom list without wrapping (the
// view stretches the row to its viewport), the option's width elsewhere (a grid or a wrapping
// list takes its cells' widths from the hints).
QSize listRowHint(const QStyleOptionViewItem& option, int height);

// Turns the list's horizontal scroll bar off and lays its rows out again (once, after the event)
// whenever the view's width changes, so heights measured for the old width are measured anew.
void fitListRowsToViewport(QListView* view);
