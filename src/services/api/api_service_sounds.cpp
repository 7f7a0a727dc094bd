// Sound library endpoints of ApiService: the approved catalogue, the proposals awaiting
// moderation, proposing and adding a sound, and the administrator's moderation and deletion.

#include <stdexcept>

#include "config/api_config.h"
#include "models/record_fields.h"
#include "services/api/api_endpoint_helpers.h"
#include "services/api/api_service.h"

using namespace api_endpoints;

namespace {

// "data" of an answer, which must be an object.
const Json& soundAnswerData(const http::HttpResponse& response, const char* what) {
  // The returned reference points into `response`, so the response has to outlive it; the callers
  // keep theirs in a local of the coroutine.
  if (!response.data.is_object()) throw RecordTypeError(std::string(what) + ": no JSON object");
  const Json* data = record_json::member(response.data, "data");
  if (!data || !data->is_object())
    throw RecordTypeError(std::string(what) + ": \"data\" must be an object.");
  return *data;
}

// Picks the list under `key` inside "data": {"data": {"sounds": [...]}} is read with the key
// "sounds". A missing key or another type throws, while an empty list is a valid answer and gives
// an empty result. The entries are copied, so the result does not depend on the response.
QList<Json> soundList(const http::HttpResponse& response, const char* key, const char* what) {
  const Json& data = soundAnswerData(response, what);
  const Json* list = record_json::member(data, key);
  if (!list || !list->is_array())
    throw RecordTypeError(std::string(what) + ": \"" + key + "\" must be a list.");
  QList<Json> entries;
  entries.reserve(qsizetype(list->size()));
  // Entries are taken as they are, with no check of their fields; whoever reads a sound has to
  // check its shape.
  for (const Json& entry : *list) entries << entry;
  return entries;
}

// Builds the form shared by proposing and adding: the text fields in the order given, plus one
// file part named "file" taken from the path `file`.
http::FormData soundForm(QList<std::pair<QString, QString>> fields, const QString& file) {
  http::FormData form;
  form.fields = std::move(fields);
  form.files = {{QStringLiteral("file"), http::FormFile::fromPath(file, QString())}};
  return form;
}

// An id that, even encoded, names no sound of its own: the collection itself ("") or a step up the
// path ("." and ".." are dot segments however they are written).
void requireSoundId(const QString& soundId) {
  // Exact comparison: "a.b" and "..." pass, while "", "." and ".." throw before a request is
  // built. With an empty id, a path ending in the id would name the collection instead of one
  // sound.
  if (soundId.isEmpty() || soundId == u"." || soundId == u"..")
    throw std::invalid_argument("Invalid sound id: \"" + soundId.toStdString() + '"');
}

}  // namespace

// The try block covers reading the answer as well as the request, so a malformed list is logged
// like a network failure. The bare `throw` then hands the same exception on to the caller, with
// its type intact.
QCoro::Task<QList<Json>> ApiService::getSounds() {
  try {
    const http::HttpResponse response =
        co_await send(request("GET", QStringLiteral("/api/v2/sounds")));
    co_return soundList(response, "sounds", "sound list");
  } catch (...) {
    ORVIK_DEBUG_LOG(QStringLiteral("❌ Error fetching sounds: ") + currentFailureText());
    throw;
  }
}

QCoro::Task<QList<Json>> ApiService::getPendingSounds() {
  try {
    const http::HttpResponse response =
        co_await send(request("GET", QStringLiteral("/api/v2/admin/sounds/pending")));
    // The moderation queue sits under "pending", not "sounds"; with the wrong key soundList would
    // throw rather than return an empty list.
    co_return soundList(response, "pending", "pending sounds");
  } catch (...) {
    ORVIK_DEBUG_LOG(QStringLiteral("❌ Error fetching pending sounds: ") + currentFailureText());
    throw;
  }
}

