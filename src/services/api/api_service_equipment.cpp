// Equipment endpoints of ApiService: groups, items, places, attachments, service records, loans,
// and the barcode search the client runs itself over every group.
//
// Lists read from "data" when it is an array, else from the member the list names (absent: an
// empty list); a null or missing "data" fails. A 404 is an empty list for the list calls and for
// the group list of the search; every other failure passes on.

#include <QPointer>
#include <vector>

#include "config/api_config.h"
#include "models/equipment/equipment_api_results.h"
#include "models/equipment/equipment_records.h"
#include "services/api/api_endpoint_helpers.h"
#include "services/api/api_service.h"
#include "utils/object_gone.h"

using namespace api_endpoints;

namespace {

// "data".<key>, or "data"."nId" when the key is absent or null; a JSON integer either way.
qint64 newIdFrom(const http::HttpResponse& response, const char* key, const char* what) {
  const Json& data = dataMember(response, what);
  record_json::requireObject(data, what);
  const Json* id = record_json::member(data, key);
  // A null "itemId" counts as absent, so {"itemId": null, "nId": 7} gives 7. The named key wins
  // when both are present.
  if (id == nullptr) id = record_json::member(data, "nId");
  // The kind is checked before the conversion because truncateNumber would cut a fraction off: 7.5
  // and "7" are both refused here instead of becoming an id.
  if (id == nullptr || !id->is_number_integer()) {
    throw RecordTypeError(std::string(what) + ": the new id is not an integer.");
  }
  // An integer can still fail here: JSON may carry an unsigned value above the largest qint64,
  // which passes the kind check but has no qint64 form.
  auto value = record_json::truncateNumber(*id);
  // The server has already accepted the POST when this throws, so the failure means that the id
  // could not be read, not that nothing was created.
  if (!value) throw RecordTypeError(std::string(what) + ": the new id is out of range.");
  return *value;
}

bool isNotFound(const http::RequestFailure& failure) { return failure.statusCode() == 404; }

// Both the searched code and each stored barcode go through here, so " AB-12 " and "ab-12" match.
// Spaces inside a code are kept and still count as a difference.
QString normalizedBarcode(const QString& code) { return code.trimmed().toLower(); }

}  // namespace

// The list calls share one shape: GET, 404 as an empty list, the list read from "data".
#define ORVIK_EQUIPMENT_LIST(Record, path, what, ...) \
  std::optional<http::HttpResponse> response;         \
  try {                                               \
    response = co_await send(request("GET", path));   \
  } catch (const http::RequestFailure& failure) {     \
    if (!isNotFound(failure)) throw;                  \
    co_return QList<Record>();                        \
  }                                                   \
  co_return listInData<Record>(*response, {__VA_ARGS__}, what);

// The macro is the whole coroutine body, with its own co_return, so nothing can be added after it
// in a function that uses it.
QCoro::Task<QList<EquipmentGroup>> ApiService::fetchEquipmentGroups(){
    ORVIK_EQUIPMENT_LIST(EquipmentGroup, QStringLiteral("/api/v2/equipment/groups"),
                         "equipment groups", "groups")}

// The barcode search calls this once per group. A 404 has already become an empty list here, so
// the search sees such a group as answered, not as failed.
QCoro::Task<QList<EquipmentItem>> ApiService::fetchEquipmentItems(qint64 groupId){
    ORVIK_EQUIPMENT_LIST(EquipmentItem, ApiConfig::equipmentItemsEndpoint(groupId),
                         "equipment items", "items")}

QCoro::Task<QList<EquipmentLocation>> ApiService::fetchEquipmentLocations(qint64 groupId){
    ORVIK_EQUIPMENT_LIST(EquipmentLocation, ApiConfig::equipmentLocationsByGroupEndpoint(groupId),
                         "equipment locations", "locations")}

QCoro::Task<QList<EquipmentAttachment>> ApiService::fetchEquipmentAttachments(qint64 itemId){
    ORVIK_EQUIPMENT_LIST(EquipmentAttachment, ApiConfig::equipmentItemAttachmentsEndpoint(itemId),
                         "equipment attachments", "attachments")}

// Two member names are handed over, because the records may stand under "events" or
// "serviceEvents".
QCoro::Task<QList<EquipmentServiceRecord>> ApiService::fetchEquipmentServiceRecords(qint64 itemId){
    ORVIK_EQUIPMENT_LIST(EquipmentServiceRecord, ApiConfig::equipmentItemServiceEndpoint(itemId),
                         "equipment service records", "events", "serviceEvents")}

QCoro::Task<QList<EquipmentLoan>> ApiService::fetchEquipmentLoans(qint64 itemId){
    ORVIK_EQUIPMENT_LIST(EquipmentLoan, ApiConfig::equipmentItemLoansEndpoint(itemId),
                         "equipment loans", "loans")}
