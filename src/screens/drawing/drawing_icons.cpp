/*
 * Puts themed icons on buttons and labels, painting each once at once and again whenever the theme
 * changes.
 */
#include "screens/drawing/drawing_icons.h"

#include <QAbstractButton>
#include <QLabel>

#include "widgets/common/icons.h"

void setDrawingButtonIcon(QAbstractButton* button, const QString& name,
                          QColor ColorScheme::*colour) {
  // The colour is held as a pointer to member, so each run reads the current scheme's value.
  const auto apply = [button, name, colour] {
    button->setIcon(name.isEmpty() ? QIcon()
                                   : makeMaterialIcon(name, Theme::instance().colors().*colour));
  };
  apply();
  // The button as context ends the connection when it is destroyed, so the captured pointer never
  // dangles.
  QObject::connect(&Theme::instance(), &Theme::changed, button, apply);
}

QLabel* drawingIconLabel(const QString& name, int size, QColor ColorScheme::*colour,
                         QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setFixedSize(size, size);
  const auto apply = [label, name, size, colour] {
    label->setPixmap(materialIconPixmap(name, size, Theme::instance().colors().*colour,
                                        label->devicePixelRatioF()));
  };
  apply();
  QObject::connect(&Theme::instance(), &Theme::changed, label, apply);
  return label;
}
