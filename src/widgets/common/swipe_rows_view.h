#pragma once
// A list whose rows swipe aside one at a time with the shared horizontal gesture: a left press on a
// row starts it, the moves pull that row aside, and the release says whether it was a tap, a swipe
// back or a swipe past the threshold. A move of up to 8 pixels is still a tap.

#include <QListView>
#include <QPersistentModelIndex>

#include <optional>

#include "widgets/common/horizontal_swipe.h"

class SwipeRowsView : public QListView {
 public:
  SwipeRowsView(double threshold, QWidget* parent) : QListView(parent), _swipe{threshold, 8} {}

  // How far the pressed row is pulled aside (0 when none).
  int swipeOffset() const { return _offset; }

 protected:
  // How a left release ended the gesture, and the row it was on.
  struct SwipeEnd {
    HorizontalSwipe::Release released;
    QPersistentModelIndex row;
  };

  // Pulls the pressed row `offset` pixels aside (within the view's directions) and shows it.
  virtual void setOffset(int offset) = 0;
  // Whether the pressed row follows the moves; a row that does not stays in place.
  virtual bool followsSwipe(const QModelIndex& row) const { return row.isValid(); }

  void mousePressEvent(QMouseEvent* event) override;
  // A move with the left button up ends a gesture whose release went elsewhere (a pull to refresh
  // takes it) and puts the row back.
  void mouseMoveEvent(QMouseEvent* event) override;
  // For a left release of a running gesture: how it ended and its row, which is no longer pressed.
  std::optional<SwipeEnd> endSwipe(const QMouseEvent* event);

  QPersistentModelIndex _pressed;
  int _offset = 0;
  HorizontalSwipe _swipe;
};
