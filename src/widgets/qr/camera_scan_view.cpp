/*
 * Paints the latest camera picture with an aiming frame over it. showFrame() only stores the
 * picture and asks for a repaint; paintEvent() does the scaling, and before the first picture it
 * leaves the dark surface with the frame.
 */
#include "widgets/qr/camera_scan_view.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "l10n/app_localizations.h"
#include "widgets/common/theme.h"

CameraScanView::CameraScanView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("cameraScanView"));
  setMinimumHeight(200);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  setAccessibleName(AppLocalizations::pair(QStringLiteral("Kamera"), QStringLiteral("Camera")));
}

void CameraScanView::showFrame(const QImage& image) {
  _image = image;
  update();
}

void CameraScanView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  QPainterPath clip;
  clip.addRoundedRect(QRectF(rect()), 12, 12);
  painter.setClipPath(clip);
  painter.fillRect(rect(), QColor(0x20, 0x20, 0x20));
  if (!_image.isNull()) {
    // The whole picture stays visible: 640 by 480 in a view of 360 by 240 becomes 320 by 240, with
    // 20 free at the left and right.
    const QSize fitted = _image.size().scaled(size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2),
                       fitted);
    painter.drawImage(target, _image);
  }
  // Where to hold the code.
  const int side = std::min(width(), height()) * 2 / 3;
  const QRect aim((width() - side) / 2, (height() - side) / 2, side, side);
  painter.setPen(QPen(Theme::instance().colors().primary, 3));
  painter.setBrush(Qt::NoBrush);
  painter.drawRoundedRect(aim, 12, 12);
}
