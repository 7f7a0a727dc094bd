// The gallery: attachments, their upload (whole or as a chunked video), links to events, and the
// media files themselves.
//
//   GET  /data/attachments?limit&offset&includeEvent -> {"data": {"attachments": [...], "total"}},
//                                                       newest first
//   POST /data/attachments/<eventId>  multipart "file" and optional "sName"
//                                     -> 201 {"data": {"attachmentId"}}
//   PUT  /data/attachments/<eventId>/<attachmentId>   -> 201 {"success": true, "data": {"nEventId",
//   "nAttachmentId"}};
//                                                       409 {"error"} when already linked
//   POST /data/video-upload?action=init     {"originalName", "mimeType", "totalSize",
//   "totalChunks"}
//                                           -> 201 {"data": {"uploadId"}}
//   POST /data/video-upload?action=chunk    raw bytes, "X-Upload-Id", "X-Chunk-Index"
//                                           -> 200 {"data": {"uploadId", "chunkIndex", "received"}}
//   POST /data/video-upload?action=finalize {"uploadId", "eventId", "sName"}
//                                           -> 201 {"data": {"attachmentId"}}, once every chunk
//                                              arrived and they add up to the announced size
//   GET  /media/<kind>/<file>  the stored file (a chat image's full size: /media/<file>); the
//                              access token as a bearer header or "token="; one "Range: bytes="
//                              range answers 206 with that part, or 416
//
// Every route needs a valid access token (401 otherwise). An upload belongs to the user who opened
// it.

#include "devserver/multipart.h"
#include "devserver/route_helpers.h"

