// The explorer's readers of the server's answers on any JSON: the friends' positions, the
// leaderboard, the region progress, the score and a cell's detail, each as one row and as a list
// read row by row. A row either reads or fails with RecordTypeError; a position that reads is on
// the globe and its names are no longer than a name. Any other exception, a crash or a sanitizer
// report is a finding.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "models/explorer/explorer_models.h"
#include "models/record_fields.h"
#include "read_record.h"
#include "utils/outside_bounds.h"

namespace {

void checkPosition(const IncomingPosition& position) {
  if (!outside_bounds::isOnGlobe(position.lat.value_or(0), position.lng.value_or(0))) std::abort();
  if (position.name.size() > outside_bounds::kNameLength ||
      position.surname.size() > outside_bounds::kNameLength)
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Json json = Json::parse(data, data + size, nullptr, false);
  if (json.is_discarded()) return 0;
  fuzz_support::readRecord<ExplorerScore>(json);
  fuzz_support::readRecord<ExplorerRegionProgress>(json);
  fuzz_support::readRecord<CellDetail>(json);
  fuzz_support::readRecord<ExplorerShareScope>(json);
  fuzz_support::readRecord<LocationShareEntry>(json);
  try {
    checkPosition(IncomingPosition::fromJson(json));
  } catch (const RecordTypeError&) {
  }
  if (json.is_array()) {
    const QList<Json> rows(json.begin(), json.end());
    QStringList skipped;
    for (const IncomingPosition& position : incomingPositionsOf(rows, skipped))
      checkPosition(position);
    for (const ExplorerLeaderboardEntry& entry : explorerLeaderboardOf(rows, skipped)) {
      if (entry.name.size() > outside_bounds::kNameLength ||
          entry.nickname.value_or(QString()).size() > outside_bounds::kNameLength)
        std::abort();
    }
  }
  return 0;
}
