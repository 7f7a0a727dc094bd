#pragma once
// The one horizontal swipe gesture of the application's swipeable views (SwipeDismissCard, the
// rows of the notifications list): a left-button press starts it, moves give the content's offset,
// and the release says whether it was a tap, a swipe back or a swipe past the threshold. A move of
// no more than `slop` pixels is still a tap; the offset is kept within the allowed directions.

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

  // A press at `x` over content that lies at `offset`.
  void press(double x, int offset) {
    _active = true;
    _dragged = false;
    _pressX = x;
    _pressOffset = offset;
  }
  bool isActive() const { return _active; }

  // The content's offset for a move to `x`; none while the gesture is no drag (yet).
  std::optional<int> move(double x) {
    if (!_active) return std::nullopt;
    const double dx = x - _pressX;
    if (!_dragged && std::abs(dx) > _slop) _dragged = true;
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
    return offset != 0 && std::abs(offset) >= _threshold * width ? Release::past : Release::back;
  }

 private:
  double _threshold;
  int _slop;
  bool _towardsStart = true;
  bool _towardsEnd = true;
  bool _active = false;
  bool _dragged = false;
  double _pressX = 0;
  int _pressOffset = 0;
};
