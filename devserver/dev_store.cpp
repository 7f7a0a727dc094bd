/*
 * Backs sign-in with hash tables: a name and password lead to a user, a user id opens a session or
 * a second-factor challenge, and the tokens handed out lead back to that user id. A session sits
 * in one table under its refresh token, while a second table maps its access token to that key, so
 * both have to change together. Replacing a user leaves sessions and challenges behind; lookups
 * therefore check that the user still exists. Demo data is parsed and checked first, then fills
 * the same user table and the diary and QR stores.
 */
#include "devserver/dev_store.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>

namespace devserver {

namespace {

QByteArray pbkdf2(const QString& password, const QByteArray& salt, int iterations) {
  return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt,
                                            iterations, 32);
}

// Compares without stopping at the first difference, so the time taken tells nothing about the
// hash.
bool constantTimeEquals(const QByteArray& a, const QByteArray& b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  // Differing bits gather in diff, so the loop runs to the end wherever the mismatch lies and diff
  // stays 0 only for equal arrays.
  for (qsizetype i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

QDateTime nowUtc() { return QDateTime::currentDateTimeUtc(); }

// A missing key and a value that is not a string both give an empty string, so callers check for
// emptiness alone.
QString userText(const Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return {};
  return QString::fromStdString(it->get<std::string>());
}

}  // namespace

QString DevStore::hashPassword(const QString& password, int iterations) {
  QByteArray salt(16, Qt::Uninitialized);
  QRandomGenerator::system()->generate(salt.begin(), salt.end());
  // Base64 has no "$", so the result splits back into exactly four parts. The iteration count
  // travels with the hash, which lets users hashed with different counts coexist.
  return QStringLiteral("pbkdf2-sha256$%1$%2$%3")
      .arg(iterations)
      .arg(QString::fromLatin1(salt.toBase64()),
           QString::fromLatin1(pbkdf2(password, salt, iterations).toBase64()));
}

bool DevStore::verifyPassword(const QString& password, const QString& storedHash) {
  const QStringList parts = storedHash.split(u'$');
  if (parts.size() != 4 || parts[0] != QLatin1String("pbkdf2-sha256")) return false;
  bool ok = false;
  const int iterations = parts[1].toInt(&ok);
  if (!ok || iterations < 1) return false;
  const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
  const QByteArray expected = QByteArray::fromBase64(parts[3].toLatin1());
  // The derived key is 32 bytes long, so a stored hash of any other length fails in the
  // comparison.
  if (salt.isEmpty() || expected.isEmpty()) return false;
  return constantTimeEquals(pbkdf2(password, salt, iterations), expected);
}

bool DevStore::loadDemoData(const QByteArray& bytes, QString* error) {
  const Json root =
      Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
  // Parsing without exceptions yields a discarded value on bad input. The contains() test must
  // come before root["users"], because reading a missing key of a const object is undefined.
  if (root.is_discarded() || !root.is_object() || !root.contains("users") ||
      !root["users"].is_array()) {
    if (error)
      *error = QStringLiteral("the demo data must be a JSON object with a \"users\" array");
    return false;
  }
  // Users are collected here first, so a bad entry late in the array returns without having stored
  // the earlier ones.
  QList<DevUser> users;
  for (const Json& entry : root["users"]) {
    DevUser user;
    if (!entry.is_object() || !entry.contains("id") || !entry["id"].is_number_integer()) {
      if (error) *error = QStringLiteral("every demo user needs an integer \"id\"");
      return false;
    }
    user.id = entry["id"].get<qint64>();
    user.username = userText(entry, "username");
    user.passwordHash = userText(entry, "passwordHash");
    if (user.username.isEmpty() || user.passwordHash.isEmpty()) {
      if (error)
        *error =
            QStringLiteral("demo user %1 needs \"username\" and \"passwordHash\"").arg(user.id);
      return false;
    }
    if (entry.contains("groupId") && entry["groupId"].is_number_integer()) {
      user.groupId = entry["groupId"].get<qint64>();
    }
    user.displayName = userText(entry, "displayName");
    user.groupName = userText(entry, "groupName");
    user.email = userText(entry, "email");
    // Only a JSON true switches this on; 1 or "true" leaves it off.
    user.mfaEmail = entry.contains("mfaEmail") && entry["mfaEmail"] == true;
    user.enrollmentRequired =
        entry.contains("enrollmentRequired") && entry["enrollmentRequired"] == true;
    if (entry.contains("profile") && entry["profile"].is_object()) user.profile = entry["profile"];
    users << user;
  }
  if (!_diary.loadDemoData(root, error)) return false;
  QList<qint64> players;
  qint64 organiser = 0;
  for (const DevUser& user : users) {
    // The first user with a group id of 3 or more becomes the organiser, and those below 3 play.
    // Users 1, 2 and 3 in groups 1, 3 and 1 give organiser 2, players 1 and 3, and 3 as the other
    // camper. Without such a user the organiser stays 0.
    if (user.groupId >= 3 && organiser == 0) organiser = user.id;
    if (user.groupId < 3) players << user.id;
  }
  // This moves the users out of the list, so their ids had to be collected before.
  for (DevUser& user : users) putUser(std::move(user));
  // A camper besides the one a newcomer signs in as has found a checkpoint: the scoreboard shows
  // the name another user gave themselves, as typed.
  const qint64 otherCamper = players.size() > 1 ? players.last() : 0;
  // Loading demo data again keeps the games already there, with their state.
  if (_qr.games().isEmpty())
    _qr.seedDemo(QDateTime::currentDateTimeUtc(), organiser, players, otherCamper);
  return true;
}

void DevStore::addUser(DevUser user, const QString& password, int iterations) {
  user.passwordHash = hashPassword(password, iterations);
  putUser(std::move(user));
}

void DevStore::putUser(DevUser user) {
  // A user name names one user: a later user with the same name replaces the earlier one.
  for (auto it = _users.begin(); it != _users.end();) {
    // With id 5 stored as "ann", putting id 9 as "ann" erases 5. An entry with the same id is left
    // for insert() to overwrite.
    it = it->username == user.username && it->id != user.id ? _users.erase(it) : std::next(it);
  }
  _users.insert(user.id, std::move(user));
}

// The pointer leads into the hash table, so use it before the next putUser(), which may move or
// remove the entry.
const DevUser* DevStore::user(qint64 id) const {
  auto it = _users.constFind(id);
  return it == _users.cend() ? nullptr : &*it;
}

const DevUser* DevStore::userByName(const QString& username) const {
  for (const DevUser& user : _users) {
    if (user.username == username) return &user;
  }
  return nullptr;
}

// An unknown name and a wrong password both give nullptr, so the caller cannot tell them apart.
const DevUser* DevStore::authenticate(const QString& username, const QString& password) const {
  const DevUser* found = userByName(username);
  if (!found || !verifyPassword(password, found->passwordHash)) return nullptr;
  return found;
}

// Base64 without padding turns 32 bytes into 43 characters and 24 bytes into 32, using letters,
// digits, "-" and "_".
QString DevStore::randomToken(int bytes) {
  QByteArray raw(bytes, Qt::Uninitialized);
  QRandomGenerator::system()->generate(raw.begin(), raw.end());
  return QString::fromLatin1(
      raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

DevSession DevStore::openSession(qint64 userId) {
  DevSession session;
  session.userId = userId;
  session.accessToken = randomToken(32);
  session.accessExpiresUtc = nowUtc().addSecs(_accessLifetimeSecs);
  session.refreshToken = randomToken(32);
  _sessions.insert(session.refreshToken, session);
  _accessIndex.insert(session.accessToken, session.refreshToken);
  return session;
}

std::optional<qint64> DevStore::userForAccessToken(const QString& token) const {
  auto index = _accessIndex.constFind(token);
  if (index == _accessIndex.cend()) return std::nullopt;
  auto session = _sessions.constFind(*index);
  // A token counts as expired from the very moment of its expiry time.
  if (session == _sessions.cend() || session->accessExpiresUtc <= nowUtc()) return std::nullopt;
  if (!_users.contains(session->userId)) return std::nullopt;
  return session->userId;
}

std::optional<DevSession> DevStore::refresh(const QString& refreshToken, bool rotate) {
  auto it = _sessions.find(refreshToken);
  if (it == _sessions.end()) return std::nullopt;
  // The copy is needed because erasing the entry invalidates the iterator. The entry is then
  // inserted anew, under the same key without rotation and under a new one with it. An expired
  // access token does not prevent renewal.
  DevSession session = *it;
  _sessions.erase(it);
  _accessIndex.remove(session.accessToken);
  session.accessToken = randomToken(32);
  session.accessExpiresUtc = nowUtc().addSecs(_accessLifetimeSecs);
  if (rotate) session.refreshToken = randomToken(32);
  _sessions.insert(session.refreshToken, session);
  _accessIndex.insert(session.accessToken, session.refreshToken);
  return session;
}

void DevStore::closeSession(const QString& refreshToken) {
  auto it = _sessions.find(refreshToken);
  if (it == _sessions.end()) return;
  _accessIndex.remove(it->accessToken);
  _sessions.erase(it);
}

// Sessions stay in place, so their refresh tokens still work and refresh() hands out a valid
// access token again.
void DevStore::expireAccessTokens() {
  const QDateTime past = nowUtc().addSecs(-1);
  for (DevSession& session : _sessions) session.accessExpiresUtc = past;
}

QString DevStore::openChallenge(qint64 userId, const QStringList& methods) {
  DevChallenge challenge;
  challenge.userId = userId;
  challenge.methods = methods;
  challenge.expiresUtc = nowUtc().addSecs(kChallengeLifetimeSecs);
  const QString id = randomToken(24);
  _challenges.insert(id, challenge);
  return id;
}

bool DevStore::isLive(const DevChallenge& challenge) const {
  return challenge.expiresUtc > nowUtc() && _users.contains(challenge.userId);
}

// An expired challenge, or one whose user is gone, is removed on lookup and reported like an
// unknown id. The pointer holds only until the challenge table changes.
DevChallenge* DevStore::challenge(const QString& id) {
  auto it = _challenges.find(id);
  if (it == _challenges.end()) return nullptr;
  if (!isLive(*it)) {
    _challenges.erase(it);
    return nullptr;
  }
  return &*it;
}

bool DevStore::mailCode(const QString& challengeId) {
  DevChallenge* pending = challenge(challengeId);
  if (!pending || !pending->methods.contains(QLatin1String("email"))) return false;
  // The owner cannot be null here, since challenge() has just confirmed that the user exists.
  const DevUser* owner = user(pending->userId);
  // The draw runs from 0 to 999999 and is padded to six digits, so 42 becomes "000042". A second
  // call overwrites the code, and the earlier one stays only in the outbox.
  pending->code = QStringLiteral("%1").arg(QRandomGenerator::system()->bounded(1000000), 6, 10,
                                           QLatin1Char('0'));
  _outbox << DevMail{owner->email, owner->username, pending->code};
  return true;
}

void DevStore::expireChallenges() {
  const QDateTime past = nowUtc().addSecs(-1);
  for (DevChallenge& pending : _challenges) pending.expiresUtc = past;
}

std::optional<QString> DevStore::lastMailedCode(const QString& username) const {
  // Searching from the newest mail backwards finds the latest code, even if its challenge has
  // since expired or been dropped.
  for (auto it = _outbox.crbegin(); it != _outbox.crend(); ++it) {
    if (it->username == username) return it->code;
  }
  return std::nullopt;
}

}  // namespace devserver
