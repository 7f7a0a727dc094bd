#pragma once
// The race stopwatch's records: a discipline (box "stopwatch_events", under its id) and one
// measured time of one camper in it (box "stopwatch_results", automatic keys in the order of
// adding, which is both the discipline's history and the queue of times not yet sent).
//
// Box adapters (type ids 25 and 26): the field count, then index/value pairs in index order. The
// indexes marked "must be present" fail the read with RecordTypeError when missing or of another
// kind; the others read with their defaults. Unknown indexes are ignored; bytes that end before the
// announced pairs fail with the engine's "Unexpected end of data.".
//
// A result names the account that measured it (index 7, the signed-in user's person id at the
// time): only that account's results are ever sent or counted, so a time taken under one leader
// never goes out under the next one's name. A result without it belongs to an account without a
// known id. Its server (index 8, models/data_owner.h) is stamped when it is stored: two servers may
// know different leaders under one id. Added after files were written, it is left out while
// unknown; a result without it is of the stored last owner's server.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "qorm/object/qorm_object.h"
#include "qorm/registry/type_adapter.h"
#include "utils/json.h"

struct StopwatchEvent : qorm::QormObject {
  QString id;                    // 0, creation time in ms since the epoch as text; the box key
  QString name;                  // 1
  QDateTime createdAt;           // 2, local
  bool synced = false;           // 3, written false, never changed
  bool isRaceMode = false;       // 4, all start together, finishes per participant
  QList<qint64> participantIds;  // 5, camper ids of a race

  StopwatchEvent() = default;
  StopwatchEvent(QString id, QString name, QDateTime createdAt, bool isRaceMode,
                 bool synced = false, QList<qint64> participantIds = {});
};

struct StopwatchResult : qorm::QormObject {
  QString eventId;                     // 0
  qint64 camperId = 0;                 // 1
  QString camperName;                  // 2, the full name when measured
  qint64 elapsedMilliseconds = 0;      // 3, truncated
  QDateTime recordedAt;                // 4, local
  bool synced = false;                 // 5, the server has it
  QList<qint64> lapTimes;              // 6, cumulative marks in ms, in the order taken
  std::optional<qint64> measuredBy;    // 7, person id of the signed-in user who measured it
  std::optional<QString> ownerOrigin;  // 8, the server it was measured for

  StopwatchResult() = default;
  StopwatchResult(QString eventId, qint64 camperId, QString camperName, qint64 elapsedMilliseconds,
                  QDateTime recordedAt, bool synced = false, QList<qint64> lapTimes = {},
                  std::optional<qint64> measuredBy = std::nullopt);

  // The upload body: "eventId", "camperId", "elapsedMilliseconds" and "recordedAt" (UTC ISO 8601
  // with milliseconds and "Z"). The name, the laps and the flags stay on the device.
  Json toApiJson() const;
};

// One send of the queue: the text of each failure, in the order they happened.
struct StopwatchSyncResult {
  QStringList errors;
  bool hasErrors() const { return !errors.isEmpty(); }
  // The one outcome of a send that had nothing to do.
  static const StopwatchSyncResult& empty();
};

class StopwatchEventAdapter : public qorm::TypeAdapter<StopwatchEvent> {
 public:
  static constexpr int kTypeId = 25;
  int typeId() const override { return kTypeId; }
  std::shared_ptr<StopwatchEvent> read(qorm::BinaryReader& reader) const override;
  void write(qorm::BinaryWriter& writer, const StopwatchEvent& value) const override;
};

class StopwatchResultAdapter : public qorm::TypeAdapter<StopwatchResult> {
 public:
  static constexpr int kTypeId = 26;
  int typeId() const override { return kTypeId; }
  std::shared_ptr<StopwatchResult> read(qorm::BinaryReader& reader) const override;
  void write(qorm::BinaryWriter& writer, const StopwatchResult& value) const override;
};
