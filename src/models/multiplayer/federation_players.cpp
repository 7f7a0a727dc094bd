/*
 * Reads players of other servers from JSON and builds the opponent object that a create request
 * carries. Both fromJson readers go key by key through the same small helpers, so an absent or
 * null key, or input that is not an object, gives an empty text, no value or 0 and the rest of the
 * record still reads. Both payload builders end in one function and differ in where the server id
 * comes from: the caller for a search hit, the record itself for a known player.
 */
#include "models/multiplayer/federation_players.h"

#include <cmath>

namespace {

QString textOf(const Json& json, const char* key) {
  if (!json.is_object()) return {};
  const auto it = json.find(key);
  if (it == json.end() || it->is_null()) return {};
  return json::toString(*it).value_or(QString());
}

// Keeps "no value" apart from an empty text, which textOf folds together.
std::optional<QString> optionalText(const Json& json, const char* key) {
  if (!json.is_object()) return std::nullopt;
  const auto it = json.find(key);
  if (it == json.end() || it->is_null()) return std::nullopt;
  return json::toString(*it);
}

QString fullNameOf(const std::optional<QString>& nickname, const QString& name,
                   const QString& surname) {
  if (nickname && !nickname->isEmpty()) return *nickname;
  return name + u' ' + surname;
}

Json payload(qint64 serverId, qint64 personId, const QString& name, const QString& surname,
             const std::optional<QString>& nickname) {
  Json out = Json::object();
  out["type"] = "remote";
  out["serverId"] = serverId;
  out["remotePersonId"] = personId;
  out["sName"] = name.toStdString();
  out["sSurname"] = surname.toStdString();
  out["sNickname"] = nickname.value_or(QString()).toStdString();
  return out;
}

}  // namespace

qint64 federationInt(const Json& json, const char* key) {
  if (!json.is_object()) return 0;
  const auto it = json.find(key);
  if (it == json.end() || it->is_null()) return 0;
  // Integers skip the path through double, which holds whole numbers exactly only up to 2^53.
  if (it->is_number_integer()) return it->get<qint64>();
  if (it->is_number()) {
    const double value = it->get<double>();
    // Casting a double outside the range of qint64 is undefined, so the limit sits just below 2^63
    // (about 9.22e18): 1e19 gives 0, while 12.9 gives 12 and -12.9 gives -12.
    if (!std::isfinite(value) || std::fabs(value) > 9.0e18) return 0;
    return static_cast<qint64>(value);
  }
  bool ok = false;
  const qint64 value = json::toString(*it).value_or(QString()).trimmed().toLongLong(&ok);
  return ok ? value : 0;
}

RemotePlayer RemotePlayer::fromJson(const Json& json) {
  RemotePlayer player;
  player.nPersonId = federationInt(json, "nPersonId");
  player.sName = textOf(json, "sName");
  player.sSurname = textOf(json, "sSurname");
  player.sNickname = optionalText(json, "sNickname");
  return player;
}

QString RemotePlayer::fullName() const { return fullNameOf(sNickname, sName, sSurname); }

KnownRemotePlayer KnownRemotePlayer::fromJson(const Json& json) {
  KnownRemotePlayer player;
  player.nRemotePersonId = federationInt(json, "nRemotePersonId");
  player.sName = textOf(json, "sName");
  player.sSurname = textOf(json, "sSurname");
  player.sNickname = optionalText(json, "sNickname");
  player.nServerId = federationInt(json, "nServerId");
  player.sServerName = textOf(json, "sServerName");
  // A date that does not parse leaves dtLastGame empty, and subtitle() then shows the server's
  // name alone.
  if (const std::optional<QString> last = optionalText(json, "dtLastGame"))
    player.dtLastGame = MultiplayerTime::parse(*last);
  return player;
}

QString KnownRemotePlayer::fullName() const { return fullNameOf(sNickname, sName, sSurname); }

QString KnownRemotePlayer::subtitle() const {
  if (!dtLastGame) return sServerName;
  // The day the user lives in: the server writes UTC.
  const QDate day = dtLastGame->at.toLocalTime().date();
  // The name stays outside the arg() chain, so a "%1" inside it is not replaced. Day and month are
  // not padded: "5.3.2024".
  return sServerName +
         QStringLiteral(" · %1.%2.%3").arg(day.day()).arg(day.month()).arg(day.year());
}

Json buildSearchedRemoteOpponentPayload(const RemotePlayer& player, qint64 serverId) {
  return payload(serverId, player.nPersonId, player.sName, player.sSurname, player.sNickname);
}

Json buildKnownRemoteOpponentPayload(const KnownRemotePlayer& player) {
  return payload(player.nServerId, player.nRemotePersonId, player.sName, player.sSurname,
                 player.sNickname);
}
