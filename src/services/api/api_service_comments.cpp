// Comment endpoints of ApiService: text comments, recorded voice comments (multipart, walking a
// list of audio content types while the server rejects the format) and library sound comments.

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <stdexcept>

#include "models/record_fields.h"
#include "services/api/api_endpoint_helpers.h"
#include "services/api/api_service.h"
#include "utils/object_gone.h"

using namespace api_endpoints;

namespace {

// Text and sound comments share this path and differ by their body; recorded audio has a path of
// its own.
QString commentsPath(qint64 eventId) {
  return QStringLiteral("/api/v2/event/%1/comments").arg(eventId);
}

// Decides by the text behind the last dot, in any letter case: "Voice.M4A" gives audio/mp4. A name
// without a dot, with nothing behind it or with an unlisted ending gives none.
std::optional<QString> audioTypeByExtension(const QString& fileName) {
  const QString lower = fileName.toLower();
  const qsizetype dot = lower.lastIndexOf(u'.');
  if (dot < 0) return std::nullopt;
  static const QHash<QString, QString> types{
      {QStringLiteral("m4a"), QStringLiteral("audio/mp4")},
      {QStringLiteral("aac"), QStringLiteral("audio/aac")},
      {QStringLiteral("mp3"), QStringLiteral("audio/mpeg")},
      {QStringLiteral("webm"), QStringLiteral("audio/webm")},
      {QStringLiteral("wav"), QStringLiteral("audio/wav")},
      {QStringLiteral("ogg"), QStringLiteral("audio/ogg")},
      {QStringLiteral("opus"), QStringLiteral("audio/opus")},
      {QStringLiteral("flac"), QStringLiteral("audio/flac")}};
  const auto it = types.constFind(lower.mid(dot + 1));
  if (it == types.constEnd()) return std::nullopt;
  return *it;
}

// "type/subtype" with optional parameters, in the characters a media type may hold.
bool isMediaType(const QString& text) {
  // Built once and reused by later calls. "audio/webm; codecs=opus" matches, while "audio" without
  // a subtype does not.
  static const QRegularExpression pattern(QStringLiteral(
      R"(^[A-Za-z0-9!#$&^_.+-]+/[A-Za-z0-9!#$&^_.+-]+(\s*;\s*[A-Za-z0-9!#$&^_.+-]+=("[^"]*"|[A-Za-z0-9!#$&^_.+-]+))*$)"));
  return pattern.match(text.trimmed()).hasMatch();
}

// A member in its text form, lower-cased; empty when missing or null.
QString loweredText(const Json& body, const char* key) {
  // The text form is used so that a member that is not a string can be searched too.
  const Json* value = record_json::member(body, key);
  return value ? record_json::textForm(*value).toLower() : QString();
}

}  // namespace

QList<std::optional<QString>> ApiService::_audioMimeCandidates(
    const QString& fileName, const std::optional<QString>& preferredContentType) {
  // The order is the order of the attempts: the caller's type, the type by extension, two common
  // ones, and last none, which sends the file without a stated type.
  const std::optional<QString> all[] = {preferredContentType, audioTypeByExtension(fileName),
                                        QStringLiteral("audio/aac"), QStringLiteral("audio/mp4"),
                                        std::nullopt};
  QList<std::optional<QString>> candidates;
  for (const std::optional<QString>& candidate : all) {
    // Skipping repeats avoids uploading twice with the same type. "v.m4a" with audio/webm
    // preferred gives webm, mp4, aac, none; without a preference it gives none, mp4, aac, as the
    // empty preference comes first.
    if (!candidates.contains(candidate)) candidates << candidate;
  }
  return candidates;
}

// Each member is searched for its own word only: {"error":"Unsupported codec"} is a format
// refusal, but {"details":"unsupported"} is not. Both are lower-cased first, so letter case does
// not matter.
bool ApiService::_isUnsupportedAudioFormat(const Json& body) {
  if (!body.is_object()) return false;
  return loweredText(body, "details").contains(QLatin1String("nepodporov")) ||
         loweredText(body, "error").contains(QLatin1String("unsupported"));
}

QCoro::Task<Json> ApiService::createComment(qint64 eventId, QString text) {
  try {
    http::RequestOptions options = jsonRequest("POST", commentsPath(eventId),
                                               Json{{"sType", "text"}, {"sNote", json::str(text)}});
    const http::HttpResponse response = co_await send(std::move(options));
    if (!statusIs(response, {200, 201}) || !hasBody(response)) unexpectedResponse(response);
    co_return response.data;
  } catch (...) {
    logFailureWithResponse("❌ Error creating comment: ", std::current_exception());
    throw;
  }
}

QCoro::Task<Json> ApiService::createAudioComment(qint64 eventId, QString filePath,
                                                 qint64 durationMs, QString clientId,
                                                 std::optional<QString> preferredContentType) {
  // The copy lives in the coroutine frame, so the flag can still be read after an await without
  // going through `this`.
  const auto alive = _alive;
  try {
    const QString path = QStringLiteral("/api/v2/event/%1/audio").arg(eventId);
    const QString fileName = http::uploadFileName(filePath);
    // A malformed type fails here, before anything is uploaded.
    if (preferredContentType && !isMediaType(*preferredContentType)) {
      throw std::invalid_argument("not a media type: " + preferredContentType->toStdString());
    }
    const QList<std::optional<QString>> candidates =
        _audioMimeCandidates(fileName, preferredContentType);
    ORVIK_DEBUG_LOG(QStringLiteral("📤 Uploading audio comment %1 (%2 bytes) to event %3")
                        .arg(fileName)
                        .arg(QFileInfo(filePath).size())
                        .arg(eventId));

    for (qsizetype attempt = 0; attempt < candidates.size(); ++attempt) {
      // Checked at the start of each round because the service may have gone during the previous
      // upload; the code below uses `_client` and send.
      if (!*alive) throw ObjectGone("the server client was closed during an upload");
      const std::optional<QString>& candidate = candidates[attempt];
      // Built anew for each attempt, since the previous form was moved away with its request. The
      // duration and client id stay the same, only the content type changes.
      http::FormData form;
      form.fields = {{QStringLiteral("nDurationMs"), QString::number(durationMs)},
                     {QStringLiteral("sClientId"), clientId}};
      form.files = {{QStringLiteral("file"),
                     http::FormFile::fromPath(filePath, fileName,
                                              candidate ? candidate->toLatin1() : QByteArray())}};
      http::RequestOptions options = request("POST", path);
      options.body = std::move(form);
      // Rejections of the format come back as answers to inspect; a 401 is not about the format
      // and still goes through the token refresh.
      options.acceptStatus = [](int status) { return status < 500 && status != 401; };
      // `options` is moved into send, so a copy with its address resolved is kept for the
      // RequestFailure that may have to be built from the answer.
      http::RequestOptions sent = options;
      sent.uri = _client->resolve(sent);
      const http::HttpResponse response = co_await send(std::move(options));

      // An answer without a status counts as 0 and so goes to unexpectedResponse below, as does a
      // 200 with an empty body.
      const int status = response.statusCode.value_or(0);
      if ((status == 200 || status == 201) && hasBody(response)) co_return response.data;
      if (status < 400) unexpectedResponse(response);
      // acceptStatus let this 4xx through as a plain answer, so the failure that send would
      // otherwise have thrown is made here by hand.
      http::RequestFailure rejection(sent, response, http::FailureKind::badResponse,
                                     QStringLiteral("status %1").arg(status));
      const bool last = attempt + 1 == candidates.size();
      // Another type is tried only when the server complained about the format; a 404 for the
      // event ends the loop at once. With four candidates, attempt 3 is the last and its refusal
      // is thrown.
      if (last || !_isUnsupportedAudioFormat(response.data)) throw rejection;
      ORVIK_DEBUG_LOG(QStringLiteral("📡 Audio format %1 refused (%2), trying the next one")
                          .arg(candidate.value_or(QStringLiteral("(by extension)")))
                          .arg(status));
    }
    throw std::logic_error("no content-type candidate");  // the list always holds one
  } catch (...) {
    logFailureWithResponse("❌ Error creating audio comment: ", std::current_exception());
    throw;
  }
}

QCoro::Task<Json> ApiService::createSoundComment(qint64 eventId, QString soundId) {
  try {
    http::RequestOptions options = jsonRequest(
        "POST", commentsPath(eventId), Json{{"type", "sound"}, {"soundId", json::str(soundId)}});
    const http::HttpResponse response = co_await send(std::move(options));
    // The status is not compared here, unlike in createComment; the answer goes through objectBody
    // instead.
    co_return objectBody(response);
  } catch (...) {
    ORVIK_DEBUG_LOG(QStringLiteral("❌ Error creating sound comment: ") + currentFailureText());
    throw;
  }
}
