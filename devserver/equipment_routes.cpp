// The equipment inventory, seeded from the demo file's "equipment" section (built into the server).
//
//   GET    /api/v2/equipment/groups                -> {"data": {"groups": [...]}}: the groups the
//                                                     user belongs to, each with the user's "sRole"
//                                                     ("manager", "viewer", or null: full rights)
//   GET    /api/v2/equipment/items/<groupId>       -> {"data": {"items": [...]}}
//   GET    /api/v2/equipment/locations/<groupId>   -> {"data": {"locations": [...]}}
//   GET    /api/v2/equipment/location/<id>         -> {"data": {"location", "path", "children"}}
//   GET    /api/v2/equipment/item/<id>             -> {"data": {...item, "locationPath"}}
//   GET    /api/v2/equipment/item/<id>/attachments -> {"data": {"attachments": [...]}}
//   GET    /api/v2/equipment/service/<itemId>      -> {"data": {"serviceEvents": [...]}}
//   GET    /api/v2/equipment/loans/<itemId>        -> {"data": {"loans": [...]}}
//   POST   /api/v2/equipment/items                 -> 201 {"data": {"itemId"}}
//   PATCH  /api/v2/equipment/item/<id>
//   PATCH  /api/v2/equipment/item/<id>/main-photo  {"nAttachmentId": link nId}
//   POST   /api/v2/equipment/item/<id>/attachment  multipart "file"; stored under
//   "/media/equipment/" DELETE /api/v2/equipment/attachment/<id> POST   /api/v2/equipment/loans ->
//   201 {"data": {"loanId"}} PATCH  /api/v2/equipment/loan/<id>             {"bReturned": true}
//   sets "dtReturnDate" DELETE /api/v2/equipment/loan/<id> POST   /api/v2/equipment/service -> 201
//   {"data": {"serviceEventId"}} PATCH  /api/v2/equipment/service-entry/<id> DELETE
//   /api/v2/equipment/service-entry/<id>
//
// Every route needs a valid access token (401). A group the user is not in, and anything of it, is
// 404 (the client reads an empty list); changes need the role "manager" or none (403 otherwise);
// a body of the wrong shape is 400.

#include <QDateTime>
#include <QFile>
#include <QMap>
#include <memory>

#include "devserver/diary/demo_media.h"
#include "devserver/diary/diary_store.h"
#include "devserver/multipart.h"
#include "devserver/route_helpers.h"

namespace devserver {

namespace {

using namespace routes;

// Largest accepted upload, 33,554,432 bytes. A file of exactly this size passes, since the upload
// route compares with a plain greater-than, and one byte more is refused with 413.
constexpr qint64 kMaxEquipmentFileBytes = 32LL * 1024 * 1024;

// One group with its members. Being a key in roles is what makes a user a member; an empty role
// under that key is the strongest right, so a missing key and an empty value must not be confused.
struct EquipmentGroupState {
  Json record;                                 // nId, sName, sDescription
  QMap<qint64, std::optional<QString>> roles;  // member user id -> role (none: full rights)
};

// The whole inventory in memory, each map keyed by the record's nId. QMap iterates in ascending
// key order, so lists go out sorted by id, and lastKey() is the highest id in use. Changes are
// made to these maps and are not written back to the demo file.
struct EquipmentState {
  QMap<qint64, EquipmentGroupState> groups;
  QMap<qint64, Json> items;
  QMap<qint64, Json> locations;
  QMap<qint64, Json> loans;
  QMap<qint64, Json> services;
  QMap<qint64, Json> attachments;  // by link id
  // Numbers stored files, apart from the link ids that key the attachments map. It only counts up,
  // so media paths built from it stay distinct even after an attachment is deleted.
  qint64 nextFileId = 1;

