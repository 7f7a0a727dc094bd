#include "platform/network/module/qt_network_module.h"

#include <QAbstractSocket>
#include <QBuffer>
#include <QDebug>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkInformation>
#include <QNetworkReply>
#include <QPointer>
#include <QScopeGuard>
#include <QTcpSocket>
#include <QWebSocket>

#include "utils/signal_latch.h"

namespace {

net::ReplyError replyErrorOf(QNetworkReply::NetworkError error) {
  switch (error) {
    case QNetworkReply::NoError:
      return net::ReplyError::none;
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
    // The stack would send the request again after its connection closed before the answer, and
    // its body refused (SentOnceBody): the connection was lost.
    case QNetworkReply::ContentReSendError:
      return net::ReplyError::connection;
    case QNetworkReply::SslHandshakeFailedError:
      return net::ReplyError::certificate;
    case QNetworkReply::TimeoutError:
      return net::ReplyError::timeout;
    case QNetworkReply::OperationCanceledError:
      return net::ReplyError::cancelled;
    case QNetworkReply::ProtocolFailure:
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::InsecureRedirectError:
    case QNetworkReply::TooManyRedirectsError:
      return net::ReplyError::protocol;
    default:
      return net::ReplyError::other;
  }
}

// Calls an event's callback through a copy: the callback may destroy the object that holds it.
template <typename F, typename... Args>
void fire(const F& callback, Args... args) {
  if (!callback) return;
  const F copy = callback;
  copy(args...);
}

// Calls one of a reply's callbacks while holding the callbacks: the callback may destroy the
// reply's wrapper, which lets go of them. A reply fires several events for every request; copying
// the callback each time (and all it holds) cost more than the call.
template <typename Events, typename F, typename... Args>
void fireHeld(const std::shared_ptr<Events>& events, F Events::*callback, Args... args) {
  const std::shared_ptr<Events> held = events;
  if (const F& call = (*held).*callback) call(args...);
}

// How many replies of this thread are telling their end. A request may run on from its reply's end
// and let go of its client, and with it the manager, whose replies go with it: the reply whose end
// is being told is then still in the middle of its own code.
thread_local int endsBeingTold = 0;

class QtReply final : public net::Reply {
 public:
  QtReply(QNetworkReply* reply, Events events)
      : _reply(reply), _events(std::make_shared<Events>(std::move(events))) {
    // The context object goes with this wrapper: no event reaches a destroyed one.
    QObject* context = &_context;
    QObject::connect(reply, &QNetworkReply::socketStartedConnecting, context,
                     [this] { fireHeld(_events, &Events::startedConnecting); });
    QObject::connect(reply, &QNetworkReply::uploadProgress, context,
                     [this](qint64 sent, qint64 total) {
                       fireHeld(_events, &Events::uploadProgress, sent, total);
                     });
    QObject::connect(reply, &QNetworkReply::requestSent, context,
                     [this] { fireHeld(_events, &Events::requestSent); });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, context,
                     [this] { fireHeld(_events, &Events::metaData); });
    QObject::connect(reply, &QNetworkReply::readyRead, context,
                     [this] { fireHeld(_events, &Events::readyRead); });
    QObject::connect(reply, &QNetworkReply::downloadProgress, context,
                     [this](qint64 received, qint64 total) {
                       fireHeld(_events, &Events::downloadProgress, received, total);
                     });
    QObject::connect(reply, &QNetworkReply::finished, context, [this] {
      ++endsBeingTold;
      const auto told = qScopeGuard([] { --endsBeingTold; });
      fireHeld(_events, &Events::finished);
    });
    QObject::connect(reply, &QObject::destroyed, context, [this] {
      _gone = true;
      fireHeld(_events, &Events::finished);
    });
  }

  ~QtReply() override {
    QObject::disconnect(_reply, nullptr, &_context, nullptr);
    if (QNetworkReply* reply = _reply.data()) {
      if (!reply->isFinished()) reply->abort();
      reply->deleteLater();
    }
  }

