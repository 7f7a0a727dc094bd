// Poll, wish-box and report-card endpoints of ApiService. The poll and wish calls hand the
// server's objects on unchanged (the screens read them); the report calls read ReportJob records.

#include "config/api_config.h"
#include "models/record_fields.h"
#include "models/reports/report_job.h"
#include "models/wish_box/wish.h"
#include "services/api/api_endpoint_helpers.h"
#include "services/api/api_service.h"

using namespace api_endpoints;

namespace {

// The answer's "data" member; `what` names the call in the failure.
Json pollsData(const http::HttpResponse& response, const char* what) {
  // The status code is not looked at here, only the shape. A "data" of null still counts as
  // present and is handed back; pollsDataList and pollsDataObject then refuse it by its type. The
  // result is a copy, so it does not depend on the response staying alive.
  if (!response.data.is_object()) {
    throw RecordTypeError(std::string(what) + ": the answer is not a JSON object.");
  }
  const auto data = response.data.find("data");
  if (data == response.data.end()) throw RecordTypeError(std::string(what) + ": no \"data\".");
  return *data;
}

// All or nothing: one element that is not an object fails the whole list, so callers never get a
// shortened one. An empty list is a valid answer and comes back empty.
QList<Json> pollsDataList(const http::HttpResponse& response, const char* what) {
  const Json data = pollsData(response, what);
  if (!data.is_array()) throw RecordTypeError(std::string(what) + ": \"data\" must be a list.");
  QList<Json> list;
  for (const Json& element : data) {
    if (!element.is_object()) {
      throw RecordTypeError(std::string(what) + ": every element must be an object.");
    }
    list << element;
  }
  return list;
}

// Used by the calls that expect one record back; an array or null under "data" throws with the
// call's name in front.
Json pollsDataObject(const http::HttpResponse& response, const char* what) {
  Json data = pollsData(response, what);
  if (!data.is_object()) throw RecordTypeError(std::string(what) + ": \"data\" must be an object.");
  return data;
}

// Shared by createPoll and updatePoll, so both send the same two keys. The options keep their
// order and are neither trimmed nor checked; an empty list goes out as an empty array.
Json pollFormBody(const QString& question, const QList<QString>& options) {
  Json texts = Json::array();
  for (const QString& option : options) texts.push_back(option.toStdString());
  return Json{{"sQuestion", question.toStdString()}, {"aOptions", std::move(texts)}};
}

}  // namespace

QCoro::Task<QList<Json>> ApiService::fetchPolls() {
  const http::HttpResponse response =
      co_await send(request("GET", QStringLiteral("/api/v2/polls")));
  co_return pollsDataList(response, "polls");
}

QCoro::Task<Json> ApiService::createPoll(QString question, QList<QString> options) {
  const http::HttpResponse response = co_await send(
      jsonRequest("POST", QStringLiteral("/api/v2/polls"), pollFormBody(question, options)));
  co_return pollsDataObject(response, "poll");
}

// Sends the full question and the full option list, not just what changed. The answer is not read,
// so a caller that needs the stored poll has to fetch it again.
QCoro::Task<void> ApiService::updatePoll(qint64 pollId, QString question, QList<QString> options) {
  const QString path = ApiConfig::pollDetailEndpoint(pollId);
  ORVIK_DEBUG_LOG(QStringLiteral("[Polls] PUT ") + path);
  co_await send(jsonRequest("PUT", path, pollFormBody(question, options)));
}

QCoro::Task<void> ApiService::closePoll(qint64 pollId) {
  const QString path = ApiConfig::pollCloseEndpoint(pollId);
  ORVIK_DEBUG_LOG(QStringLiteral("[Polls] PATCH ") + path);
  co_await send(request("PATCH", path));
}

QCoro::Task<void> ApiService::deletePoll(qint64 pollId) {
  const QString path = ApiConfig::pollDetailEndpoint(pollId);
  ORVIK_DEBUG_LOG(QStringLiteral("[Polls] DELETE ") + path);
  co_await send(request("DELETE", path));
}

