// Gallery endpoints of ApiService: the gallery list, the one-request upload of an image (or any
// small file), the chunked video upload and linking an item to another event.

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

#include "config/api_config.h"
#include "models/diary/attachment.h"
#include "services/api/api_endpoint_helpers.h"
#include "services/api/api_service.h"
#include "utils/object_gone.h"

using namespace api_endpoints;
using namespace std::chrono_literals;

namespace {

const QString kVideoUploadPath = QStringLiteral("/data/video-upload");

// "data"."<key>" of an answer, which must be an integer.
qint64 integerInData(const Json& body, const char* key) {
  // A body or "data" that is not an object becomes a null pointer here, so every malformed shape
  // ends in the one throw below.
  const Json* data = body.is_object() ? record_json::member(body, "data") : nullptr;
  const Json* value = data && data->is_object() ? record_json::member(*data, key) : nullptr;
  // Strict about the kind: 12 passes, while "12" and 12.0 are refused rather than converted.
  if (!value || !value->is_number_integer()) {
    throw RecordTypeError(std::string("the answer's \"") + key + "\" must be an integer.");
  }
  return value->get<qint64>();
}

QString textInData(const Json& body, const char* key) {
  const Json* data = body.is_object() ? record_json::member(body, "data") : nullptr;
  const Json* value = data && data->is_object() ? record_json::member(*data, key) : nullptr;
  if (!value || !value->is_string()) {
    throw RecordTypeError(std::string("the answer's \"") + key + "\" must be a text.");
  }
  return QString::fromStdString(value->get<std::string>());
}

}  // namespace

// Only the text after the last dot counts, in any letter case: "trip.day1.MOV" gives "mov" and so
// video/quicktime. A name without a dot or with another extension falls back to video/mp4; the
// file's content is not looked at.
QString ApiService::_mimeTypeFromVideoName(const QString& name) {
  const qsizetype dot = name.lastIndexOf(u'.');
  const QString extension = dot < 0 ? QString() : name.mid(dot + 1).toLower();
  if (extension == QLatin1String("webm")) return QStringLiteral("video/webm");
  if (extension == QLatin1String("mov")) return QStringLiteral("video/quicktime");
  return QStringLiteral("video/mp4");
}

// Asks for one page from offset 0, so at most `limit` items are requested and nothing fetches the
// rest. `answer` decides what a missing list means: with ListAnswer::whole it is an error,
// otherwise it reads as an empty gallery. A body of the wrong shape throws in both modes.
QCoro::Task<QList<Attachment>> ApiService::fetchAttachments(int limit, ListAnswer answer) {
  try {
    http::RequestOptions options = request("GET", QStringLiteral("/data/attachments"));
    options.query = {{QStringLiteral("limit"), QString::number(limit)},
                     {QStringLiteral("offset"), QStringLiteral("0")},
                     {QStringLiteral("includeEvent"), QStringLiteral("true")}};
    const http::HttpResponse response = co_await send(std::move(options));
    QList<Attachment> attachments;
    if (response.statusCode != 200 || !hasBody(response)) {
      if (answer == ListAnswer::whole) unexpectedResponse(response);
      co_return attachments;
    }
    record_json::requireObject(response.data, "gallery answer");
    const Json* data = record_json::member(response.data, "data");
    if (!data) throw RecordTypeError("gallery answer: \"data\" is missing.");
    record_json::requireObject(*data, "gallery answer data");
    if (const Json* list = record_json::member(*data, "attachments")) {
      if (!list->is_array())
        throw RecordTypeError("gallery answer: \"attachments\" must be a list.");
      for (const Json& entry : *list) attachments << Attachment::fromJson(entry);
    } else if (answer == ListAnswer::whole) {
      throw RecordTypeError("gallery answer: \"attachments\" is missing.");
    }
    co_return attachments;
  } catch (...) {
    ORVIK_DEBUG_LOG(QStringLiteral("❌ Error fetching attachments: ") + currentFailureText());
    throw;
  }
}

// The optional name is used twice, as the form field sName and as the name handed to the file
// part. Without one the field is left out and the file part gets an empty name. The result is the
// id the server gave the new attachment.
QCoro::Task<qint64> ApiService::uploadAttachment(qint64 eventId, QString filePath,
                                                 std::optional<QString> name) {
  try {
    http::FormData form;
    if (name) form.fields = {{QStringLiteral("sName"), *name}};
    form.files = {
        {QStringLiteral("file"), http::FormFile::fromPath(filePath, name.value_or(QString()))}};
    http::RequestOptions options =
        request("POST", QStringLiteral("/data/attachments/%1").arg(eventId));
    options.body = std::move(form);
    const http::HttpResponse response = co_await send(std::move(options));
    if (!statusIs(response, {200, 201}) || !hasBody(response)) unexpectedResponse(response);
    co_return integerInData(response.data, "attachmentId");
  } catch (...) {
    ORVIK_DEBUG_LOG(QStringLiteral("❌ Error uploading attachment: ") + currentFailureText());
    throw;
  }
}

