#pragma once
// The players of other servers of the federation: a search hit on a chosen server, a player the
// user has played with, and the opponent object a create request carries for either.
//
// Their integers read tolerantly: a number cut to an integer, anything else as the decimal text of
// an integer; a missing or unreadable value is 0.

#include <QString>
#include <optional>

#include "models/multiplayer/multiplayer_time.h"
#include "utils/json.h"

struct RemotePlayer {
  qint64 nPersonId = 0;  // the player's id on their own server
  QString sName;
  QString sSurname;
  std::optional<QString> sNickname;
  static RemotePlayer fromJson(const Json& json);
  // The nickname when there is one, else the name and surname.
  QString fullName() const;
};

struct KnownRemotePlayer {
  qint64 nRemotePersonId = 0;
  QString sName;
  QString sSurname;
  std::optional<QString> sNickname;
  qint64 nServerId = 0;
  QString sServerName;
  std::optional<MultiplayerTime> dtLastGame;
  static KnownRemotePlayer fromJson(const Json& json);
  QString fullName() const;
  // The server's name, then " · " and the last game's local day when there is one.
  QString subtitle() const;
};

// {"type": "remote", "serverId", "remotePersonId", "sName", "sSurname", "sNickname"} in this order;
// the nickname is the empty text when there is none.
Json buildSearchedRemoteOpponentPayload(const RemotePlayer& player, qint64 serverId);
Json buildKnownRemoteOpponentPayload(const KnownRemotePlayer& player);

// The tolerant integer of `key` (see above).
qint64 federationInt(const Json& json, const char* key);
