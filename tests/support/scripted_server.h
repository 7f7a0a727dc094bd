#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for tests: each test scripts the answers per method and
// path, and reads back every request it received (method, target, headers, body) in arrival order.
//
// An answer may be delayed, held until a condition holds (polled every 10 ms), never sent, or
// replaced by closing the connection. Request bodies are read by Content-Length. Header-only, so it
// needs no build entry.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

#include "support/wait_until.h"
#include "utils/json.h"

namespace testing_support {

struct RecordedRequest {
  QByteArray method;
  QString target;                         // path and query as sent
  QString path;                           // without the query
  QHash<QByteArray, QByteArray> headers;  // lower-case names
  QByteArray body;

  std::optional<QByteArray> header(const QByteArray& name) const {
    const auto it = headers.constFind(name.toLower());
    if (it == headers.constEnd()) return std::nullopt;
    return *it;
  }
  Json json() const { return json::parse(body).value_or(Json()); }
};

struct ScriptedReply {
  int status = 200;
  QList<std::pair<QByteArray, QByteArray>> headers;
  QByteArray body;
  int delayMs = 0;
  std::function<bool()> readyWhen;  // held until this answers true
  bool never = false;               // keep the request waiting for ever
  bool closeConnection = false;     // drop the connection instead of answering

  static ScriptedReply json(int status, const Json& body) {
    ScriptedReply reply;
    reply.status = status;
    reply.headers.append(std::pair<QByteArray, QByteArray>("Content-Type", "application/json"));
    reply.body = json::dump(body);
    return reply;
  }
  // The connection is closed without an answer.
  static ScriptedReply dropped() {
    ScriptedReply reply;
    reply.closeConnection = true;
    return reply;
  }
  static ScriptedReply text(int status, QByteArray body, QByteArray contentType = "text/plain") {
    ScriptedReply reply;
    reply.status = status;
    reply.headers.append(std::pair<QByteArray, QByteArray>("Content-Type", contentType));
    reply.body = std::move(body);
    return reply;
  }
  static ScriptedReply empty(int status) {
    ScriptedReply reply;
    reply.status = status;
    return reply;
  }
};

class ScriptedServer {
 public:
  using Handler = std::function<ScriptedReply(const RecordedRequest&)>;

  ScriptedServer() {
    QObject::connect(&_server, &QTcpServer::newConnection, &_server, [this] {
      while (QTcpSocket* socket = _server.nextPendingConnection()) _accept(socket);
    });
    _server.listen(QHostAddress::LocalHost, 0);
  }
  ~ScriptedServer() {
    *_alive = false;
    _server.close();
  }
  ScriptedServer(const ScriptedServer&) = delete;
  ScriptedServer& operator=(const ScriptedServer&) = delete;

  quint16 port() const { return _server.serverPort(); }
  QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }

  // The answer to `method` on `path` (without query); later scripts of the same route replace
  // earlier ones.
  void on(const QByteArray& method, const QString& path, Handler handler) {
    _routes.insert(method + ' ' + path.toUtf8(), std::move(handler));
  }
  void on(const QByteArray& method, const QString& path, ScriptedReply reply) {
    on(method, path, [reply](const RecordedRequest&) { return reply; });
  }
  // Answers every unscripted route (404 by default).
  void fallback(Handler handler) { _fallback = std::move(handler); }

  const QList<RecordedRequest>& requests() const { return _requests; }
  QList<RecordedRequest> requestsTo(const QByteArray& method, const QString& path) const {
    QList<RecordedRequest> found;
    for (const auto& request : _requests) {
      if (request.method == method && request.path == path) found.append(request);
    }
    return found;
  }
  int count(const QByteArray& method, const QString& path) const {
    return static_cast<int>(requestsTo(method, path).size());
  }

 private:
  struct Connection {
    QByteArray buffer;
    bool busy = false;  // an answer is pending (HTTP/1.1 answers in order)
  };

  void _accept(QTcpSocket* socket) {
    auto connection = std::make_shared<Connection>();
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, connection] {
      connection->buffer += socket->readAll();
      _process(socket, connection);
    });
  }

  void _process(QTcpSocket* socket, const std::shared_ptr<Connection>& connection) {
    if (connection->busy) return;
    const qsizetype headerEnd = connection->buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0) return;
    const QList<QByteArray> lines = connection->buffer.left(headerEnd).split('\n');
    RecordedRequest request;
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.target = QString::fromUtf8(first.value(1));
    request.path = QUrl(request.target).path(QUrl::FullyEncoded);
    for (qsizetype i = 1; i < lines.size(); ++i) {
      const qsizetype colon = lines[i].indexOf(':');
      if (colon > 0)
        request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                               lines[i].mid(colon + 1).trimmed());
    }
    const qsizetype length = request.headers.value("content-length", "0").toLongLong();
    if (connection->buffer.size() < headerEnd + 4 + length) return;
    request.body = connection->buffer.mid(headerEnd + 4, length);
    connection->buffer.remove(0, headerEnd + 4 + length);
    _requests.append(request);

    const auto route = _routes.constFind(request.method + ' ' + request.path.toUtf8());
    ScriptedReply reply = route != _routes.constEnd() ? (*route)(request)
                          : _fallback                 ? _fallback(request)
                                                      : ScriptedReply::empty(404);
    connection->busy = true;
    _answerWhenReady(QPointer<QTcpSocket>(socket), connection, std::move(reply), 0);
  }

  void _answerWhenReady(QPointer<QTcpSocket> socket, std::shared_ptr<Connection> connection,
                        ScriptedReply reply, int waited) {
    if (!socket || reply.never) return;
    if (reply.delayMs > waited || (reply.readyWhen && !reply.readyWhen())) {
      QTimer::singleShot(10, socket, [this, alive = _alive, socket, connection, reply, waited] {
        if (*alive) _answerWhenReady(socket, connection, reply, waited + 10);
      });
      return;
    }
    if (reply.closeConnection) {
      socket->abort();
      return;
    }
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + " Scripted\r\n";
    for (const auto& [name, value] : reply.headers) out += name + ": " + value + "\r\n";
    out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n\r\n" + reply.body;
    socket->write(out);
    connection->busy = false;
    _process(socket, connection);
  }

  QTcpServer _server;
  QHash<QByteArray, Handler> _routes;
  Handler _fallback;
  QList<RecordedRequest> _requests;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace testing_support