// Runs three steps in a fixed order: init announces the size and chunk count and yields the upload
// id, the chunks go out one after another under that id, and finalize ties the result to the event
// and yields the attachment id. A failure in any step ends the upload with an exception; nothing
// here resumes it.
QCoro::Task<qint64> ApiService::uploadVideo(qint64 eventId, QString filePath, QString name,
                                            UploadProgress onProgress) {
  // A copy held by the coroutine itself, so the flag can still be read after a co_await during
  // which this object was destroyed. `stillOpen` reads only this copy and must run before members
  // are used again.
  const auto alive = _alive;
  const auto stillOpen = [&alive] {
    if (!*alive) throw ObjectGone("the server client was closed during an upload");
  };
  try {
    const QFileInfo info(filePath);
    if (!info.isFile()) {
      throw std::runtime_error("cannot read " + http::uploadFileName(filePath).toStdString() +
                               ": no such file");
    }
    const qint64 size = info.size();
    // Rounds up so that a partial last chunk is counted. With a chunk size of 10, a size of 25
    // gives (25 + 9) / 10 = 3 and a size of 20 gives 2. An empty file gives 0, and the loop below
    // does not run.
    const qint64 chunks = (size + kVideoChunkSize - 1) / kVideoChunkSize;

    http::RequestOptions init =
        jsonRequest("POST", kVideoUploadPath + QStringLiteral("?action=init"),
                    Json{{"originalName", json::str(name)},
                         {"mimeType", json::str(_mimeTypeFromVideoName(name))},
                         {"totalSize", size},
                         {"totalChunks", chunks}});
    init.receiveTimeout = 60s;
    const http::HttpResponse initAnswer = co_await send(std::move(init));
    if (initAnswer.statusCode != 201) {
      throw std::runtime_error("Video init failed: " +
                               std::to_string(initAnswer.statusCode.value_or(0)));
    }
    const QString uploadId = textInData(initAnswer.data, "uploadId");

    {
      // One handle for the whole upload; each chunk is read right before it goes out and released
      // after, so a video is never held in memory whole.
      QFile file(filePath);
      if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("cannot read " + http::uploadFileName(filePath).toStdString() +
                                 ": " + file.errorString().toStdString());
      }
      for (qint64 index = 0; index < chunks; ++index) {
        stillOpen();
        // Full chunks except perhaps the last: with size 25 and chunk size 10, index 2 gives
        // min(25 - 20, 10) = 5.
        const qint64 length = std::min(size - index * kVideoChunkSize, kVideoChunkSize);
        const QByteArray chunk = file.read(length);
        // The size was measured before init and announced to the server, so a short read means the
        // file no longer matches what was promised.
        if (chunk.size() != length) {
          throw std::runtime_error("cannot read " + http::uploadFileName(filePath).toStdString() +
                                   ": the file changed during the upload");
        }
        http::StreamBody body;
        // The lambda holds its own reference to the bytes, so they outlive this scope if needed.
        // Each call returns a new device that starts at the first byte.
        body.open = [chunk]() -> std::unique_ptr<QIODevice> {
          auto buffer = std::make_unique<QBuffer>();
          buffer->setData(chunk);
          buffer->open(QIODevice::ReadOnly);
          return buffer;
        };
        body.length = length;
        body.contentType = "application/octet-stream";
        http::RequestOptions options =
            request("POST", kVideoUploadPath + QStringLiteral("?action=chunk"));
        options.body = std::move(body);
        options.headers.set("X-Upload-Id", uploadId.toUtf8());
        // Counts from 0, so the last chunk carries `chunks` - 1.
        options.headers.set("X-Chunk-Index", QByteArray::number(index));
        options.headers.set("Content-Length", QByteArray::number(length));
        options.sendTimeout = 120s;
        options.receiveTimeout = 120s;
        co_await send(std::move(options));
        // Reported after a chunk is answered: with three chunks the values are about 0.33, 0.67
        // and 1.0. The 1.0 comes before finalize, so it does not yet mean that the video is
        // stored.
        if (onProgress) onProgress(static_cast<double>(index + 1) / static_cast<double>(chunks));
      }
    }

    // The loop checks only before each chunk, so the wait for the last one, or for init when there
    // are no chunks, is covered here.
    stillOpen();
    http::RequestOptions finalize = jsonRequest(
        "POST", kVideoUploadPath + QStringLiteral("?action=finalize"),
        Json{{"uploadId", json::str(uploadId)}, {"eventId", eventId}, {"sName", json::str(name)}});
    finalize.receiveTimeout = 60s;
    const http::HttpResponse finalAnswer = co_await send(std::move(finalize));
    if (finalAnswer.statusCode != 201) {
      throw std::runtime_error("Video finalize failed: " +
                               std::to_string(finalAnswer.statusCode.value_or(0)));
    }
    co_return integerInData(finalAnswer.data, "attachmentId");
  } catch (...) {
    ORVIK_DEBUG_LOG(QStringLiteral("❌ Error uploading video: ") + currentFailureText());
    throw;
  }
}

// Linking twice succeeds: 201 and 409 both return the body of the answer, so the caller need not
// know whether the link was new.
QCoro::Task<Json> ApiService::linkAttachmentToEvent(qint64 attachmentId, qint64 eventId) {
  try {
    std::optional<http::HttpResponse> answer;
    // An inner try of its own, so that an accepted 409 does not reach the outer handler and get
    // logged as an error.
    try {
      answer =
          co_await send(request("PUT", ApiConfig::linkAttachmentEndpoint(eventId, attachmentId)));
    } catch (const http::RequestFailure& failure) {
      // Already linked: the server's answer says so, and the item is where the caller wants it.
      if (failure.statusCode() != 409) throw;
      answer = failure.response();
    }
    // Also catches statuses that `send` returns without throwing; even a 200 is unexpected here.
    if (answer->statusCode != 201 && answer->statusCode != 409) unexpectedResponse(*answer);
    co_return objectBody(*answer);
  } catch (...) {
    ORVIK_DEBUG_LOG(QStringLiteral("❌ Error linking attachment: ") + currentFailureText());
    throw;
  }
}
