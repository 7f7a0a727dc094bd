#pragma once
// Karma as the server reports it: the leaderboard, a person's karma, titles, history and what they
// handed out, and the live figures of the day. Read only: the application never writes karma back
// and never stores it.
//
// The readers are strict, unlike the diary's: a number must arrive as a JSON number (a missing or
// null one reads 0; integer keys take the number cut towards zero), a text as a JSON string
// (missing or null reads ""), a flag as a boolean (missing or null reads false), a nested record as
// an object. Anything else fails the whole reply with RecordTypeError, also under keys the records
// do not keep ("fReceived", "class", "nYear", ...), which are still checked.

#include <QList>
#include <QString>
#include <optional>

#include "models/record_fields.h"

// The server's verdict on a karma value.
struct KarmaStatus {
  QString label;
  bool gold = false;

  static KarmaStatus fromJson(const Json& json);
};

struct KarmaLeaderboardEntry {
  qint64 nId = 0;
  QString sName;
  QString sSurname;
  QString sNickname;
  QString sGroupName;
  double fKarma = 0;
  KarmaStatus status;  // empty when missing or null

  static KarmaLeaderboardEntry fromJson(const Json& json);
};

struct KarmaTitle {
  QString emoji;
  QString title;
  QString description;

  static KarmaTitle fromJson(const Json& json);
  // None for a missing or null value; fails for anything but an object.
  static std::optional<KarmaTitle> maybeFromJson(const Json* json);
};

// The titles of a person.
struct KarmaProfile {
  std::optional<KarmaTitle> karmaTitle;
  std::optional<KarmaTitle> reactionTitle;
  std::optional<KarmaTitle> leaderTitle;
  std::optional<KarmaTitle> selfTitle;
  std::optional<KarmaTitle> easterEgg;

  static KarmaProfile fromJson(const Json& json);
  // The present titles: karma, reaction, leader, self, easter egg.
  QList<KarmaTitle> allTitles() const;
};

struct KarmaPersonDetail {
  double fKarma = 0;
  KarmaStatus status;
  KarmaProfile profile;

  static KarmaPersonDetail fromJson(const Json& json);
};

struct KarmaHistoryPoint {
  double karma = 0;

  static KarmaHistoryPoint fromJson(const Json& json);
};

struct KarmaHistory {
  QList<KarmaHistoryPoint> history;  // in the server's order

  static KarmaHistory fromJson(const Json& json);
};

// What a person handed out as a leader.
struct KarmaGivenData {
  double fReward = 0;
  double fPunishment = 0;  // a positive amount
  QString sEmoji;
  QString sText;

  static KarmaGivenData fromJson(const Json& json);
};

struct KarmaDashboardPerson {
  QString sName;

  static KarmaDashboardPerson fromJson(const Json& json);
  // None for a missing or null value; fails for anything but an object.
  static std::optional<KarmaDashboardPerson> maybeFromJson(const Json* json);
};

struct KarmaTodayStats {
  qint64 eventsCount = 0;
  double fRewards = 0;
  double fPunishments = 0;  // a positive amount

  static KarmaTodayStats fromJson(const Json& json);
};

struct KarmaQuote {
  QString sNote;
  QString sPersonName;

  static KarmaQuote fromJson(const Json& json);
};

// The live karma of the day.
struct KarmaDashboardData {
  std::optional<KarmaDashboardPerson> rocket;
  std::optional<KarmaDashboardPerson> blackhole;
  std::optional<KarmaDashboardPerson> influencer;
  std::optional<KarmaTodayStats> todayStats;
  std::optional<KarmaQuote> quote;

  static KarmaDashboardData fromJson(const Json& json);
};
