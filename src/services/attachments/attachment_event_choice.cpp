#include "services/attachments/attachment_event_choice.h"

#include <algorithm>

namespace {

bool optionalTextHolds(const std::optional<QString>& text, const QString& lowered) {
  return text && text->toLower().contains(lowered);
}

}  // namespace

QList<Event> sortEventsNewestFirst(QList<Event> events) {
  // An undated event is no earlier or later than a dated one, so it cannot take part in one
  // ordering with them: the dated ones are sorted among themselves and the undated follow.
  const auto undated = std::stable_partition(events.begin(), events.end(), [](const Event& event) {
    return event.dtTimeStamp.has_value();
  });
  QList<QPair<QDateTime, Event>> dated;
  for (auto it = events.begin(); it != undated; ++it)
    dated.append({it->dtTimeStamp->dateTime(), *it});
  std::stable_sort(dated.begin(), dated.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  QList<Event> sorted;
  sorted.reserve(events.size());
  for (const auto& entry : dated) sorted.append(entry.second);
  for (auto it = undated; it != events.end(); ++it) sorted.append(*it);
  return sorted;
}

bool eventMatchesPickerSearch(const Event& event, const QString& search) {
  const QString lowered = search.toLower();
  if (lowered.isEmpty()) return true;
  return QString::number(event.nId).contains(lowered) ||
         optionalTextHolds(event.sPersonName, lowered) ||
         optionalTextHolds(event.sOriginatorName, lowered) ||
         optionalTextHolds(event.sNote, lowered);
}

bool eventMatchesLinkSearch(const Event& event, const QString& search) {
  const QString lowered = search.toLower();
  if (lowered.isEmpty()) return true;
  return optionalTextHolds(event.sNote, lowered) || optionalTextHolds(event.sPersonName, lowered);
}
