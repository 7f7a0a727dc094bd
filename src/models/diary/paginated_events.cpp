/*
 * Turns the body of one events answer into a PaginatedEvents, checking each JSON value before
 * using it. Faults are handled at two levels: a feed entry that throws is counted and skipped,
 * while a fault in the surrounding objects, the deleted list or the pagination escapes to the
 * caller, who then gets no page at all.
 */
#include "models/diary/paginated_events.h"

namespace {

constexpr const char* kPagination = "Pagination";

// A missing "sType" means an event. One that is not a text throws, and the catch around the entry
// in PaginatedEvents::fromJson turns that into one unread entry.
bool isPollEntry(const Json& entry) {
  const auto it = entry.find("sType");
  if (it == entry.end()) return false;
  if (!it->is_string()) throw RecordTypeError("feed entry: \"sType\" must be a text.");
  return it->get<std::string>() == "poll";
}

bool strictBool(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_boolean()) {
    throw RecordTypeError(std::string(kPagination) + ": \"" + key + "\" must be a boolean.");
  }
  return it->get<bool>();
}

// Stricter than the check on "totalPages": 20 passes, but 20.0 is parsed as a floating-point
// number and fails.
void requireInteger(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_number_integer()) {
    throw RecordTypeError(std::string(kPagination) + ": \"" + key + "\" must be an integer.");
  }
}

}  // namespace

Pagination Pagination::fromJson(const Json& json) {
  record_json::requireObject(json, kPagination);
  requireInteger(json, "page");
  requireInteger(json, "limit");
  requireInteger(json, "total");
  // Called only for its check; the value is dropped.
  strictBool(json, "hasPrevious");
  Pagination pagination;
  pagination.totalPages = record_json::requiredNumberAsInt(json, "totalPages", kPagination);
  pagination.hasNext = strictBool(json, "hasNext");
  return pagination;
}

PaginatedEvents PaginatedEvents::fromJson(const Json& body) {
  record_json::requireObject(body, "events page");
  const Json* data = record_json::member(body, "data");
  if (!data) throw RecordTypeError("events page: \"data\" is missing.");
  record_json::requireObject(*data, "events page data");
  const Json* entries = record_json::member(*data, "events");
  if (!entries || !entries->is_array()) {
    throw RecordTypeError("events page: \"events\" must be a list.");
  }

  PaginatedEvents page;
  for (const Json& entry : *entries) {
    // A page goes on past an entry it cannot read: one bad entry must not hide the others.
    try {
      record_json::requireObject(entry, "feed entry");
      if (isPollEntry(entry)) {
        page.feedItems << PollFeedItem{std::make_shared<Poll>(Poll::fromJson(entry))};
      } else {
        auto event = std::make_shared<Event>(Event::fromJson(entry));
        // The pointer must be copied here before the next line moves it away; in the other order
        // this list would receive a null event.
        page.events << event;
        page.feedItems << EventFeedItem{std::move(event)};
      }
    } catch (const std::exception&) {
      // Parsing finishes before anything is appended, so a skipped entry leaves no trace in the
      // lists: three entries with one bad give two feed items and a count of 1.
      ++page.unreadEntries;
    }
  }

  // This loop has no catch of its own, so a single bad entry here fails the whole page.
  if (const Json* deleted = record_json::member(*data, "deletedEvents")) {
    if (!deleted->is_array())
      throw RecordTypeError("events page: \"deletedEvents\" must be a list.");
    for (const Json& entry : *deleted) {
      record_json::requireObject(entry, "deleted event");
      page.deletedEvents << record_json::requiredNumberAsInt(entry, "nId", "deleted event");
    }
  }

  const Json* pagination = record_json::member(*data, "pagination");
  if (!pagination) throw RecordTypeError("events page: \"pagination\" is missing.");
  page.pagination = Pagination::fromJson(*pagination);
  return page;
}
