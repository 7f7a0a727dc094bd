#pragma once
// The window's size class, from which every screen takes its breakpoints and paddings (one place
// for all).

#include <QSizeF>
#include <algorithm>

class QWidget;

class AdaptiveBreakpoints {
 public:
  explicit AdaptiveBreakpoints(QSizeF windowSize) : _size(windowSize) {}
  // The breakpoints of the window that shows `context`.
  static AdaptiveBreakpoints of(const QWidget* context);

  double width() const { return _size.width(); }
  double height() const { return _size.height(); }
  bool isLandscape() const { return _size.width() > _size.height(); }
  double shortestSide() const { return std::min(_size.width(), _size.height()); }
  bool isTablet() const { return shortestSide() >= 600; }
  bool isTabletOrLarger() const { return isTablet() || width() >= 1024; }
  bool isDesktopWidth() const { return width() >= 1024; }
  double horizontalPadding() const { return width() >= 1024 ? 32 : isTabletOrLarger() ? 24 : 16; }
  // The side panel of arcade games in landscape: a third of the width, within 240 … 360.
  double arcadeLandscapePanelWidth() const { return std::clamp(width() / 3.0, 240.0, 360.0); }

 private:
  QSizeF _size;
};
