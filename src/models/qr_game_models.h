#pragma once
// The records of the QR orienteering games: the game, its checkpoints, the player's progress, the
// server's answer to a scan, the standings, teams and the organisers' code stickers.
//
// The readers are strict: a number must be a JSON number (an integer key takes it cut towards zero,
// and one beyond 64 bits is refused), a text a JSON string, and a value of another kind fails the
// whole record with RecordTypeError, also under keys the record only checks ("nTeamId" of a team
// row, "nGameId" of a team). Missing and null values take the defaults below. Flags are read as the
// key says: some take true or the number 1, some only true. Dates are ISO-8601 texts or objects
// with a "date" text; one with "Z" or an offset is UTC, one without any zone local time, and a text
// that does not parse reads as none.
//
// The game, the checkpoint and the progress entry have writers for the local caches: every key in
// the reader's order, nulls included, so that a record read back is the record written.

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

#include "models/record_fields.h"

struct QrGame {
  qint64 nId = 0;
  QString sName;
  std::optional<QString> sDescription;
  QString sMode = QStringLiteral("free");  // "free", "chain" or "team"; others play as free
  std::optional<QDateTime> dtStarted;
  std::optional<QDateTime> dtEnded;
  std::optional<QDateTime> dtScheduledEnd;
  qint64 nCheckpoints = 0;
  qint64 nCreatedBy = 0;
  std::optional<QString> sCreatorName;
  std::optional<QString> sCreatorSurname;
  std::optional<QDateTime> dtCreated;

  // Exact comparisons: "Chain" is no chain game.
  bool isChain() const { return sMode == u"chain"; }
  bool isTeam() const { return sMode == u"team"; }

  static QrGame fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const QrGame&) const = default;
};

struct QrCheckpoint {
  qint64 nId = 0;
  qint64 nGameId = 0;
  QString sCode;  // empty when the server sent none
  qint64 nOrder = 0;
  std::optional<QString> sLabel;
  qint64 nPoints = 0;
  std::optional<QString> sHint;
  // Carried and cached as they come; the distance test is the server's ("out_of_range").
  std::optional<double> fLat;
  std::optional<double> fLng;
  std::optional<double> fMaxDistance;
  std::optional<QString> sImageUrl;
  bool bDisabled = false;  // taken out of the game (a damaged label)

  static QrCheckpoint fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const QrCheckpoint&) const = default;
};

struct QrProgressEntry {
  qint64 nId = 0;  // the checkpoint
  bool bScanned = false;
  std::optional<QDateTime> dtScannedAt;
  std::optional<qint64> nScanPoints;

  static QrProgressEntry fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const QrProgressEntry&) const = default;
};

struct QrScanResult {
  bool bAccepted = false;  // only the boolean true counts
  std::optional<QString> sReason;
  std::optional<qint64> nPointsAwarded;
  std::optional<QString> sLabel;
  std::optional<QString> sImageUrl;

  static QrScanResult fromJson(const Json& json);
  bool operator==(const QrScanResult&) const = default;
};

// What the player is told for a refusal reason, in the interface language; an unknown reason or
// none gets the general "not accepted".
QString qrScanReasonMessage(const std::optional<QString>& reason);

struct QrScoreEntry {
  qint64 nPersonId = 0;
  QString sName;
  QString sSurname;
  std::optional<QString> sNickname;
  std::optional<QString> sGroupName;
  qint64 nTotalPoints = 0;
  qint64 nScans = 0;

  // First name, the nickname in double quotation marks when there is one, surname.
  QString displayName() const;

  static QrScoreEntry fromJson(const Json& json);
  bool operator==(const QrScoreEntry&) const = default;
};

struct QrTeamScoreEntry {
  QString sName;
  QString sColor = QStringLiteral("#888888");
  qint64 nMembers = 0;
  qint64 nTotalPoints = 0;
  qint64 nScans = 0;

  static QrTeamScoreEntry fromJson(const Json& json);
  bool operator==(const QrTeamScoreEntry&) const = default;
};

struct QrScoreboardResponse {
  QString mode = QStringLiteral("free");
  bool isLive = false;
  QList<QrScoreEntry> scoreboard;          // the rows of every mode but "team"
  QList<QrTeamScoreEntry> teamScoreboard;  // the rows of a "team" game

  bool isTeamMode() const { return mode == u"team"; }

  // Free, not live, no rows: what the holder starts with and what stands in for no standings.
  static const QrScoreboardResponse& empty();
  static QrScoreboardResponse fromJson(const Json& json);
  bool operator==(const QrScoreboardResponse&) const = default;
};

struct QrTeamMember {
  qint64 nPersonId = 0;

  static QrTeamMember fromJson(const Json& json);
  bool operator==(const QrTeamMember&) const = default;
};

struct QrTeam {
  qint64 nId = 0;
  QString sName;
  QString sColor = QStringLiteral("#888888");
  QList<QrTeamMember> members;  // in the order of the member list

  // The team object and all members of the game: the team keeps those whose "nTeamId" equals its
  // own "nId" (a member without one joins a team without one).
  static QrTeam fromJson(const Json& team, const Json& members);
  bool operator==(const QrTeam&) const = default;
};

struct QrSticker {
  qint64 nId = 0;
  QString sCode;
  std::optional<qint64> nBatch;
  bool bUsed = false;
  std::optional<QString> sImageUrl;

  static QrSticker fromJson(const Json& json);
  bool operator==(const QrSticker&) const = default;
};
