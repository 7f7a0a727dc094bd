// People endpoints of ApiService: campers (list, create, edit, profile photo), the points summary,
// the groups, and the karma views.
//
// The camper and people calls pass every failure on. The leaderboard takes "not found" for an empty
// list; the other karma views give none for any request failure (they are extras of their screens)
// and pass on only an answer they cannot read.

#include <stdexcept>

#include "config/api_config.h"
#include "models/diary/camper.h"
#include "models/diary/group.h"
#include "models/diary/summary.h"
#include "models/karma_models.h"
#include "services/api/api_endpoint_helpers.h"
#include "services/api/api_service.h"

using namespace api_endpoints;

namespace {

// The path is moved into the request and the year goes only into the query, so callers pass a path
// without a query string of its own.
http::RequestOptions getWithYear(QString path, const std::optional<int>& year) {
  http::RequestOptions options = request("GET", std::move(path));
  options.query = yearQuery(year);
  return options;
}

// The object under "data" of a karma answer; a missing or non-object "data" does not read.
const Json& karmaData(const http::HttpResponse& response) {
  // The body has to be known to be an object before a member is looked up in it; the same check is
  // made on "data" before a record reads it.
  record_json::requireObject(response.data, "karma answer");
  const Json* data = record_json::member(response.data, "data");
  if (!data) throw RecordTypeError("karma answer: \"data\" is missing.");
  record_json::requireObject(*data, "karma answer data");
  // The reference points into the response, so the response must outlive every use of it.
  // fetchKarmaRecord keeps the response in its coroutine frame while the record is read.
  return *data;
}

}  // namespace

// `answer` settles what a status other than 200 or an empty body means: with ListAnswer::whole it
// goes to unexpectedResponse, otherwise it is an empty list. A failure thrown by send and a body
// that is not an object pass on in both modes.
QCoro::Task<QList<Camper>> ApiService::fetchCampers(ListAnswer answer) {
  try {
    const http::HttpResponse response =
        co_await send(request("GET", QStringLiteral("/data/camper/")));
    QList<Camper> campers;
    if (response.statusCode != 200 || !hasBody(response)) {
      if (answer == ListAnswer::whole) unexpectedResponse(response);
      co_return campers;
    }
    // An object whose values are the campers; its keys (the ids again) are not used.
    record_json::requireObject(response.data, "camper list");
    // {"7": {…}, "9": {…}} gives two campers. If fromJson throws on one entry the whole call
    // fails, so a caller never receives a partly filled list.
    for (const auto& [key, value] : response.data.items()) campers << Camper::fromJson(value);
    co_return campers;
  } catch (...) {
    ORVIK_DEBUG_LOG(QStringLiteral("❌ Error fetching campers: ") + currentFailureText());
    try {
      // Throwing again inside the handler sorts the current exception by type: a RequestFailure
      // carries a stack to log, while anything else, such as a RecordTypeError from the readers,
      // falls to the second handler.
      throw;
    } catch (const http::RequestFailure& failure) {
      ORVIK_DEBUG_LOG(QStringLiteral("📍 Stack trace: ") + failure.stack());
    } catch (...) {
      ORVIK_DEBUG_LOG(QStringLiteral("📍 Stack trace: (none)"));
    }
    // Once the inner handlers have ended, the current exception is the outer one again, so the
    // caller receives the original failure with its type kept.
    throw;
  }
}

QCoro::Task<Json> ApiService::createCamper(Json camper) {
  try {
    // Logged before the send, because `camper` is moved into the request just below and would be
    // empty afterwards. The masked form is made for the log only.
    ORVIK_DEBUG_LOG(QStringLiteral("📤 Creating camper: ") +
                    _shortDebugData(maskPasswordsForLog(camper)));
    http::RequestOptions options =
        jsonRequest("POST", QStringLiteral("/data/camper"), std::move(camper));
    const http::HttpResponse response = co_await send(std::move(options));
    // The caller gets the body back, so a success without one, such as a 204, counts as unexpected
    // too.
    if (!statusIs(response, {200, 201}) || !hasBody(response)) unexpectedResponse(response);
    co_return response.data;
  } catch (...) {
    ORVIK_DEBUG_LOG(QStringLiteral("❌ Error creating camper: ") + currentFailureText());
    throw;
  }
}