// The option travels in the body and the poll in the path: option 7 is sent as {"nOption": 7}. The
// object under "data" is handed back, and an answer without it throws even though the request
// itself went through.
QCoro::Task<Json> ApiService::votePoll(qint64 pollId, qint64 optionId) {
  const QString path = ApiConfig::pollVoteEndpoint(pollId);
  ORVIK_DEBUG_LOG(QStringLiteral("[Polls] POST ") + path);
  Json body = Json::object();
  body["nOption"] = optionId;
  const http::HttpResponse response = co_await send(jsonRequest("POST", path, std::move(body)));
  co_return pollsDataObject(response, "vote");
}

QCoro::Task<QList<Json>> ApiService::fetchWishes() {
  const http::HttpResponse response =
      co_await send(request("GET", QStringLiteral("/api/v2/wishes")));
  co_return pollsDataList(response, "wishes");
}

// The type goes out as the text from wishTypeWireName, so that function settles which values the
// server gets to see.
QCoro::Task<void> ApiService::sendWish(QString text, WishType type) {
  Json body = Json::object();
  body["sText"] = text.toStdString();
  body["sType"] = wishTypeWireName(type).toStdString();
  co_await send(jsonRequest("POST", QStringLiteral("/api/v2/wishes"), std::move(body)));
}

QCoro::Task<void> ApiService::deleteWish(qint64 wishId) {
  const QString path = ApiConfig::wishDetailEndpoint(wishId);
  ORVIK_DEBUG_LOG(QStringLiteral("[Wishes] DELETE ") + path);
  co_await send(request("DELETE", path));
}

// Asks for five jobs at the most. The limit is a request to the server; the loop takes however
// many come back.
QCoro::Task<QList<ReportJob>> ApiService::fetchReportJobs() {
  http::RequestOptions options = request("GET", QStringLiteral("/api/v2/reports"));
  options.query = {{QStringLiteral("limit"), QStringLiteral("5")}};
  const http::HttpResponse response = co_await send(std::move(options));
  QList<ReportJob> jobs;
  // The list is a temporary, but the range-for keeps it alive until the loop ends, so the
  // references to its elements stay valid.
  for (const Json& element : pollsDataList(response, "reports")) {
    jobs << ReportJob::fromJson(element);
  }
  co_return jobs;
}

// Reads the same "data" object as createReportJob, so a job just created and one fetched later go
// through the same ReportJob::fromJson.
QCoro::Task<ReportJob> ApiService::fetchReportJob(qint64 jobId) {
  const http::HttpResponse response =
      co_await send(request("GET", ApiConfig::reportDetailEndpoint(jobId)));
  co_return ReportJob::fromJson(pollsDataObject(response, "report"));
}

// The period fields are left out when unset, never sent as null, and nothing here stops year and
// dates from being sent together. With year 2024 and no dates the body holds personIds, onlyUsers,
// year and format. An empty personIds still goes out as an empty array.
QCoro::Task<ReportJob> ApiService::createReportJob(QList<qint64> personIds, bool onlyUsers,
                                                   QString format, std::optional<int> year,
                                                   std::optional<QString> dateFrom,
                                                   std::optional<QString> dateTo) {
  Json ids = Json::array();
  for (const qint64 id : personIds) ids.push_back(id);
  Json body = Json::object();
  body["personIds"] = std::move(ids);
  body["onlyUsers"] = onlyUsers;
  if (year) body["year"] = *year;
  if (dateFrom) body["dateFrom"] = dateFrom->toStdString();
  if (dateTo) body["dateTo"] = dateTo->toStdString();
  body["format"] = format.toStdString();
  const http::HttpResponse response =
      co_await send(jsonRequest("POST", QStringLiteral("/api/v2/reports"), std::move(body)));
  co_return ReportJob::fromJson(pollsDataObject(response, "report"));
}
