#pragma once
// The small views the explorer settings page and its sharing section share: texts in the two
// languages, grey explanations, icons and the tappable rows with a chevron.

#include <QString>

class QLabel;
class QPushButton;
class QWidget;
class QColor;

namespace explorer_settings_rows {

// The Czech text, or the English one when the interface is in English.
QString settingsText(const char* cs, const char* en);
// A small grey line that wraps.
QLabel* greyText(const QString& text, QWidget* parent);
// The icon `name`, `size` pixels square, in `color`.
QLabel* icon(const QString& name, int size, const QColor& color, QWidget* parent);
// A tappable row: icon, title, subtitle (when asked for, filled by the caller), chevron. Its
// accessible name is the title.
QPushButton* linkRow(const QString& iconName, const QString& title, QLabel** subtitle,
                     QWidget* parent);

}  // namespace explorer_settings_rows