  // Gives the highest id plus one: 1 for an empty map, 8 for the keys 2, 5 and 7. Gaps are not
  // filled, but deleting the record with the highest id makes that id available again, so
  // references to a deleted record must be cleared.
  static qint64 nextId(const QMap<qint64, Json>& records) {
    return records.isEmpty() ? 1 : records.lastKey() + 1;
  }
};

// Reads an integer member, giving 0 when it is missing, null or not an integer (3.0 and "3" both
// give 0). Callers treat 0 as "no record", which works because nextId starts at 1.
qint64 idOf(const Json& record, const char* key = "nId") {
  const auto it = record.find(key);
  return it != record.end() && it->is_number_integer() ? it->get<qint64>() : 0;
}

// Builds the state from the demo file. If the file cannot be opened, does not parse or has no
// "equipment" member, the state stays empty, and the routes still register and answer from empty
// maps.
std::shared_ptr<EquipmentState> seedEquipment() {
  auto state = std::make_shared<EquipmentState>();
  QFile file(QStringLiteral(":/devserver/demo_data.json"));
  if (!file.open(QIODevice::ReadOnly)) return state;
  const QByteArray bytes = file.readAll();
  // With exceptions turned off, a syntax error yields a discarded value instead of a throw. That
  // value is not an object, so the check below catches it.
  const Json root =
      Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
  if (!root.is_object() || !root.contains("equipment")) return state;
  const Json& demo = root["equipment"];
  // A section that is left out counts as an empty array. Within a group, nId and sName are read
  // without a default, so the demo file must supply both; sDescription may be missing and becomes
  // null.
  for (const Json& group : demo.value("groups", Json::array())) {
    EquipmentGroupState entry;
    entry.record = {{"nId", group["nId"]},
                    {"sName", group["sName"]},
                    {"sDescription", group.value("sDescription", Json())}};
    // The roles need a named variable because items() only refers to the object it walks; calling
    // it on a temporary would leave the loop reading a destroyed value.
    const Json roles = group.value("roles", Json::object());
    for (const auto& [user, role] : roles.items()) {
      // JSON object keys are strings, so user ids are converted here. For example {"7": "viewer",
      // "9": null} makes user 7 a viewer and gives user 9 an empty role, which means full rights.
      entry.roles.insert(
          QString::fromStdString(user).toLongLong(),
          role.is_string() ? std::optional<QString>(QString::fromStdString(role.get<std::string>()))
                           : std::optional<QString>());
    }
    state->groups.insert(idOf(group), std::move(entry));
  }
  // Records are stored whole, including members the routes do not know. When two share an nId, the
  // later one replaces the earlier.
  for (const Json& item : demo.value("items", Json::array())) state->items.insert(idOf(item), item);
  for (const Json& place : demo.value("locations", Json::array()))
    state->locations.insert(idOf(place), place);
  for (const Json& loan : demo.value("loans", Json::array())) state->loans.insert(idOf(loan), loan);
  for (const Json& entry : demo.value("serviceRecords", Json::array()))
    state->services.insert(idOf(entry), entry);
  return state;
}

// Holds the inventory and answers its routes. Construction loads the records and then the
// pictures; registerAll() then binds the handlers, which capture this object, so it must outlive
// their use. A request first passes the token check in route(), then a group check through
// visibleItem, canSee or canChange, and then reads or edits the shared state. Stored records stay
// raw: itemJson, loanJson and locationJson work out the client's view on each read, so derived
// values such as loan counts need no upkeep.
class EquipmentRoutes {
 public:
  // The order matters: seedPhotos() looks up items in the state and puts pictures into the
  // server's media store, so both members must be set before it runs.
  explicit EquipmentRoutes(DevServer& server) : _server(server), _state(seedEquipment()) {
    seedPhotos();
  }

  void registerAll();

 private:
  // The demo file's "photos": pictures drawn here, attached to their items (the first of an item
  // marked "main" as its main photo).
  void seedPhotos();

  using Handler = std::function<QHttpServerResponse(const DevRequest&, const DevUser&)>;
  // Wraps a handler in the token check: without an authorized user the answer is 401 and the
  // handler does not run, so handlers can take the user as a reference. Routes added past this
  // wrapper would lose that check.
  void route(Method method, const char* pattern, Handler handler) {
    _server.addRoute(method, QString::fromLatin1(pattern),
                     [this, handler = std::move(handler)](const DevRequest& request) {
                       const DevUser* user = _server.authorizedUser(request);
                       if (!user) return unauthorized();
                       return handler(request, *user);
                     });
  }

  // None: the user is not in the group (or there is no such group).
  std::optional<std::optional<QString>> roleIn(qint64 groupId, const DevUser& user) const {
    const auto group = _state->groups.constFind(groupId);
    // The membership test cannot be dropped. value() returns an empty role for an unknown user,
    // and an empty role means full rights, so a stranger would otherwise be taken for an
    // unrestricted member.
    if (group == _state->groups.constEnd() || !group->roles.contains(user.id)) return std::nullopt;
    return group->roles.value(user.id);
  }
  // Membership is enough for reading, whatever the role.
  bool canSee(qint64 groupId, const DevUser& user) const {
    return roleIn(groupId, user).has_value();
  }
  // The outer optional says whether the user is a member, the inner one which role they have. A
  // member with no role or with "manager" may change things; "viewer" or another string may not,
  // and a non-member gets false too.
  bool canChange(qint64 groupId, const DevUser& user) const {
    const auto role = roleIn(groupId, user);
    return role && (!*role || **role == QLatin1String("manager"));
  }
  // The item when the user may see it.
  Json* visibleItem(std::optional<qint64> id, const DevUser& user) {
    // The contains() test comes before operator[], which would otherwise add an empty record for
    // an unknown id. An unknown item and one in a foreign group both give a null pointer, so
    // callers answer both with the same 404.
    if (!id || !_state->items.contains(*id)) return nullptr;
    // The pointer handed out leads into the map, so writing through it edits the stored item, and
    // it must not be used once that item is removed.
    Json& item = _state->items[*id];
    return canSee(idOf(item, "nGroupId"), user) ? &item : nullptr;
  }

  Json itemJson(const Json& stored) const;
  Json loanJson(const Json& stored) const;
  // Picks out the members the client gets. The id and name must be present in the stored place;
  // the others become null when missing.
  Json locationJson(const Json& stored) const {
    return {{"nId", stored["nId"]},
            {"sName", stored["sName"]},
            {"nParentId", stored.value("nParentId", Json())},
            {"nGroupId", stored.value("nGroupId", Json())},
            {"sBarcode", stored.value("sBarcode", Json())}};
  }
  // The places holding `locationId`, outermost first; `withSelf` adds the place itself.
  Json pathTo(qint64 locationId, bool withSelf) const;

  QHttpServerResponse itemBody(const DevRequest& request, const DevUser& user,
                               std::optional<qint64> itemId);

