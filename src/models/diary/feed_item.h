#pragma once
// An entry of the social feed: a diary event or a poll, in the order the server sends them.
//
// The event entry shares its Event with the page's event list (one object, not a copy); the poll
// entry's poll is replaceable, so a vote can put the voted copy into the same entry.

#include <memory>
#include <variant>

#include "models/diary/event.h"
#include "models/diary/poll.h"

struct EventFeedItem {
  std::shared_ptr<Event> event;
};

struct PollFeedItem {
  std::shared_ptr<Poll> poll;
};

using FeedItem = std::variant<EventFeedItem, PollFeedItem>;

// The nId of the entry's event or poll.
inline qint64 feedItemId(const FeedItem& item) {
  if (const auto* event = std::get_if<EventFeedItem>(&item)) return event->event->nId;
  return std::get<PollFeedItem>(item).poll->nId;
}
