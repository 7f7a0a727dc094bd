#pragma once
// The few line icons the shared views need, drawn with QPainter on a 24-unit grid in the rounded
// Material style, so they scale to any size and take any colour (the application ships no icon
// font).

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRectF>
#include <QStringView>

class QPainter;

enum class IconKind {
  WifiOff,
  Refresh,
  Close,
  Check,
  Delete,
  Image,
  BrokenImage,
  Person,
  ArrowBack,
  Add,
  Search,
  MoreVert,
  CloudUpload,
  Lock,
  Visibility,
  VisibilityOff,
  Dns,  // a server: two stacked units with their lights
  Shield,
  Pin,  // a code: a rounded box with dots
  Email,
};

// Draws `kind` into `rect` (square) in `color`.
void paintIcon(QPainter& painter, IconKind kind, const QRectF& rect, const QColor& color);

// The icon as a pixmap of `size` logical pixels at the device pixel ratio `dpr`.
QPixmap iconPixmap(IconKind kind, int size, const QColor& color, qreal dpr = 1.0);

// The icon for buttons: `color` when enabled, a faded form when disabled.
QIcon makeIcon(IconKind kind, const QColor& color, int size = 24);

// Material icons by their name ("wifi_off", "event_note"), drawn from the system's Material icon
// font. Every view asks for its icons by name through these three.
void paintMaterialIcon(QPainter& painter, QStringView name, const QRectF& rect,
                       const QColor& color);
QPixmap materialIconPixmap(QStringView name, int size, const QColor& color, qreal dpr = 1.0);
QIcon makeMaterialIcon(QStringView name, const QColor& color, int size = 24);
