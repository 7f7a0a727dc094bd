#include "platform/http/http_client.h"

#include <QCoro/QCoroFuture>
#include <QFile>
#include <QSaveFile>
#include <QScopeGuard>
#include <QThreadPool>
#include <QTimer>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>
#include <coroutine>
#include <utility>

#include "platform/modules/module_loader.h"
#include "platform/network/network_module_loader.h"
#include "utils/json_shape.h"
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

// What the decoding of one body yields.
struct DecodedBody {
  Json data;              // when the whole value is wanted
  bool tooDeep = false;   // JSON refused for its nesting (the body is then kept as a text)
  bool isObject = false;  // when only the body's kind is wanted
};

// `wholeValue`: build the value; otherwise only tell whether the body is a JSON object.
DecodedBody decodeBody(const QByteArray& bytes, const std::optional<QByteArray>& contentType,
                       bool wholeValue) {
  DecodedBody decoded;
  const bool mayBeJson = !contentType || contentType->toLower().contains("json");
  if (!wholeValue) {
    decoded.isObject = mayBeJson && json::isObjectText(bytes);
    return decoded;
  }
  if (bytes.isEmpty()) return decoded;
  if (mayBeJson) {
    json::ParseError error = json::ParseError::invalid;
    // Moved out: a copy would build the whole value a second time.
    if (auto parsed = json::parse(bytes, &error)) {
      decoded.data = std::move(*parsed);
      return decoded;
    }
    decoded.tooDeep = error == json::ParseError::tooDeep;
  }
  decoded.data = bytes.toStdString();
  return decoded;
}

// Whether an upload goes out before the answer: its time is not the answer's.
bool uploadsBody(const RequestBody& body) {
  return std::holds_alternative<BytesBody>(body) || std::holds_alternative<FormData>(body) ||
         std::holds_alternative<StreamBody>(body);
}

FailureKind kindOf(net::ReplyError error) {
  switch (error) {
    case net::ReplyError::connection:
      return FailureKind::connectionError;
    case net::ReplyError::certificate:
      return FailureKind::badCertificate;
    case net::ReplyError::timeout:
      return FailureKind::receiveTimeout;
    case net::ReplyError::cancelled:
      return FailureKind::cancel;
    case net::ReplyError::protocol:
      return FailureKind::badResponse;
    case net::ReplyError::none:
    case net::ReplyError::other:
      break;
  }
  return FailureKind::unknown;
}

Headers responseHeaders(const net::Reply& reply) {
  Headers headers;
  for (const auto& [name, value] : reply.headers()) headers.set(name, value);
  return headers;
}

// The time limits of one request on one timer. Each limit keeps its own deadline and the timer
// waits for the nearest: moving a deadline later, as every step of an answer does with the receive
// limit, leaves the timer alone, and a timer that fires for a deadline that has moved waits again
// for the nearest. Four timers started and stopped at every step cost a request more than its
// answer.
class Limits {
 public:
  enum Limit { connect, send, receive, whole, kinds };

  Limits() {
    _timer.setSingleShot(true);
    QObject::connect(&_timer, &QTimer::timeout, &_timer, [this] { expire(); });
  }

  // Called with each limit that has run out; it may abort the request.
  void onExpired(std::function<void(Limit)> expired) { _expired = std::move(expired); }

  void start(Limit limit, std::chrono::milliseconds after) {
    _at[limit] = Clock::now() + after;
    plan();
  }
  void stop(Limit limit) { _at[limit].reset(); }
  // Goes with the limits: a connection to it ends with the request.
  QObject& context() { return _timer; }
  bool isActive(Limit limit) const { return _at[limit].has_value(); }
  void stopAll() {
    for (auto& at : _at) at.reset();
    _timer.stop();
  }

 private:
  using Clock = std::chrono::steady_clock;