#undef ORVIK_EQUIPMENT_LIST

// Unlike the list calls, a 404 is not softened here: it reaches the caller as the RequestFailure
// that send throws.
QCoro::Task<EquipmentLocationDetail> ApiService::fetchEquipmentLocationDetail(qint64 locationId) {
  const http::HttpResponse response =
      co_await send(request("GET", ApiConfig::equipmentLocationDetailEndpoint(locationId)));
  // The reference and the pointers taken from it below look into response, which therefore has to
  // stay alive and unmoved until the detail is built.
  const Json& data = dataMember(response, "equipment location");
  record_json::requireObject(data, "equipment location data");
  const Json* location = record_json::member(data, "location");
  // Only "location" is required. An absent or null "path" or "children" leaves that list of the
  // detail empty.
  if (location == nullptr) throw RecordTypeError("equipment location: \"location\" is missing.");
  record_json::requireObject(*location, "equipment location");
  EquipmentLocationDetail detail;
  detail.location = EquipmentLocation::fromJson(*location);
  if (const Json* path = record_json::member(data, "path")) {
    detail.path = readRecordList<LocationPathItem>(*path, "equipment location path");
  }
  if (const Json* children = record_json::member(data, "children")) {
    detail.children = readRecordList<EquipmentLocation>(*children, "equipment location children");
  }
  co_return detail;
}

// An empty optional says that the answer carries no "locationPath" at all, which the caller can
// tell apart from a path without entries. A failed request throws instead.
QCoro::Task<std::optional<QList<LocationPathItem>>> ApiService::fetchEquipmentItemLocationPath(
    qint64 itemId) {
  const http::HttpResponse response =
      co_await send(request("GET", ApiConfig::equipmentItemDetailEndpoint(itemId)));
  const Json& data = dataMember(response, "equipment item");
  record_json::requireObject(data, "equipment item data");
  const Json* path = record_json::member(data, "locationPath");
  if (path == nullptr) co_return std::nullopt;
  co_return readRecordList<LocationPathItem>(*path, "equipment item location path");
}

QCoro::Task<qint64> ApiService::createEquipmentItem(Json fields) {
  const http::HttpResponse response = co_await send(
      jsonRequest("POST", QStringLiteral("/api/v2/equipment/items"), std::move(fields)));
  co_return newIdFrom(response, "itemId", "new equipment item");
}

// The answer is not read; a failure shows only as the exception send throws. The same holds for
// the other calls here that return nothing.
QCoro::Task<void> ApiService::updateEquipmentItem(qint64 itemId, Json fields) {
  co_await send(
      jsonRequest("PATCH", ApiConfig::equipmentItemDetailEndpoint(itemId), std::move(fields)));
}

QCoro::Task<void> ApiService::setEquipmentMainPhoto(qint64 itemId, qint64 attachmentId) {
  Json body = Json::object();
  body["nAttachmentId"] = attachmentId;
  co_await send(
      jsonRequest("PATCH", ApiConfig::equipmentItemMainPhotoEndpoint(itemId), std::move(body)));
}

QCoro::Task<void> ApiService::uploadEquipmentAttachment(qint64 itemId, QString filePath) {
  // For "/tmp/a/photo.jpg" the last slash is at 6, so the upload is named "photo.jpg". A path
  // without a slash is used whole as the name.
  const qsizetype slash = filePath.lastIndexOf(QLatin1Char('/'));
  const QString name = slash < 0 ? filePath : filePath.mid(slash + 1);
  http::FormData form;
  form.files = {{QStringLiteral("file"), http::FormFile::fromPath(filePath, name)}};
  http::RequestOptions options =
      request("POST", ApiConfig::equipmentItemAttachmentUploadEndpoint(itemId));
  options.body = std::move(form);
  co_await send(std::move(options));
}

QCoro::Task<void> ApiService::deleteEquipmentAttachment(qint64 attachmentId) {
  co_await send(request("DELETE", ApiConfig::equipmentAttachmentDeleteEndpoint(attachmentId)));
}

QCoro::Task<qint64> ApiService::createEquipmentLoan(Json fields) {
  const http::HttpResponse response = co_await send(
      jsonRequest("POST", QStringLiteral("/api/v2/equipment/loans"), std::move(fields)));
  co_return newIdFrom(response, "loanId", "new equipment loan");
}

// The loan stays on record and is only flagged as returned, whereas deleteEquipmentLoan sends
// DELETE to the same endpoint.
QCoro::Task<void> ApiService::returnEquipmentLoan(qint64 loanId) {
  Json body = Json::object();
  body["bReturned"] = true;
  co_await send(
      jsonRequest("PATCH", ApiConfig::equipmentLoanDetailEndpoint(loanId), std::move(body)));
}