QCoro::Task<Json> ApiService::updateCamper(qint64 id, Json changes) {
  try {
    // As in createCamper, the log line must stay ahead of the move of `changes`.
    ORVIK_DEBUG_LOG(QStringLiteral("📤 Updating camper %1: ").arg(id) +
                    _shortDebugData(maskPasswordsForLog(changes)));
    http::RequestOptions options =
        jsonRequest("PATCH", ApiConfig::camperDetailEndpoint(id), std::move(changes));
    const http::HttpResponse response = co_await send(std::move(options));
    // Stricter than createCamper: a 201 is not accepted for a change to an existing camper.
    if (response.statusCode != 200 || !hasBody(response)) unexpectedResponse(response);
    co_return response.data;
  } catch (...) {
    ORVIK_DEBUG_LOG(QStringLiteral("❌ Error updating camper: ") + currentFailureText());
    throw;
  }
}

QCoro::Task<QString> ApiService::uploadCamperPhoto(qint64 id, QString filePath) {
  try {
    http::FormData form;
    // The picture travels as a multipart file part called "photo", which is why the request is
    // built with request() and a form rather than with jsonRequest().
    form.files = {{QStringLiteral("photo"), http::FormFile::fromPath(filePath)}};
    http::RequestOptions options = request("POST", ApiConfig::camperPhotoEndpoint(id));
    options.body = std::move(form);
    const http::HttpResponse response = co_await send(std::move(options));
    if (!statusIs(response, {200, 201}) || !hasBody(response)) unexpectedResponse(response);
    // The lookup is made only on an object; a list or plain value as the body gives null here and
    // ends as an empty name, not as an error.
    const Json* data =
        response.data.is_object() ? record_json::member(response.data, "data") : nullptr;
    // The upload itself has succeeded by now, so an answer without a readable "data" object gives
    // an empty string. Callers must take empty as "uploaded, image name not told":
    // {"data":{"sProfileImage":"a.jpg"}} gives "a.jpg", {"data":{}} gives "".
    if (!data || !data->is_object()) co_return QString();
    co_return record_json::optionalString(*data, "sProfileImage", "photo answer")
        .value_or(QString());
  } catch (...) {
    ORVIK_DEBUG_LOG(QStringLiteral("❌ Error uploading profile photo: ") + currentFailureText());
    throw;
  }
}

QCoro::Task<std::optional<SummaryData>> ApiService::fetchSummary(std::optional<int> year) {
  try {
    const http::HttpResponse response =
        co_await send(getWithYear(QStringLiteral("/data/summary"), year));
    // The summary stands at the top level of the answer.
    if (response.statusCode == 200 && hasBody(response)) {
      record_json::requireObject(response.data, "summary answer");
      co_return SummaryData::fromJson(response.data);
    }
    // None means an answer other than 200, or one without a body. A request failure or a summary
    // that cannot be read is thrown instead, so callers can tell the two apart.
    co_return std::nullopt;
  } catch (...) {
    ORVIK_DEBUG_LOG(QStringLiteral("❌ Error fetching summary: ") + currentFailureText());
    throw;
  }
}

QCoro::Task<QList<Group>> ApiService::fetchGroups(ListAnswer answer) {
  try {
    const http::HttpResponse response =
        co_await send(request("GET", QStringLiteral("/data/groups")));
    QList<Group> groups;
    if (response.statusCode != 200 || !hasBody(response)) {
      // Only a caller that asked for the whole list sees this as an error; the others go on with
      // no groups.
      if (answer == ListAnswer::whole) unexpectedResponse(response);
      co_return groups;
    }
    record_json::requireObject(response.data, "groups answer");
    const Json* data = record_json::member(response.data, "data");
    // Missing "data" is an error in both modes; only the absence of "groups" inside it depends on
    // `answer`.
    if (!data) throw RecordTypeError("groups answer: \"data\" is missing.");
    record_json::requireObject(*data, "groups answer data");
    // An empty "groups" list is a valid answer in both modes, and a "groups" that is present but
    // not a list fails in both.
    if (const Json* list = record_json::member(*data, "groups")) {
      if (!list->is_array()) throw RecordTypeError("groups answer: \"groups\" must be a list.");
      for (const Json& entry : *list) groups << Group::fromJson(entry);
    } else if (answer == ListAnswer::whole) {
      throw RecordTypeError("groups answer: \"groups\" is missing.");
    }
    co_return groups;
  } catch (...) {
    ORVIK_DEBUG_LOG(QStringLiteral("❌ Error fetching groups: ") + currentFailureText());
    throw;
  }
}

