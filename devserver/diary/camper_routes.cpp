// The people of the camp: campers, their profile photos, the groups and the points summary.
//
//   GET   /data/camper/          -> {"<id>": camper, ...} in id order (no envelope)
//   POST  /data/camper           {"sName", "sSurname", "nGroupId", "sNickname"?, "sEmail"?,
//   "sTel"?,
//                                 "nNotify"?, "sPassword"?} -> 201 {"success", "data": camper};
//                                 managers only (403)
//   PATCH /data/camper/<id>      any of those members -> {"success", "data": camper +
//                                 "passwordChanged"}; managers or the camper (403)
//   POST  /data/camper/<id>/photo  multipart "photo" (an image)
//                                 -> {"data": {"sProfileImage": media path}}; managers or the
//                                 camper
//   GET   /data/summary?nYear    -> {"persons": [...], "summary": {...}} (no envelope)
//   GET   /data/groups           -> {"data": {"groups": [...]}}
//
// Every route needs a valid access token (401 otherwise). A password is kept only as a salted
// hash and never answered.

#include "devserver/multipart.h"
#include "devserver/route_helpers.h"

namespace devserver {

namespace {

using namespace routes;

// Counted in QString units on the text as sent, before it is trimmed, so surrounding spaces count
// too. The password is held to the same limit.
constexpr qsizetype kMaxTextLength = 200;
// 16 MiB, or 16,777,216 bytes.
constexpr qint64 kMaxPhotoBytes = 16LL * 1024 * 1024;

// Applies the members of `body` to `camper`; an error text when one is of the wrong kind.
// `creating` requires the name, surname and group.
std::optional<QString> applyCamperBody(const DiaryStore& diary, const Json& body, bool creating,
                                       DevCamper& camper, bool* passwordChanged) {
  // A text member; `name` ones may not be empty when given, and must be given when creating.
  const auto text = [&body, creating](const char* key, QString& into, bool name) -> bool {
    // Leaving a member out is fine in an update and keeps the old value. When creating, it is an
    // error for the name and surname but not for the nickname.
    if (absent(body, key)) return !(name && creating);
    const std::optional<QString> value = textMember(body, key);
    if (!value || value->size() > kMaxTextLength) return false;
    // A name made of spaces alone is refused, while a nickname of spaces is accepted and stored as
    // an empty text.
    if (name && value->trimmed().isEmpty()) return false;
    into = value->trimmed();
    return true;
  };
  const auto optionalText = [&body](const char* key, std::optional<QString>& into) -> bool {
    // Tests contains() and not absent(), because here null has a meaning of its own: a missing
    // member keeps the old value, null clears it.
    if (!body.contains(key)) return true;
    if (body[key].is_null()) {
      into.reset();
      return true;
    }
    const std::optional<QString> value = textMember(body, key);
    if (!value || value->size() > kMaxTextLength) return false;
    // A blank text clears the value just as null does, so "  " for sEmail leaves the camper
    // without an e-mail instead of with an empty one.
    into = value->trimmed().isEmpty() ? std::nullopt : std::optional(value->trimmed());
    return true;
  };
  // Members are written into camper as they pass, so an error further down can leave it half
  // changed. Callers must pass an object of their own, not the stored one, and drop it when an
  // error comes back.
  if (!text("sName", camper.name, true) || !text("sSurname", camper.surname, true)) {
    return QStringLiteral("sName and sSurname must be texts that are not empty");
  }
  if (!text("sNickname", camper.nickname, false) || !optionalText("sEmail", camper.email) ||
      !optionalText("sTel", camper.tel)) {
    return QStringLiteral("sNickname, sEmail and sTel must be texts");
  }
  // When creating, the block runs even without the member: intMember then finds nothing and the
  // error is returned. In an update, a missing group keeps the old one.
  if (creating || !absent(body, "nGroupId")) {
    const std::optional<qint64> groupId = intMember(body, "nGroupId");
    if (!groupId || !diary.group(*groupId)) return QStringLiteral("nGroupId names no group");
    camper.groupId = *groupId;
  }
  if (body.contains("nNotify")) {
    if (body["nNotify"].is_null()) {
      camper.notify.reset();
    } else {
      const std::optional<qint64> notify = intMember(body, "nNotify");
      // 0 skips the lookup because it stands for nobody, and the line below stores it as no value,
      // the same as null. Any other number must be the id of an existing camper.
      if (!notify || (*notify != 0 && !diary.camper(*notify))) {
        return QStringLiteral("nNotify names no person");
      }
      camper.notify = *notify == 0 ? std::nullopt : notify;
    }
  }
  if (!absent(body, "sPassword")) {
    const std::optional<QString> password = textMember(body, "sPassword");
    // The password is not trimmed, unlike the other texts: spaces are part of it, and a password
    // of spaces alone is accepted.
    if (!password || password->isEmpty() || password->size() > kMaxTextLength) {
      return QStringLiteral("sPassword must be a text");
    }
    camper.passwordHash = DevStore::hashPassword(*password);
    *passwordChanged = true;
  }
  return std::nullopt;
}

QHttpServerResponse listCampers(DevServer& server) {
  const DiaryStore& diary = server.store().diary();
  Json campers = Json::object();
  for (const DevCamper& camper : diary.campers()) {
    // Keys of a JSON object are texts, so the number is converted: camper 7 is found under "7".
    campers[std::to_string(camper.id)] = diary.camperJson(camper);
  }
  return jsonResponse(campers);
}

QHttpServerResponse createCamper(DevServer& server, const DevRequest& request,
                                 const DevUser& user) {
  // The role is checked first, so a user who is no manager gets 403 whatever the body holds.
  if (!isManager(user)) return errorResponse(403, QStringLiteral("Managers only"));
  const std::optional<Json> body = request.jsonObject();
  if (!body) return errorResponse(400, QStringLiteral("a JSON object is required"));
  DiaryStore& diary = server.store().diary();
  DevCamper camper;
  // Needed for the call, but not part of the answer to a creation. Only updateCamper reports it.
  bool passwordChanged = false;
  if (const auto error = applyCamperBody(diary, *body, true, camper, &passwordChanged)) {
    return errorResponse(400, *error);
  }
  // The answer is built from the stored camper that putCamper returns, since the local one has
  // been moved from.
  const DevCamper& stored = diary.putCamper(std::move(camper));
  return jsonResponse({{"success", true}, {"data", diary.camperJson(stored)}}, 201);
}

QHttpServerResponse updateCamper(DevServer& server, const DevRequest& request,
                                 const DevUser& user) {
  DiaryStore& diary = server.store().diary();
  const std::optional<qint64> id = idArg(request);
  const DevCamper* current = id ? diary.camper(*id) : nullptr;
  if (!current) return errorResponse(404, QStringLiteral("Camper not found"));
  // A user's id and the id of their camper are the same number, which is how someone may edit
  // their own record. An unknown id has already answered 404 by then, for any user.
  if (!isManager(user) && user.id != *id) return errorResponse(403, QStringLiteral("Forbidden"));
  const std::optional<Json> body = request.jsonObject();
  if (!body) return errorResponse(400, QStringLiteral("a JSON object is required"));
  // Works on a copy, so that a body with a good name and a bad group leaves the stored camper
  // untouched. The copy replaces it only once all members have passed.
  DevCamper changed = *current;
  bool passwordChanged = false;
  if (const auto error = applyCamperBody(diary, *body, false, changed, &passwordChanged)) {
    return errorResponse(400, *error);
  }
  const DevCamper& stored = diary.putCamper(std::move(changed));
  Json data = diary.camperJson(stored);
  // Added to this answer alone. The client learns that the password was replaced without seeing
  // the password or its hash.
  data["passwordChanged"] = passwordChanged;
  return jsonResponse({{"success", true}, {"data", data}});
}

QHttpServerResponse uploadPhoto(DevServer& server, const DevRequest& request, const DevUser& user) {
  DiaryStore& diary = server.store().diary();
  const std::optional<qint64> id = idArg(request);
  // Unlike updateCamper, this changes the stored camper directly through the pointer. That is fine
  // here because its single field is set last, when nothing can be refused any more.
  DevCamper* camper = id ? diary.camper(*id) : nullptr;
  if (!camper) return errorResponse(404, QStringLiteral("Camper not found"));
  if (!isManager(user) && user.id != *id) return errorResponse(403, QStringLiteral("Forbidden"));
  const std::optional<MultipartBody> form =
      parseMultipart(request.header("Content-Type"), request.http.body());
  const MultipartPart* photo = form ? form->part(QStringLiteral("photo")) : nullptr;
  // A missing form, a part without a file name and an empty file all end here. The pointer leads
  // into form, which therefore has to stay alive until the body is copied.
  if (!photo || !photo->fileName || photo->body.isEmpty()) {
    return errorResponse(400, QStringLiteral("an image under \"photo\" is required"));
  }
  if (photo->body.size() > kMaxPhotoBytes) {
    return errorResponse(413, QStringLiteral("the photo is too large"));
  }
  const QString extension = extensionOf(*photo->fileName);
  // Either sign is enough: a "heic" file sent as "application/octet-stream" passes by its
  // extension, and "image/png" passes under any name. The contents are not examined.
  const bool image = photo->contentType.toLower().startsWith("image/") ||
                     QStringList{"jpg", "jpeg", "png", "webp", "gif", "heic"}.contains(extension);
  if (!image) return errorResponse(400, QStringLiteral("the photo must be an image"));
  // The id and the current time in milliseconds make a new path for a new photo, so its address
  // changes and a client does not go on showing a cached older picture.
  const QString path = QStringLiteral("/media/campers/%1_%2_%3")
                           .arg(*id)
                           .arg(QDateTime::currentMSecsSinceEpoch())
                           .arg(safeFileName(*photo->fileName));
  // The file is stored before the camper points to it, so the path in the profile has a file
  // behind it.
  diary.putMedia(path, DevMedia{photo->body, photo->contentType});
  camper->profileImage = path;
  return jsonResponse({{"data", {{"sProfileImage", path.toStdString()}}}});
}

}  // namespace

void registerCamperRoutes(DevServer& server) {
  // Wraps a handler in the token check and hands it the user found. The inner lambda holds the
  // handler by value, since the argument is gone once guarded returns, but server by reference, so
  // server must outlive the routes. Its return type is deduced, so a handler has to return the
  // same type as unauthorized().
  const auto guarded = [&server](auto handler) {
    return [&server, handler](const DevRequest& request) {
      const DevUser* user = server.authorizedUser(request);
      if (!user) return unauthorized();
      return handler(request, *user);
    };
  };
  // The list is registered with a trailing slash and the creation below without one. They are two
  // different paths, so keep both as they are.
  server.addRoute(
      Method::Get, QStringLiteral("/data/camper/"),
      guarded([&server](const DevRequest&, const DevUser&) { return listCampers(server); }));
  server.addRoute(Method::Post, QStringLiteral("/data/camper"),
                  guarded([&server](const DevRequest& request, const DevUser& user) {
                    return createCamper(server, request, user);
                  }));
  server.addRoute(Method::Patch, QStringLiteral("/data/camper/<arg>"),
                  guarded([&server](const DevRequest& request, const DevUser& user) {
                    return updateCamper(server, request, user);
                  }));
  server.addRoute(Method::Post, QStringLiteral("/data/camper/<arg>/photo"),
                  guarded([&server](const DevRequest& request, const DevUser& user) {
                    return uploadPhoto(server, request, user);
                  }));
  server.addRoute(Method::Get, QStringLiteral("/data/summary"),
                  guarded([&server](const DevRequest& request, const DevUser&) {
                    bool bad = false;
                    const std::optional<int> year = yearParam(request, &bad);
                    // The flag has to be read before year is used: when yearParam sets it, the
                    // request ends with badYear() and no summary is made.
                    if (bad) return badYear();
                    return jsonResponse(server.store().diary().summaryJson(year));
                  }));
  server.addRoute(Method::Get, QStringLiteral("/data/groups"),
                  guarded([&server](const DevRequest&, const DevUser&) {
                    const DiaryStore& diary = server.store().diary();
                    Json groups = Json::array();
                    for (const DevGroup& group : diary.groups())
                      groups.push_back(diary.groupJson(group));
                    return jsonResponse({{"data", {{"groups", groups}}}});
                  }));
}

}  // namespace devserver