QCoro::Task<void> ApiService::deleteEquipmentLoan(qint64 loanId) {
  co_await send(request("DELETE", ApiConfig::equipmentLoanDetailEndpoint(loanId)));
}

QCoro::Task<qint64> ApiService::createEquipmentServiceRecord(Json fields) {
  const http::HttpResponse response = co_await send(
      jsonRequest("POST", QStringLiteral("/api/v2/equipment/service"), std::move(fields)));
  co_return newIdFrom(response, "serviceEventId", "new equipment service record");
}

QCoro::Task<void> ApiService::updateEquipmentServiceRecord(qint64 recordId, Json fields) {
  co_await send(
      jsonRequest("PATCH", ApiConfig::equipmentServiceEntryEndpoint(recordId), std::move(fields)));
}

QCoro::Task<void> ApiService::deleteEquipmentServiceRecord(qint64 recordId) {
  co_await send(request("DELETE", ApiConfig::equipmentServiceEntryEndpoint(recordId)));
}

namespace {

// One group's items or places; none when the request failed in any way.
template <class Record>
QCoro::Task<std::optional<QList<Record>>> listOrNone(QCoro::Task<QList<Record>> task) {
  try {
    // The await has to stand inside the try: a failure of the wrapped call is stored in its task
    // and thrown only here. One failing group then costs its own hits and not the whole search.
    co_return co_await std::move(task);
  } catch (const std::exception& error) {
    ORVIK_DEBUG_LOG(QStringLiteral("❌ Barcode search: a group failed: ") +
                    QString::fromUtf8(error.what()));
    co_return std::nullopt;
  }
}

}  // namespace

// The server is not asked for the barcode; all groups are fetched and compared here. Four groups
// cost 1 + 2 * 4 = 9 requests.
QCoro::Task<EquipmentBarcodeSearch> ApiService::searchEquipmentByBarcode(QString code) {
  // The service may be destroyed while the coroutine is suspended. The pointer turns null then,
  // and it must be checked before the members are used again.
  QPointer self(this);
  const QString wanted = normalizedBarcode(code);
  // A failure here ends the search, since without groups there is nothing to look through. A 404
  // gives no groups and so an empty result.
  const QList<EquipmentGroup> groups = co_await fetchEquipmentGroups();
  if (!self) throw ObjectGone("ApiService");

  // Every group's two lists are asked for at once, then collected in the group list's order.
  std::vector<QCoro::Task<std::optional<QList<EquipmentItem>>>> itemTasks;
  // Both vectors are filled in one loop, so index i in each belongs to groups[i]. The collecting
  // loop relies on that.
  std::vector<QCoro::Task<std::optional<QList<EquipmentLocation>>>> locationTasks;
  for (const EquipmentGroup& group : groups) {
    // A QCoro task starts running when it is called, not when it is awaited, so this loop sends
    // the requests without waiting for an answer.
    itemTasks.push_back(listOrNone(fetchEquipmentItems(group.nId)));
    locationTasks.push_back(listOrNone(fetchEquipmentLocations(group.nId)));
  }
  EquipmentBarcodeSearch result;
  for (qsizetype i = 0; i < groups.size(); ++i) {
    const std::optional<QList<EquipmentItem>> fetchedItems =
        co_await std::move(itemTasks[static_cast<std::size_t>(i)]);
    // The places are awaited even when the items have failed, so each started task is collected
    // exactly once.
    const std::optional<QList<EquipmentLocation>> fetchedLocations =
        co_await std::move(locationTasks[static_cast<std::size_t>(i)]);
    // A group whose items or places failed contributes nothing at all.
    const bool complete = fetchedItems && fetchedLocations;
    // If a group's items arrive but its places fail, both lists are taken as empty, so a half-read
    // group gives no hits.
    const QList<EquipmentItem> items = complete ? *fetchedItems : QList<EquipmentItem>();
    const QList<EquipmentLocation> locations =
        complete ? *fetchedLocations : QList<EquipmentLocation>();
    const EquipmentGroup& group = groups[i];
    // The group is entered even when its lists failed or hold no match, so groupsById covers the
    // whole group list and not just the groups with hits.
    result.groupsById.insert(group.nId, group);
    for (const EquipmentItem& item : items) {
      // An item without a barcode is skipped before the comparison. The loop does not stop at a
      // match, so items sharing one barcode are all returned.
      if (item.sBarcode && normalizedBarcode(*item.sBarcode) == wanted) result.items.append(item);
    }
    for (const EquipmentLocation& location : locations) {
      if (location.sBarcode && normalizedBarcode(*location.sBarcode) == wanted) {
        result.locations.append(location);
      }
    }
  }
  // The service may also have gone during the awaits of the loop; the caller then gets ObjectGone
  // instead of a result.
  if (!self) throw ObjectGone("ApiService");
  co_return result;
}
