/*
 * Asks for a first and a last day in a dialog and gives them back through a coroutine. Two date
 * fields share the same bounds, and a change of the first moves the minimum of the second, so the
 * order is kept while the user edits. The buttons finish the dialog with a value, on which the
 * coroutine resumes and returns a range or none.
 */
#include "widgets/reports/date_range_picker.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QPointer>
#include <QPushButton>
#include <QVariant>

#include "l10n/app_localizations.h"
#include "widgets/common/app_date_locale.h"
#include "widgets/common/dialogs.h"

DateRangePickerOptions reportRangeBounds(QDate today, std::optional<DayRange> initial) {
  return DateRangePickerOptions{QDate(2000, 1, 1), today.addDays(365), std::move(initial)};
}

QCoro::Task<std::optional<DayRange>> showDateRangePicker(QWidget* context,
                                                         DateRangePickerOptions options) {
  auto* dialog = new DialogOverlay(context);
  dialog->setTitle(
      AppLocalizations::pair(QStringLiteral("Vybrat období"), QStringLiteral("Pick a date range")));
  auto* form = new QFormLayout;
  const QDate today = QDate::currentDate();
  // Today is brought into the bounds first: if the last day allowed was yesterday, both fields
  // start at yesterday. The first day must not lie after the last, as std::clamp requires.
  const DayRange start =
      options.initial.value_or(DayRange{std::clamp(today, options.firstDay, options.lastDay),
                                        std::clamp(today, options.firstDay, options.lastDay)});
  auto makeEdit = [&options](QDate value) {
    auto* edit = new QDateEdit(value);
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(QStringLiteral("d.M.yyyy"));
    edit->setDateRange(options.firstDay, options.lastDay);
    followAppLanguage(edit);
    return edit;
  };
  QDateEdit* from = makeEdit(start.first);
  QDateEdit* to = makeEdit(start.second);
  from->setAccessibleName(AppLocalizations::pair(QStringLiteral("Od"), QStringLiteral("From")));
  to->setAccessibleName(AppLocalizations::pair(QStringLiteral("Do"), QStringLiteral("To")));
  // The end never lies before the start.
  QObject::connect(from, &QDateEdit::dateChanged, to, [to](QDate day) { to->setMinimumDate(day); });
  // The signal reports later changes only, so the starting value needs this call. Raising the
  // minimum also lifts a field that lies below it: with a start of 10 May, an end of 5 May becomes
  // 10 May.
  to->setMinimumDate(from->date());
  form->addRow(from->accessibleName(), from);
  form->addRow(to->accessibleName(), to);
  dialog->body()->addLayout(form);
  QPointer<DialogOverlay> guard(dialog);
  dialog->addButton(
      [] { return AppLocalizations::pair(QStringLiteral("Zrušit"), QStringLiteral("Cancel")); },
      QStringLiteral("text"),
      [guard] {
        if (guard) guard->finish(std::nullopt);
      });
  QPointer<QDateEdit> fromGuard(from);
  QPointer<QDateEdit> toGuard(to);
  auto* confirm =
      dialog->addButton(QStringLiteral("OK"), QStringLiteral("text"), [guard, fromGuard, toGuard] {
        if (!guard || !fromGuard || !toGuard) return;
        guard->finish(QVariant(QVariantList{fromGuard->date(), toGuard->date()}));
      });
  dialog->setInitialFocus(confirm);
  dialog->open();
  const std::optional<QVariant> answer = co_await dialog->result();
  if (!answer || !answer->isValid()) co_return std::nullopt;
  const QVariantList days = answer->toList();
  if (days.size() != 2) co_return std::nullopt;
  co_return DayRange{days[0].toDate(), days[1].toDate()};
}
