#pragma once
// The events list's and the social feed's way to the server: one page of events, the reaction
// counts of one event, and the stored access token for profile photos. A screen makes one when it
// starts, from the shared ApiService and AuthService; it keeps no state of its own.

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

#include "models/diary/event_reactions.h"
#include "models/diary/paginated_events.h"

class ApiService;
class AuthService;

class EventsListService {
 public:
  EventsListService(ApiService* api, AuthService* auth) : _api(api), _auth(auth) {}

  // Page `page` (from 1, 50 events a page) of `year` (every year when none), without a
  // modification date; failures of the request reach the caller unchanged.
  QCoro::Task<PaginatedEvents> fetchEvents(int page, std::optional<int> year = std::nullopt);

  // Reaction type to count for one event, in the server's order; none when the server gave nothing.
  // Never fails.
  QCoro::Task<std::optional<ReactionCounts>> fetchReactionCounts(qint64 eventId);

  // The stored access token, or none.
  QCoro::Task<std::optional<QString>> getAccessToken();

 private:
  ApiService* _api;
  AuthService* _auth;
};
