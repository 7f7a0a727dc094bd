/*
 * Stores and loads recorded trails and works out how long they lasted. The adapter uses one schema
 * for both directions, so the indexes there define the stored layout and must keep their meaning.
 */
#include "models/explorer/explorer_trail.h"

#include "models/box_schema.h"

namespace {

const BoxSchema<ExplorerTrail>& explorerTrailSchema() {
  using R = ExplorerTrail;
  static const BoxSchema<R> schema(
      "ExplorerTrail",
      {boxField(0, "id", &R::id), boxField(1, "startedAt", &R::startedAt),
       boxField(2, "endedAt", &R::endedAt), boxField(3, "lats", &R::lats),
       boxField(4, "lngs", &R::lngs), boxFieldOr(5, "synced", &R::synced, false),
       boxField(6, "timestamps", &R::timestamps), boxField(7, "altitudes", &R::altitudes),
       boxField(8, "accuracies", &R::accuracies), boxField(9, "headings", &R::headings),
       boxFieldOmittedWhenNull(10, "ownerOrigin", &R::ownerOrigin),
       boxFieldOmittedWhenNull(11, "ownerUserId", &R::ownerUserId)});
  return schema;
}

}  // namespace

ExplorerTrail::ExplorerTrail(QString id, QDateTime startedAt, QList<double> lats,
                             QList<double> lngs, std::optional<QDateTime> endedAt, bool synced)
    : id(std::move(id)),
      startedAt(std::move(startedAt)),
      endedAt(std::move(endedAt)),
      lats(std::move(lats)),
      lngs(std::move(lngs)),
      synced(synced) {}

std::optional<qint64> ExplorerTrail::durationMs() const {
  if (!endedAt) return std::nullopt;
  // Negative when the end lies before the start; `formatTrailDuration` shows that as "0 s".
  return startedAt.msecsTo(*endedAt);
}

std::shared_ptr<ExplorerTrail> ExplorerTrailAdapter::read(qorm::BinaryReader& reader) const {
  return explorerTrailSchema().read(reader);
}

void ExplorerTrailAdapter::write(qorm::BinaryWriter& writer, const ExplorerTrail& trail) const {
  explorerTrailSchema().write(writer, trail);
}
