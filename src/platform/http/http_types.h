#pragma once
// The values the HTTP layer passes around: request options, bodies, responses, and the one failure
// type.
//
// Every body kind can be turned into bytes on the wire more than once, so a request that the error
// interceptor re-sends after a token refresh goes out exactly as it went the first time (files are
// reopened, streams are opened anew through their factory).

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>

#include "utils/error_utils.h"
#include "utils/json.h"

class QIODevice;

namespace http {

class CancelToken;

// Header names compare case-insensitively; the first spelling set is kept and the order of first
// setting is the order on the wire.
class Headers {
 public:
  Headers() = default;
  Headers(std::initializer_list<std::pair<QByteArray, QByteArray>> items);

  std::optional<QByteArray> value(const QByteArray& name) const;
  bool contains(const QByteArray& name) const { return value(name).has_value(); }
  void set(const QByteArray& name, const QByteArray& value);
  void remove(const QByteArray& name);
  // Sets every header of `other`, replacing values of the same name.
  void merge(const Headers& other);
  const QList<std::pair<QByteArray, QByteArray>>& items() const { return _items; }
  bool isEmpty() const { return _items.isEmpty(); }

 private:
  QList<std::pair<QByteArray, QByteArray>> _items;
};

// The file name a multipart upload announces for a local file: the base name of the path on this
// platform. A local path never leaves the device as a file name.
QString uploadFileName(const QString& path);

// The media type a file part gets when its caller names none: from the file name's extension, else
// "application/octet-stream".
QByteArray mediaTypeForFileName(const QString& fileName);

// One file of a multipart body: read from a local path at each send, or held in memory.
struct FormFile {
  static FormFile fromPath(const QString& path, const QString& fileName = {},
                           const QByteArray& contentType = {});
  static FormFile fromBytes(QByteArray bytes, const QString& fileName,
                            const QByteArray& contentType = {});

  QString path;                     // empty for an in-memory file
  std::optional<QByteArray> bytes;  // set for an in-memory file
  QString fileName;                 // always a base name (see uploadFileName)
  QByteArray contentType;           // empty: taken from the file name
};

// A multipart/form-data body: text fields, then files, each in the order given.
struct FormData {
  QList<std::pair<QString, QString>> fields;
  QList<std::pair<QString, FormFile>> files;
};

struct BytesBody {
  QByteArray bytes;
  QByteArray contentType;  // empty: the client's default Content-Type
};

// A body read from a device that the factory opens anew for every send; `length` < 0 when unknown.
struct StreamBody {
  std::function<std::unique_ptr<QIODevice>()> open;
  qint64 length = -1;
  QByteArray contentType;
};

using RequestBody = std::variant<std::monostate, Json, BytesBody, FormData, StreamBody>;

using ProgressCallback = std::function<void(qint64 done, qint64 total)>;

struct RequestOptions {
  QByteArray method = "GET";
  // Relative to the client's base URL (joined by concatenation), or an absolute http(s) URL.
  QString path;
  QList<std::pair<QString, QString>> query;  // appended in this order, percent-encoded
  Headers headers;                           // over the client's default headers
  RequestBody body;
  std::optional<std::chrono::milliseconds> connectTimeout;  // none: the client's
  std::optional<std::chrono::milliseconds>
      sendTimeout;  // none: the client's (none there: no limit)
  std::optional<std::chrono::milliseconds> receiveTimeout;  // none: the client's
  // The whole answer's limit (none: the client's, or the receive time-out when that is longer).
  std::optional<std::chrono::milliseconds> answerDeadline;
  std::shared_ptr<CancelToken> cancelToken;
  // When set, a success answer's body is written to this file (atomically: the file appears
  // complete or not at all) instead of being kept in memory. Such a download has the answer
  // deadline only when `answerDeadline` is given, and a limit only with `maxFileBytes` (a larger
  // one fails with `tooLarge` and leaves no file).
  QString saveTo;
  std::optional<qint64> maxFileBytes;
  ProgressCallback onSendProgress;
  ProgressCallback onReceiveProgress;
  // Which statuses are answers the caller inspects itself; none: 200..299. A status it refuses is
  // a failure as usual and goes through the error interceptors.
  std::function<bool(int status)> acceptStatus;
  // Off for a caller that needs only to know whether an accepted answer is a JSON object: its body
  // is then checked without being built (HttpResponse::isObjectBody) and `data` stays null. A
  // refused answer is decoded as usual, for its failure.
  bool decodeAccepted = true;
  // Free slots for interceptors (for example the mark of a re-sent request).
  QVariantMap extra;

  // Filled in by the client when the request is sent: the absolute URL with the query.
  QUrl uri;
};

struct HttpResponse {
  std::optional<int> statusCode;
  Headers headers;
  QByteArray bytes;  // the raw body (empty for a download written to a file)
  // The decoded body: JSON when the body parses as JSON, else the body as a JSON string; null when
  // empty.
  Json data;
  // For an accepted answer left undecoded (RequestOptions::decodeAccepted): whether its body is a
  // JSON object.
  bool isObjectBody = false;

  std::optional<QByteArray> header(const QByteArray& name) const { return headers.value(name); }
  bool isSuccess() const { return statusCode && *statusCode >= 200 && *statusCode <= 299; }
};

enum class FailureKind {
  connectionTimeout,
  sendTimeout,
  receiveTimeout,
  badCertificate,
  cancel,
  connectionError,
  badResponse,
  tooLarge,  // an answer kept in memory outgrew the client's limit, or nested too deeply
  unknown,
};

QString failureKindName(FailureKind kind);

// The HTTP client's one failure: a failure status, a time-out, a refused or failed connection, a
// cancellation, or a failure of an interceptor before the request went out (then `cause` holds it).
class RequestFailure : public std::exception, public DescribedFailure {
 public:
  RequestFailure(RequestOptions request, std::optional<HttpResponse> response, FailureKind kind,
                 QString message, std::exception_ptr cause = nullptr);

  const RequestOptions& request() const { return _request; }
  const std::optional<HttpResponse>& response() const { return *_response; }
  FailureKind kind() const { return _kind; }
  const QString& message() const { return _message; }
  std::exception_ptr cause() const { return _cause; }
  // What is known of where the failure arose (the request line and the client's stage).
  const QString& stack() const { return _stack; }
  // The status of the response, or none without one.
  std::optional<int> statusCode() const {
    return *_response ? (*_response)->statusCode : std::nullopt;
  }

  const char* what() const noexcept override { return _what.c_str(); }
  QString describe() const override;
  QString describeForUser() const override;
  QString stackText() const override { return _stack; }

 private:
  RequestOptions _request;
  // Shared by the copies a failure makes on its way (caught, handed to each error interceptor,
  // thrown again): a refused answer may hold the largest value allowed.
  std::shared_ptr<const std::optional<HttpResponse>> _response;
  FailureKind _kind;
  QString _message;
  std::exception_ptr _cause;
  QString _stack;
  std::string _what;
};

// Whether `error` says the server could not be reached: a refused or failed connection or a
// time-out, with no answer. What the application calls offline, whatever the link state says (a
// server on 127.0.0.1 or on the camp's own network is reachable without a route to the internet).
bool isOutOfReach(const std::exception& error);
bool isOutOfReach(const std::exception_ptr& error);

}  // namespace http
