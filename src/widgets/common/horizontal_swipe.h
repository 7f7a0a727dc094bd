#pragma once
// The one horizontal swipe gesture of the application's swipeable views (SwipeDismissCard, the
// rows of the notifications list, the tabs of a tab view): a left-button press starts it, moves
// give the content's offset, and the release says whether it was a tap, a swipe back or a swipe
// past the threshold. A move of no more than `slop` pixels is still a tap; the offset is kept
// within the allowed directions. Views whose content also scrolls up and down hand the moves' `y`
// too: a drag that goes up or down before it goes across is no swipe, and the gesture ends there.

#include <algorithm>
#include <cmath>
#include <optional>

class HorizontalSwipe {
 public:
  enum class Release { none, tap, back, past };

  HorizontalSwipe(double threshold, int slop) : _threshold(threshold), _slop(slop) {}

  void setDirections(bool towardsStart, bool towardsEnd) {
    _towardsStart = towardsStart;
    _towardsEnd = towardsEnd;
  }
  void setThreshold(double fraction) { _threshold = fraction; }
  // The least distance, in pixels, of a swipe past the threshold in a narrow view.
  void setMinimumDistance(int pixels) { _minimum = pixels; }

  // A press at `x` (and `y`) over content that lies at `offset`.
  void press(double x, int offset, double y = 0) {
    _active = true;
    _dragged = false;
    _pressX = x;
    _pressY = y;
    _pressOffset = offset;
  }
  bool isActive() const { return _active; }
  // True once the moves went across far enough to be the swipe's.
  bool isDragging() const { return _active && _dragged; }

  // The content's offset for a move to `x`; none while the gesture is no drag (yet).
  std::optional<int> move(double x) { return move(x, _pressY); }
  // The same for a move to (`x`, `y`): a move up or down past the slop before the drag went across
  // ends the gesture (the content scrolls), and across counts only while it is over twice the way
  // up or down.
  std::optional<int> move(double x, double y) {
    if (!_active) return std::nullopt;
    const double dx = x - _pressX;
    if (!_dragged) {
      const double dy = std::abs(y - _pressY);
      if (std::abs(dx) > _slop && std::abs(dx) > 2 * dy) {
        _dragged = true;
      } else if (dy > _slop) {
        _active = false;
        return std::nullopt;
      }
    }
    if (!_dragged) return std::nullopt;
    int offset = _pressOffset + int(dx);
    if (!_towardsStart && offset < 0) offset = 0;
    if (!_towardsEnd && offset > 0) offset = 0;
    return offset;
  }

  // Ends the gesture with the content at `offset` in a view `width` wide.
  Release release(int offset, int width) {
    if (!_active) return Release::none;
    _active = false;
    if (!_dragged) return Release::tap;
    const double needed = std::max(double(_minimum), _threshold * width);
    return offset != 0 && std::abs(offset) >= needed ? Release::past : Release::back;
  }

 private:
  double _threshold;
  int _slop;
  int _minimum = 0;
  bool _towardsStart = true;
  bool _towardsEnd = true;
  bool _active = false;
  bool _dragged = false;
  double _pressX = 0;
  double _pressY = 0;
  int _pressOffset = 0;
};
