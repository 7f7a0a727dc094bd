#include "platform/app_links/single_instance_channel.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

namespace {
constexpr int kConnectionLifetimeMs = 5000;
}  // namespace

SingleInstanceChannel::SingleInstanceChannel(QString name, QObject* parent)
    : QObject(parent), _name(std::move(name)) {}

SingleInstanceChannel::~SingleInstanceChannel() = default;

QString SingleInstanceChannel::defaultName() {
  const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (!runtime.isEmpty() && QDir(runtime).exists()) return runtime + QStringLiteral("/orvik-links");
  QString user = qEnvironmentVariable("USER");
  if (user.isEmpty()) user = qEnvironmentVariable("USERNAME");
  QString safe;
  for (const QChar c : user) safe += c.isLetterOrNumber() || c == u'_' || c == u'-' ? c : u'_';
  return QStringLiteral("orvik-links-") + (safe.isEmpty() ? QStringLiteral("user") : safe);
}

bool SingleInstanceChannel::handOver(const QUrl& link, std::chrono::milliseconds timeout) {
  QByteArray line = link.toString(QUrl::FullyEncoded).toUtf8();
  if (line.isEmpty() || line.size() >= kMaxLinkBytes) return false;
  line += '\n';
  QLocalSocket socket;
  socket.connectToServer(_name);
  const int ms = static_cast<int>(timeout.count());
  if (!socket.waitForConnected(ms)) return false;
  if (socket.write(line) != line.size()) return false;
  if (!socket.waitForBytesWritten(ms)) return false;
  socket.disconnectFromServer();
  if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(ms);
  return true;
}

bool SingleInstanceChannel::listen() {
  if (_server) return true;
  // Ask first: listening with access options binds a temporary socket and renames it over the
  // name, which would silently take the name from a running instance instead of failing.
  {
    QLocalSocket probe;
    probe.connectToServer(_name);
    if (probe.waitForConnected(500)) {
      probe.abort();
      return false;
    }
  }
  auto* server = new QLocalServer(this);
  server->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server->listen(_name)) {
    if (server->serverError() != QAbstractSocket::AddressInUseError) {
      delete server;
      return false;
    }
    // Nobody answered above: a socket left behind by an instance that crashed.
    QLocalServer::removeServer(_name);
    if (!server->listen(_name)) {
      delete server;
      return false;
    }
  }
  _server = server;
  connect(_server, &QLocalServer::newConnection, this, &SingleInstanceChannel::_accept);
  return true;
}

bool SingleInstanceChannel::isListening() const { return _server && _server->isListening(); }

void SingleInstanceChannel::_accept() {
  while (QLocalSocket* socket = _server->nextPendingConnection()) {
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { _read(socket); });
    connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
      _read(socket);
      socket->deleteLater();
    });
    // A peer that never finishes its line does not keep the connection for ever.
    QTimer::singleShot(kConnectionLifetimeMs, socket, [socket] { socket->abort(); });
  }
}

void SingleInstanceChannel::_read(QLocalSocket* socket) {
  QByteArray buffer = socket->property("pending").toByteArray() + socket->readAll();
  const bool closing = socket->state() != QLocalSocket::ConnectedState;
  qsizetype newline;
  while ((newline = buffer.indexOf('\n')) >= 0) {
    const QByteArray line = buffer.left(newline).trimmed();
    buffer.remove(0, newline + 1);
    const QUrl url(QString::fromUtf8(line), QUrl::StrictMode);
    if (!line.isEmpty() && url.isValid() && !url.scheme().isEmpty()) emit linkReceived(url);
  }
  if (buffer.size() >= kMaxLinkBytes) {
    // Longer than any link: not ours.
    socket->setProperty("pending", QByteArray());
    socket->abort();
    return;
  }
  if (closing) buffer.clear();
  socket->setProperty("pending", buffer);
}
