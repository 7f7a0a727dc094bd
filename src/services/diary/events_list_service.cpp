/*
 * Passes each call on to the API or auth service and waits for its answer. Both are held as bare
 * pointers and must outlive this object.
 */
#include "services/diary/events_list_service.h"

#include "services/api/api_service.h"
#include "services/auth/auth_service.h"

QCoro::Task<PaginatedEvents> EventsListService::fetchEvents(int page, std::optional<int> year) {
  QCoro::Task<PaginatedEvents> fetching = _api->fetchEvents(page, std::nullopt, year);
  co_return co_await std::move(fetching);
}

QCoro::Task<std::optional<ReactionCounts>> EventsListService::fetchReactionCounts(qint64 eventId) {
  QCoro::Task<std::optional<ReactionData>> fetching = _api->fetchReactions(eventId);
  const std::optional<ReactionData> reactions = co_await std::move(fetching);
  // No answer stays distinct from an answer with empty counts, so callers can tell the two apart.
  if (!reactions) co_return std::nullopt;
  co_return reactions->counts;
}

QCoro::Task<std::optional<QString>> EventsListService::getAccessToken() {
  QCoro::Task<std::optional<QString>> reading = _auth->getAccessToken();
  co_return co_await std::move(reading);
}
