#pragma once
// The application's widget style: Fusion, with the tick boxes and radio buttons drawn in the
// scheme's colours. Fusion outlines them from the window colour, which all but vanishes on a dark
// surface, and the style sheet cannot draw a tick without an image per scheme.

#include <QProxyStyle>

class AppStyle : public QProxyStyle {
  Q_OBJECT

 public:
  AppStyle();

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
  int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                  const QWidget* widget = nullptr) const override;
};
