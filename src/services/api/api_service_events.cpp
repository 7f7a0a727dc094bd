// Diary endpoints of ApiService: the paged events list, one event, creating, editing and deleting
// events, and the reactions of an event.

#include <cmath>
#include <stdexcept>

#include "config/api_config.h"
#include "models/diary/event.h"
#include "models/diary/paginated_events.h"
#include "services/api/api_endpoint_helpers.h"
#include "services/api/api_service.h"

using namespace api_endpoints;

namespace {

constexpr int kEventsPageSize = 50;

// Deleted ids of an answer that may not be paged: an object gives its "nId", anything else itself;
// only numbers remain, cut to integers.
QList<qint64> lenientDeletedIds(const Json* deleted) {
  QList<qint64> ids;
  if (!deleted) return ids;
  for (const Json& entry : *deleted) {
    const Json* candidate = &entry;
    if (entry.is_object()) {
      const auto it = entry.find("nId");
      candidate = it == entry.end() ? nullptr : &*it;
    }
    if (!candidate || !candidate->is_number()) continue;
    if (const std::optional<qint64> id = record_json::truncateNumber(*candidate)) ids << *id;
  }
  return ids;
}

// The answer that is not a page: empty, and marked so a pager does not take it for the last page.
PaginatedEvents notAPage() {
  PaginatedEvents page = PaginatedEvents::empty();
  page.proper = false;
  return page;
}

PaginatedEvents readEventsPage(const http::HttpResponse& response) {
  if (response.statusCode != 200 || !response.data.is_object()) return notAPage();
  const Json* data = record_json::member(response.data, "data");
  if (!data || !data->is_object() || !record_json::member(*data, "events")) {
    return notAPage();
  }
  const Json& events = (*data)["events"];
  if (!events.is_array()) throw RecordTypeError("events page: \"events\" must be a list.");
  const Json* deleted = record_json::member(*data, "deletedEvents");
  if (deleted && !deleted->is_array()) {
    throw RecordTypeError("events page: \"deletedEvents\" must be a list.");
  }

  if (events.empty()) {
    // Whatever the pagination says, a page without events is the last one: a pager stops here.
    PaginatedEvents page;
    page.deletedEvents = lenientDeletedIds(deleted);
    return page;
  }
  if (!record_json::member(*data, "pagination")) {
    // An answer without pages holds the whole list, polls read as events too.
    PaginatedEvents page;
    for (const Json& entry : events) {
      record_json::requireObject(entry, "event");
      auto event = std::make_shared<Event>(Event::fromJson(entry));
      page.events << event;
      page.feedItems << EventFeedItem{std::move(event)};
    }
    page.pagination = Pagination{1, false};
    page.deletedEvents = lenientDeletedIds(deleted);
    return page;
  }
  return PaginatedEvents::fromJson(response.data);
}

std::optional<ReactionData> readReactions(const http::HttpResponse& response,
                                          std::initializer_list<int> accepted) {
  if (!statusIs(response, accepted) || !response.data.is_object()) return std::nullopt;
  const Json* data = record_json::member(response.data, "data");
  if (!data || !data->is_object()) return std::nullopt;
  return ReactionData::fromResponseData(*data);
}

Json integerList(const QList<qint64>& ids) {
  Json list = Json::array();
  for (const qint64 id : ids) list.push_back(id);
  return list;
}

void requireFinitePoints(double points) {
  if (!std::isfinite(points)) throw std::invalid_argument("fPoints must be a finite number");
}

// The request that records a new event, whether its answer is read or only checked.
http::RequestOptions newEventRequest(const QString& note, const QList<qint64>& personIds,
                                     double points) {
  requireFinitePoints(points);
  return jsonRequest(
      "POST", QStringLiteral("/api/v2/event"),
      Json{{"personIds", integerList(personIds)}, {"sNote", json::str(note)}, {"fPoints", points}});
}

}  // namespace

QCoro::Task<PaginatedEvents> ApiService::fetchEvents(int page, std::optional<QString> modifiedSince,
                                                     std::optional<int> year) {
  try {
    http::RequestOptions options = request("GET", QStringLiteral("/api/v2/event"));
    options.query = {{QStringLiteral("page"), QString::number(page)},
                     {QStringLiteral("limit"), QString::number(kEventsPageSize)},
                     {QStringLiteral("includeDetails"), QStringLiteral("true")}};
    if (modifiedSince) options.query.append({QStringLiteral("modifiedSince"), *modifiedSince});
    if (year) options.query.append({QStringLiteral("nYear"), QString::number(*year)});
    const http::HttpResponse response = co_await send(std::move(options));
    PaginatedEvents page = readEventsPage(response);
    if (page.unreadEntries > 0) page.proper = false;
    if (const std::optional<QByteArray> date = response.header("date"))
      page.serverTime = parseHttpDate(*date);
    co_return page;
  } catch (...) {
    ORVIK_DEBUG_LOG(QStringLiteral("❌ Error fetching events: ") + currentFailureText());
    throw;
  }
}

