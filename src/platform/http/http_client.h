#pragma once
// An HTTP client over the network module's connection pool (platform/network) with interceptors, in
// the shape every server call of the application needs.
//
// A request goes: request interceptors (in order; they may change the options or throw) → the wire
// → on a status outside 200..299 or any transport failure, error interceptors (in order). An error
// interceptor either resolves the failure with a response, which the caller then receives instead,
// or passes it on (returns none); what it throws replaces the failure. Every failure reaches the
// caller as http::RequestFailure.
//
// Time-outs: the connect time-out runs until the request has started going out; the send time-out
// (when set) limits the pause between upload steps; the receive time-out limits each pause while
// waiting for and reading the answer. The answer deadline limits a whole request kept in memory, so
// a server that sends a byte now and then cannot hold it for ever: from the start for a request
// without an upload body, from the end of the upload for one with, for a download to a file only
// when the request gives its own deadline.
// A request whose client is destroyed fails with the kind `cancel`.
//
// An answer kept in memory may hold at most `maxAnswerBytes`; a larger one fails with the kind
// `tooLarge` as soon as it grows past that (a download to a file has the limit it asks for, or
// none). So does a body that
// holds JSON nested deeper than json::kMaxDepth.
//
// A body of kDecodeOffThreadBytes or more is decoded on a worker thread, so the window answers
// while the largest answer is read; the request then ends from the event loop. A request whose
// client goes, that is cancelled or that abortAll ends while its body is decoded fails with the
// kind `cancel`, and the decoded value is dropped.

#include <QCoro/QCoroTask>
#include <QObject>
#include <QSet>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "platform/http/cancel_token.h"
#include "platform/http/http_types.h"

namespace net {
class Network;
class Reply;
}  // namespace net

namespace http {

struct ClientOptions {
  QString baseUrl;
  std::chrono::milliseconds connectTimeout{30000};
  std::chrono::milliseconds receiveTimeout{30000};
  std::optional<std::chrono::milliseconds> sendTimeout;
  std::chrono::milliseconds answerDeadline{60000};
  qint64 maxAnswerBytes = 32 * 1024 * 1024;
  Headers headers;  // default headers of every request
};

class HttpClient : public QObject {
  Q_OBJECT
 public:
  // Runs before the request is sent; may change it. The options live until the returned task
  // completes.
  using RequestInterceptor = std::function<QCoro::Task<void>(RequestOptions& options)>;
  // Runs on a failure; a response resolves it, none passes it on.
  using ErrorInterceptor =
      std::function<QCoro::Task<std::optional<HttpResponse>>(RequestFailure failure)>;

  explicit HttpClient(ClientOptions options, QObject* parent = nullptr);
  ~HttpClient() override;

  const ClientOptions& options() const { return _options; }
  QString baseUrl() const { return _options.baseUrl; }
  void setBaseUrl(const QString& baseUrl) {
    _options.baseUrl = baseUrl;
    _baseQUrl = QUrl(baseUrl);
  }
  // The base URL, parsed.
  const QUrl& baseQUrl() const { return _baseQUrl; }
  // Tests shorten the waits for a connection and for an answer.
  void setTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds receive) {
    _options.connectTimeout = connect;
    _options.receiveTimeout = receive;
  }
  // Tests shorten the whole answer's deadline and lower the size limit.
  void setAnswerLimits(std::chrono::milliseconds deadline, qint64 maxBytes) {
    _options.answerDeadline = deadline;
    _options.maxAnswerBytes = maxBytes;
  }

  // From this size on a body is decoded on a worker: below it the decoding costs less than the
  // hand-off to a thread and back (bench/http_decode_bench.cpp).
  static constexpr qsizetype kDecodeOffThreadBytes = 64 * 1024;
  // Called on the worker as the decoding of a body there starts; tests hold it there to see that
  // the window goes on meanwhile.
  void setOffThreadDecodeObserver(std::function<void()> observer) {
    _offThreadDecodeObserver = std::move(observer);
  }

  void addRequestInterceptor(RequestInterceptor interceptor);
  void addErrorInterceptor(ErrorInterceptor interceptor);

  // The absolute URL a request goes to: its path when absolute, else base URL + path; then the
  // query.
  QUrl resolve(const RequestOptions& options) const;

  QCoro::Task<HttpResponse> send(RequestOptions options);

  // Aborts every request on the wire now; each fails with the kind `cancel`. Requests still in
  // their interceptors are not touched.
  void abortAll();

  QCoro::Task<HttpResponse> get(QString path, QList<std::pair<QString, QString>> query = {});
  QCoro::Task<HttpResponse> post(QString path, RequestBody body = {});
  QCoro::Task<HttpResponse> put(QString path, RequestBody body = {});
  QCoro::Task<HttpResponse> patch(QString path, RequestBody body = {});
  QCoro::Task<HttpResponse> del(QString path, RequestBody body = {});

  // GETs `url` into `filePath`, reporting progress; cancelled through `cancel`. The file is written
  // only when the whole body arrived with a success status.
  QCoro::Task<HttpResponse> download(QString url, QString filePath,
                                     ProgressCallback onProgress = {},
                                     std::shared_ptr<CancelToken> cancel = {});

 private:
  QCoro::Task<HttpResponse> _perform(RequestOptions options, std::shared_ptr<bool> alive);
  // The connection pool, made at the first request (the module is opened then); throws
  // ModuleUnavailable.
  net::Network& _wire();

  ClientOptions _options;
  QUrl _baseQUrl;
  // The last URL resolve read without a query, and its text.
  mutable QString _lastResolvedText;
  mutable QUrl _lastResolved;
  std::unique_ptr<net::Network> _network;
  QList<RequestInterceptor> _requestInterceptors;
  QList<ErrorInterceptor> _errorInterceptors;
  QSet<net::Reply*> _inFlight;
  bool _aborting = false;  // within abortAll
  quint64 _aborts = 0;     // calls of abortAll so far
  std::function<void()> _offThreadDecodeObserver;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace http
