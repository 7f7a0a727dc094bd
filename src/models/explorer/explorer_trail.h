#pragma once
// One trail the world explorer recorded: its points as parallel lists (point i is lats[i],
// lngs[i], and where the list reaches that far timestamps[i], altitudes[i], accuracies[i] and
// headings[i]). The four later lists may be missing in trails stored before them; an appended
// point creates a missing one, so in such a trail they cover only the last points.
//
// States: recording (no end), completed (an end, not synced), synced (the server has it).
//
// Box adapter (type id 28, box "explorer_trails", automatic keys): the field count (10, two more
// with an owner), then index/value pairs in index order. The id and start are required, the
// coordinate lists must be lists (any numbers), a missing or null synced flag reads false, a
// missing later list reads as none. Unknown indexes are ignored.
//
// Like the other explorer records it belongs to one owner, stamped when it is stored: the server
// (index 10) and the signed-in user's id there (index 11), left out while unknown.

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

#include "qorm/object/qorm_object.h"
#include "qorm/registry/type_adapter.h"

struct ExplorerTrail : qorm::QormObject {
  QString id;                               // 0, the start in epoch ms as text; the server's id
  QDateTime startedAt;                      // 1, local time
  std::optional<QDateTime> endedAt;         // 2, none while recording
  QList<double> lats;                       // 3, degrees
  QList<double> lngs;                       // 4, degrees
  bool synced = false;                      // 5
  std::optional<QList<qint64>> timestamps;  // 6, epoch ms of each point
  std::optional<QList<double>> altitudes;   // 7, metres; 0 is no value
  std::optional<QList<double>> accuracies;  // 8, metres; -1 is no value
  std::optional<QList<qint64>> headings;    // 9, whole degrees 0..360; -1 is no value
  std::optional<QString> ownerOrigin;       // 10
  std::optional<QString> ownerUserId;       // 11

  ExplorerTrail() = default;
  ExplorerTrail(QString id, QDateTime startedAt, QList<double> lats, QList<double> lngs,
                std::optional<QDateTime> endedAt = std::nullopt, bool synced = false);

  int pointCount() const { return static_cast<int>(lats.size()); }
  // Milliseconds from the start to the end; none while recording.
  std::optional<qint64> durationMs() const;
};

class ExplorerTrailAdapter : public qorm::TypeAdapter<ExplorerTrail> {
 public:
  static constexpr int kTypeId = 28;
  int typeId() const override { return kTypeId; }
  std::shared_ptr<ExplorerTrail> read(qorm::BinaryReader& reader) const override;
  void write(qorm::BinaryWriter& writer, const ExplorerTrail& value) const override;
};
