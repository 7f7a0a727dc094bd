#pragma once
// What the network module offers: HTTP, WebSockets, plain TCP and the system's view of its network
// links, through Qt Network and Qt WebSockets. The module is a library of its own
// (network_module_loader.h), opened after the first frame or at the first use of the network, so
// that a start of the application does not load and relocate Qt Network and the libraries it
// brings (Kerberos, the proxy resolver).
//
// This header is the whole contract between the application and the module: it names only Qt and
// standard types, so the module needs nothing of the application's libraries. Everything is called
// and reports on the thread that made the object (the UI thread); events are plain callbacks, and
// no callback runs once its object has been destroyed. The module stays loaded until the process
// ends.

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QIODevice>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace net {

using RawHeaders = QList<QPair<QByteArray, QByteArray>>;

// Where a reply's failure came from, as far as the application tells failures apart.
enum class ReplyError {
  none,
  connection,   // refused, unknown host, closed early, a proxy's failure, no network
  certificate,  // the TLS handshake failed
  timeout,      // the request's transfer time-out ran out
  cancelled,    // aborted
  protocol,     // a malformed answer, a refused or endless redirect
  other         // among them the errors that stand for an answer's error status
};

// One part of a multipart/form-data body: its headers, and its body from bytes or a device.
struct FormPart {
  RawHeaders headers;
  QByteArray body;
  std::unique_ptr<QIODevice> device;  // read instead of `body` when set; the reply keeps it
};

struct Request {
  QUrl url;
  QByteArray method = "GET";
  RawHeaders headers;
  // The body: `device` when set, else `form` when set, else `body` (none for a GET without one).
  QByteArray body;
  std::unique_ptr<QIODevice> device;  // the reply keeps it
  std::optional<std::vector<FormPart>> form;
  QByteArray formBoundary;  // the form's boundary (letters and digits)
  // A redirect to another origin would carry the request's headers there: only same-origin
  // redirects are followed, or none.
  bool followRedirects = true;
  std::chrono::milliseconds transferTimeout{0};  // without progress; 0: none
  qint64 readBufferSize = 0;                     // 0: unlimited
};

// One request on the wire.
class Reply {
 public:
  struct Events {
    std::function<void()> startedConnecting;
    std::function<void(qint64 sent, qint64 total)> uploadProgress;
    std::function<void()> requestSent;
    std::function<void()> metaData;  // the answer's head arrived (or changed)
    std::function<void()> readyRead;
    std::function<void(qint64 received, qint64 total)> downloadProgress;
    // The reply finished, or went with its network (isGone() then holds).
    std::function<void()> finished;
  };

  // Aborts a reply still running; no event comes after.
  virtual ~Reply() = default;
  virtual void abort() = 0;
  virtual bool isFinished() const = 0;
  // Whether the reply went with the network it came from: nothing more can be read of it.
  virtual bool isGone() const = 0;
  // The answer's status; 0 before its head, or without one.
  virtual int status() const = 0;
  virtual RawHeaders headers() const = 0;
  virtual QByteArray header(const QByteArray& name) const = 0;
  virtual qint64 bytesAvailable() const = 0;
  virtual QByteArray read(qint64 maxSize) = 0;
  virtual QByteArray readAll() = 0;
  virtual ReplyError error() const = 0;
  // Whether the error is the one that stands for the answer's status (every status outside 2xx
  // sets one), not a failure of the transfer.
  virtual bool errorIsOfStatus() const = 0;
  virtual QString errorString() const = 0;
};

// A connection pool (one QNetworkAccessManager). Destroying it ends every reply still running.
class Network {
 public:
  virtual ~Network() = default;
  virtual std::unique_ptr<Reply> send(Request request, Reply::Events events) = 0;
};

// A WebSocket client connection of text frames.
class WebSocket {
 public:
  struct Events {
    std::function<void()> opened;
    std::function<void()> closed;  // closed by the peer, dropped, or never opened
    std::function<void(const QString& text)> text;
    // The most bytes one incoming message (and one frame of it) may hold; the socket closes a
    // connection whose peer sends more, before the message is read, and tells it as closed.
    // 0 keeps the socket's own default.
    qint64 mostIncomingBytes = 0;
  };
  // Closes; no event comes after.
  virtual ~WebSocket() = default;
  // Opens the connection; its events may come at once.
  virtual void open(const QUrl& url) = 0;
  virtual void sendText(const QString& text) = 0;
};

// The system's network link, as its network information back-end reports it.
enum class NetworkLink { unknown, offline, ethernet, wifi, cellular, bluetooth, other };

class NetworkLinkWatch {
 public:
  virtual ~NetworkLinkWatch() = default;
  // `unknown` where no back-end reports the network.
  virtual NetworkLink current() const = 0;
};

class NetworkModule {
 public:
  virtual ~NetworkModule() = default;
  virtual std::unique_ptr<Network> createNetwork() = 0;
  virtual std::unique_ptr<WebSocket> createWebSocket(WebSocket::Events events) = 0;
  // Connects to `host`:`port` (within `connectTimeout`), writes `bytes` and closes (each step
  // within `ioTimeout`). Nothing on success, else the socket's text of the failure.
  virtual QCoro::Task<std::optional<QString>> sendOverTcp(QString host, quint16 port,
                                                          QByteArray bytes,
                                                          std::chrono::milliseconds connectTimeout,
                                                          std::chrono::milliseconds ioTimeout) = 0;
  // `changed` is called at each change of the link.
  virtual std::unique_ptr<NetworkLinkWatch> watchNetworkLink(std::function<void()> changed) = 0;
};

// The module's one exported function, by this name: the module when it was built for
// `interfaceVersion`, else null. The version changes with every change of this header.
inline constexpr int kNetworkModuleInterfaceVersion = 1;
inline constexpr char kNetworkModuleEntry[] = "orvikNetworkModule";

}  // namespace net