  void abort() override {
    if (_reply) _reply->abort();
  }
  bool isFinished() const override { return !_reply || _reply->isFinished(); }
  bool isGone() const override { return _gone || !_reply; }
  int status() const override {
    return _reply ? _reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 0;
  }
  net::RawHeaders headers() const override {
    net::RawHeaders headers;
    if (_reply) {
      for (const auto& [name, value] : _reply->rawHeaderPairs()) headers.append({name, value});
    }
    return headers;
  }
  QByteArray header(const QByteArray& name) const override {
    return _reply ? _reply->rawHeader(name) : QByteArray();
  }
  qint64 bytesAvailable() const override { return _reply ? _reply->bytesAvailable() : 0; }
  QByteArray read(qint64 maxSize) override { return _reply ? _reply->read(maxSize) : QByteArray(); }
  QByteArray readAll() override { return _reply ? _reply->readAll() : QByteArray(); }
  net::ReplyError error() const override {
    return _reply ? replyErrorOf(_reply->error()) : net::ReplyError::cancelled;
  }
  bool errorIsOfStatus() const override {
    // Qt's codes from the content errors on are those it sets for an answer's status, but for the
    // refused re-send, which had no answer.
    return _reply && _reply->error() >= QNetworkReply::ContentAccessDenied &&
           _reply->error() != QNetworkReply::ContentReSendError;
  }
  QString errorString() const override {
    if (!_reply) return QStringLiteral("Operation canceled");
    // Qt has no text of its own for it.
    if (_reply->error() == QNetworkReply::ContentReSendError)
      return QStringLiteral("Connection closed before the answer");
    return _reply->errorString();
  }

 private:
  QPointer<QNetworkReply> _reply;
  std::shared_ptr<Events> _events;
  QObject _context;
  bool _gone = false;
};

// Whether a request may change the server's state: each of those goes out once.
bool changesServerState(const QByteArray& method) {
  return method != "GET" && method != "HEAD" && method != "OPTIONS";
}

// A request body that goes out once. Qt's HTTP stack sends a request again, on a new connection,
// when its connection closes before the answer: a server that took the request and dropped the
// connection (or a proxy in between) then gets a second scan, move or event. Before it sends
// again, the stack rewinds the body; this one refuses once the request went out (a byte of it
// was read, or the stack told that it was sent), and the request fails as a lost connection. Only
// its caller (a queue) sends it again. A body that was never read still rewinds: a request that
// never reached the server may go on another connection. An empty body is never read and the
// stack tells nothing before it rewinds one: it is refused every rewind, the stack rewinds only
// to send again.
//
// The body is its segments one after another (bytes, files, a caller's device), so a form goes the
// same way; each segment's size is known before the send.
class SentOnceBody final : public QIODevice {
 public:
  struct Segment {
    std::unique_ptr<QIODevice> device;  // open for reading, at its start
    qint64 size = 0;
  };

  explicit SentOnceBody(std::vector<Segment> segments) : _segments(std::move(segments)) {
    for (const Segment& segment : _segments) _total += segment.size;
    // Unbuffered: every byte the stack takes was read from the segments at that moment.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
  }

  static Segment bytes(QByteArray bytes) {
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(std::move(bytes));
    buffer->open(QIODevice::ReadOnly);
    const qint64 size = buffer->size();
    return Segment{std::move(buffer), size};
  }

  // Told by the reply: the request (an empty body has nothing to read) has gone out.
  void markSent() { _sent = true; }

  bool isSequential() const override { return false; }
  qint64 size() const override { return _total; }
  bool reset() override { return seek(0); }
  bool seek(qint64 position) override {
    // Only back to the start, and only while nothing has gone out.
    if (position != 0 || _sent || _total == 0) return false;
    if (!QIODevice::seek(0)) return false;
    _segment = 0;
    for (Segment& segment : _segments) segment.device->seek(0);
    return true;
  }