namespace devserver {

namespace {

// One "bytes=" range of a file of `size` bytes as [first, last]; none when the header asks for
// none this server serves (no header, several ranges, another unit); first > last when it cannot
// be satisfied.
std::optional<std::pair<qint64, qint64>> requestedMediaRange(const QByteArray& header,
                                                             qint64 size) {
  // Takes the header apart in stages. For a file of 1000 bytes, "bytes=200-299" gives {200, 299},
  // "bytes=900-" gives {900, 999} and "bytes=-300" gives {700, 999}. An empty header fails the
  // prefix test here and so ends up as the whole file. Both ends are inclusive throughout.
  const QByteArray value = header.trimmed();
  if (!value.startsWith("bytes=") || value.contains(',')) return std::nullopt;
  const QByteArray range = value.mid(6).trimmed();
  const qsizetype dash = range.indexOf('-');
  // A value without a dash, such as "bytes=500", is malformed, and the caller then sends the whole
  // file instead of an error.
  if (dash < 0) return std::nullopt;
  bool okFirst = true;
  bool okLast = true;
  const QByteArray firstText = range.left(dash).trimmed();
  const QByteArray lastText = range.mid(dash + 1).trimmed();
  if (firstText.isEmpty()) {  // the last n bytes
    // "bytes=-" leaves an empty text that does not parse, and "bytes=--5" parses to -5. Both count
    // as malformed, so the header is ignored.
    const qint64 n = lastText.toLongLong(&okLast);
    if (!okLast || n < 0) return std::nullopt;
    // {1, 0} is the marker for a range that cannot be satisfied: first is above last, which
    // mediaResponse turns into 416. Asking for the last 0 bytes is such a case.
    if (n == 0) return std::pair<qint64, qint64>{1, 0};
    // A suffix longer than the file means all of it: with 1000 bytes, "bytes=-5000" gives max(0,
    // -4000) and so {0, 999}. An empty file gives {0, -1}, which again has first above last and is
    // refused with 416.
    return std::pair<qint64, qint64>{std::max<qint64>(0, size - n), size - 1};
  }
  const qint64 first = firstText.toLongLong(&okFirst);
  qint64 last = lastText.isEmpty() ? size - 1 : lastText.toLongLong(&okLast);
  if (!okFirst || !okLast || first < 0) return std::nullopt;
  // This test must come before the one for last < first. "bytes=2000-" on 1000 bytes has last =
  // 999, so the other test would catch it first and answer with the whole file instead of 416. An
  // empty file ends here for any valid first.
  if (first >= size) return std::pair<qint64, qint64>{1, 0};
  // Reversed ends such as "bytes=300-200" are a malformed header, not an unsatisfiable one, so the
  // whole file is sent.
  if (last < first) return std::nullopt;
  // An end past the file is cut to the last byte: "bytes=900-5000" on 1000 bytes becomes {900,
  // 999}.
  return std::pair<qint64, qint64>{first, std::min(last, size - 1)};
}

// The whole file, or with a satisfiable Range header its part as 206 (a player seeks so), or 416.
QHttpServerResponse mediaResponse(const DevMedia& media, const QByteArray& rangeHeader) {
  // An upload may carry no content type, and then the generic binary type is sent in its place.
  const QByteArray type =
      media.contentType.isEmpty() ? QByteArray("application/octet-stream") : media.contentType;
  const qint64 size = media.bytes.size();
  const std::optional<std::pair<qint64, qint64>> range = requestedMediaRange(rangeHeader, size);
  if (!range) {
    QHttpServerResponse whole(type, media.bytes);
    // Announced on the full answer too, so that a client which sent no Range learns that it can
    // ask for parts.
    whole.setHeader("Accept-Ranges", "bytes");
    return whole;
  }
  // Catches both {1, 0} and the {0, -1} of an empty file. It has to run before the part is cut,
  // since the length below assumes first <= last.
  if (range->first > range->second) {
    QHttpServerResponse refused(QHttpServerResponse::StatusCode::RequestRangeNotSatisfiable);
    refused.setHeader("Content-Range", "bytes */" + QByteArray::number(size));
    return refused;
  }
  // Both ends are inclusive, hence the + 1: {200, 299} cuts 299 - 200 + 1 = 100 bytes, and
  // Content-Range below reads "bytes 200-299/1000".
  QHttpServerResponse part(type, media.bytes.mid(range->first, range->second - range->first + 1),
                           QHttpServerResponse::StatusCode::PartialContent);
  part.setHeader("Accept-Ranges", "bytes");
  part.setHeader("Content-Range", "bytes " + QByteArray::number(range->first) + '-' +
                                      QByteArray::number(range->second) + '/' +
                                      QByteArray::number(size));
  return part;
}

using namespace routes;

// 64 MiB, or 67,108,864 bytes, for a file sent whole in a multipart form. A chunked video is held
// to DiaryStore::kMaxVideoBytes instead.
constexpr qint64 kMaxFileBytes = 64LL * 1024 * 1024;
// A larger limit is refused with 400, not cut down to this value.
constexpr int kMaxGalleryPage = 500;

// The kind the gallery files an upload under: by its content type, else by its extension.
QString mediaKind(const QByteArray& contentType, const QString& fileName) {
  // The content type wins over the name: "clip.mp4" sent as "audio/mp4" is filed as audio. It is
  // lowered first because the prefixes are compared case-sensitively.
  const QString type = QString::fromLatin1(contentType).toLower();
  if (type.startsWith(QLatin1String("video/"))) return QStringLiteral("video");
  if (type.startsWith(QLatin1String("audio/"))) return QStringLiteral("audio");
  if (type.startsWith(QLatin1String("image/"))) return QStringLiteral("image");
  // Reached when the type is missing or generic, such as "application/octet-stream". A name that
  // matches neither list falls through to "image", so the function has an answer for every file.
  const QString extension = extensionOf(fileName);
  if (QStringList{"mp4", "mov", "avi", "webm"}.contains(extension)) return QStringLiteral("video");
  if (QStringList{"m4a", "aac", "mp3", "wav", "ogg", "opus", "flac"}.contains(extension)) {
    return QStringLiteral("audio");
  }
  return QStringLiteral("image");
}

QHttpServerResponse listAttachments(DevServer& server, const DevRequest& request) {
  const QUrlQuery query = queryOf(request);
  // The flags start as true because a missing parameter skips toInt and takes its default. A
  // parameter that is present but is no number, even an empty one, sets its flag to false and
  // leads to 400.
  bool limitOk = true, offsetOk = true;
  const int limit = query.hasQueryItem(QStringLiteral("limit"))
                        ? query.queryItemValue(QStringLiteral("limit")).toInt(&limitOk)
                        : 50;
  const int offset = query.hasQueryItem(QStringLiteral("offset"))
                         ? query.queryItemValue(QStringLiteral("offset")).toInt(&offsetOk)
                         : 0;
  if (!limitOk || !offsetOk || limit < 1 || limit > kMaxGalleryPage || offset < 0) {
    return errorResponse(
        400, QStringLiteral("limit must be 1 to %1 and offset at least 0").arg(kMaxGalleryPage));
  }
  const DiaryStore& diary = server.store().diary();
  const QList<const DevAttachment*> all = diary.attachments();
  Json list = Json::array();
  // Starting at offset and stopping at limit entries gives one page: with 120 attachments, offset
  // 50 and limit 50 take indexes 50 to 99. An offset past the end gives an empty list, not an
  // error. The cast to size_t is sound because limit is at least 1 here.
  for (qsizetype i = offset; i < all.size() && list.size() < size_t(limit); ++i) {
    list.push_back(diary.attachmentJson(*all[i]));
  }
  // The total counts the whole gallery, not the page, so a client can work out whether more pages
  // follow.
  return jsonResponse({{"data", {{"attachments", list}, {"total", all.size()}}}});
}

QHttpServerResponse uploadAttachment(DevServer& server, const DevRequest& request,
                                     const DevUser& user) {
  DiaryStore& diary = server.store().diary();
  // An id that does not parse and an id without an event get the same 404. The test of eventId
  // also protects the dereferences further down.
  const std::optional<qint64> eventId = idArg(request);
  if (!eventId || !diary.event(*eventId))
    return errorResponse(404, QStringLiteral("Event not found"));
  const std::optional<MultipartBody> form =
      parseMultipart(request.header("Content-Type"), request.http.body());
  // The pointer leads into form, so form has to live until the body has been copied into the
  // DevMedia below. A body that is no valid multipart form gives null and ends in the 400.
  const MultipartPart* file = form ? form->part(QStringLiteral("file")) : nullptr;
  // A part without a file name is an ordinary form field, not a file, and is refused just like an
  // empty one.
  if (!file || !file->fileName || file->body.isEmpty()) {
    return errorResponse(400, QStringLiteral("a file under \"file\" is required"));
  }
  if (file->body.size() > kMaxFileBytes) {
    return errorResponse(413, QStringLiteral("the file is too large"));
  }
  // The title is the sName field if it was sent and the name of the file otherwise. An sName that
  // was sent empty is replaced by the file name two lines below.
  const QString name = form->field(QStringLiteral("sName")).value_or(*file->fileName);
  DevAttachment attachment;
  attachment.name = name.isEmpty() ? *file->fileName : name;
  // The name comes from the client, so it goes through safeFileName before it is used for the
  // stored file. The title above keeps the text as it was sent.
  attachment.file = safeFileName(*file->fileName);
  attachment.personName = server.store().diary().personName(user.id).value_or(user.username);
  attachment.mediaType = mediaKind(file->contentType, *file->fileName);
  attachment.mimeType = QString::fromLatin1(file->contentType);
  attachment.eventIds = {*eventId};
  // The id is read from the returned record, because the local attachment has been moved from by
  // then.
  const DevAttachment& stored =
      diary.addAttachment(std::move(attachment), DevMedia{file->body, file->contentType});
  return jsonResponse({{"data", {{"attachmentId", stored.id}}}}, 201);
}

QHttpServerResponse linkAttachment(DevServer& server, const DevRequest& request) {
  DiaryStore& diary = server.store().diary();
  // The indexes follow the order of the <arg> parts in the route: 0 is the event, 1 is the
  // attachment.
  const std::optional<qint64> eventId = idArg(request, 0);
  const std::optional<qint64> attachmentId = idArg(request, 1);
  DevEvent* event = eventId ? diary.event(*eventId) : nullptr;
  DevAttachment* attachment = attachmentId ? diary.attachment(*attachmentId) : nullptr;
  if (!event || !attachment) {
    return errorResponse(404, QStringLiteral("Event or attachment not found"));
  }
  // Checked before anything is changed, so repeating the request cannot put the same id into the
  // lists twice.
  if (attachment->eventIds.contains(*eventId)) {
    return errorResponse(409, QStringLiteral("The attachment is already linked to this event"));
  }
  // The link is kept on both sides, in the attachment and in the event, and the two lists have to
  // change together. Nothing between the checks and these lines can fail halfway.
  attachment->eventIds << *eventId;
  event->attachmentIds << *attachmentId;
  diary.touchEvent(*eventId);
  return jsonResponse(
      {{"success", true}, {"data", {{"nEventId", *eventId}, {"nAttachmentId", *attachmentId}}}},
      201);
}

QHttpServerResponse videoInit(DevServer& server, const DevRequest& request, const DevUser& user) {
  const std::optional<Json> body = request.jsonObject();
  // Each member is read only if the body is a JSON object, so a missing body, a missing member and
  // one of the wrong kind all meet in the single 400 below.
  const std::optional<QString> name = body ? textMember(*body, "originalName") : std::nullopt;
  const std::optional<QString> type = body ? textMember(*body, "mimeType") : std::nullopt;
  const std::optional<qint64> size = body ? intMember(*body, "totalSize") : std::nullopt;
  const std::optional<qint64> chunks = body ? intMember(*body, "totalChunks") : std::nullopt;
  if (!name || !type || !size || !chunks) {
    return errorResponse(
        400, QStringLiteral("originalName, mimeType, totalSize and totalChunks are required"));
  }
  // Every chunk carries at least one byte, and an empty video has no chunks.
  if (*size < 0 || *chunks < 0 || *chunks > *size || (*size > 0 && *chunks == 0)) {
    return errorResponse(400, QStringLiteral("totalSize and totalChunks do not fit together"));
  }
  if (*size > DiaryStore::kMaxVideoBytes) {
    return errorResponse(413, QStringLiteral("the video is too large"));
  }
  DevVideoUpload upload;
  upload.userId = user.id;
  upload.originalName = *name;
  upload.mimeType = *type;
  upload.totalSize = *size;
  // The count is narrowed only after the checks above, which keep it between 0 and totalSize, and
  // totalSize at or below kMaxVideoBytes.
  upload.totalChunks = static_cast<int>(*chunks);
  const QString id = server.store().diary().openVideoUpload(std::move(upload));
  return jsonResponse({{"data", {{"uploadId", id.toStdString()}}}}, 201);
}

QHttpServerResponse videoChunk(DevServer& server, const DevRequest& request, const DevUser& user) {
  DevVideoUpload* upload =
      server.store().diary().videoUpload(QString::fromLatin1(request.header("X-Upload-Id")));
  // Another user's upload gets the same 404 as an id that does not exist.
  if (!upload || upload->userId != user.id) {
    return errorResponse(404, QStringLiteral("Unknown upload"));
  }
  bool ok = false;
  const int index = request.header("X-Chunk-Index").toInt(&ok);
  // Keeping every index within 0 to totalChunks - 1 is what lets videoFinalize tell from the
  // number of stored chunks alone that none is missing.
  if (!ok || index < 0 || index >= upload->totalChunks) {
    return errorResponse(
        400, QStringLiteral("X-Chunk-Index must be 0 to %1").arg(upload->totalChunks - 1));
  }
  const QByteArray& bytes = request.http.body();
  if (bytes.isEmpty()) return errorResponse(400, QStringLiteral("an empty chunk"));
  // A chunk may be sent again and then replaces the earlier one. For a new index, value() gives an
  // empty array and so 0 bytes.
  const qint64 replaced = upload->chunks.value(index).size();
  // The old size is taken off before the new one is added. With 60 bytes received and 20 of them
  // in this chunk, sending it again with 25 gives 60 - 20 + 25 = 65. The test runs before any
  // change, so a refused chunk leaves the upload as it was.
  if (upload->receivedBytes - replaced + bytes.size() > upload->totalSize) {
    return errorResponse(400, QStringLiteral("the chunks exceed the announced size"));
  }
  // receivedBytes has to stay equal to the sum of the stored chunk sizes. It changes together with
  // the map, and videoFinalize compares it with the announced size.
  upload->receivedBytes += bytes.size() - replaced;
  upload->chunks.insert(index, bytes);
  return jsonResponse({{"data",
                        {{"uploadId", upload->id.toStdString()},
                         {"chunkIndex", index},
                         {"received", upload->chunks.size()}}}});
}

QHttpServerResponse videoFinalize(DevServer& server, const DevRequest& request,
                                  const DevUser& user) {
  DiaryStore& diary = server.store().diary();
  const std::optional<Json> body = request.jsonObject();
  const std::optional<QString> uploadId = body ? textMember(*body, "uploadId") : std::nullopt;
  const std::optional<qint64> eventId = body ? intMember(*body, "eventId") : std::nullopt;
  if (!uploadId || !eventId) {
    return errorResponse(400, QStringLiteral("uploadId and eventId are required"));
  }
  DevVideoUpload* upload = diary.videoUpload(*uploadId);
  if (!upload || upload->userId != user.id) {
    return errorResponse(404, QStringLiteral("Unknown upload"));
  }
  if (!diary.event(*eventId)) return errorResponse(404, QStringLiteral("Event not found"));
  // Indexes are unique and within range, so an equal count means that each chunk is there. The
  // byte total is compared as well, since a full set of chunks can still be shorter than
  // announced. A refusal leaves the upload open, and the client can send what is missing and
  // finalize again.
  if (upload->chunks.size() != upload->totalChunks || upload->receivedBytes != upload->totalSize) {
    return errorResponse(400, QStringLiteral("%1 of %2 chunks arrived")
                                  .arg(upload->chunks.size())
                                  .arg(upload->totalChunks));
  }
  QByteArray video;
  video.reserve(upload->totalSize);
  // The chunks are joined in the order in which the container yields them, whatever order they
  // arrived in. The video comes out right only if that is ascending index order, so keep this in
  // mind when changing the container's type.
  for (const QByteArray& chunk : upload->chunks) video += chunk;
  // An sName that is missing or no text is not an error here: the original name takes its place,
  // as it does for an empty text below.
  const QString name = body->contains("sName") && (*body)["sName"].is_string()
                           ? textMember(*body, "sName").value()
                           : upload->originalName;
  DevAttachment attachment;
  attachment.name = name.isEmpty() ? upload->originalName : name;
  attachment.file = safeFileName(upload->originalName);
  attachment.personName = diary.personName(user.id).value_or(user.username);
  attachment.mediaType = QStringLiteral("video");
  attachment.mimeType = upload->mimeType;
  attachment.eventIds = {*eventId};
  // Everything still needed from the upload is copied out before closeVideoUpload. After that call
  // the upload pointer must not be used.
  const QByteArray type = upload->mimeType.toLatin1();
  diary.closeVideoUpload(*uploadId);
  const DevAttachment& stored =
      diary.addAttachment(std::move(attachment), DevMedia{std::move(video), type});
  return jsonResponse({{"data", {{"attachmentId", stored.id}}}}, 201);
}

}  // namespace

// The handlers keep a reference to server, so it has to outlive them. Each one checks the access
// token before it looks at the request, which is why the functions above can take a user as given.
void registerAttachmentRoutes(DevServer& server) {
  server.addRoute(Method::Get, QStringLiteral("/data/attachments"),
                  [&server](const DevRequest& request) {
                    if (!server.authorizedUser(request)) return unauthorized();
                    return listAttachments(server, request);
                  });
  server.addRoute(Method::Post, QStringLiteral("/data/attachments/<arg>"),
                  [&server](const DevRequest& request) {
                    const DevUser* user = server.authorizedUser(request);
                    if (!user) return unauthorized();
                    return uploadAttachment(server, request, *user);
                  });
  server.addRoute(Method::Put, QStringLiteral("/data/attachments/<arg>/<arg>"),
                  [&server](const DevRequest& request) {
                    if (!server.authorizedUser(request)) return unauthorized();
                    return linkAttachment(server, request);
                  });
  server.addRoute(
      Method::Post, QStringLiteral("/data/video-upload"), [&server](const DevRequest& request) {
        const DevUser* user = server.authorizedUser(request);
        if (!user) return unauthorized();
        // The three steps share one path and differ in this query value. It is read after the
        // token check, so an unknown action without a valid token answers 401, not 400.
        const QString action = queryOf(request).queryItemValue(QStringLiteral("action"));
        if (action == QLatin1String("init")) return videoInit(server, request, *user);
        if (action == QLatin1String("chunk")) return videoChunk(server, request, *user);
        if (action == QLatin1String("finalize")) {
          return videoFinalize(server, request, *user);
        }
        return errorResponse(400, QStringLiteral("action must be init, chunk or finalize"));
      });
  const auto serveMedia = [&server](const DevRequest& request) {
    bool allowed = server.authorizedUser(request) != nullptr;
    // The query token is tried only when the header did not identify a user. An empty or missing
    // token is turned down without a lookup.
    if (!allowed) {
      const QString token = queryOf(request).queryItemValue(QStringLiteral("token"));
      allowed = !token.isEmpty() && server.store().userForAccessToken(token);
    }
    if (!allowed) return unauthorized();
    // The path itself is the key of the stored file, in the form in which it was put there, such
    // as "/media/audio/...". The query is not part of path(), so a token in the URL does not
    // disturb the lookup.
    const DevMedia* media = server.store().diary().media(request.http.url().path());
    if (!media) return errorResponse(404, QStringLiteral("Not found"));
    return mediaResponse(*media, request.header("Range"));
  };
  // Files by kind ("/media/attachments/…"), and a chat image's full size right under "/media/".
  server.addRoute(Method::Get, QStringLiteral("/media/<arg>/<arg>"), serveMedia);
  server.addRoute(Method::Get, QStringLiteral("/media/<arg>"), serveMedia);
}

}  // namespace devserver