QCoro::Task<QList<KarmaLeaderboardEntry>> ApiService::fetchKarmaLeaderboard(
    std::optional<int> year) {
  // Kept outside the try so that the code behind the handler can tell a 404, which leaves it
  // empty, from an answer that arrived.
  std::optional<http::HttpResponse> response;
  try {
    response = co_await send(getWithYear(QStringLiteral("/api/v2/karma"), year));
  } catch (const http::RequestFailure& failure) {
    if (failure.statusCode() != 404) {
      ORVIK_DEBUG_LOG(QStringLiteral("❌ Error fetching karma leaderboard: ") +
                      QString::fromUtf8(failure.what()));
      throw;
    }
  }
  QList<KarmaLeaderboardEntry> entries;
  // `!response` must be tested first: after a 404 there is nothing to dereference.
  if (!response || response->statusCode != 200 || !hasBody(*response)) co_return entries;
  record_json::requireObject(response->data, "karma answer");
  const Json* data = record_json::member(response->data, "data");
  if (!data) throw RecordTypeError("karma answer: \"data\" is missing.");
  // Two shapes are read: {"data":[a,b]} and {"data":{"leaderboard":[a,b]}} both give two entries,
  // and {"data":{}} gives none. `list` points into the response, which stays alive until the
  // return.
  const Json* list = data;
  if (!data->is_array()) {
    record_json::requireObject(*data, "karma answer data");
    list = record_json::member(*data, "leaderboard");
    if (!list) co_return entries;
    if (!list->is_array()) throw RecordTypeError("karma answer: \"leaderboard\" must be a list.");
  }
  for (const Json& entry : *list) entries << KarmaLeaderboardEntry::fromJson(entry);
  co_return entries;
}

namespace {

// The shared shape of the dashboard and person karma calls: none for any request failure (logged
// unless 404), none for another status or an empty body, the record read from "data" otherwise.
// `passOn`: a failure other than 404 is thrown to the caller rather than given as none.
template <class Record>
QCoro::Task<std::optional<Record>> fetchKarmaRecord(ApiService* api, http::RequestOptions options,
                                                    QString failureLine, bool passOn = false) {
  std::optional<http::HttpResponse> response;
  try {
    response = co_await api->send(std::move(options));
  } catch (const http::RequestFailure& failure) {
    // Tested ahead of the log line and of `passOn`, so a 404 stays silent and gives none even for
    // a caller that wants failures thrown.
    if (failure.statusCode() == 404) co_return std::nullopt;
    ORVIK_DEBUG_LOG(failureLine + QString::fromUtf8(failure.what()));
    if (passOn) throw;
    co_return std::nullopt;
  }
  if (response->statusCode != 200 || !hasBody(*response)) co_return std::nullopt;
  // Reading happens outside the try, so a record that cannot be read reaches the caller whatever
  // `passOn` says.
  co_return Record::fromJson(karmaData(*response));
}

}  // namespace

QCoro::Task<std::optional<KarmaDashboardData>> ApiService::fetchKarmaDashboard(
    std::optional<int> year) {
  // The one karma record call that sets `passOn`: a 500 is thrown to the caller here, while a 404
  // still gives none.
  co_return co_await fetchKarmaRecord<KarmaDashboardData>(
      this, getWithYear(QStringLiteral("/api/v2/karma/dashboard"), year),
      QStringLiteral("❌ Error fetching karma dashboard: "), /*passOn=*/true);
}

QCoro::Task<std::optional<KarmaPersonDetail>> ApiService::fetchKarmaPersonDetail(
    qint64 personId, std::optional<int> year) {
  // `passOn` stays false, so a 500 is logged with the person's id and then looks the same to the
  // caller as a 404: none.
  co_return co_await fetchKarmaRecord<KarmaPersonDetail>(
      this, getWithYear(ApiConfig::karmaPersonDetail(personId), year),
      QStringLiteral("❌ Error fetching karma detail for %1: ").arg(personId));
}

QCoro::Task<std::optional<KarmaHistory>> ApiService::fetchKarmaHistory(qint64 personId,
                                                                       std::optional<int> year) {
  co_return co_await fetchKarmaRecord<KarmaHistory>(
      this, getWithYear(ApiConfig::karmaHistory(personId), year),
      QStringLiteral("❌ Error fetching karma history for %1: ").arg(personId));
}

QCoro::Task<std::optional<KarmaGivenData>> ApiService::fetchKarmaGiven(qint64 personId,
                                                                       std::optional<int> year) {
  co_return co_await fetchKarmaRecord<KarmaGivenData>(
      this, getWithYear(ApiConfig::karmaGiven(personId), year),
      QStringLiteral("❌ Error fetching karma given for %1: ").arg(personId));
}