QCoro::Task<std::optional<Event>> ApiService::fetchEventDetail(qint64 id) {
  try {
    const http::HttpResponse response =
        co_await send(request("GET", ApiConfig::eventDetailEndpoint(id)));
    // The event stands at the top level of the answer, without the "data" envelope.
    if (response.statusCode == 200 && hasBody(response)) co_return Event::fromJson(response.data);
    co_return std::nullopt;
  } catch (...) {
    ORVIK_DEBUG_LOG(QStringLiteral("❌ Error fetching event detail: ") + currentFailureText());
    throw;
  }
}

QCoro::Task<Json> ApiService::createEvent(QString note, QList<qint64> personIds, double points) {
  try {
    http::HttpResponse response = co_await send(newEventRequest(note, personIds, points));
    if (!statusIs(response, {200, 201}) || !hasBody(response)) unexpectedResponse(response);
    co_return objectBody(std::move(response));
  } catch (...) {
    ORVIK_DEBUG_LOG(QStringLiteral("❌ Error creating event: ") + currentFailureText());
    throw;
  }
}

QCoro::Task<void> ApiService::submitEvent(QString note, QList<qint64> personIds, double points) {
  try {
    http::RequestOptions options = newEventRequest(note, personIds, points);
    // A queue's run sends thousands of these and reads none of the answers: building each answer's
    // value was a good part of the processor time of a request.
    options.decodeAccepted = false;
    const http::HttpResponse response = co_await send(std::move(options));
    if (!statusIs(response, {200, 201})) unexpectedResponse(response);
    if (!response.isObjectBody) {
      // The odd answer fails with the words createEvent gives it: no body at all (or a JSON null)
      // is an unexpected response, any other body is not an object.
      const std::optional<QByteArray> type = response.header("Content-Type");
      const bool mayBeJson = !type || type->toLower().contains("json");
      const std::optional<Json> value = response.bytes.isEmpty() ? Json(nullptr)
                                        : mayBeJson              ? json::parse(response.bytes)
                                                                 : std::nullopt;
      if (value && value->is_null()) unexpectedResponse(response);
      throw std::runtime_error("the answer is not a JSON object");
    }
  } catch (const std::exception&) {
    ORVIK_DEBUG_LOG(QStringLiteral("❌ Error creating event: ") + currentFailureText());
    throw;
  }
}

QCoro::Task<Json> ApiService::updateEvent(qint64 id, QString note, double points,
                                          QList<qint64> addPersonIds, QList<qint64> removePersonIds,
                                          QList<Json> personPoints) {
  try {
    requireFinitePoints(points);
    Json body{{"sNote", json::str(note)}, {"fPoints", points}};
    if (!addPersonIds.isEmpty()) body["addPersonIds"] = integerList(addPersonIds);
    if (!removePersonIds.isEmpty()) body["removePersonIds"] = integerList(removePersonIds);
    if (!personPoints.isEmpty()) {
      Json list = Json::array();
      for (const Json& entry : personPoints) list.push_back(entry);
      body["personPoints"] = std::move(list);
    }
    http::RequestOptions options =
        jsonRequest("PUT", ApiConfig::eventDetailEndpoint(id), std::move(body));
    const http::HttpResponse response = co_await send(std::move(options));
    if (!statusIs(response, {200, 201}) || !hasBody(response)) unexpectedResponse(response);
    co_return objectBody(response);
  } catch (...) {
    ORVIK_DEBUG_LOG(QStringLiteral("❌ Error updating event: ") + currentFailureText());
    throw;
  }
}

QCoro::Task<Json> ApiService::deleteEvent(qint64 id) {
  const http::HttpResponse response =
      co_await send(request("DELETE", ApiConfig::eventDetailEndpoint(id)));
  if (response.statusCode != 200 || !hasBody(response)) unexpectedResponse(response);
  co_return response.data;
}

QCoro::Task<std::optional<ReactionData>> ApiService::fetchReactions(qint64 eventId) {
  try {
    const http::HttpResponse response =
        co_await send(request("GET", ApiConfig::reactionsEndpoint(eventId)));
    co_return readReactions(response, {200});
  } catch (...) {
    ORVIK_DEBUG_LOG(QStringLiteral("❌ Error fetching reactions: ") + currentFailureText());
  }
  co_return std::nullopt;
}

QCoro::Task<std::optional<ReactionData>> ApiService::addReaction(qint64 eventId, QString type) {
  try {
    http::RequestOptions options = jsonRequest("POST", ApiConfig::reactionsEndpoint(eventId),
                                               Json{{"sType", json::str(type)}});
    const http::HttpResponse response = co_await send(std::move(options));
    co_return readReactions(response, {200, 201});
  } catch (...) {
    ORVIK_DEBUG_LOG(QStringLiteral("❌ Error adding reaction: ") + currentFailureText());
  }
  co_return std::nullopt;
}

QCoro::Task<std::optional<ReactionData>> ApiService::removeReaction(qint64 eventId) {
  try {
    const http::HttpResponse response =
        co_await send(request("DELETE", ApiConfig::reactionsEndpoint(eventId)));
    co_return readReactions(response, {200});
  } catch (...) {
    ORVIK_DEBUG_LOG(QStringLiteral("❌ Error removing reaction: ") + currentFailureText());
  }
  co_return std::nullopt;
}
