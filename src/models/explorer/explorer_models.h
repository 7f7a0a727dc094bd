#pragma once
// What the explorer reads from the server and never stores or sends back: the score, the progress
// per region, the leaderboard, one cell's detail, the positions others share with the user
// (models/incoming_position.h), the user's own sharing rules and per-person shares.
//
// Each record has one reader from a decoded JSON object. A required value that is missing or of
// another kind fails with RecordTypeError; integer fields take any JSON number cut towards zero
// (one past 64 bits fails). Keys marked "read, not kept" must still be there with their kind.
//
// Three readings of the server's date-times ("2024-07-01 10:15:00"): a cell detail's is local time
// and must read; the sharing answers' are UTC (a "Z" is appended, so a text that already has a zone
// does not read) and give none when unreadable, except an incoming position's "dtExploredAt",
// which must read.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "models/incoming_position.h"
#include "utils/json.h"

struct ExplorerModeStats {
  qint64 cells = 0;   // "cells", required
  qint64 points = 0;  // "points", required

  static ExplorerModeStats fromJson(const Json& json);
};

struct ExplorerScore {
  qint64 totalPoints = 0;        // "totalPoints", required
  qint64 totalSteps = 0;         // "totalSteps", null: 0
  qint64 revisitSteps = 0;       // "revisitSteps", null: 0
  qint64 totalStepsAllTime = 0;  // "totalStepsAllTime", null: totalSteps
  // "byMode" is a required object; a mode missing in it has no cells and no points.
  ExplorerModeStats walk;
  ExplorerModeStats run;
  ExplorerModeStats vehicle;

  qint64 cells() const { return walk.cells + run.cells + vehicle.cells; }

  static ExplorerScore fromJson(const Json& json);
};

struct ExplorerRegionProgress {
  QString name;                 // "sName"
  QString type;                 // "sType": "camp", "obec", "okres", "kraj" or "stat"
  std::optional<QString> code;  // "sCode"
  qint64 totalCells = 0;        // "totalCells"
  qint64 exploredCells = 0;     // "exploredCells"
  double percent = 0;           // "percent", 0 to 100

  // Also requires the number "nId".
  static ExplorerRegionProgress fromJson(const Json& json);
};

struct ExplorerLeaderboardEntry {
  qint64 rank = 0;                  // "rank"
  qint64 personId = 0;              // "nPersonId"
  QString name;                     // "sName"
  std::optional<QString> nickname;  // "sNickname"
  QString surname;                  // "sSurname"
  qint64 cells = 0;                 // "nCells"
  qint64 points = 0;                // "nPoints"

  // The nickname when there is one, else name and surname.
  QString displayName() const;

  static ExplorerLeaderboardEntry fromJson(const Json& json);
};

struct CellDetail {
  QString travelMode;                     // "travelMode", required
  QDateTime exploredAt;                   // "exploredAt", required, local when it has no zone
  std::optional<qint64> stepsToDiscover;  // "stepsToDiscover"
  qint64 revisitCount = 0;                // "revisitCount", null: 0
  qint64 revisitSteps = 0;                // "revisitSteps", null: 0
  qint64 totalSteps = 0;                  // "totalSteps", null: 0
  QDateTime lastVisitedAt;                // "lastVisitedAt", required, as exploredAt

  // Also requires the text "h3Index".
  static CellDetail fromJson(const Json& json);
};

struct ExplorerShareScope {
  QString scope;                        // "sScope": "all" for the rule covering everybody
  std::optional<qint64> targetGroupId;  // "nTargetGroupId"
  std::optional<QString> groupName;     // "sGroupName"
  QString shareMode;                    // "sShareMode": "precise" or "lastCell"

  // The rule's target as the server takes it: the group id in decimal, or "all" without one.
  QString targetText() const;

  static ExplorerShareScope fromJson(const Json& json);
};

struct LocationShareEntry {
  qint64 viewerId = 0;              // "nViewerId"
  QString shareMode;                // "sShareMode"
  QString name;                     // "sName"
  std::optional<QString> nickname;  // "sNickname"
  QString surname;                  // "sSurname"

  QString displayName() const;

  static LocationShareEntry fromJson(const Json& json);
};

namespace explorer_time {
// The sharing reading: the first blank becomes "T", a "Z" is appended; none when unreadable.
std::optional<QDateTime> sharingTime(const QString& text);
}  // namespace explorer_time

// -- what the explorer's endpoints answer (services/api/api_service_explorer.cpp) --

// The counts of an upload; only the cell upload has "teleport".
struct ExplorerSyncCounts {
  qint64 accepted = 0;
  qint64 rejected = 0;
  qint64 teleport = 0;
};

// The cells the server knows (after "since", when one was given) and its time to send next.
struct ExplorerCellPull {
  QList<Json> cells;
  QString serverTime;
};

// The positions shared with the user; `adminAll` says the administrator's view was given.
struct ExplorerIncomingShares {
  bool adminAll = false;
  QList<Json> positions;
  QString serverTime;
};

// Lists read row by row: a row that does not read (or whose position is not on the globe) is left
// out, and why is appended to `skipped`; the others are kept in their order.
QList<IncomingPosition> incomingPositionsOf(const QList<Json>& rows, QStringList& skipped);
QList<ExplorerLeaderboardEntry> explorerLeaderboardOf(const QList<Json>& rows,
                                                      QStringList& skipped);
