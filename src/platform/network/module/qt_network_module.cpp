#include "platform/network/module/qt_network_module.h"

#include <QAbstractSocket>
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
    // Qt's codes from the content errors on are those it sets for an answer's status.
    return _reply && _reply->error() >= QNetworkReply::ContentAccessDenied;
  }
  QString errorString() const override {
    return _reply ? _reply->errorString() : QStringLiteral("Operation canceled");
  }

 private:
  QPointer<QNetworkReply> _reply;
  std::shared_ptr<Events> _events;
  QObject _context;
  bool _gone = false;
};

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
    if (request.device) {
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
