#pragma once
// A dialog that picks a range of whole days between a first and a last selectable day.

#include <QCoro/QCoroTask>
#include <QDate>
#include <optional>
#include <utility>

class QWidget;

using DayRange = std::pair<QDate, QDate>;

struct DateRangePickerOptions {
  QDate firstDay;
  QDate lastDay;
  std::optional<DayRange> initial;  // the range shown at first; none: today to today
};

// The start and end days as picked (the end never before the start, both within the bounds), or
// none when cancelled or dismissed.
QCoro::Task<std::optional<DayRange>> showDateRangePicker(QWidget* context,
                                                         DateRangePickerOptions options);

// The days a range may take: 1 January 2000 to 365 days after `today`.
DateRangePickerOptions reportRangeBounds(QDate today, std::optional<DayRange> initial);