 protected:
  qint64 readData(char* data, qint64 maxSize) override {
    qint64 done = 0;
    while (done < maxSize && _segment < _segments.size()) {
      Segment& segment = _segments[_segment];
      const qint64 left = segment.size - segment.device->pos();
      if (left <= 0) {
        ++_segment;
        continue;
      }
      const qint64 n = segment.device->read(data + done, std::min(left, maxSize - done));
      if (n < 0) return done > 0 ? done : -1;
      if (n == 0) break;  // a device that gives no more than it said it holds
      done += n;
    }
    if (done > 0) _sent = true;
    return done;
  }
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  std::vector<Segment> _segments;
  std::size_t _segment = 0;
  qint64 _total = 0;
  bool _sent = false;
};

// The multipart/form-data body of `parts`, as Qt's own form writes it: each part's boundary line,
// headers, a blank line and body, then the closing boundary.
std::vector<SentOnceBody::Segment> formSegments(std::vector<net::FormPart>& parts,
                                                const QByteArray& boundary) {
  std::vector<SentOnceBody::Segment> segments;
  for (net::FormPart& part : parts) {
    QByteArray head = "--" + boundary + "\r\n";
    for (const auto& [name, value] : part.headers) head += name + ": " + value + "\r\n";
    head += "\r\n";
    if (part.device) {
      segments.push_back(SentOnceBody::bytes(std::move(head)));
      const qint64 size = part.device->size() - part.device->pos();
      segments.push_back(SentOnceBody::Segment{std::move(part.device), size});
      segments.push_back(SentOnceBody::bytes("\r\n"));
    } else {
      segments.push_back(SentOnceBody::bytes(head + part.body + "\r\n"));
    }
  }
  segments.push_back(SentOnceBody::bytes("--" + boundary + "--\r\n"));
  return segments;
}

class QtNetwork final : public net::Network {
 public:
  // Within a reply's end the manager, and that reply with it, goes once the end has been told.
  ~QtNetwork() override {
    if (endsBeingTold > 0) _manager.release()->deleteLater();
  }

  std::unique_ptr<net::Reply> send(net::Request request, net::Reply::Events events) override {
    QNetworkRequest wire(request.url);
    for (const auto& [name, value] : request.headers) wire.setRawHeader(name, value);
    wire.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                      request.followRedirects ? QNetworkRequest::SameOriginRedirectPolicy
                                              : QNetworkRequest::ManualRedirectPolicy);
    if (request.transferTimeout.count() > 0) {
      wire.setTransferTimeout(int(request.transferTimeout.count()));
    }
    QNetworkReply* reply = nullptr;
    // A device of unknown length is read whole by the stack before it goes out, and may go twice.
    const bool sizedDevice =
        request.device && (!request.device->isSequential() || wire.hasRawHeader("Content-Length"));
    if (changesServerState(request.method) && (!request.device || sizedDevice)) {
      std::vector<SentOnceBody::Segment> segments;
      if (request.device) {
        bool known = false;
        const qint64 announced = wire.rawHeader("Content-Length").toLongLong(&known);
        const qint64 size = request.device->isSequential() || known
                                ? announced
                                : request.device->size() - request.device->pos();
        segments.push_back(SentOnceBody::Segment{std::move(request.device), size});
      } else if (request.form) {
        segments = formSegments(*request.form, request.formBoundary);
      } else {
        segments.push_back(SentOnceBody::bytes(std::move(request.body)));
      }
      auto* body = new SentOnceBody(std::move(segments));
      wire.setHeader(QNetworkRequest::ContentLengthHeader, body->size());
      reply = _manager->sendCustomRequest(wire, request.method, body);
      body->setParent(reply);
      QObject::connect(reply, &QNetworkReply::requestSent, body, [body] { body->markSent(); });
    } else if (request.device) {
      QIODevice* device = request.device.get();
      reply = _manager->sendCustomRequest(wire, request.method, device);
      request.device.release()->setParent(reply);
    } else if (request.form) {
      auto* multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
      multipart->setBoundary(request.formBoundary);
      for (net::FormPart& part : *request.form) {
        QHttpPart http;
        for (const auto& [name, value] : part.headers) http.setRawHeader(name, value);
        if (part.device) {
          part.device->setParent(multipart);
          http.setBodyDevice(part.device.release());
        } else {
          http.setBody(part.body);
        }
        multipart->append(http);
      }
      reply = _manager->sendCustomRequest(wire, request.method, multipart);
      multipart->setParent(reply);
    } else if (request.body.isEmpty() && request.method == "GET") {
      reply = _manager->get(wire);
    } else {
      reply = _manager->sendCustomRequest(wire, request.method, request.body);
    }
    if (request.readBufferSize > 0) reply->setReadBufferSize(request.readBufferSize);
    return std::make_unique<QtReply>(reply, std::move(events));
  }

 private:
  std::unique_ptr<QNetworkAccessManager> _manager = std::make_unique<QNetworkAccessManager>();
};

