#include "widgets/common/app_date_locale.h"

#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QEvent>
#include <QPointer>
#include <QToolButton>

#include "l10n/app_localizations.h"
#include "widgets/common/icons.h"
#include "widgets/common/theme.h"

namespace {

// The calendar's own navigation bar fills with the highlight colour, on which the theme's tool
// button text is unreadable: it takes the window's colour here, and the month arrows the theme's
// icons.
void lookOfAppCalendar(QCalendarWidget* calendar) {
  if (auto* bar = calendar->findChild<QWidget*>(QStringLiteral("qt_calendar_navigationbar"))) {
    bar->setBackgroundRole(QPalette::Window);
  }
  const QColor ink = Theme::instance().colors().onSurfaceVariant;
  if (auto* previous = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_prevmonth"))) {
    previous->setIcon(makeMaterialIcon(u"chevron_left", ink));
  }
  if (auto* next = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_nextmonth"))) {
    next->setIcon(makeMaterialIcon(u"chevron_right", ink));
  }
}

void setAppCalendarLocale(QCalendarWidget* calendar, const QLocale& locale) {
  const QDate selected = calendar->selectedDate();
  calendar->setLocale(locale);
  // A new first day of the week moves the days, but the calendar leaves its highlight in the old
  // cell, on another day: select the day again.
  calendar->setSelectedDate(selected);
  lookOfAppCalendar(calendar);
}

void applyAppDateLocale(QWidget* widget) {
  const QLocale locale = appDateLocale();
  if (auto* calendar = qobject_cast<QCalendarWidget*>(widget)) {
    setAppCalendarLocale(calendar, locale);
  } else if (auto* edit = qobject_cast<QDateTimeEdit*>(widget)) {
    edit->setLocale(locale);
    // The popup is a window of its own and inherits no locale from the edit.
    if (edit->calendarPopup()) {
      if (QCalendarWidget* popup = edit->calendarWidget()) setAppCalendarLocale(popup, locale);
    }
  } else {
    widget->setLocale(locale);
  }
}

// Sets the locale again when the language switches, and the calendar's look when the theme does.
class AppDateLocaleFollower : public QObject {
 public:
  explicit AppDateLocaleFollower(QWidget* target) : QObject(target), _target(target) {
    target->installEventFilter(this);
    connect(&Theme::instance(), &Theme::changed, this, [this] {
      if (_target) applyAppDateLocale(_target);
    });
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == _target && event->type() == QEvent::LanguageChange) {
      applyAppDateLocale(_target);
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QPointer<QWidget> _target;
};

void followAppLanguageOf(QWidget* widget) {
  if (!widget) return;
  applyAppDateLocale(widget);
  // One follower per widget, however often it is asked for.
  static const char* const kFollowed = "followsAppLanguage";
  if (widget->property(kFollowed).toBool()) return;
  widget->setProperty(kFollowed, true);
  new AppDateLocaleFollower(widget);
}

}  // namespace

QLocale appDateLocale() {
  return AppLocalizations::of().isEnglish() ? QLocale(QLocale::English) : QLocale(QLocale::Czech);
}

void followAppLanguage(QCalendarWidget* calendar) { followAppLanguageOf(calendar); }

void followAppLanguage(QDateTimeEdit* edit) { followAppLanguageOf(edit); }
