// The explorer map's taps and presses: where a tap goes, the cell sheet, the parcel lookup and its
// sheet, the waypoints' dialog, markers and sheet.

#include <QPointer>
#include <stdexcept>

#include "providers/explorer/world_explorer_provider.h"
#include "screens/explorer/map_tools/sheets_cell.h"
#include "screens/explorer/world_explorer_screen.h"
#include "services/api/api_service.h"
#include "utils/spawn.h"
#include "widgets/common/bottom_sheet.h"

namespace world_explorer_sheets_detail {

// Every sheet of the map rises to under half of the window: the map stays in sight above it.
BottomSheetOptions sheetOptions() { return BottomSheetOptions{0.42, 0.25, 0.9, true}; }

}  // namespace world_explorer_sheets_detail

void WorldExplorerScreen::setSheetServices(SheetServices services) {
  _sheetServices = std::move(services);
}

void WorldExplorerScreen::onMapTap(geo::LatLng point) {
  if (takeMeasureTap(point)) return;
  if (!_explorer) return;
  const QString cell = WorldExplorerLogic::geoToH3(point.lat, point.lng);
  // A tap beside the explored cells says nothing.
  if (!_explorer->exploredCellIds().contains(cell)) return;
  spawn(showCellSheet(cell), QStringLiteral("WorldExplorerScreen.cellSheet"), ErrorKind::caught);
}

QCoro::Task<void> WorldExplorerScreen::showCellSheet(QString cell) {
  CellDetailSheet::Fetch fetch = _sheetServices.cellDetail;
  if (!fetch) {
    QPointer<WorldExplorerProvider> holder(_explorer);
    fetch = [holder](QString index) -> QCoro::Task<std::optional<CellDetail>> {
      ApiService* api = holder ? holder->api() : nullptr;
      if (!api) throw std::runtime_error("no server to ask for the cell");
      const std::optional<Json> body = co_await api->fetchCellDetail(index);
      if (!body) co_return std::nullopt;
      co_return CellDetail::fromJson(*body);
    };
  }
  auto* sheet = new CellDetailSheet(cell, fetch);
  const BottomSheetOptions options = world_explorer_sheets_detail::sheetOptions();
  co_await showModalBottomSheet(this, sheet, options);
}

// Measuring replaces this.
bool WorldExplorerScreen::takeMeasureTap(geo::LatLng) { return false; }
