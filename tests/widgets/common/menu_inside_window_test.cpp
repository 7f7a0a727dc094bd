// A drop-down menu of a button at a narrow window's right edge opens inside the window.

#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>
#include <QWidget>

#include "support/wait_until.h"
#include "widgets/common/theme.h"

namespace menu_inside_window_test {

TEST(MenuInsideWindow, AMenuAtTheRightEdgeOpensInsideItsWindow) {
  Theme::instance().apply();
  QWidget window;
  window.setGeometry(100, 100, 360, 600);
  auto* row = new QHBoxLayout(&window);
  row->addStretch(1);
  auto* button = new QToolButton(&window);
  button->setText(QStringLiteral("⋮"));
  button->setPopupMode(QToolButton::InstantPopup);
  auto* menu = new QMenu(button);
  for (const char* text : {"Záznamy tras a jejich statistiky", "Soutěž", "Statistiky", "Nastavení"})
    menu->addAction(QString::fromUtf8(text));
  button->setMenu(menu);
  row->addWidget(button, 0, Qt::AlignTop);
  window.show();
  ASSERT_TRUE(testing_support::waitUntil([&] { return button->isVisible(); }));
  menu->popup(button->mapToGlobal(QPoint(0, button->height())));
  ASSERT_TRUE(testing_support::waitUntil([&] { return menu->isVisible(); }));
  const QRect inside(window.mapToGlobal(QPoint(0, 0)), window.size());
  EXPECT_TRUE(inside.contains(menu->geometry()))
      << "menu " << menu->geometry().x() << "," << menu->geometry().width() << " window "
      << inside.x() << "," << inside.width();
  // Still under its button.
  EXPECT_GE(menu->geometry().top(), button->mapToGlobal(QPoint(0, button->height())).y());
  menu->hide();
}

}  // namespace menu_inside_window_test
