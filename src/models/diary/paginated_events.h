#pragma once
// One page of the events list as the server pages it: the page's events, every entry in server
// order as a feed entry (events and polls), where the page stands, and the ids of events the server
// reports deleted.

#include <QDateTime>
#include <QList>
#include <memory>
#include <optional>

#include "models/diary/event.h"
#include "models/diary/feed_item.h"

struct Pagination {
  qint64 totalPages = 0;
  bool hasNext = false;

  // "page", "limit" and "total" must be integers and "hasPrevious" a boolean (checked, not kept);
  // "totalPages" a number (cut to an integer) and "hasNext" a boolean. Anything else fails with
  // RecordTypeError.
  static Pagination fromJson(const Json& json);
};

struct PaginatedEvents {
  QList<std::shared_ptr<Event>> events;
  QList<FeedItem> feedItems;  // an EventFeedItem holds the same Event as `events`
  Pagination pagination;
  QList<qint64> deletedEvents;
  // Whether the answer was a page as the server sends one. Set by the server client: false for a
  // success status other than 200, a body that is not a JSON object or without an "events" list,
  // and a page with entries that did not read. A pager must not take such a page for its last.
  bool proper = true;
  // The server's time of the answer (its "Date" header), when it sent one.
  std::optional<QDateTime> serverTime;
  // Entries of the page left out because they did not read (fromJson).
  int unreadEntries = 0;

  // No events, no entries, no deleted ids, {0 pages, no next page}.
  static PaginatedEvents empty() { return {}; }

  // A paged answer body {"data": {"events": [...], "pagination": {...}, "deletedEvents": [...]}}.
  // An entry whose "sType" is "poll" becomes a poll entry only; any other entry an event and its
  // entry. An entry that does not read is left out. Every "deletedEvents" entry must carry a
  // numeric "nId"; a missing list is empty. Fails with RecordTypeError for a body of another
  // shape, a deleted entry without a numeric "nId" or a missing or mistyped pagination.
  static PaginatedEvents fromJson(const Json& body);
};
