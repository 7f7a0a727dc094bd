#include "platform/http/http_client.h"

#include <QCoro/QCoroSignal>
#include <QFile>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QSaveFile>
#include <QTimer>
#include <QUuid>
#include <cmath>

#include "utils/spawn.h"

namespace http {
namespace {

bool isAbsoluteUrl(const QString& path) {
  return path.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
         path.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

// NaN and infinities have no JSON form; the encoder would silently write null.
bool allNumbersFinite(const Json& value) {
  if (value.is_number_float()) return std::isfinite(value.get<double>());
  if (value.is_structured()) {
    for (const auto& item : value) {
      if (!allNumbersFinite(item)) return false;
    }
  }
  return true;
}

QByteArray quotedFormValue(const QString& text) {
  // The form-data escaping of browsers: a quote or a line break cannot end the header early.
  QByteArray bytes = text.toUtf8();
  bytes.replace('"', "%22").replace('\r', "%0D").replace('\n', "%0A");
  return '"' + bytes + '"';
}

Json decodeBody(const QByteArray& bytes, const std::optional<QByteArray>& contentType) {
  if (bytes.isEmpty()) return nullptr;
  const bool mayBeJson = !contentType || contentType->toLower().contains("json");
  if (mayBeJson) {
    if (auto parsed = json::parse(bytes)) return *parsed;
  }
  return bytes.toStdString();
}

FailureKind kindOfNetworkError(QNetworkReply::NetworkError error) {
  switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
      return FailureKind::connectionError;
    case QNetworkReply::SslHandshakeFailedError:
      return FailureKind::badCertificate;
    case QNetworkReply::TimeoutError:
      return FailureKind::receiveTimeout;
    case QNetworkReply::OperationCanceledError:
      return FailureKind::cancel;
    case QNetworkReply::ProtocolFailure:
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::InsecureRedirectError:
    case QNetworkReply::TooManyRedirectsError:
      return FailureKind::badResponse;
    default:
      return FailureKind::unknown;
  }
}

Headers responseHeaders(const QNetworkReply& reply) {
  Headers headers;
  for (const auto& [name, value] : reply.rawHeaderPairs()) headers.set(name, value);
  return headers;
}

// What one request needs while it runs; shared by the coroutine and the reply's signal handlers.
struct Transfer {
  std::optional<FailureKind> abortedAs;  // set by our timers and the cancel token
  QString abortMessage;
  QByteArray buffer;  // the body, unless written to the file
  std::unique_ptr<QSaveFile> file;
  QString fileError;
};

// Wakes the request's coroutine when its reply finishes or is destroyed (with the client that owns
// it). It lives in the coroutine's frame, so the wake-up, which QCoro delivers through the event
// loop, still arrives when the reply is already gone.
class ReplyWaiter : public QObject {
  Q_OBJECT
 public:
  explicit ReplyWaiter(QNetworkReply* reply) {
    connect(reply, &QNetworkReply::finished, this, &ReplyWaiter::done);
    connect(reply, &QObject::destroyed, this, &ReplyWaiter::done);
  }
 signals:
  void done();
};

}  // namespace

HttpClient::HttpClient(ClientOptions options, QObject* parent)
    : QObject(parent), _options(std::move(options)), _network(new QNetworkAccessManager(this)) {
  // A redirect to another origin would carry the request's Authorization header there.
  _network->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
}

HttpClient::~HttpClient() {
  *_alive = false;
  // Aborting finishes each reply at once; its request then fails with `cancel` without touching
  // this client.
  const auto replies = _inFlight;
  for (QNetworkReply* reply : replies) reply->abort();
}

void HttpClient::abortAll() {
  const auto replies = _inFlight;
  for (QNetworkReply* reply : replies) reply->abort();
}

void HttpClient::addRequestInterceptor(RequestInterceptor interceptor) {
  _requestInterceptors.append(std::move(interceptor));
}

void HttpClient::addErrorInterceptor(ErrorInterceptor interceptor) {
  _errorInterceptors.append(std::move(interceptor));
}

QUrl HttpClient::resolve(const RequestOptions& options) const {
  const QString text = isAbsoluteUrl(options.path) ? options.path : _options.baseUrl + options.path;
  QUrl url(text, QUrl::TolerantMode);
  if (!options.query.isEmpty()) {
    QString query = url.query(QUrl::FullyEncoded);
    for (const auto& [key, value] : options.query) {
      if (!query.isEmpty()) query += u'&';
      query += QString::fromLatin1(QUrl::toPercentEncoding(key)) + u'=' +
               QString::fromLatin1(QUrl::toPercentEncoding(value));
    }
    url.setQuery(query, QUrl::TolerantMode);
  }
  return url;
}

QCoro::Task<HttpResponse> HttpClient::send(RequestOptions options) {
  const auto alive = _alive;
  const auto closed = [](const RequestOptions& o) {
    return RequestFailure(o, std::nullopt, FailureKind::cancel, QStringLiteral("client closed"));
  };
  options.uri = resolve(options);
  const auto requestInterceptors = _requestInterceptors;
  for (const auto& interceptor : requestInterceptors) {
    std::exception_ptr error;
    try {
      co_await interceptor(options);
    } catch (const RequestFailure&) {
      throw;
    } catch (...) {
      error = std::current_exception();
    }
    if (error) {
      throw RequestFailure(options, std::nullopt, FailureKind::unknown, exceptionText(error),
                           error);
    }
    if (!*alive) throw closed(options);
  }
  options.uri = resolve(options);

  std::optional<RequestFailure> failure;
  try {
    co_return co_await _perform(options, alive);
  } catch (const RequestFailure& caught) {
    failure = caught;
  }
  if (!*alive) throw *failure;
  const auto errorInterceptors = _errorInterceptors;
  for (const auto& interceptor : errorInterceptors) {
    std::optional<HttpResponse> resolved = co_await interceptor(*failure);
    if (resolved) co_return std::move(*resolved);
    if (!*alive) throw *failure;
  }
  throw *failure;
}

QCoro::Task<HttpResponse> HttpClient::_perform(RequestOptions options,
                                               std::shared_ptr<bool> alive) {
  const QUrl& url = options.uri;
  if (!url.isValid() || url.host().isEmpty() ||
      (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
    throw RequestFailure(options, std::nullopt, FailureKind::unknown,
                         QStringLiteral("invalid request URL"));
  }
  if (options.cancelToken && options.cancelToken->isCancelled()) {
    throw RequestFailure(options, std::nullopt, FailureKind::cancel, QStringLiteral("cancelled"));
  }

  Headers headers = _options.headers;
  headers.merge(options.headers);

  // The body, built anew for every send.
  QByteArray bytes;
  QIODevice* device = nullptr;
  QHttpMultiPart* multipart = nullptr;
  std::unique_ptr<QObject> bodyOwner;  // owns the device or multipart until the reply takes them
  if (const Json* value = std::get_if<Json>(&options.body)) {
    if (!allNumbersFinite(*value)) {
      throw RequestFailure(options, std::nullopt, FailureKind::unknown,
                           QStringLiteral("request body holds a number that is not finite"));
    }
    bytes = json::dump(*value);
    if (!headers.contains("Content-Type")) headers.set("Content-Type", "application/json");
  } else if (const BytesBody* raw = std::get_if<BytesBody>(&options.body)) {
    bytes = raw->bytes;
    if (!raw->contentType.isEmpty()) headers.set("Content-Type", raw->contentType);
  } else if (const FormData* form = std::get_if<FormData>(&options.body)) {
    multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    // Qt's own boundary may hold "=" and "/", which an unquoted header parameter cannot carry:
    // strict multipart parsers refuse such a body. Letters and digits only.
    multipart->setBoundary("orvik-" + QUuid::createUuid().toByteArray(QUuid::Id128));
    bodyOwner.reset(multipart);
    for (const auto& [name, value] : form->fields) {
      QHttpPart part;
      part.setRawHeader("Content-Disposition", "form-data; name=" + quotedFormValue(name));
      part.setBody(value.toUtf8());
      multipart->append(part);
    }
    for (const auto& [name, file] : form->files) {
      QHttpPart part;
      part.setRawHeader("Content-Disposition", "form-data; name=" + quotedFormValue(name) +
                                                   "; filename=" + quotedFormValue(file.fileName));
      part.setRawHeader("Content-Type", file.contentType.isEmpty()
                                            ? mediaTypeForFileName(file.fileName)
                                            : file.contentType);
      if (file.bytes) {
        part.setBody(*file.bytes);
      } else {
        auto* source = new QFile(file.path, multipart);
        if (!source->open(QIODevice::ReadOnly)) {
          throw RequestFailure(
              options, std::nullopt, FailureKind::unknown,
              QStringLiteral("cannot read %1: %2").arg(file.fileName, source->errorString()));
        }
        part.setBodyDevice(source);
      }
      multipart->append(part);
    }
    headers.set("Content-Type", "multipart/form-data; boundary=" + multipart->boundary());
  } else if (const StreamBody* stream = std::get_if<StreamBody>(&options.body)) {
    std::unique_ptr<QIODevice> opened = stream->open ? stream->open() : nullptr;
    if (!opened || !opened->isReadable()) {
      throw RequestFailure(options, std::nullopt, FailureKind::unknown,
                           QStringLiteral("request body stream cannot be opened"));
    }
    device = opened.release();
    bodyOwner.reset(device);
    if (!stream->contentType.isEmpty()) headers.set("Content-Type", stream->contentType);
    if (stream->length >= 0) headers.set("Content-Length", QByteArray::number(stream->length));
  }

  QNetworkRequest request(url);
  for (const auto& [name, value] : headers.items()) request.setRawHeader(name, value);

  QNetworkReply* rawReply = nullptr;
  if (multipart) {
    rawReply = _network->sendCustomRequest(request, options.method, multipart);
  } else if (device) {
    rawReply = _network->sendCustomRequest(request, options.method, device);
  } else if (std::holds_alternative<std::monostate>(options.body) && options.method == "GET") {
    rawReply = _network->get(request);
  } else {
    rawReply = _network->sendCustomRequest(request, options.method, bytes);
  }
  QPointer<QNetworkReply> reply(rawReply);
  if (bodyOwner) bodyOwner.release()->setParent(rawReply);
  _inFlight.insert(rawReply);

  auto transfer = std::make_shared<Transfer>();
  const auto abortAs = [transfer, reply](FailureKind kind, QString message) {
    if (!reply || reply->isFinished() || transfer->abortedAs) return;
    transfer->abortedAs = kind;
    transfer->abortMessage = std::move(message);
    reply->abort();
  };

  const auto connectTimeout = options.connectTimeout.value_or(_options.connectTimeout);
  const auto receiveTimeout = options.receiveTimeout.value_or(_options.receiveTimeout);
  const auto sendTimeout = options.sendTimeout ? options.sendTimeout : _options.sendTimeout;

  auto* connectTimer = new QTimer(rawReply);
  connectTimer->setSingleShot(true);
  connectTimer->setInterval(connectTimeout);
  QObject::connect(connectTimer, &QTimer::timeout, rawReply, [abortAs, connectTimeout] {
    abortAs(FailureKind::connectionTimeout,
            QStringLiteral("no connection within %1 ms").arg(connectTimeout.count()));
  });
  auto* sendTimer = new QTimer(rawReply);
  sendTimer->setSingleShot(true);
  if (sendTimeout) sendTimer->setInterval(*sendTimeout);
  QObject::connect(sendTimer, &QTimer::timeout, rawReply, [abortAs, sendTimeout] {
    abortAs(FailureKind::sendTimeout,
            QStringLiteral("upload paused for %1 ms").arg(sendTimeout->count()));
  });
  auto* receiveTimer = new QTimer(rawReply);
  receiveTimer->setSingleShot(true);
  receiveTimer->setInterval(receiveTimeout);
  QObject::connect(receiveTimer, &QTimer::timeout, rawReply, [abortAs, receiveTimeout] {
    abortAs(FailureKind::receiveTimeout,
            QStringLiteral("no answer within %1 ms").arg(receiveTimeout.count()));
  });
  connectTimer->start();

  const auto connected = [connectTimer, sendTimer, sendTimeout] {
    if (!connectTimer->isActive()) return;
    connectTimer->stop();
    if (sendTimeout) sendTimer->start();
  };
  QObject::connect(rawReply, &QNetworkReply::socketStartedConnecting, connectTimer,
                   [connectTimer] { connectTimer->start(); });
  QObject::connect(rawReply, &QNetworkReply::uploadProgress, rawReply,
                   [connected, sendTimer, sendTimeout, onProgress = options.onSendProgress](
                       qint64 sent, qint64 total) {
                     if (sent > 0) connected();
                     if (sendTimeout && sendTimer->isActive()) sendTimer->start();
                     if (onProgress) onProgress(sent, total);
                   });
  QObject::connect(rawReply, &QNetworkReply::requestSent, rawReply,
                   [connected, sendTimer, receiveTimer] {
                     connected();
                     sendTimer->stop();
                     receiveTimer->start();
                   });
  const auto receiving = [connected, sendTimer, receiveTimer] {
    connected();
    sendTimer->stop();
    receiveTimer->start();
  };
  const bool toFile = !options.saveTo.isEmpty();
  QObject::connect(
      rawReply, &QNetworkReply::metaDataChanged, rawReply,
      [receiving, transfer, reply, toFile, saveTo = options.saveTo, abortAs] {
        receiving();
        if (!toFile || transfer->file || !reply) return;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status < 200 || status > 299) return;
        transfer->file = std::make_unique<QSaveFile>(saveTo);
        if (!transfer->file->open(QIODevice::WriteOnly)) {
          transfer->fileError = transfer->file->errorString();
          abortAs(FailureKind::unknown,
                  QStringLiteral("cannot write %1: %2").arg(saveTo, transfer->fileError));
        }
      });
  QObject::connect(
      rawReply, &QNetworkReply::readyRead, rawReply, [receiving, transfer, reply, abortAs] {
        receiving();
        if (!reply) return;
        const QByteArray chunk = reply->readAll();
        if (transfer->file) {
          if (transfer->file->write(chunk) != chunk.size()) {
            abortAs(FailureKind::unknown,
                    QStringLiteral("cannot write: %1").arg(transfer->file->errorString()));
          }
        } else {
          transfer->buffer += chunk;
        }
      });
  QObject::connect(
      rawReply, &QNetworkReply::downloadProgress, rawReply,
      [receiving, onProgress = options.onReceiveProgress](qint64 received, qint64 total) {
        receiving();
        if (onProgress) onProgress(received, total);
      });
  if (options.cancelToken) {
    QObject::connect(options.cancelToken.get(), &CancelToken::cancelled, rawReply,
                     [abortAs] { abortAs(FailureKind::cancel, QStringLiteral("cancelled")); });
  }

  if (!rawReply->isFinished()) {
    ReplyWaiter waiter(rawReply);
    co_await qCoro(&waiter, &ReplyWaiter::done);
  }

  // The reply may already be gone when this client was destroyed while it ran.
  if (!*alive || !reply) {
    throw RequestFailure(options, std::nullopt, FailureKind::cancel,
                         QStringLiteral("client closed"));
  }
  _inFlight.remove(rawReply);
  reply->deleteLater();
  connectTimer->stop();
  sendTimer->stop();
  receiveTimer->stop();
  if (!transfer->file) transfer->buffer += reply->readAll();

  if (transfer->abortedAs) {
    throw RequestFailure(options, std::nullopt, *transfer->abortedAs, transfer->abortMessage);
  }

  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  const QNetworkReply::NetworkError error = reply->error();
  if (!status.isValid()) {
    throw RequestFailure(options, std::nullopt, kindOfNetworkError(error), reply->errorString());
  }

  HttpResponse response;
  response.statusCode = status.toInt();
  response.headers = responseHeaders(*reply);
  response.bytes = std::move(transfer->buffer);
  response.data = decodeBody(response.bytes, response.headers.value("Content-Type"));

  const bool accepted =
      options.acceptStatus ? options.acceptStatus(status.toInt()) : response.isSuccess();
  if (!accepted) {
    throw RequestFailure(options, std::move(response), FailureKind::badResponse,
                         QStringLiteral("status %1").arg(status.toInt()));
  }
  // The reply reports an error for every status outside 2xx; an accepted one is not a failure,
  // while a transport error (codes below 200) still is.
  const bool errorOfStatus = !response.isSuccess() && error >= QNetworkReply::ContentAccessDenied;
  if (error != QNetworkReply::NoError && !errorOfStatus) {
    // A success status whose body broke off.
    throw RequestFailure(options, std::move(response), kindOfNetworkError(error),
                         reply->errorString());
  }
  if (transfer->file && !transfer->file->commit()) {
    throw RequestFailure(
        options, std::move(response), FailureKind::unknown,
        QStringLiteral("cannot write %1: %2").arg(options.saveTo, transfer->file->errorString()));
  }
  if (toFile && !transfer->file) {
    // An empty success body never opened the file; an empty download is still a file.
    QSaveFile empty(options.saveTo);
    if (!empty.open(QIODevice::WriteOnly) || !empty.commit()) {
      throw RequestFailure(
          options, std::move(response), FailureKind::unknown,
          QStringLiteral("cannot write %1: %2").arg(options.saveTo, empty.errorString()));
    }
  }
  co_return response;
}

QCoro::Task<HttpResponse> HttpClient::get(QString path, QList<std::pair<QString, QString>> query) {
  RequestOptions options;
  options.method = "GET";
  options.path = std::move(path);
  options.query = std::move(query);
  co_return co_await send(std::move(options));
}

namespace {
RequestOptions withBody(QByteArray method, QString path, RequestBody body) {
  RequestOptions options;
  options.method = std::move(method);
  options.path = std::move(path);
  options.body = std::move(body);
  return options;
}
}  // namespace

QCoro::Task<HttpResponse> HttpClient::post(QString path, RequestBody body) {
  co_return co_await send(withBody("POST", std::move(path), std::move(body)));
}

QCoro::Task<HttpResponse> HttpClient::put(QString path, RequestBody body) {
  co_return co_await send(withBody("PUT", std::move(path), std::move(body)));
}

QCoro::Task<HttpResponse> HttpClient::patch(QString path, RequestBody body) {
  co_return co_await send(withBody("PATCH", std::move(path), std::move(body)));
}

QCoro::Task<HttpResponse> HttpClient::del(QString path, RequestBody body) {
  co_return co_await send(withBody("DELETE", std::move(path), std::move(body)));
}

QCoro::Task<HttpResponse> HttpClient::download(QString url, QString filePath,
                                               ProgressCallback onProgress,
                                               std::shared_ptr<CancelToken> cancel) {
  RequestOptions options;
  options.method = "GET";
  options.path = std::move(url);
  options.saveTo = std::move(filePath);
  options.onReceiveProgress = std::move(onProgress);
  options.cancelToken = std::move(cancel);
  co_return co_await send(std::move(options));
}

}  // namespace http

#include "http_client.moc"
