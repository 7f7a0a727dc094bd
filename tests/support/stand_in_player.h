#pragma once
// A user of an in-process stand-in server with a client of their own: the user added to the
// server's store, a session's access token in their own secure store and a server client on it,
// so that a test can have several players of one game side by side.

#include <memory>

#include "devserver/dev_server.h"
#include "platform/secure_store/fake_secure_store.h"
#include "providers/game_provider.h"
#include "services/api/api_service.h"
#include "services/auth/auth_service.h"
#include "services/diagnostics/device_info_service.h"

namespace testing_support {

struct StandInPlayer {
  // `device` may be none: the client then sends no device information.
  StandInPlayer(devserver::DevServer& server, DeviceInfoService* device, qint64 id,
                const char* name)
      : id(id), auth(&store) {
    devserver::DevUser user;
    user.id = id;
    user.username = QString::fromLatin1(name);
    server.store().addUser(user, QStringLiteral("heslo"), 1);
    store.values().insert(QStringLiteral("access_token"),
                          server.store().openSession(id).accessToken);
    api = std::make_unique<ApiService>(&auth, device, server.url().toString());
  }
  StandInPlayer(devserver::DevServer& server, DeviceInfoService& device, qint64 id,
                const char* name)
      : StandInPlayer(server, &device, id, name) {}
  StandInPlayer(devserver::DevServer& server, qint64 id, const char* name)
      : StandInPlayer(server, nullptr, id, name) {}

  qint64 id;
  FakeSecureStore store;
  AuthService auth;
  std::unique_ptr<ApiService> api;
};

// A player with a multiplayer games holder of their own (without boxes), for the game views.
struct StandInGamePlayer : StandInPlayer {
  StandInGamePlayer(devserver::DevServer& server, qint64 id, const char* name)
      : StandInPlayer(server, id, name),
        games(std::make_unique<GameProvider>(api.get(), nullptr)) {}
  std::unique_ptr<GameProvider> games;
};

}  // namespace testing_support
