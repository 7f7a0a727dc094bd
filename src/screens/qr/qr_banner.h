#pragma once
// The strips of the players' QR pages: an icon on a pale box of one colour, a text and, where
// there is something to do about it, a small text button.

#include <QColor>
#include <QString>

class QPushButton;
class QWidget;

enum class QrBannerShape {
  card,       // a rounded box among the cards of a list
  fullWidth,  // a square strip from edge to edge of a page
};

// The box is named `name`, its text `name` + "Text"; `action` (none: no button) is made a text
// button and placed at the end.
QWidget* qrBanner(const QString& name, const QString& icon, const QColor& iconColor,
                  const QColor& fill, const QString& text, QPushButton* action,
                  QrBannerShape shape);

// The offline strip: the orange no-network icon on light amber.
QWidget* qrOfflineBanner(const QString& name, const QString& text, QrBannerShape shape);
