#pragma once
// The stand-in server's state: users, sessions and pending second-factor challenges, all in memory.
//
// Passwords are kept only as salted PBKDF2 hashes ("pbkdf2-sha256$<iterations>$<salt>$<hash>",
// base64) and compared in constant time. Tokens, challenges and e-mailed codes come from the
// system's random source. A session is one pair of tokens: refreshing replaces its access token
// and, when the client supports rotation, its refresh token too; the replaced tokens stop working
// at once.

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <optional>

#include "devserver/diary/diary_store.h"
#include "devserver/qr_store.h"

namespace devserver {

using Json = nlohmann::ordered_json;

struct DevUser {
  qint64 id = 0;
  QString username;     // also the name the client stores and offers at the next sign-in
  QString displayName;  // the name other people see; empty: the user name
  qint64 groupId = 1;
  QString groupName;
  QString email;
  QString passwordHash;
  bool mfaEmail = false;            // sign-in needs a code sent by e-mail
  bool enrollmentRequired = false;  // the server asks the user to set up a second factor
  Json profile = Json::object();    // further members of "/data/me" (quick actions, game policy)

  // What the chat, the games and the explorer show of this user to others. A person types it, so
  // it may hold anything, markup included.
  const QString& shownName() const { return displayName.isEmpty() ? username : displayName; }
};

struct DevSession {
  qint64 userId = 0;
  QString accessToken;
  QDateTime accessExpiresUtc;
  QString refreshToken;
};

struct DevChallenge {
  qint64 userId = 0;
  QStringList methods;
  QString code;  // empty until a code has been sent
  int failedAttempts = 0;
  QDateTime expiresUtc;
};

// One e-mail the server would have sent.
struct DevMail {
  QString to;
  QString username;
  QString code;
};

class DevStore {
 public:
  static constexpr int kDefaultIterations = 20000;
  static constexpr int kMaxCodeAttempts = 5;
  static constexpr qint64 kChallengeLifetimeSecs = 300;
  static constexpr qint64 kDefaultAccessLifetimeSecs = 3600;

  // Hashing and checking of stored passwords.
  static QString hashPassword(const QString& password, int iterations = kDefaultIterations);
  static bool verifyPassword(const QString& password, const QString& storedHash);

  // Seeds from the demo file's JSON ({"users": [...]}, and the camp data of DiaryStore); a demo
  // user replaces a stored user of the same id or user name. Answers false with `error` set,
  // changing nothing, when the file is not of that form.
  bool loadDemoData(const QByteArray& bytes, QString* error);

  // Adds (or replaces, by id) a user; `password` is hashed here (tests may ask for fewer
  // iterations).
  void addUser(DevUser user, const QString& password, int iterations = kDefaultIterations);
  void putUser(DevUser user);  // replaces the user of the same id or user name
  const DevUser* user(qint64 id) const;
  const DevUser* userByName(const QString& username) const;
  QList<DevUser> users() const { return _users.values(); }

  // The user whose name and password match, or none.
  const DevUser* authenticate(const QString& username, const QString& password) const;

  // Sessions.
  DevSession openSession(qint64 userId);
  std::optional<qint64> userForAccessToken(const QString& token) const;
  // Renews the session of `refreshToken`; none when the token is unknown.
  std::optional<DevSession> refresh(const QString& refreshToken, bool rotate);
  void closeSession(const QString& refreshToken);
  int sessionCount() const { return static_cast<int>(_sessions.size()); }
  // Makes every access token issued so far expired, as if its lifetime had passed.
  void expireAccessTokens();
  void setAccessLifetimeSecs(qint64 secs) { _accessLifetimeSecs = secs; }

  // Second factor.
  QString openChallenge(qint64 userId, const QStringList& methods);
  DevChallenge* challenge(const QString& id);
  void dropChallenge(const QString& id) { _challenges.remove(id); }
  // Makes a fresh code for the challenge and records the e-mail carrying it; false for an unknown
  // challenge.
  bool mailCode(const QString& challengeId);
  void expireChallenges();
  const QList<DevMail>& outbox() const { return _outbox; }
  // The last code mailed to that user, or none.
  std::optional<QString> lastMailedCode(const QString& username) const;

  // The camp's groups, campers, diary and gallery.
  DiaryStore& diary() { return _diary; }
  const DiaryStore& diary() const { return _diary; }

  // The QR orienteering games; the demo data brings a free, a chain and a team game.
  QrStore& qr() { return _qr; }
  const QrStore& qr() const { return _qr; }

 private:
  static QString randomToken(int bytes);
  bool isLive(const DevChallenge& challenge) const;

  QHash<qint64, DevUser> _users;
  QHash<QString, DevSession> _sessions;  // by refresh token
  QHash<QString, QString> _accessIndex;  // access token -> refresh token of its session
  QHash<QString, DevChallenge> _challenges;
  QList<DevMail> _outbox;
  qint64 _accessLifetimeSecs = kDefaultAccessLifetimeSecs;
  DiaryStore _diary;
  QrStore _qr;
};

}  // namespace devserver
