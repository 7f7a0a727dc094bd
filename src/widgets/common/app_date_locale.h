#pragma once
// Date pickers in the application's language. A QDateTimeEdit or a QCalendarWidget names months
// and days, and starts the week, by its own locale, which is the system's unless set: under the
// Czech localisation a picker would still say "December" and "Mon". These helpers set it from the
// active localisation and set it again on every language switch.

#include <QLocale>

class QCalendarWidget;
class QDateTimeEdit;

// The locale of the active localisation: Czech, or English after a switch.
QLocale appDateLocale();

// Gives `calendar` the active localisation's locale now and after every QEvent::LanguageChange it
// receives, and its navigation bar the theme's surface with readable month and year buttons.
void followAppLanguage(QCalendarWidget* calendar);

// The same for a date, time or date-time edit and, when it has one, the calendar it pops up.
void followAppLanguage(QDateTimeEdit* edit);