// Returns the id the server gave the proposal. The parameters are taken by value, so the coroutine
// keeps its own copies while it waits for the upload.
QCoro::Task<QString> ApiService::proposeSound(QString file, QString name, QString emoji,
                                              QString category, std::optional<QString> nameEn) {
  try {
    const QString path = QStringLiteral("/api/v2/sounds/propose");
    ORVIK_DEBUG_LOG(QStringLiteral("🔊 Proposing sound: POST %1 file=%2 category=%3")
                        .arg(path, http::uploadFileName(file), category));
    http::RequestOptions options = request("POST", path);
    // Without an English name the main one is sent in both fields: name "Gong" and no nameEn give
    // "Gong" twice. An empty but present nameEn is sent as empty, because value_or replaces just a
    // missing value.
    options.body = soundForm({{QStringLiteral("name"), name},
                              {QStringLiteral("nameEn"), nameEn.value_or(name)},
                              {QStringLiteral("emoji"), emoji},
                              {QStringLiteral("category"), category}},
                             file);
    const http::HttpResponse response = co_await send(std::move(options));
    const Json& data = soundAnswerData(response, "sound proposal");
    // The id is required and the status below is not. A failure here comes after the server has
    // answered the upload, so it does not mean that the proposal was refused.
    const QString id = record_json::requiredString(data, "id", "sound proposal");
    // The status is looked up first because at() throws on a missing key; a proposal without a
    // status is logged as "null" and still succeeds.
    ORVIK_DEBUG_LOG(QStringLiteral("✅ Sound proposed: id=%1 status=%2")
                        .arg(id, record_json::member(data, "status")
                                     ? record_json::textForm(data.at("status"))
                                     : QStringLiteral("null")));
    co_return id;
  } catch (...) {
    ORVIK_DEBUG_LOG(QStringLiteral("❌ Error proposing sound: ") + currentFailureText());
    throw;
  }
}

// Here the caller chooses the id, whereas a proposal gets its id from the server. It travels as a
// form field and not in the path, so requireSoundId is not applied to it.
QCoro::Task<Json> ApiService::adminAddSound(QString file, QString id, QString nameCs,
                                            QString nameEn, QString emoji, QString category) {
  try {
    const QString path = QStringLiteral("/api/v2/admin/sounds");
    ORVIK_DEBUG_LOG(QStringLiteral("🔊 Admin adding sound: POST %1 id=%2").arg(path, id));
    http::RequestOptions options = request("POST", path);
    options.body = soundForm({{QStringLiteral("id"), id},
                              {QStringLiteral("nameCs"), nameCs},
                              {QStringLiteral("nameEn"), nameEn},
                              {QStringLiteral("emoji"), emoji},
                              {QStringLiteral("category"), category}},
                             file);
    const http::HttpResponse response = co_await send(std::move(options));
    // A copy, not a reference: soundAnswerData points into `response`, which is destroyed when the
    // coroutine ends.
    Json data = soundAnswerData(response, "added sound");
    co_return data;
  } catch (...) {
    ORVIK_DEBUG_LOG(QStringLiteral("❌ Error admin adding sound: ") + currentFailureText());
    throw;
  }
}

QCoro::Task<void> ApiService::approveSound(QString soundId) {
  try {
    // Checked inside the try block, so a refused id is logged like the other failures. As this is
    // a coroutine, the std::invalid_argument reaches the caller when the task is awaited.
    requireSoundId(soundId);
    const QString path = ApiConfig::soundApproveEndpoint(soundId);
    ORVIK_DEBUG_LOG(QStringLiteral("🔊 Approving sound: POST ") + path);
    co_await send(request("POST", path));
  } catch (...) {
    ORVIK_DEBUG_LOG(QStringLiteral("❌ Error approving sound: ") + currentFailureText());
    throw;
  }
}

// A rejection without a reason still posts a JSON body, the empty object {}. A reason that is
// present but empty is sent as "reason": "", so the server can tell the two apart.
QCoro::Task<void> ApiService::rejectSound(QString soundId, std::optional<QString> reason) {
  try {
    requireSoundId(soundId);
    const QString path = ApiConfig::soundRejectEndpoint(soundId);
    ORVIK_DEBUG_LOG(QStringLiteral("🔊 Rejecting sound: POST ") + path);
    Json body = Json::object();
    if (reason) body["reason"] = reason->toStdString();
    co_await send(jsonRequest("POST", path, std::move(body)));
  } catch (...) {
    ORVIK_DEBUG_LOG(QStringLiteral("❌ Error rejecting sound: ") + currentFailureText());
    throw;
  }
}

QCoro::Task<void> ApiService::deleteSound(QString soundId) {
  try {
    // Has to run before the path is built: this is a DELETE, and an id such as ".." would point it
    // at something other than one sound.
    requireSoundId(soundId);
    const QString path = ApiConfig::soundDeleteEndpoint(soundId);
    ORVIK_DEBUG_LOG(QStringLiteral("🔊 Deleting sound: DELETE ") + path);
    co_await send(request("DELETE", path));
  } catch (...) {
    ORVIK_DEBUG_LOG(QStringLiteral("❌ Error deleting sound: ") + currentFailureText());
    throw;
  }
}
