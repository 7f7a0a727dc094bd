/*
 * Wires a chat server and one user's client side together in a single process, so a test can drive
 * both ends over real sockets. The server's own store issues sessions; their tokens are copied
 * into the client's secure store, which the auth service behind the server client is built on.
 * Other users skip those services and connect with a token from the same server. The base URL is
 * process-wide state, set on construction and reset on destruction.
 */
#pragma once
// A signed-in chat against the stand-in server in this process: three users (1 "vedouci",
// 2 "eva", 3 "jan"), the local boxes opened in the test's home, and the server client and token
// store of user 1. `Peer` is another user's raw chat socket, for what others write and see.

#include <QWebSocket>
#include <memory>

#include "config/api_config.h"
#include "devserver/chat_hub.h"
#include "devserver/dev_server.h"
#include "models/chat/chat_frames.h"
#include "platform/secure_store/fake_secure_store.h"
#include "services/api/api_service.h"
#include "services/auth/auth_service.h"
#include "services/diagnostics/device_info_service.h"
#include "services/storage/database_service.h"
#include "support/run_task.h"
#include "support/wait_until.h"

namespace testing_support {

class ChatEnv {
 public:
  ChatEnv() {
    server.start();
    const char* names[] = {"vedouci", "eva", "jan"};
    for (qint64 id = 1; id <= 3; ++id) {
      devserver::DevUser user;
      user.id = id;
      // Ids start at 1 and the array at 0, so id 2 takes names[1], "eva".
      user.username = QString::fromLatin1(names[id - 1]);
      server.store().addUser(user, QStringLiteral("heslo"), 1);
    }
    ApiConfig::setCurrentBaseUrl(server.url().toString());
    runTask(deviceInfo.init());
    runTask(database.init());
    signIn(1);
    api = std::make_unique<ApiService>(&auth, &deviceInfo, server.url().toString());
  }
  ~ChatEnv() { ApiConfig::resetForTests(); }

  // Writes a fresh session straight into the token store, with no login request. The user must
  // already have been added, as the name is read from the server's record.
  void signIn(qint64 userId) {
    const devserver::DevSession session = server.store().openSession(userId);
    store.values().insert(QStringLiteral("access_token"), session.accessToken);
    store.values().insert(QStringLiteral("refresh_token"), session.refreshToken);
    store.values().insert(QStringLiteral("user_id"), QString::number(userId));
    store.values().insert(QStringLiteral("user_name"), server.store().user(userId)->username);
  }

  devserver::ChatHub& hub() { return devserver::ChatHub::of(server); }
  // The texts of the frames the server received, in order.
  QStringList framesReceived() const {
    QStringList out;
    for (const auto& f : devserver::ChatHub::of(const_cast<devserver::DevServer&>(server)).frames())
      out << f.text;
    return out;
  }
  int messageFramesReceived() const {
    // Matches raw text, so only frames written without a space after the colon count; the closing
    // quote keeps out longer type names.
    return static_cast<int>(framesReceived().filter(QStringLiteral("\"type\":\"message\"")).size());
  }

  devserver::DevServer server;
  FakeSecureStore store;
  // Holds a pointer to the store, which therefore has to be declared first.
  AuthService auth{&store};
  DeviceInfoService deviceInfo;
  DatabaseService database;
  std::unique_ptr<ApiService> api;
};

// Another user's chat socket.
class Peer {
 public:
  Peer(devserver::DevServer& server, qint64 userId) {
    const devserver::DevSession session = server.store().openSession(userId);
    // Connected before the socket opens, so that no early frame is missed.
    QObject::connect(&socket, &QWebSocket::textMessageReceived,
                     [this](const QString& text) { received << text; });
    socket.open(QUrl(
        QStringLiteral("ws://127.0.0.1:%1/?token=%2").arg(server.port()).arg(session.accessToken)));
    waitUntil([this] { return socket.state() == QAbstractSocket::ConnectedState; });
  }
  void send(const QByteArray& frame) { socket.sendTextMessage(QString::fromUtf8(frame)); }
  bool join(const QString& room) {
    // Answers to earlier joins are skipped: with 3 frames already received, the search starts at
    // index 3.
    const qsizetype before = received.size();
    send(chatJoinFrame(room));
    return waitUntil([&] {
      for (qsizetype i = before; i < received.size(); ++i) {
        if (received[i].contains(QStringLiteral("\"type\":\"joined\""))) return true;
      }
      return false;
    });
  }

  QWebSocket socket;
  QStringList received;
};

}  // namespace testing_support
