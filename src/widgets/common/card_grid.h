#pragma once
// Cards laid out as a grid by a wrapping, left-to-right QListView in icon mode.
//
// Such a view keeps room for its vertical scroll bar whether or not the bar shows, and wraps a
// cell that would reach its last pixel. A cell width taken from the viewport alone therefore
// leaves one column short: the cell width here comes from the width the view really lays out in.

#include <QSize>

class QListView;
class QStyleOptionViewItem;

// The width, in pixels, that `view` lays its cells out in (its viewport less the room it keeps
// for the vertical scroll bar).
int cardGridLayoutWidth(const QListView* view);

// Makes `view` lay its items out in `columns` equal cells of `cellHeight` each, across the width
// it really lays out in. Returns the cell's size.
QSize setCardGrid(QListView* view, int columns, int cellHeight);

// A card delegate's size hint: the view's whole grid cell, so the card is drawn over all of it
// and all of it takes the clicks; `fallback` when the view has no grid.
QSize cardGridCellSize(const QStyleOptionViewItem& option, QSize fallback);
