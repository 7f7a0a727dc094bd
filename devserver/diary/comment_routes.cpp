// Comments of diary events: text, recorded voice and sounds of the library.
//
//   POST /api/v2/event/<id>/comments {"sType": "text", "sNote"}      -> 201 {"data": comment}
//   POST /api/v2/event/<id>/comments {"type": "sound", "soundId"}    -> 201 {"data": comment}
//   POST /api/v2/event/<id>/audio    multipart "file", "nDurationMs", "sClientId"
//        -> 201 {"data": comment}; the same client id again answers 200 with the stored comment;
//           415 {"error": "Unsupported audio format", "details": "Nepodporovaný formát …"} for a
//           file part of another content type than the audio types below
//
// Every route needs a valid access token (401 otherwise).

#include "devserver/multipart.h"
#include "devserver/route_helpers.h"

namespace devserver {

namespace {

using namespace routes;

// Counted in QString units, on the text as it was sent.
constexpr qsizetype kMaxCommentLength = 5000;
// 20 MiB, or 20,971,520 bytes. The product still fits an int.
constexpr qsizetype kMaxAudioBytes = 20 * 1024 * 1024;

// The audio formats the server can play back to every client.
const QStringList& acceptedAudioTypes() {
  // Built once, at the first call, and shared after that. Entries have to be in lower case and
  // without parameters, because the type is brought to that form before it is looked up.
  static const QStringList types{
      QStringLiteral("audio/mp4"),  QStringLiteral("audio/aac"),  QStringLiteral("audio/mpeg"),
      QStringLiteral("audio/webm"), QStringLiteral("audio/wav"),  QStringLiteral("audio/ogg"),
      QStringLiteral("audio/opus"), QStringLiteral("audio/flac"), QStringLiteral("audio/x-m4a")};
  return types;
}

DevComment newComment(DiaryStore& diary, const DevUser& user, QString type) {
  DevComment comment;
  // Takes the next comment id, so call this only after all checks have passed. The callers do so,
  // and a refused request uses up no id.
  comment.id = diary.nextCommentId();
  comment.personId = user.id;
  // The name is copied into the comment as it is now, with the username in place of a person's
  // name that is not known.
  comment.name = diary.personName(user.id).value_or(user.username);
  comment.type = std::move(type);
  comment.insertedUtc = QDateTime::currentDateTimeUtc();
  return comment;
}

QHttpServerResponse store(DiaryStore& diary, DevEvent& event, DevComment comment) {
  // The list gets a copy, and the answer is made from the local comment, so no reference into the
  // event's list is held across touchEvent. All three kinds of comment end here, which keeps their
  // order of steps and their 201 the same.
  event.comments << comment;
  diary.touchEvent(event.id);
  return jsonResponse({{"data", diary.commentJson(comment)}}, 201);
}

QHttpServerResponse createComment(DevServer& server, const DevRequest& request,
                                  const DevUser& user) {
  DiaryStore& diary = server.store().diary();
  const std::optional<qint64> id = idArg(request);
  // An id that does not parse gives null as well, so it gets the same 404 as an unknown event.
  DevEvent* event = id ? diary.event(*id) : nullptr;
  if (!event) return errorResponse(404, QStringLiteral("Event not found"));
  const std::optional<Json> body = request.jsonObject();
  if (!body) return errorResponse(400, QStringLiteral("a JSON object is required"));

  // The two kinds are told apart by different members, "type" for a sound and "sType" for a text.
  // The sound is tested first, so a body with both becomes a sound. A missing member compares as
  // unequal and falls through to the 400 at the end.
  if (textMember(*body, "type") == QStringLiteral("sound")) {
    const std::optional<QString> soundId = textMember(*body, "soundId");
    if (!soundId || soundId->trimmed().isEmpty()) {
      return errorResponse(400, QStringLiteral("soundId is required"));
    }
    DevComment comment = newComment(diary, user, QStringLiteral("sound"));
    comment.soundId = *soundId;
    return store(diary, *event, std::move(comment));
  }
  if (textMember(*body, "sType") == QStringLiteral("text")) {
    const std::optional<QString> note = textMember(*body, "sNote");
    // Trimming serves only the test for a blank note. The note is stored as sent, and its
    // surrounding spaces count towards the limit.
    if (!note || note->trimmed().isEmpty() || note->size() > kMaxCommentLength) {
      return errorResponse(
          400, QStringLiteral("sNote must be a text of 1 to %1 characters").arg(kMaxCommentLength));
    }
    DevComment comment = newComment(diary, user, QStringLiteral("text"));
    comment.note = *note;
    return store(diary, *event, std::move(comment));
  }
  return errorResponse(400, QStringLiteral("a text or sound comment is expected"));
}

QHttpServerResponse createAudioComment(DevServer& server, const DevRequest& request,
                                       const DevUser& user) {
  DiaryStore& diary = server.store().diary();
  const std::optional<qint64> id = idArg(request);
  DevEvent* event = id ? diary.event(*id) : nullptr;
  if (!event) return errorResponse(404, QStringLiteral("Event not found"));
  const std::optional<MultipartBody> form =
      parseMultipart(request.header("Content-Type"), request.http.body());
  const MultipartPart* file = form ? form->part(QStringLiteral("file")) : nullptr;
  if (!file || !file->fileName || file->body.isEmpty()) {
    return errorResponse(400, QStringLiteral("an audio file under \"file\" is required"));
  }
  if (file->body.size() > kMaxAudioBytes) {
    return errorResponse(413, QStringLiteral("the recording is too large"));
  }
  // Parameters are cut off and the case is lowered: "audio/webm; codecs=opus" becomes
  // "audio/webm", which is in the list. Without this, such a recording would be refused.
  const QString type =
      QString::fromLatin1(file->contentType).section(u';', 0, 0).trimmed().toLower();
  // The content type alone decides here and the file extension is not consulted, so a file without
  // a type is refused too.
  if (!acceptedAudioTypes().contains(type)) {
    return jsonResponse({{"error", "Unsupported audio format"},
                         {"details", QStringLiteral("Nepodporovaný formát zvuku: %1")
                                         .arg(type.isEmpty() ? QStringLiteral("(žádný)") : type)
                                         .toStdString()}},
                        415);
  }
  // A form without nDurationMs is accepted and stores 0. A field that is there must parse, so
  // "12.5", "-1" and an empty text give 400.
  qint64 durationMs = 0;
  if (const std::optional<QString> duration = form->field(QStringLiteral("nDurationMs"))) {
    bool ok = false;
    durationMs = duration->toLongLong(&ok);
    if (!ok || durationMs < 0) {
      return errorResponse(400, QStringLiteral("nDurationMs must be a whole number"));
    }
  }
  // A missing id becomes an empty one, which skips the search below. Otherwise all recordings sent
  // without an id would be taken for the same one.
  const QString clientId = form->field(QStringLiteral("sClientId")).value_or(QString());
  if (!clientId.isEmpty()) {
    // A client that did not see the answer sends the recording again: it is one comment.
    for (const DevComment& existing : event->comments) {
      // A match needs the same event, the same person and the same client id, so two people may
      // use the same id. The search comes before newComment, so a repeat takes no new id and
      // stores no second file.
      if (existing.clientId == clientId && existing.personId == user.id) {
        return jsonResponse({{"data", diary.commentJson(existing)}});
      }
    }
  }
  DevComment comment = newComment(diary, user, QStringLiteral("audio"));
  comment.clientId = clientId;
  // The comment id in the path keeps recordings with the same file name apart: comment 42 gets a
  // path that starts with "/media/audio/42_".
  const QString path =
      QStringLiteral("/media/audio/%1_%2").arg(comment.id).arg(safeFileName(*file->fileName));
  // Stored under the shortened type, which is then the type the media route answers with. The file
  // goes in before the comment that refers to it.
  diary.putMedia(path, DevMedia{file->body, type.toLatin1()});
  comment.audio = DevCommentAudio{path, type, durationMs, file->body.size(), *file->fileName};
  return store(diary, *event, std::move(comment));
}

}  // namespace

// Both handlers find the user first and pass it on, so the comment is written under the owner of
// the token and not under anyone named in the body. They refer to server, which must outlive them.
void registerCommentRoutes(DevServer& server) {
  server.addRoute(Method::Post, QStringLiteral("/api/v2/event/<arg>/comments"),
                  [&server](const DevRequest& request) {
                    const DevUser* user = server.authorizedUser(request);
                    if (!user) return unauthorized();
                    return createComment(server, request, *user);
                  });
  server.addRoute(Method::Post, QStringLiteral("/api/v2/event/<arg>/audio"),
                  [&server](const DevRequest& request) {
                    const DevUser* user = server.authorizedUser(request);
                    if (!user) return unauthorized();
                    return createAudioComment(server, request, *user);
                  });
}

}  // namespace devserver
