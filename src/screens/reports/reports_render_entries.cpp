#include "screens/reports/reports_render_entries.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QMouseEvent>
#include <QToolButton>

#include "registry/app_provider_registry.h"
#include "screens/placeholder_screen.h"
#include "screens/reports/reports_routes.h"
#include "screens/reports/reports_screen.h"

namespace {

// The custom period's picker with the calendar of its first day open, and the calendar's month
// button's menu over it.
bool openCalendarMonthMenu(QWidget* page) {
  using namespace render_steps;
  if (!clickButton(page, QStringLiteral("Vlastní období"))) return false;
  wait(100);
  if (!clickButton(page, QStringLiteral("Vybrat období"))) return false;
  wait(300);
  QDateEdit* from = nullptr;
  for (auto* edit : page->window()->findChildren<QDateEdit*>()) {
    if (edit->isVisible() && edit->calendarPopup()) {
      from = edit;
      break;
    }
  }
  if (!from) return false;
  // The calendar opens from a press on the edit's arrow, at its end.
  const QPointF arrow(from->width() - 10, from->height() / 2.0);
  QMouseEvent press(QEvent::MouseButtonPress, arrow, from->mapToGlobal(arrow), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(from, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, arrow, from->mapToGlobal(arrow), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(from, &release);
  wait(200);
  QCalendarWidget* calendar = from->calendarWidget();
  if (!calendar || !calendar->isVisible()) return false;
  return openMenuOf(calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton")));
}

}  // namespace

QList<RenderEntry> reportsRenderEntries() {
  using namespace render_steps;
  return {
      // A camper's row once clicked: ticked, and no band left behind it.
      RenderEntry{QStringLiteral("reports-camper-clicked"),
                  QStringLiteral("/home/reports"),
                  RenderAccount::leader,
                  {},
                  [](QWidget* page) {
                    // As in a window the user works in: active, the click's row focused.
                    page->window()->activateWindow();
                    auto* list = page->findChild<QAbstractItemView*>(QStringLiteral("camperList"));
                    if (!list) return false;
                    list->setFocus(Qt::MouseFocusReason);
                    return activateRow(page, 1);
                  },
                  RenderCoverage::sheet},
      RenderEntry{QStringLiteral("reports-calendar-month"),
                  QStringLiteral("/home/reports"),
                  RenderAccount::leader,
                  {},
                  openCalendarMonthMenu,
                  RenderCoverage::sheet},
  };
}
