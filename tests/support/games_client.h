#pragma once
// A player's client of the stand-in server's games, as a test in this process or in a second one
// (support/second_client.h) holds it: its own token store, server client and games holder, and a
// wait that refreshes one session until a condition holds for it.

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "platform/secure_store/fake_secure_store.h"
#include "providers/game_provider.h"
#include "services/api/api_service.h"
#include "services/auth/auth_service.h"
#include "support/wait_until.h"
#include "utils/spawn.h"

namespace testing_support {

namespace games_client_detail {
// A coroutine of its own (not a lambda's): its parameters live in its frame until it ends.
inline QCoro::Task<void> refreshInto(GameProvider* games, qint64 id,
                                     std::optional<GameSession>* last, bool* inFlight) {
  try {
    *last = co_await games->refreshSession(id);
  } catch (const std::exception&) {
    // Tried again on the next round.
  }
  *inFlight = false;
}
}  // namespace games_client_detail

struct GamesClient {
  static constexpr int kLongestWaitMs = 30000;

  // `id` is the user's, for finding the own seat among the participants.
  GamesClient(const QString& baseUrl, const QString& token, qint64 id = 0) : id(id), auth(&store) {
    store.values().insert(QStringLiteral("access_token"), token);
    api = std::make_unique<ApiService>(&auth, nullptr, baseUrl);
    games = std::make_unique<GameProvider>(api.get(), nullptr);
  }
  // Refreshes the session until `ready` holds for it; the last session read, none when it never
  // did.
  std::optional<GameSession> waitFor(qint64 session,
                                     const std::function<bool(const GameSession&)>& ready) {
    std::optional<GameSession> last;
    bool inFlight = false;
    const bool held = waitUntil(
        [&] {
          if (last && ready(*last)) return true;
          if (!inFlight) {
            inFlight = true;
            spawn(games_client_detail::refreshInto(games.get(), session, &last, &inFlight),
                  QStringLiteral("test.refresh"), ErrorKind::caught);
          }
          return false;
        },
        kLongestWaitMs);
    waitUntil([&] { return !inFlight; }, kLongestWaitMs);
    return held ? last : std::nullopt;
  }
  // The user's role in the session; empty when the user has no seat.
  QString roleIn(const GameSession& session) const {
    for (const GameParticipant& p : session.participants) {
      if (p.nPersonId == id) return p.sRole;
    }
    return {};
  }

  qint64 id;
  FakeSecureStore store;
  AuthService auth;
  std::unique_ptr<ApiService> api;
  std::unique_ptr<GameProvider> games;
};

inline bool myTurnOrOver(const GameSession& s) {
  return s.bIsMyTurn || s.sStatus == QStringLiteral("finished");
}

}  // namespace testing_support