  DevServer& _server;
  std::shared_ptr<EquipmentState> _state;
};

// Builds the client's view of an item from the item and the records that refer to it. Loans, photo
// and place are looked up on each call, so they show the current state without the item being
// updated.
Json EquipmentRoutes::itemJson(const Json& stored) const {
  const qint64 id = idOf(stored);
  int activeLoans = 0;
  for (const Json& loan : _state->loans) {
    // A loan is active while its return date is null or missing. With one open loan and one
    // returned loan for the item, the count is 1. Each call scans all loans.
    if (idOf(loan, "nEquipmentId") == id && loan.value("dtReturnDate", Json()).is_null())
      ++activeLoans;
  }
  Json photo;
  // The item stores the link id of its main photo. If it has none, or the link is no longer in the
  // map, photo stays null and so do the four photo members below.
  if (const auto linkId = stored.value("nMainPhotoLink", Json()); linkId.is_number_integer()) {
    const auto it = _state->attachments.constFind(linkId.get<qint64>());
    if (it != _state->attachments.constEnd()) photo = *it;
  }
  const qint64 locationId = idOf(stored, "nLocationId");
  const auto place = _state->locations.constFind(locationId);
  // nMainPhotoId carries the file's nAttachmentId, not the link id that the main-photo route
  // takes; the two numberings are separate. A location of 0 goes out as null, and an id without a
  // matching place keeps its number but gets a null name.
  return {{"nId", id},
          {"nGroupId", stored.value("nGroupId", Json(0))},
          {"sName", stored.value("sName", Json(""))},
          {"sBarcode", stored.value("sBarcode", Json())},
          {"sType", stored.value("sType", Json())},
          {"sNote", stored.value("sNote", Json())},
          {"fPrice", stored.value("fPrice", Json())},
          {"sDocumentNumber", stored.value("sDocumentNumber", Json())},
          {"nActiveLoans", activeLoans},
          {"nQuantity", stored.value("nQuantity", Json())},
          {"sMainPhotoUrlFull", photo.is_null() ? Json() : photo["sUrlFull"]},
          {"sMainPhotoUrlSmall", photo.is_null() ? Json() : photo["sUrlSmall"]},
          {"sMainPhotoUrlMini", photo.is_null() ? Json() : photo["sUrlMini"]},
          {"nMainPhotoId", photo.is_null() ? Json() : photo["nAttachmentId"]},
          {"nLocationId", locationId ? Json(locationId) : Json()},
          {"sLocationName", place == _state->locations.constEnd() ? Json() : (*place)["sName"]}};
}

// Adds names to a copy of the loan, so the stored record keeps just the ids. For a loan to an
// outsider nPersonId is null, the three borrower names become null and the client has
// sExternalName instead. Names of people and items are looked up at read time.
Json EquipmentRoutes::loanJson(const Json& stored) const {
  Json loan = stored;
  const qint64 personId = idOf(stored, "nPersonId");
  const DevCamper* camper = personId ? _server.store().diary().camper(personId) : nullptr;
  loan["sBorrowerName"] = camper ? Json(camper->name.toStdString()) : Json();
  loan["sBorrowerSurname"] = camper ? Json(camper->surname.toStdString()) : Json();
  loan["sBorrowerNick"] = camper ? Json(camper->nickname.toStdString()) : Json();
  const auto item = _state->items.constFind(idOf(stored, "nEquipmentId"));
  loan["sEquipmentName"] = item == _state->items.constEnd() ? Json() : (*item)["sName"];
  return loan;
}

// Climbs from a place to the root through nParentId and prepends each step, which turns the order
// round. If 3 lies in 2 and 2 in 1, pathTo(3, false) gives 1, 2 and pathTo(3, true) gives 1, 2, 3.
// A root has no parent, so idOf returns 0 and ends the loop.
Json EquipmentRoutes::pathTo(qint64 locationId, bool withSelf) const {
  QList<qint64> chain;
  qint64 at = locationId;
  // A cycle in the tree cannot make this run for ever: at most one step per place.
  for (qsizetype steps = 0; at && steps <= _state->locations.size(); ++steps) {
    const auto place = _state->locations.constFind(at);
    // A parent id without a record ends the climb; the places collected so far still form the
    // path.
    if (place == _state->locations.constEnd()) break;
    if (at != locationId || withSelf) chain.prepend(at);
    at = idOf(*place, "nParentId");
  }
  Json path = Json::array();
  for (const qint64 id : chain) {
    // The chain holds only ids found above, so operator[] finds an existing record here and adds
    // nothing to the map.
    const Json& place = _state->locations[id];
    path.push_back(
        {{"nId", id}, {"sName", place["sName"]}, {"sBarcode", place.value("sBarcode", Json())}});
  }
  return path;
}

// Checks and applies an item body (create when `itemId` is none).
QHttpServerResponse EquipmentRoutes::itemBody(const DevRequest& request, const DevUser& user,
                                              std::optional<qint64> itemId) {
  // Both creating and editing need the group, name and type in the body, so an edit that leaves
  // one of them out is refused even if its stored value would do. A name of spaces alone counts as
  // missing.
  const std::optional<Json> body = request.jsonObject();
  if (!body) return errorResponse(400, QStringLiteral("a JSON object is required"));
  const std::optional<qint64> groupId = intMember(*body, "nGroupId");
  const std::optional<QString> name = textMember(*body, "sName");
  const std::optional<QString> type = textMember(*body, "sType");
  if (!groupId || !name || name->trimmed().isEmpty() || !type) {
    return errorResponse(400, QStringLiteral("nGroupId, sName and sType are required"));
  }
  // Visibility is tested before the right to change, so a user outside the group gets 404 and only
  // a member without sufficient rights gets 403.
  if (!canSee(*groupId, user)) return errorResponse(404, QStringLiteral("Group not found"));
  if (!canChange(*groupId, user)) return errorResponse(403, QStringLiteral("Forbidden"));
  // The typed readers return nothing both for a missing member and for one of the wrong type.
  // Asking absent() first tells the two apart, so leaving out an optional member is accepted and a
  // wrong type is refused.
  const bool badOptional =
      (!absent(*body, "sNote") && !textMember(*body, "sNote")) ||
      (!absent(*body, "fPrice") && !numberMember(*body, "fPrice")) ||
      (!absent(*body, "sDocumentNumber") && !textMember(*body, "sDocumentNumber")) ||
      (!absent(*body, "nQuantity") && !intMember(*body, "nQuantity")) ||
      (!absent(*body, "nLocationId") && !intMember(*body, "nLocationId"));
  if (badOptional)
    return errorResponse(400, QStringLiteral("an optional member has the wrong type"));
  // The place must belong to the group named in the body, which on an edit may differ from the
  // item's present group. For example, a place of group 2 is refused with nGroupId 1.
  if (const auto location = intMember(*body, "nLocationId")) {
    const auto place = _state->locations.constFind(*location);
    if (place == _state->locations.constEnd() || idOf(*place, "nGroupId") != *groupId) {
      return errorResponse(400, QStringLiteral("nLocationId is not a place of the group"));
    }
  }
  // An edit starts from a copy of the stored item, so members the body cannot set, such as the
  // main photo link, survive. Nothing is stored until the insert at the end, so a refusal leaves
  // the item as it was.
  Json stored = itemId ? _state->items[*itemId] : Json::object();
  // The earlier check covered the group named in the body; this one covers the group the item is
  // in now. Moving an item from group 1 to group 2 therefore needs the right to change both.
  if (itemId && !canChange(idOf(stored, "nGroupId"), user)) {
    return errorResponse(403, QStringLiteral("Forbidden"));
  }
  const qint64 id = itemId ? *itemId : EquipmentState::nextId(_state->items);
  stored["nId"] = id;
  // Only these keys are taken from the body and other members are ignored. On an edit a key left
  // out keeps its stored value; on creation it is stored as null, so a new item has all of them.
  for (const char* key : {"nGroupId", "sName", "sType", "sNote", "fPrice", "sDocumentNumber",
                          "nQuantity", "nLocationId"}) {
    if (body->contains(key)) {
      stored[key] = (*body)[key];
    } else if (!itemId) {
      stored[key] = nullptr;
    }
  }
  // The barcode is not among the keys copied from the body, so a new item gets null here and an
  // edited one keeps its own.
  if (!stored.contains("sBarcode")) stored["sBarcode"] = nullptr;
  // Inserting under an existing id replaces that record, so the same line serves creating and
  // editing. The replies differ: an edit returns "nId", a creation returns "itemId" with 201.
  _state->items.insert(id, stored);
  if (itemId) return jsonResponse({{"data", {{"nId", id}}}});
  return jsonResponse({{"data", {{"itemId", id}}}}, 201);
}

void EquipmentRoutes::seedPhotos() {
  QFile file(QStringLiteral(":/devserver/demo_data.json"));
  if (!file.open(QIODevice::ReadOnly)) return;
  const QByteArray bytes = file.readAll();
  const Json root =
      Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
  if (!root.is_object() || !root.contains("equipment")) return;
  for (const Json& photo : root["equipment"].value("photos", Json::array())) {
    const qint64 itemId = idOf(photo, "nEquipmentId");
    // A photo for an unknown item is skipped before a file id is taken. The test also keeps the
    // operator[] further down from adding an empty item.
    if (!_state->items.contains(itemId)) continue;
    const qint64 fileId = _state->nextFileId++;
    const QString name =
        QString::fromStdString(photo.value("sAttachmentName", std::string("foto.bmp")));
    // The number is filled in before the name, so a percent sequence within a file name is not
    // taken for a placeholder. File 1 with a cleaned name "foto.bmp" gets the path
    // /media/equipment/1_foto.bmp; the number keeps files of the same name apart.
    const QString path =
        QStringLiteral("/media/equipment/%1_%2").arg(fileId).arg(safeFileName(name));
    const QByteArray picture = demoPictureBmp(photo.value("width", 320), photo.value("height", 240),
                                              photo.value("variant", 0));
    // The bytes go into the diary's media store under this path, and the attachment record keeps
    // just the path and details. The same picture serves all three sizes, so the three URLs are
    // equal.
    _server.store().diary().putMedia(path, DevMedia{picture, QByteArrayLiteral("image/bmp")});
    const qint64 linkId = EquipmentState::nextId(_state->attachments);
    _state->attachments.insert(linkId, Json{{"nId", linkId},
                                            {"nEquipmentId", itemId},
                                            {"nAttachmentId", fileId},
                                            {"sAttachmentName", name.toStdString()},
                                            {"sType", "image"},
                                            {"sMimeType", "image/bmp"},
                                            {"nFileSize", picture.size()},
                                            {"sUrlFull", path.toStdString()},
                                            {"sUrlSmall", path.toStdString()},
                                            {"sUrlMini", path.toStdString()},
                                            {"sNote", nullptr}});
    Json& item = _state->items[itemId];
    // The contains() test makes the first photo marked "main" win; later ones for the same item
    // are attached but do not replace it.
    if (photo.value("main", false) && !item.contains("nMainPhotoLink"))
      item["nMainPhotoLink"] = linkId;
  }
}

void EquipmentRoutes::registerAll() {
  route(Method::Get, "/api/v2/equipment/groups", [this](const DevRequest&, const DevUser& user) {
    Json groups = Json::array();
    for (auto it = _state->groups.constBegin(); it != _state->groups.constEnd(); ++it) {
      // The outer optional filters out groups the user is not in. For the rest, an empty inner
      // role is sent as null, which the client reads as full rights.
      const auto role = roleIn(it.key(), user);
      if (!role) continue;
      Json group = it->record;
      group["sRole"] = *role ? Json(role->value().toStdString()) : Json();
      groups.push_back(group);
    }
    return jsonResponse({{"data", {{"groups", groups}}}});
  });

  route(Method::Get, "/api/v2/equipment/items/<arg>",
        [this](const DevRequest& request, const DevUser& user) {
          const std::optional<qint64> groupId = idArg(request);
          // An id that cannot be read, an unknown group and a group the user is not in share one
          // answer, so the reply does not reveal which groups exist.
          if (!groupId || !canSee(*groupId, user))
            return errorResponse(404, QStringLiteral("Group not found"));
          Json items = Json::array();
          for (const Json& item : _state->items) {
            if (idOf(item, "nGroupId") == *groupId) items.push_back(itemJson(item));
          }
          return jsonResponse({{"data", {{"items", items}}}});
        });

  route(Method::Get, "/api/v2/equipment/locations/<arg>",
        [this](const DevRequest& request, const DevUser& user) {
          const std::optional<qint64> groupId = idArg(request);
          if (!groupId || !canSee(*groupId, user))
            return errorResponse(404, QStringLiteral("Group not found"));
          Json places = Json::array();
          for (const Json& place : _state->locations) {
            if (idOf(place, "nGroupId") == *groupId) places.push_back(locationJson(place));
          }
          return jsonResponse({{"data", {{"locations", places}}}});
        });

  route(Method::Get, "/api/v2/equipment/location/<arg>",
        [this](const DevRequest& request, const DevUser& user) {
          const std::optional<qint64> id = idArg(request);
          // Without a usable id the iterator is set to the end, so one comparison below covers
          // both a bad id and an unknown place, and *id has a value past that check.
          const auto place = id ? _state->locations.constFind(*id) : _state->locations.constEnd();
          if (place == _state->locations.constEnd() || !canSee(idOf(*place, "nGroupId"), user)) {
            return errorResponse(404, QStringLiteral("Location not found"));
          }
          Json children = Json::array();
          for (const Json& child : _state->locations) {
            // Only direct children are listed, not places further down. The path leaves out the
            // place itself because "location" already carries it.
            if (idOf(child, "nParentId") == *id) children.push_back(locationJson(child));
          }
          return jsonResponse({{"data",
                                {{"location", locationJson(*place)},
                                 {"path", pathTo(*id, false)},
                                 {"children", children}}}});
        });

  route(Method::Get, "/api/v2/equipment/item/<arg>",
        [this](const DevRequest& request, const DevUser& user) {
          const Json* item = visibleItem(idArg(request), user);
          if (!item) return errorResponse(404, QStringLiteral("Item not found"));
          Json data = itemJson(*item);
          const qint64 location = idOf(*item, "nLocationId");
          // Unlike the path in the location route, this one includes the item's own place, since
          // the reply has no separate location object. An item without a place gets null rather
          // than an empty list.
          data["locationPath"] = location ? pathTo(location, true) : Json();
          return jsonResponse({{"data", data}});
        });

  route(Method::Get, "/api/v2/equipment/item/<arg>/attachments",
        [this](const DevRequest& request, const DevUser& user) {
          const std::optional<qint64> id = idArg(request);
          // visibleItem returns null for an empty id, so past this line *id can be dereferenced.
          // The loans and service routes rely on the same rule.
          if (!visibleItem(id, user)) return errorResponse(404, QStringLiteral("Item not found"));
          Json list = Json::array();
          for (const Json& link : _state->attachments) {
            if (idOf(link, "nEquipmentId") == *id) {
              Json shown = link;
              // The item id is dropped from a copy, since the request already names the item; the
              // stored link needs it for finding its owner again.
              shown.erase("nEquipmentId");
              list.push_back(shown);
            }
          }
          return jsonResponse({{"data", {{"attachments", list}}}});
        });

  route(Method::Get, "/api/v2/equipment/service/<arg>",
        [this](const DevRequest& request, const DevUser& user) {
          const std::optional<qint64> id = idArg(request);
          if (!visibleItem(id, user)) return errorResponse(404, QStringLiteral("Item not found"));
          Json list = Json::array();
          for (const Json& entry : _state->services) {
            if (idOf(entry, "nEquipmentId") != *id) continue;
            Json shown = entry;
            // Person names are joined in at read time, as loanJson does. A record without a
            // person, or with one the diary does not know, gets null names.
            const qint64 personId = idOf(entry, "nPersonId");
            const DevCamper* camper = personId ? _server.store().diary().camper(personId) : nullptr;
            shown["sPersonName"] = camper ? Json(camper->name.toStdString()) : Json();
            shown["sPersonSurname"] = camper ? Json(camper->surname.toStdString()) : Json();
            list.push_back(shown);
          }
          return jsonResponse({{"data", {{"serviceEvents", list}}}});
        });

  route(Method::Get, "/api/v2/equipment/loans/<arg>",
        [this](const DevRequest& request, const DevUser& user) {
          const std::optional<qint64> id = idArg(request);
          if (!visibleItem(id, user)) return errorResponse(404, QStringLiteral("Item not found"));
          Json list = Json::array();
          for (const Json& loan : _state->loans) {
            if (idOf(loan, "nEquipmentId") == *id) list.push_back(loanJson(loan));
          }
          return jsonResponse({{"data", {{"loans", list}}}});
        });

  route(Method::Post, "/api/v2/equipment/items",
        [this](const DevRequest& request, const DevUser& user) {
          return itemBody(request, user, std::nullopt);
        });

  route(Method::Patch, "/api/v2/equipment/item/<arg>",
        [this](const DevRequest& request, const DevUser& user) {
          const std::optional<qint64> id = idArg(request);
          // This checks that the stored item is visible; the right to change it and the body are
          // checked in itemBody. A viewer who sends a malformed body therefore gets 400 rather
          // than 403.
          if (!visibleItem(id, user)) return errorResponse(404, QStringLiteral("Item not found"));
          return itemBody(request, user, id);
        });

  route(Method::Patch, "/api/v2/equipment/item/<arg>/main-photo",
        [this](const DevRequest& request, const DevUser& user) {
          const std::optional<qint64> id = idArg(request);
          Json* item = visibleItem(id, user);
          if (!item) return errorResponse(404, QStringLiteral("Item not found"));
          if (!canChange(idOf(*item, "nGroupId"), user))
            return errorResponse(403, QStringLiteral("Forbidden"));
          // A body that is not a JSON object leaves the link empty, which turns into the end
          // iterator and so into the same 400 as an unknown link.
          const std::optional<Json> body = request.jsonObject();
          const std::optional<qint64> link =
              body ? intMember(*body, "nAttachmentId") : std::nullopt;
          const auto attachment =
              link ? _state->attachments.constFind(*link) : _state->attachments.constEnd();
          // The attachment must hang on this very item. Otherwise an item could show a picture
          // from a group its viewers do not belong to.
          if (attachment == _state->attachments.constEnd() ||
              idOf(*attachment, "nEquipmentId") != *id) {
            return errorResponse(400,
                                 QStringLiteral("nAttachmentId is not an attachment of the item"));
          }
          (*item)["nMainPhotoLink"] = *link;
          return jsonResponse({{"data", {{"nId", *id}}}});
        });

  route(
      Method::Post, "/api/v2/equipment/item/<arg>/attachment",
      [this](const DevRequest& request, const DevUser& user) {
        const std::optional<qint64> id = idArg(request);
        Json* item = visibleItem(id, user);
        if (!item) return errorResponse(404, QStringLiteral("Item not found"));
        if (!canChange(idOf(*item, "nGroupId"), user))
          return errorResponse(403, QStringLiteral("Forbidden"));
        const std::optional<MultipartBody> form =
            parseMultipart(request.header("Content-Type"), request.http.body());
        const MultipartPart* file = form ? form->part(QStringLiteral("file")) : nullptr;
        // The part must carry a file name, so a plain form field called "file" is refused, as is
        // an empty file.
        if (!file || !file->fileName || file->body.isEmpty()) {
          return errorResponse(400, QStringLiteral("a file under \"file\" is required"));
        }
        if (file->body.size() > kMaxEquipmentFileBytes) {
          return errorResponse(413, QStringLiteral("the file is too large"));
        }
        // The file id is taken only after all checks, so refused uploads use no number and store
        // nothing.
        const qint64 fileId = _state->nextFileId++;
        const QString path =
            QStringLiteral("/media/equipment/%1_%2").arg(fileId).arg(safeFileName(*file->fileName));
        _server.store().diary().putMedia(path, DevMedia{file->body, file->contentType});
        const QByteArray mime = file->contentType;
        // The kind follows from the content type sent with the part, not from the bytes or the
        // file name: "image/png" gives "image", "application/pdf" gives "document", and an empty
        // type gives "file". The image test comes first and wins if both match.
        const char* kind = mime.startsWith("image/") ? "image"
                           : mime.contains("pdf")    ? "document"
                                                     : "file";
        const qint64 linkId = EquipmentState::nextId(_state->attachments);
        _state->attachments.insert(
            linkId, Json{{"nId", linkId},
                         {"nEquipmentId", *id},
                         {"nAttachmentId", fileId},
                         {"sAttachmentName", file->fileName->toStdString()},
                         {"sType", kind},
                         {"sMimeType", mime.isEmpty() ? Json() : Json(mime.toStdString())},
                         {"nFileSize", file->body.size()},
                         {"sUrlFull", path.toStdString()},
                         {"sUrlSmall", path.toStdString()},
                         {"sUrlMini", path.toStdString()},
                         {"sNote", nullptr}});
        // Both ids are returned because they serve different ends: nId is the link id that the
        // main-photo and delete routes expect, nAttachmentId numbers the stored file. Uploading
        // does not make the file the main photo.
        return jsonResponse({{"data", {{"nId", linkId}, {"nAttachmentId", fileId}}}}, 201);
      });

  route(Method::Delete, "/api/v2/equipment/attachment/<arg>",
        [this](const DevRequest& request, const DevUser& user) {
          const std::optional<qint64> id = idArg(request);
          const auto link = id ? _state->attachments.find(*id) : _state->attachments.end();
          if (link == _state->attachments.end())
            return errorResponse(404, QStringLiteral("Attachment not found"));
          // The right to an attachment comes from its item. A link whose item the user cannot see
          // gets the same 404 as a link that does not exist.
          Json* item = visibleItem(idOf(*link, "nEquipmentId"), user);
          if (!item) return errorResponse(404, QStringLiteral("Attachment not found"));
          if (!canChange(idOf(*item, "nGroupId"), user))
            return errorResponse(403, QStringLiteral("Forbidden"));
          // The main photo link must be cleared along with the attachment because link ids can
          // come back. If link 9 is the highest and is deleted, the next attachment of whatever
          // item becomes 9, and a leftover reference would show that one as this item's photo.
          if (idOf(*item, "nMainPhotoLink") == *id) item->erase("nMainPhotoLink");
          _state->attachments.erase(link);
          return jsonResponse({{"data", {{"nId", *id}}}});
        });

  route(Method::Post, "/api/v2/equipment/loans",
        [this](const DevRequest& request, const DevUser& user) {
          const std::optional<Json> body = request.jsonObject();
          const std::optional<qint64> itemId =
              body ? intMember(*body, "nEquipmentId") : std::nullopt;
          Json* item = visibleItem(itemId, user);
          // An absent body gives no item id and so a null item. Past this line the body is known
          // to exist, which the dereferences below depend on.
          if (!item) return errorResponse(404, QStringLiteral("Item not found"));
          if (!canChange(idOf(*item, "nGroupId"), user))
            return errorResponse(403, QStringLiteral("Forbidden"));
          const std::optional<qint64> personId = intMember(*body, "nPersonId");
          const std::optional<QString> external = textMember(*body, "sExternalName");
          // With a person id, the diary must know that person and an external name is disregarded;
          // without one, a name that is not blank is required. A wrong person id is thus refused
          // even when a good external name comes with it.
          if (personId ? !_server.store().diary().camper(*personId)
                       : (!external || external->trimmed().isEmpty())) {
            return errorResponse(
                400, QStringLiteral("a known nPersonId or an sExternalName is required"));
          }
          if ((!absent(*body, "dtExpectedReturn") && !textMember(*body, "dtExpectedReturn")) ||
              (!absent(*body, "sNote") && !textMember(*body, "sNote"))) {
            return errorResponse(400, QStringLiteral("an optional member has the wrong type"));
          }
          const qint64 id = EquipmentState::nextId(_state->loans);
          // Exactly one of nPersonId and sExternalName is stored and the other is null. The null
          // dtReturnDate marks the loan as active, which itemJson counts. The loan date is the
          // server's local time, not a value from the client.
          _state->loans.insert(
              id, Json{{"nId", id},
                       {"nEquipmentId", *itemId},
                       {"nPersonId", personId ? Json(*personId) : Json()},
                       {"sExternalName", personId ? Json() : Json(external->toStdString())},
                       {"dtLoanDate", QDateTime::currentDateTime()
                                          .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                          .toStdString()},
                       {"dtExpectedReturn", body->value("dtExpectedReturn", Json())},
                       {"dtReturnDate", nullptr},
                       {"sNote", body->value("sNote", Json())}});
          return jsonResponse({{"data", {{"loanId", id}}}}, 201);
        });

  // Shared gate for changing or deleting a loan. It returns the refusal, or nothing when the
  // request may go on, and only then may the caller use the pointer it set. The rights come from
  // the group of the lent item, since a loan has no group of its own.
  const auto loanOf = [this](const DevRequest& request, const DevUser& user,
                             Json** loan) -> std::optional<QHttpServerResponse> {
    const std::optional<qint64> id = idArg(request);
    if (!id || !_state->loans.contains(*id))
      return errorResponse(404, QStringLiteral("Loan not found"));
    *loan = &_state->loans[*id];
    const Json* item = visibleItem(idOf(**loan, "nEquipmentId"), user);
    if (!item) return errorResponse(404, QStringLiteral("Loan not found"));
    if (!canChange(idOf(*item, "nGroupId"), user))
      return errorResponse(403, QStringLiteral("Forbidden"));
    return std::nullopt;
  };
  route(
      Method::Patch, "/api/v2/equipment/loan/<arg>",
      [this, loanOf](const DevRequest& request, const DevUser& user) {
        Json* loan = nullptr;
        // The response type can be moved but not copied, hence the move out of the optional; the
        // other gates are used in the same way.
        if (auto refused = loanOf(request, user, &loan)) return std::move(*refused);
        const std::optional<Json> body = request.jsonObject();
        // The default iterator only fills the other branch of the expression. It is not compared
        // with anything, because the test below checks for a missing body first.
        const auto returned = body ? body->find("bReturned") : Json::const_iterator();
        if (!body || returned == body->end() || !returned->is_boolean() || !returned->get<bool>()) {
          return errorResponse(400, QStringLiteral("{\"bReturned\": true} is required"));
        }
        // The date is set only while it is null, so repeating the request keeps the first return
        // time. Reading a missing member through operator[] creates it as null, so a loan without
        // one counts as open here, as it does in itemJson.
        if ((*loan)["dtReturnDate"].is_null()) {
          (*loan)["dtReturnDate"] = QDateTime::currentDateTime()
                                        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                        .toStdString();
        }
        return jsonResponse({{"data", loanJson(*loan)}});
      });
  route(Method::Delete, "/api/v2/equipment/loan/<arg>",
        [this, loanOf](const DevRequest& request, const DevUser& user) {
          Json* loan = nullptr;
          if (auto refused = loanOf(request, user, &loan)) return std::move(*refused);
          // The id is read before the removal, because loan points into the map and is no longer
          // valid afterwards.
          const qint64 id = idOf(*loan);
          _state->loans.remove(id);
          return jsonResponse({{"data", {{"nId", id}}}});
        });

  // Checks a service body; fills `entry` (keeps `entry`'s id).
  const auto serviceBody = [this](const DevRequest& request, const DevUser& user,
                                  Json& entry) -> std::optional<QHttpServerResponse> {
    const std::optional<Json> body = request.jsonObject();
    const std::optional<qint64> itemId = body ? intMember(*body, "nEquipmentId") : std::nullopt;
    // The item comes from the body, not from the stored entry. On an edit this means a service
    // record can move to another item, provided the user may change that item too.
    const Json* item = visibleItem(itemId, user);
    if (!item) return errorResponse(404, QStringLiteral("Item not found"));
    if (!canChange(idOf(*item, "nGroupId"), user))
      return errorResponse(403, QStringLiteral("Forbidden"));
    if (!textMember(*body, "sType") || !textMember(*body, "dtDate")) {
      return errorResponse(400, QStringLiteral("sType and dtDate are required"));
    }
    const bool bad = (!absent(*body, "sTitle") && !textMember(*body, "sTitle")) ||
                     (!absent(*body, "sNote") && !textMember(*body, "sNote")) ||
                     (!absent(*body, "fCost") && !numberMember(*body, "fCost")) ||
                     (!absent(*body, "nMileage") && !intMember(*body, "nMileage")) ||
                     (!absent(*body, "fLiters") && !numberMember(*body, "fLiters")) ||
                     (!absent(*body, "nPersonId") && !intMember(*body, "nPersonId"));
    if (bad) return errorResponse(400, QStringLiteral("an optional member has the wrong type"));
    // All listed members are overwritten, and one missing from the body becomes null. Unlike an
    // item edit this is a full replacement: an edit without sNote clears the stored note. The nId
    // is not listed, which is how the entry keeps its id.
    for (const char* key : {"nEquipmentId", "sType", "sTitle", "sNote", "dtDate", "fCost",
                            "nMileage", "fLiters", "nPersonId"}) {
      entry[key] = body->value(key, Json());
    }
    return std::nullopt;
  };
  route(Method::Post, "/api/v2/equipment/service",
        [this, serviceBody](const DevRequest& request, const DevUser& user) {
          // The id is worked out before the body is checked but takes effect only at the insert,
          // so a refused request leaves no gap.
          const qint64 id = EquipmentState::nextId(_state->services);
          Json entry = {{"nId", id}};
          if (auto refused = serviceBody(request, user, entry)) return std::move(*refused);
          _state->services.insert(id, entry);
          return jsonResponse({{"data", {{"serviceEventId", id}}}}, 201);
        });
  // Finds the stored service record and checks rights through its item. It returns either a
  // pointer into the map or a null pointer with the refusal, so the caller must look at the
  // refusal first.
  const auto serviceOf =
      [this](const DevRequest& request,
             const DevUser& user) -> std::pair<Json*, std::optional<QHttpServerResponse>> {
    const std::optional<qint64> id = idArg(request);
    if (!id || !_state->services.contains(*id))
      return {nullptr, errorResponse(404, QStringLiteral("Service record not found"))};
    Json* entry = &_state->services[*id];
    const Json* item = visibleItem(idOf(*entry, "nEquipmentId"), user);
    if (!item) return {nullptr, errorResponse(404, QStringLiteral("Service record not found"))};
    if (!canChange(idOf(*item, "nGroupId"), user))
      return {nullptr, errorResponse(403, QStringLiteral("Forbidden"))};
    return {entry, std::nullopt};
  };
  route(Method::Patch, "/api/v2/equipment/service-entry/<arg>",
        [serviceOf, serviceBody](const DevRequest& request, const DevUser& user) {
          auto [entry, refused] = serviceOf(request, user);
          if (refused) return std::move(*refused);
          // The body is applied to a copy that replaces the stored record only after it has
          // passed, so a refused edit changes nothing. Rights are checked twice here: serviceOf
          // for the item the record belongs to now, serviceBody for the item named in the body.
          Json changed = *entry;
          if (auto bad = serviceBody(request, user, changed)) return std::move(*bad);
          *entry = changed;
          return jsonResponse({{"data", {{"nId", (*entry)["nId"]}}}});
        });
  route(Method::Delete, "/api/v2/equipment/service-entry/<arg>",
        [this, serviceOf](const DevRequest& request, const DevUser& user) {
          auto [entry, refused] = serviceOf(request, user);
          if (refused) return std::move(*refused);
          // Read before the removal, since entry points to the record being removed; the reply
          // needs the id afterwards.
          const qint64 id = idOf(*entry);
          _state->services.remove(id);
          return jsonResponse({{"data", {{"nId", id}}}});
        });
}

}  // namespace

// Entry point: loads the demo inventory and adds its routes to the given server. Each call builds
// a separate state, so it is meant to be called once per server.
void registerEquipmentRoutes(DevServer& server) {
  // The routes live as long as the server: the handlers hold the state through this object.
  auto* routes = new EquipmentRoutes(server);
  // QObject emits destroyed from its own destructor, when the DevServer part is already gone.
  // EquipmentRoutes must therefore not touch _server while it is being deleted.
  QObject::connect(&server, &QObject::destroyed, [routes] { delete routes; });
  routes->registerAll();
}

}  // namespace devserver