  void plan() {
    std::optional<Clock::time_point> nearest;
    for (const auto& at : _at) {
      if (at && (!nearest || *at < *nearest)) nearest = at;
    }
    if (!nearest) {
      _timer.stop();
      return;
    }
    if (_timer.isActive() && _planned <= *nearest) return;
    _planned = *nearest;
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(
        std::max(*nearest - Clock::now(), Clock::duration::zero()));
    _timer.start(wait);
  }

  void expire() {
    const Clock::time_point now = Clock::now();
    for (int limit = 0; limit < kinds; ++limit) {
      if (!_at[limit] || *_at[limit] > now) continue;
      _at[limit].reset();
      if (_expired) _expired(Limit(limit));
    }
    plan();
  }

  QTimer _timer;
  std::optional<Clock::time_point> _at[kinds];
  Clock::time_point _planned;
  std::function<void(Limit)> _expired;
};

// The end of one reply, awaited by its request. An end that the network brings from the event loop
// runs the request on at once: a wake-up through the event loop for every answer cost the push of a
// queue a loop turn and a wake-up of the loop per request. An end that the request's own call
// brings about (an abort by a limit, the cancel token, a refused answer or the client going) runs
// it on from the event loop instead, once that call has returned: the request frees what the call
// still uses. The end is reached once, however many ways lead to it.
class ReplyEnd {
 public:
  ReplyEnd() = default;
  ReplyEnd(const ReplyEnd&) = delete;
  ReplyEnd& operator=(const ReplyEnd&) = delete;

  // `runOnNow`: whether the waiting request may run on from this call.
  void reach(bool runOnNow) {
    if (_reached) return;
    _reached = true;
    if (!_waiting) return;
    if (runOnNow) {
      // This object may go with the request's frame before the call returns.
      std::exchange(_waiting, {}).resume();
      return;
    }
    // Dropped when the frame, and the context with it, goes first.
    QMetaObject::invokeMethod(
        &_context, [this] { std::exchange(_waiting, {}).resume(); }, Qt::QueuedConnection);
  }
  bool isReached() const { return _reached; }

  struct Awaiter {
    ReplyEnd* end;
    bool await_ready() const noexcept { return end->_reached; }
    void await_suspend(std::coroutine_handle<> waiting) const noexcept { end->_waiting = waiting; }
    void await_resume() const noexcept {}
  };
  Awaiter reached() { return Awaiter{this}; }

 private:
  QObject _context;
  std::coroutine_handle<> _waiting;
  bool _reached = false;
};

// What one request needs while it runs; shared by the coroutine and the reply's signal handlers.
struct Transfer {
  bool inOwnCall = false;                // while the request itself calls into its reply (an abort)
  std::optional<FailureKind> abortedAs;  // set by our timers and the cancel token
  QString abortMessage;
  QByteArray buffer;  // the body, unless written to the file
  std::unique_ptr<QSaveFile> file;
  qint64 fileBytes = 0;  // written to the file so far
  QString fileError;
};

}  // namespace

HttpClient::HttpClient(ClientOptions options, QObject* parent)
    : QObject(parent), _options(std::move(options)), _baseQUrl(_options.baseUrl) {}

HttpClient::~HttpClient() {
  *_alive = false;
  // Aborting finishes each reply at once; its request then fails with `cancel` without touching
  // this client.
  const auto replies = _inFlight;
  for (net::Reply* reply : replies) reply->abort();
}

void HttpClient::abortAll() {
  // The requests run on after this call: their caller may be in the middle of one of them.
  ++_aborts;
  _aborting = true;
  const auto done = qScopeGuard([this] { _aborting = false; });
  const auto replies = _inFlight;
  for (net::Reply* reply : replies) reply->abort();
}

net::Network& HttpClient::_wire() {
  if (!_network) _network = networkModule().createNetwork();
  return *_network;
}

void HttpClient::addRequestInterceptor(RequestInterceptor interceptor) {
  _requestInterceptors.append(std::move(interceptor));
}

void HttpClient::addErrorInterceptor(ErrorInterceptor interceptor) {
  _errorInterceptors.append(std::move(interceptor));
}

