#pragma once
// The application's widget style: Fusion, with the tick boxes and radio buttons drawn in the
// scheme's colours. Fusion outlines them from the window colour, which all but vanishes on a dark
// surface, and the style sheet cannot draw a tick without an image per scheme. It also keeps the
// wheel from changing a value field the pointer only passes over, and a drop-down menu inside the
// window of its button.

#include <QProxyStyle>

class AppStyle : public QProxyStyle {
  Q_OBJECT

 public:
  AppStyle();

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
  int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                  const QWidget* widget = nullptr) const override;
  // A rounded button smaller than its kind's rounding (20 on a 40-high pill) would be drawn by the
  // style sheet with square corners, focus frame and all: such a button is given the `radiusFit`
  // of half its shorter side, which the sheet rounds it by (see Theme::styleSheet).
  void polish(QWidget* widget) override;
  void unpolish(QWidget* widget) override;
  using QProxyStyle::polish;
  using QProxyStyle::unpolish;

  // A field whose value the wheel steps (a choice, a number, a date, a slider; not a scroll bar):
  // polished, it takes the wheel only while it has the focus, and the page scrolls otherwise.
  static bool isValueField(const QWidget* widget);

  // The `radiusFit` a button of the given kind (`variant`, tool button or push button) and size
  // takes: 0 when its kind's rounding fits.
  static int radiusFit(bool toolButton, const QString& variant, QSize size);
  // The roundings the sheet has rules for, and the rounding of the pill kinds.
  static constexpr int kMinRadiusFit = 4;
  static constexpr int kPillRadius = 20;
};
