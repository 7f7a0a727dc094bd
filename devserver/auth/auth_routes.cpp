// Sign-in: password, second factor by e-mailed code, token refresh with rotation, sign-out.
//
//   POST /auth/login           {"username","password"} -> tokens and identity, or
//                              {"mfa_required": true, "challenge", "methods"}; 401 for a wrong
//                              password
//   POST /auth/mfa-send-email  {"challenge"} -> mails a fresh code to the user
//   POST /auth/login-verify    {"challenge","code"} -> tokens and identity; 401 {"error": "Invalid
//   code"}
//                              or {"error": "Invalid or expired challenge"}; 429 after too many
//                              wrong codes
//   POST /auth/refresh         {"refresh_token"} -> {"access_token"} and, when the client sends
//                              "X-Supports-Rotation: 1", a new "refresh_token" (the old one stops
//                              working)
//   POST /auth/logout          {"refresh_token"} -> ends that session

#include "devserver/dev_server.h"

namespace devserver {

namespace {

// A missing body, a missing key and a value that is not a string all give nullopt, so a handler
// needs one test for all three. An empty string counts as present; a handler that cannot use one
// has to test for it, as refresh does.
std::optional<QString> textMember(const std::optional<Json>& body, const char* key) {
  if (!body) return std::nullopt;
  auto it = body->find(key);
  if (it == body->end() || !it->is_string()) return std::nullopt;
  return QString::fromStdString(it->get<std::string>());
}

// Gathers the differences of all bytes in `diff` instead of returning at the first one, so the
// time taken does not tell how many leading characters were right. Only a different length ends it
// early. With "123456" and "123457" the last bytes give 0x36 ^ 0x37 = 1, so `diff` is 1 and the
// codes differ.
bool sameCode(const QString& a, const QString& b) {
  const QByteArray x = a.toUtf8(), y = b.toUtf8();
  if (x.size() != y.size()) return false;
  unsigned char diff = 0;
  for (qsizetype i = 0; i < x.size(); ++i) diff |= static_cast<unsigned char>(x[i] ^ y[i]);
  return diff == 0;
}

// The answer of a completed sign-in.
Json signedIn(const DevUser& user, const DevSession& session) {
  Json answer = {{"access_token", session.accessToken.toStdString()},
                 {"refresh_token", session.refreshToken.toStdString()},
                 {"userId", user.id},
                 {"userName", user.username.toStdString()},
                 {"groupId", user.groupId},
                 {"groupName", user.groupName.toStdString()}};
  // Left out, not sent as false, for a user who has nothing to enroll.
  if (user.enrollmentRequired) answer["enrollment_required"] = true;
  return answer;
}

QHttpServerResponse login(DevServer& server, const DevRequest& request) {
  const auto body = request.jsonObject();
  const auto username = textMember(body, "username");
  const auto password = textMember(body, "password");
  if (!username || !password) {
    return errorResponse(400, QStringLiteral("username and password are required"));
  }
  const DevUser* user = server.store().authenticate(*username, *password);
  if (!user) return errorResponse(401, QStringLiteral("Invalid credentials"));
  // The right password alone opens no session for such a user: the answer holds just the
  // challenge, and the tokens come from verify.
  if (user->mfaEmail) {
    const QStringList methods{QStringLiteral("email")};
    const QString challenge = server.store().openChallenge(user->id, methods);
    return jsonResponse(
        {{"mfa_required", true}, {"challenge", challenge.toStdString()}, {"methods", {"email"}}});
  }
  return jsonResponse(signedIn(*user, server.store().openSession(user->id)));
}

QHttpServerResponse sendEmail(DevServer& server, const DevRequest& request) {
  const auto challenge = textMember(request.jsonObject(), "challenge");
  if (!challenge) return errorResponse(400, QStringLiteral("challenge is required"));
  // The challenge is the only proof asked for here, since the client has no access token yet.
  if (!server.store().mailCode(*challenge)) {
    return errorResponse(401, QStringLiteral("Invalid or expired challenge"));
  }
  // Read only after mailCode has succeeded, because last() must not be called on an empty outbox.
  emit server.mailSent(server.store().outbox().last());
  return jsonResponse({{"success", true}});
}

QHttpServerResponse verify(DevServer& server, const DevRequest& request) {
  const auto body = request.jsonObject();
  const auto challengeId = textMember(body, "challenge");
  const auto code = textMember(body, "code");
  if (!challengeId || !code)
    return errorResponse(400, QStringLiteral("challenge and code are required"));
  DevChallenge* challenge = server.store().challenge(*challengeId);
  if (!challenge) return errorResponse(401, QStringLiteral("Invalid or expired challenge"));
  // The empty test has to stay in front: sameCode calls two empty strings equal, so a challenge
  // without a code would otherwise be passed by an empty answer. Spaces around the typed code are
  // forgiven.
  if (challenge->code.isEmpty() || !sameCode(challenge->code, code->trimmed())) {
    // The count is kept in the challenge itself, so it runs on across requests. The failure that
    // reaches the limit is answered with 429 instead of 401 and ends the challenge; the right code
    // no longer helps after that, and the user has to sign in with the password again.
    if (++challenge->failedAttempts >= DevStore::kMaxCodeAttempts) {
      server.store().dropChallenge(*challengeId);
      return errorResponse(429, QStringLiteral("Too many attempts"));
    }
    return errorResponse(401, QStringLiteral("Invalid code"));
  }
  // Copied out first, because `challenge` must not be used once the store has dropped it.
  const qint64 userId = challenge->userId;
  // Dropped on success too, so one challenge gives one session and a code cannot be used twice.
  server.store().dropChallenge(*challengeId);
  return jsonResponse(signedIn(*server.store().user(userId), server.store().openSession(userId)));
}

QHttpServerResponse refresh(DevServer& server, const DevRequest& request) {
  const auto token = textMember(request.jsonObject(), "refresh_token");
  if (!token || token->isEmpty())
    return errorResponse(400, QStringLiteral("refresh_token is required"));
  // Only the exact value "1" asks for rotation; any other value, or no header, keeps the client on
  // its present refresh token.
  const bool rotate = request.header("X-Supports-Rotation") == "1";
  const std::optional<DevSession> session = server.store().refresh(*token, rotate);
  if (!session) return errorResponse(401, QStringLiteral("Invalid refresh token"));
  Json answer = {{"access_token", session->accessToken.toStdString()}};
  // Sent only to a client that asked for it, as another one would not know that it has to replace
  // its stored token.
  if (rotate) answer["refresh_token"] = session->refreshToken.toStdString();
  return jsonResponse(answer);
}

// Needs no access token, so a client whose access token has run out can still sign out. Whether
// the refresh token belonged to a session is not reported: the answer is the same.
QHttpServerResponse logout(DevServer& server, const DevRequest& request) {
  const auto token = textMember(request.jsonObject(), "refresh_token");
  if (!token) return errorResponse(400, QStringLiteral("refresh_token is required"));
  server.store().closeSession(*token);
  return jsonResponse({{"success", true}});
}

}  // namespace

void registerAuthRoutes(DevServer& server) {
  // Wraps a plain handler function into the one-argument form that addRoute takes. The server is
  // captured by reference, so the routes must not outlive it.
  auto bindRoute = [&server](const char* path,
                             QHttpServerResponse (*handler)(DevServer&, const DevRequest&)) {
    server.addRoute(
        Method::Post, QString::fromLatin1(path),
        [&server, handler](const DevRequest& request) { return handler(server, request); });
  };
  bindRoute("/auth/login", login);
  bindRoute("/auth/mfa-send-email", sendEmail);
  bindRoute("/auth/login-verify", verify);
  bindRoute("/auth/refresh", refresh);
  bindRoute("/auth/logout", logout);
}

}  // namespace devserver