class QtWebSocket final : public net::WebSocket {
 public:
  explicit QtWebSocket(Events events)
      : _events(std::move(events)),
        _socket(new QWebSocket(QString(), QWebSocketProtocol::VersionLatest)) {
    if (_events.mostIncomingBytes > 0) {
      // Checked against the lengths the frame headers announce: a longer message is never
      // gathered in memory, the connection is closed instead.
      _socket->setMaxAllowedIncomingMessageSize(quint64(_events.mostIncomingBytes));
      _socket->setMaxAllowedIncomingFrameSize(quint64(_events.mostIncomingBytes));
    }
    QObject::connect(_socket, &QWebSocket::connected, &_context, [this] { fire(_events.opened); });
    // A failed opening or a drop: each ends the connection once.
    const auto closed = [this] {
      if (_closed) return;
      _closed = true;
      if (_socket->closeCode() == QWebSocketProtocol::CloseCodeTooMuchData) {
        qWarning().noquote() << QStringLiteral(
                                    "WebSocket: the peer sent a message of more than "
                                    "%1 bytes, connection closed")
                                    .arg(_events.mostIncomingBytes);
      }
      fire(_events.closed);
    };
    QObject::connect(_socket, &QWebSocket::disconnected, &_context, closed);
    QObject::connect(_socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error),
                     &_context, closed);
    QObject::connect(_socket, &QWebSocket::textMessageReceived, &_context,
                     [this](const QString& text) { fire(_events.text, text); });
  }

  // The socket goes after the current event: this may run inside one of its signals.
  ~QtWebSocket() override {
    QObject::disconnect(_socket, nullptr, &_context, nullptr);
    _socket->close();
    _socket->deleteLater();
  }

  void open(const QUrl& url) override { _socket->open(url); }
  void sendText(const QString& text) override { _socket->sendTextMessage(text); }

 private:
  Events _events;
  QObject _context;
  QWebSocket* _socket;
  bool _closed = false;
};

class QtNetworkLinkWatch final : public net::NetworkLinkWatch {
 public:
  explicit QtNetworkLinkWatch(std::function<void()> changed) {
    _available =
        QNetworkInformation::instance() != nullptr ||
        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    QNetworkInformation* info = _available ? QNetworkInformation::instance() : nullptr;
    if (!info || !changed) return;
    QObject::connect(info, &QNetworkInformation::reachabilityChanged, &_context, changed);
    QObject::connect(info, &QNetworkInformation::transportMediumChanged, &_context, changed);
  }