QUrl HttpClient::resolve(const RequestOptions& options) const {
  const QString text = isAbsoluteUrl(options.path) ? options.path : _options.baseUrl + options.path;
  if (options.query.isEmpty()) {
    // A request is resolved before and after its interceptors, and a queue sends thousands to one
    // path: the URL read last is kept rather than parsed again.
    if (text != _lastResolvedText) {
      _lastResolved = QUrl(text, QUrl::TolerantMode);
      _lastResolvedText = text;
    }
    return _lastResolved;
  }
  QUrl url(text, QUrl::TolerantMode);
  QString query = url.query(QUrl::FullyEncoded);
  for (const auto& [key, value] : options.query) {
    if (!query.isEmpty()) query += u'&';
    query += QString::fromLatin1(QUrl::toPercentEncoding(key)) + u'=' +
             QString::fromLatin1(QUrl::toPercentEncoding(value));
  }
  url.setQuery(query, QUrl::TolerantMode);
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
  net::Request request;
  request.url = url;
  request.method = options.method;
  if (const Json* value = std::get_if<Json>(&options.body)) {
    if (!allNumbersFinite(*value)) {
      throw RequestFailure(options, std::nullopt, FailureKind::unknown,
                           QStringLiteral("request body holds a number that is not finite"));
    }
    request.body = json::dump(*value);
    if (!headers.contains("Content-Type")) headers.set("Content-Type", "application/json");
  } else if (const BytesBody* raw = std::get_if<BytesBody>(&options.body)) {
    request.body = raw->bytes;
    if (!raw->contentType.isEmpty()) headers.set("Content-Type", raw->contentType);
  } else if (const FormData* form = std::get_if<FormData>(&options.body)) {
    // Qt's own boundary may hold "=" and "/", which an unquoted header parameter cannot carry:
    // strict multipart parsers refuse such a body. Letters and digits only.
    request.formBoundary = "orvik-" + QUuid::createUuid().toByteArray(QUuid::Id128);
    std::vector<net::FormPart> parts;
    for (const auto& [name, value] : form->fields) {
      net::FormPart part;
      part.headers.append({"Content-Disposition", "form-data; name=" + quotedFormValue(name)});
      part.body = value.toUtf8();
      parts.push_back(std::move(part));
    }
    for (const auto& [name, file] : form->files) {
      net::FormPart part;
      part.headers.append(
          {"Content-Disposition", "form-data; name=" + quotedFormValue(name) +
                                      "; filename=" + quotedFormValue(file.fileName)});
      part.headers.append({"Content-Type", file.contentType.isEmpty()
                                               ? mediaTypeForFileName(file.fileName)
                                               : file.contentType});
      if (file.bytes) {
        part.body = *file.bytes;
      } else {
        auto source = std::make_unique<QFile>(file.path);
        if (!source->open(QIODevice::ReadOnly)) {
          throw RequestFailure(
              options, std::nullopt, FailureKind::unknown,
              QStringLiteral("cannot read %1: %2").arg(file.fileName, source->errorString()));
        }
        part.device = std::move(source);
      }
      parts.push_back(std::move(part));
    }
    request.form = std::move(parts);
    headers.set("Content-Type", "multipart/form-data; boundary=" + request.formBoundary);
  } else if (const StreamBody* stream = std::get_if<StreamBody>(&options.body)) {
    std::unique_ptr<QIODevice> opened = stream->open ? stream->open() : nullptr;
    if (!opened || !opened->isReadable()) {
      throw RequestFailure(options, std::nullopt, FailureKind::unknown,
                           QStringLiteral("request body stream cannot be opened"));
    }
    request.device = std::move(opened);
    if (!stream->contentType.isEmpty()) headers.set("Content-Type", stream->contentType);
    if (stream->length >= 0) headers.set("Content-Length", QByteArray::number(stream->length));
  }
  for (const auto& [name, value] : headers.items()) request.headers.append({name, value});

  net::Network* wire = nullptr;
  try {
    wire = &_wire();
  } catch (const ModuleUnavailable& error) {
    throw RequestFailure(options, std::nullopt, FailureKind::unknown,
                         QString::fromUtf8(error.what()));
  }

  auto transfer = std::make_shared<Transfer>();
  const auto connectTimeout = options.connectTimeout.value_or(_options.connectTimeout);
  const auto receiveTimeout = options.receiveTimeout.value_or(_options.receiveTimeout);
  const auto sendTimeout = options.sendTimeout ? options.sendTimeout : _options.sendTimeout;
  const bool toFile = !options.saveTo.isEmpty();
  // A download to a file has a deadline and a limit only when it asks for them.
  const bool timed = !toFile || options.answerDeadline.has_value();
  const std::optional<qint64> maxFileBytes = toFile ? options.maxFileBytes : std::nullopt;
  // A request that asks for a longer wait than the deadline allows gets it whole.
  const auto answerDeadline = options.answerDeadline.value_or(std::max(
      _options.answerDeadline, options.receiveTimeout.value_or(std::chrono::milliseconds(0))));
  const bool deadlineAfterUpload = uploadsBody(options.body);
  const qint64 maxAnswerBytes = _options.maxAnswerBytes;

  // The timers and the end outlive the reply (declared before it): the reply's events, which end
  // with it, may touch them. The end is reached when the reply finishes or goes with the client
  // that owns it.
  ReplyEnd ended;
  Limits limits;
  net::Reply* current = nullptr;  // set once sent; the events come after that

  const auto abortAs = [transfer, &current](FailureKind kind, QString message) {
    if (!current || current->isFinished() || transfer->abortedAs) return;
    transfer->abortedAs = kind;
    transfer->abortMessage = std::move(message);
    // The abort ends the reply within this call, whose caller still uses this frame.
    transfer->inOwnCall = true;
    current->abort();
    transfer->inOwnCall = false;
  };
  const auto connected = [&limits, sendTimeout] {
    if (!limits.isActive(Limits::connect)) return;
    limits.stop(Limits::connect);
    if (sendTimeout) limits.start(Limits::send, *sendTimeout);
  };
  const auto receiving = [connected, &limits, receiveTimeout] {
    connected();
    limits.stop(Limits::send);
    limits.start(Limits::receive, receiveTimeout);
  };
  const auto refuseTooLarge = [abortAs, maxAnswerBytes] {
    abortAs(FailureKind::tooLarge,
            QStringLiteral("answer larger than %1 bytes").arg(maxAnswerBytes));
  };
  const auto refuseFileTooLarge = [abortAs, maxFileBytes] {
    abortAs(FailureKind::tooLarge,
            QStringLiteral("download larger than %1 bytes").arg(maxFileBytes.value_or(0)));
  };

  net::Reply::Events events;
  events.startedConnecting = [&limits, connectTimeout] {
    limits.start(Limits::connect, connectTimeout);
  };
  events.uploadProgress = [connected, &limits, sendTimeout, onProgress = options.onSendProgress](
                              qint64 sent, qint64 total) {
    if (sent > 0) connected();
    if (sendTimeout && limits.isActive(Limits::send)) limits.start(Limits::send, *sendTimeout);
    if (onProgress) onProgress(sent, total);
  };
  events.requestSent = [receiving, &limits, timed, deadlineAfterUpload, answerDeadline] {
    receiving();
    if (timed && deadlineAfterUpload && !limits.isActive(Limits::whole))
      limits.start(Limits::whole, answerDeadline);
  };
  events.metaData = [receiving, transfer, &current, toFile, saveTo = options.saveTo, abortAs,
                     refuseTooLarge, maxAnswerBytes, refuseFileTooLarge, maxFileBytes] {
    receiving();
    if (!current) return;
    const int status = current->status();
    if (toFile && !transfer->file && status >= 200 && status <= 299) {
      transfer->file = std::make_unique<QSaveFile>(saveTo);
      if (!transfer->file->open(QIODevice::WriteOnly)) {
        transfer->fileError = transfer->file->errorString();
        abortAs(FailureKind::unknown,
                QStringLiteral("cannot write %1: %2").arg(saveTo, transfer->fileError));
        return;
      }
    }
    // A body whose announced length is beyond its limit is refused before any of it is read.
    bool known = false;
    const qint64 length = current->header("Content-Length").trimmed().toLongLong(&known);
    if (!transfer->file) {
      if (known && length > maxAnswerBytes) refuseTooLarge();
    } else if (maxFileBytes && known && length > *maxFileBytes) {
      refuseFileTooLarge();
    }
  };
  events.readyRead = [receiving, transfer, &current, abortAs, refuseTooLarge, maxAnswerBytes,
                      refuseFileTooLarge, maxFileBytes] {
    receiving();
    if (!current || transfer->abortedAs) return;
    if (!transfer->file && transfer->buffer.size() + current->bytesAvailable() > maxAnswerBytes) {
      refuseTooLarge();
      return;
    }
    if (transfer->file && maxFileBytes &&
        transfer->fileBytes + current->bytesAvailable() > *maxFileBytes) {
      refuseFileTooLarge();
      return;
    }
    const QByteArray chunk = current->readAll();
    if (transfer->file) {
      transfer->fileBytes += chunk.size();
      if (transfer->file->write(chunk) != chunk.size()) {
        abortAs(FailureKind::unknown,
                QStringLiteral("cannot write: %1").arg(transfer->file->errorString()));
      }
    } else {
      transfer->buffer += chunk;
    }
  };
  events.downloadProgress = [receiving, onProgress = options.onReceiveProgress](qint64 received,
                                                                                qint64 total) {
    receiving();
    if (onProgress) onProgress(received, total);
  };
  events.finished = [this, &ended, transfer, alive, &current] {
    // A reply that goes, or a client that goes or aborts all, ends the request from a destructor or
    // from a caller that runs on afterwards.
    const bool runOnNow =
        *alive && !_aborting && !transfer->inOwnCall && current && !current->isGone();
    ended.reach(runOnNow);
  };

  std::unique_ptr<net::Reply> reply = wire->send(std::move(request), std::move(events));
  current = reply.get();
  _inFlight.insert(current);
  // However the request ends (its frame may also go while it waits), the client forgets it before
  // it goes.
  const auto untrack = qScopeGuard([this, alive, current] {
    if (*alive) _inFlight.remove(current);
  });

  limits.onExpired(
      [abortAs, connectTimeout, sendTimeout, receiveTimeout, answerDeadline](Limits::Limit limit) {
        switch (limit) {
          case Limits::connect:
            abortAs(FailureKind::connectionTimeout,
                    QStringLiteral("no connection within %1 ms").arg(connectTimeout.count()));
            break;
          case Limits::send:
            abortAs(FailureKind::sendTimeout,
                    QStringLiteral("upload paused for %1 ms")
                        .arg(sendTimeout.value_or(std::chrono::milliseconds(0)).count()));
            break;
          case Limits::receive:
            abortAs(FailureKind::receiveTimeout,
                    QStringLiteral("no answer within %1 ms").arg(receiveTimeout.count()));
            break;
          case Limits::whole:
            abortAs(FailureKind::receiveTimeout,
                    QStringLiteral("no whole answer within %1 ms").arg(answerDeadline.count()));
            break;
          case Limits::kinds:
            break;
        }
      });
  limits.start(Limits::connect, connectTimeout);
  if (timed && !deadlineAfterUpload) limits.start(Limits::whole, answerDeadline);
  if (options.cancelToken) {
    QObject::connect(options.cancelToken.get(), &CancelToken::cancelled, &limits.context(),
                     [abortAs] { abortAs(FailureKind::cancel, QStringLiteral("cancelled")); });
  }

  if (!ended.isReached() && !reply->isFinished()) co_await ended.reached();

  // The reply is gone when this client was destroyed while it ran.
  if (!*alive || reply->isGone()) {
    throw RequestFailure(options, std::nullopt, FailureKind::cancel,
                         QStringLiteral("client closed"));
  }
  limits.stopAll();
  if (!transfer->file && !transfer->abortedAs) {
    if (transfer->buffer.size() + reply->bytesAvailable() > maxAnswerBytes) {
      throw RequestFailure(options, std::nullopt, FailureKind::tooLarge,
                           QStringLiteral("answer larger than %1 bytes").arg(maxAnswerBytes));
    }
    transfer->buffer += reply->readAll();
  }

  if (transfer->abortedAs) {
    throw RequestFailure(options, std::nullopt, *transfer->abortedAs, transfer->abortMessage);
  }

  const int status = reply->status();
  const net::ReplyError error = reply->error();
  if (status == 0) {
    throw RequestFailure(options, std::nullopt, kindOf(error), reply->errorString());
  }

  HttpResponse response;
  response.statusCode = status;
  response.headers = responseHeaders(*reply);
  response.bytes = std::move(transfer->buffer);
  const bool accepted = options.acceptStatus ? options.acceptStatus(status) : response.isSuccess();
  // The reply reports an error for every status outside 2xx; an accepted one is not a failure,
  // while a transport error still is. Read now: the reply may go with the client while the body
  // is decoded.
  const bool transportError =
      error != net::ReplyError::none && !(!response.isSuccess() && reply->errorIsOfStatus());
  const QString errorString = transportError ? reply->errorString() : QString();
  const std::optional<QByteArray> contentType = response.headers.value("Content-Type");
  const bool wholeValue = !accepted || options.decodeAccepted;

  DecodedBody decoded;
  if (response.bytes.size() < kDecodeOffThreadBytes) {
    decoded = decodeBody(response.bytes, contentType, wholeValue);
  } else {
    // A large body is decoded on a worker: parsing the largest answer allowed would hold the
    // window for seconds. The reply has ended, so an abort of all requests meanwhile no longer
    // reaches it; the request checks for one itself when the decode ends.
    if (*alive) _inFlight.remove(current);
    const quint64 abortsBefore = _aborts;
    auto slot = std::make_shared<DecodedBody>();
    auto decode = [slot, bytes = response.bytes, contentType, wholeValue,
                   observer = _offThreadDecodeObserver] {
      if (observer) observer();
      *slot = decodeBody(bytes, contentType, wholeValue);
    };
    QFuture<void> decoding = QtConcurrent::run(std::move(decode));
    co_await decoding;
    // Nobody waits for the answer of a request whose client went, or that was cancelled or aborted
    // while it was decoded. Its value is freed on a worker too: that takes as long as building it.
    const bool closed = !*alive;
    if (closed || _aborts != abortsBefore ||
        (options.cancelToken && options.cancelToken->isCancelled())) {
      QThreadPool::globalInstance()->start([slot] { slot->data = nullptr; });
      throw RequestFailure(options, std::nullopt, FailureKind::cancel,
                           closed ? QStringLiteral("client closed") : QStringLiteral("cancelled"));
    }
    decoded = std::move(*slot);
  }
  const bool tooDeep = decoded.tooDeep;
  if (wholeValue) {
    response.data = std::move(decoded.data);
  } else {
    response.isObjectBody = decoded.isObject;
  }
  if (accepted && tooDeep) {
    // No reader could walk such a value; the caller gets no answer rather than a text in its place.
    throw RequestFailure(options, std::nullopt, FailureKind::tooLarge,
                         QStringLiteral("JSON nested deeper than %1 levels").arg(json::kMaxDepth));
  }
  if (!accepted) {
    throw RequestFailure(options, std::move(response), FailureKind::badResponse,
                         QStringLiteral("status %1").arg(status));
  }
  if (transportError) {
    // A success status whose body broke off.
    throw RequestFailure(options, std::move(response), kindOf(error), errorString);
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
