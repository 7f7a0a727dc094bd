#pragma once
// The drawing games' icons in a colour of the theme: drawn again whenever the theme changes, so an
// icon never keeps the former scheme's ink.

#include <QColor>
#include <QString>

#include "widgets/common/theme.h"

class QAbstractButton;
class QLabel;
class QWidget;

// The button's icon `name` in the theme's `colour`; none for an empty name.
void setDrawingButtonIcon(QAbstractButton* button, const QString& name,
                          QColor ColorScheme::*colour);
// A label of `size` showing the icon `name` in the theme's `colour`.
QLabel* drawingIconLabel(const QString& name, int size, QColor ColorScheme::*colour,
                         QWidget* parent);