  net::NetworkLink current() const override {
    const QNetworkInformation* info = _available ? QNetworkInformation::instance() : nullptr;
    if (!info) return net::NetworkLink::unknown;
    if (info->reachability() == QNetworkInformation::Reachability::Disconnected) {
      return net::NetworkLink::offline;
    }
    switch (info->transportMedium()) {
      case QNetworkInformation::TransportMedium::Ethernet:
        return net::NetworkLink::ethernet;
      case QNetworkInformation::TransportMedium::WiFi:
        return net::NetworkLink::wifi;
      case QNetworkInformation::TransportMedium::Cellular:
        return net::NetworkLink::cellular;
      case QNetworkInformation::TransportMedium::Bluetooth:
        return net::NetworkLink::bluetooth;
      case QNetworkInformation::TransportMedium::Unknown:
        break;
    }
    return net::NetworkLink::other;
  }

 private:
  QObject _context;
  bool _available = false;
};

class QtNetworkModule final : public net::NetworkModule {
 public:
  std::unique_ptr<net::Network> createNetwork() override { return std::make_unique<QtNetwork>(); }

  std::unique_ptr<net::WebSocket> createWebSocket(net::WebSocket::Events events) override {
    return std::make_unique<QtWebSocket>(std::move(events));
  }

  QCoro::Task<std::optional<QString>> sendOverTcp(QString host, quint16 port, QByteArray bytes,
                                                  std::chrono::milliseconds connectTimeout,
                                                  std::chrono::milliseconds ioTimeout) override {
    QTcpSocket socket;
    SignalLatch latch;
    QObject::connect(&socket, &QTcpSocket::connected, &latch, &SignalLatch::fire);
    QObject::connect(&socket, &QTcpSocket::bytesWritten, &latch, &SignalLatch::fire);
    QObject::connect(&socket, &QTcpSocket::disconnected, &latch, &SignalLatch::fire);
    QObject::connect(&socket, &QTcpSocket::errorOccurred, &latch, &SignalLatch::fire);
    const QString timedOut = QStringLiteral("Socket operation timed out");

    // Whatever goes wrong, the socket is shut before the failure is told.
    socket.connectToHost(host, port);
    while (socket.state() != QAbstractSocket::ConnectedState) {
      if (socket.error() != QAbstractSocket::UnknownSocketError ||
          socket.state() == QAbstractSocket::UnconnectedState) {
        const QString text = socket.errorString();
        socket.abort();
        co_return text;
      }
      latch.reset();
      const bool woke = co_await latch.wait(connectTimeout);
      if (!woke && socket.state() != QAbstractSocket::ConnectedState) {
        socket.abort();
        co_return timedOut;
      }
    }

    socket.write(bytes);
    while (socket.bytesToWrite() > 0) {
      if (socket.state() != QAbstractSocket::ConnectedState) {
        const QString text = socket.errorString();
        socket.abort();
        co_return text;
      }
      latch.reset();
      const bool woke = co_await latch.wait(ioTimeout);
      if (socket.error() != QAbstractSocket::UnknownSocketError) {
        const QString text = socket.errorString();
        socket.abort();
        co_return text;
      }
      if (!woke) {
        socket.abort();
        co_return timedOut;
      }
    }

    latch.reset();
    socket.disconnectFromHost();
    if (socket.state() != QAbstractSocket::UnconnectedState) {
      const bool closed = co_await latch.wait(ioTimeout);
      if (!closed) {
        socket.abort();
        co_return timedOut;
      }
    }
    if (socket.error() != QAbstractSocket::UnknownSocketError &&
        socket.error() != QAbstractSocket::RemoteHostClosedError) {
      const QString text = socket.errorString();
      socket.abort();
      co_return text;
    }
    co_return std::nullopt;
  }

  std::unique_ptr<net::NetworkLinkWatch> watchNetworkLink(std::function<void()> changed) override {
    return std::make_unique<QtNetworkLinkWatch>(std::move(changed));
  }
};

}  // namespace

net::NetworkModule& qtNetworkModule() {
  static QtNetworkModule module;
  return module;
}
