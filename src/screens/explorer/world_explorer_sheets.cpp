// The explorer map's taps and presses: where a tap goes, the cell sheet, the parcel lookup and its
// sheet, the waypoints' dialog, markers and sheet.

#include <QDebug>
#include <QPointer>
#include <stdexcept>

#include "config/map_tile_config.h"
#include "platform/http/http_client.h"
#include "platform/url_launcher/url_opener.h"
#include "providers/explorer/world_explorer_provider.h"
#include "screens/explorer/map_tools/sheets_cell.h"
#include "screens/explorer/map_tools/sheets_parcel.h"
#include "screens/explorer/map_tools/sheets_waypoints.h"
#include "screens/explorer/world_explorer_screen.h"
#include "services/api/api_service.h"
#include "services/explorer/sheets_cadastre.h"
#include "utils/clock.h"
#include "utils/spawn.h"
#include "widgets/common/bottom_sheet.h"

namespace world_explorer_sheets_detail {

// Every sheet of the map rises to under half of the window: the map stays in sight above it.
BottomSheetOptions sheetOptions() { return BottomSheetOptions{0.42, 0.25, 0.9, true}; }

constexpr int kCadastreSnackMs = 2000;

}  // namespace world_explorer_sheets_detail

// The whole set is replaced: one given without a `cellDetail` puts the provider's server back in
// use, and a deadline left alone is the default of 8000 ms.
void WorldExplorerScreen::setSheetServices(SheetServices services) {
  _sheetServices = std::move(services);
}

// Settles who owns a tap, and the first taker ends it: measuring, then the cadastre overlay, then
// the explored cells. Moving a check would let one tap both set a measuring point and open a
// sheet.
void WorldExplorerScreen::onMapTap(geo::LatLng point) {
  if (takeMeasureTap(point)) return;
  // With this overlay on, a tap on an explored cell also asks for the parcel, so cell sheets open
  // only while the overlay is off.
  if (_overlays.contains(ExplorerOverlay::cadastre)) {
    spawn(openCadastreForPoint(point), QStringLiteral("WorldExplorerScreen.cadastre"),
          ErrorKind::caught);
    return;
  }
  if (!_explorer) return;
  // The point becomes the index of the H3 cell around it, so the lookup is a plain membership test
  // and needs no geometry.
  const QString cell = WorldExplorerLogic::geoToH3(point.lat, point.lng);
  // A tap beside the explored cells says nothing.
  if (!_explorer->exploredCellIds().contains(cell)) return;
  spawn(showCellSheet(cell), QStringLiteral("WorldExplorerScreen.cellSheet"), ErrorKind::caught);
}

QCoro::Task<void> WorldExplorerScreen::showCellSheet(QString cell) {
  CellDetailSheet::Fetch fetch = _sheetServices.cellDetail;
  if (!fetch) {
    // The sheet calls the fetch later, when the provider may be gone. The lambda therefore holds a
    // guarded pointer and takes the API from it at each call.
    QPointer<WorldExplorerProvider> holder(_explorer);
    fetch = [holder](QString index) -> QCoro::Task<std::optional<CellDetail>> {
      ApiService* api = holder ? holder->api() : nullptr;
      // Throwing keeps "could not ask" apart from the empty optional below, which means that the
      // server gave no detail for this cell.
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

// Unlike a tap, a long press is offered neither to measuring nor to the cadastre overlay: the
// dialog opens in either mode.
void WorldExplorerScreen::onMapLongPress(geo::LatLng point) {
  spawn(showAddWaypointDialog(point), QStringLiteral("WorldExplorerScreen.addWaypoint"),
        ErrorKind::caught);
}

// Opens the dialog and waits for its result. The waypoint itself is made in the `save` callback,
// which keeps its own copy of the point and a guarded provider and so needs nothing from the
// screen.
QCoro::Task<void> WorldExplorerScreen::showAddWaypointDialog(geo::LatLng point) {
  QPointer<WorldExplorerProvider> holder(_explorer);
  AddWaypointDialog::Save save = [holder, point](QString name, QString icon,
                                                 QString visibility) -> QCoro::Task<void> {
    // With the provider gone the save ends quietly: nothing is stored and no error is raised.
    if (!holder) co_return;
    auto waypoint = std::make_shared<ExplorerWaypoint>();
    const QDateTime now = Clock::instance().now();
    // The id is the creation time in milliseconds as decimal text. An id of 1700000000000 gives
    // the marker key "waypoint:1700000000000", which `showWaypointSheet` compares with.
    waypoint->id = QString::number(now.toMSecsSinceEpoch());
    waypoint->lat = point.lat;
    waypoint->lng = point.lng;
    waypoint->name = name;
    waypoint->icon = icon;
    waypoint->visibility = visibility;
    waypoint->synced = false;
    waypoint->createdAt = now.toLocalTime();
    // It reaches the server with the next waypoint sync.
    co_await holder->addWaypoint(waypoint);
  };
  auto* dialog = new AddWaypointDialog(this, save);
  dialog->open();
  co_await dialog->result();
}

// Finds the waypoint again by its marker key, because the list may have changed since the marker
// was made. A key that matches nothing opens no sheet.
QCoro::Task<void> WorldExplorerScreen::showWaypointSheet(QString key) {
  QPointer<WorldExplorerScreen> self(this);
  QPointer<WorldExplorerProvider> holder(_explorer);
  if (!holder) co_return;
  // The shared pointer keeps the waypoint alive while its sheet is open, even if the provider
  // drops it from its list meanwhile.
  std::shared_ptr<ExplorerWaypoint> waypoint;
  for (const std::shared_ptr<ExplorerWaypoint>& one : holder->waypoints())
    if (one && QStringLiteral("waypoint:") + one->id == key) waypoint = one;
  if (!waypoint) co_return;
  auto* sheet = new WaypointDetailSheet(waypoint);
  const BottomSheetOptions options = world_explorer_sheets_detail::sheetOptions();
  const std::optional<QVariant> answer = co_await showModalBottomSheet(this, sheet, options);
  // The delete button closes the sheet first and then deletes, without asking.
  if (!self || !holder || !answer || answer->toString() != QLatin1String("delete")) co_return;
  co_await holder->deleteWaypoint(waypoint);
}

QList<MapMarker> WorldExplorerScreen::waypointMarkers() const {
  QList<MapMarker> markers;
  if (!_explorer) return markers;
  for (const std::shared_ptr<ExplorerWaypoint>& waypoint : _explorer->waypoints()) {
    if (!waypoint) continue;
    MapMarker marker;
    marker.key = QStringLiteral("waypoint:") + waypoint->id;
    marker.point = {waypoint->lat, waypoint->lng};
    marker.size = QSize(32, 40);
    marker.view = new WaypointMarkerView(waypoint->icon);
    marker.accessibleName = waypoint->name;
    markers << marker;
  }
  return markers;
}

// Describes the waypoints as text so that two states can be compared. It has to name everything
// `waypointMarkers` puts on the map (id, place, icon, name): a field used there but left out here
// could change without the markers being made anew. Twelve significant digits keep ten decimals of
// a latitude such as 49.8, far below a millimetre.
QStringList WorldExplorerScreen::waypointSignature() const {
  QStringList signature;
  if (!_explorer) return signature;
  for (const std::shared_ptr<ExplorerWaypoint>& waypoint : _explorer->waypoints())
    if (waypoint)
      signature << waypoint->id + u'@' + QString::number(waypoint->lat, 'g', 12) + u',' +
                       QString::number(waypoint->lng, 'g', 12) + u'=' + waypoint->icon + u'|' +
                       waypoint->name;
  return signature;
}

// Asks the cadastre service about the point and ends in one of three ways: a short message for a
// failure or a missing parcel, the parcel's sheet, or nothing when the page has gone. `self` is
// tested after the request, before the page is touched again.
QCoro::Task<void> WorldExplorerScreen::openCadastreForPoint(geo::LatLng point) {
  using namespace world_explorer_sheets_detail;
  QPointer<WorldExplorerScreen> self(this);
  // The client is made at the first lookup and kept for later ones.
  if (!_cadastre) _cadastre = std::make_unique<http::HttpClient>(http::ClientOptions{});
  http::RequestOptions request;
  request.path = map_tile_config::baseFor(map_tile_config::OutsideService::cadastreIdentify) +
                 cadastre::identifyPath();
  request.query = cadastre::identifyQuery(point.lat, point.lng);
  request.answerDeadline = _sheetServices.cadastreDeadline;
  std::optional<cadastre::IdentifyAnswer> answer;
  QString error;
  try {
    const http::HttpResponse response = co_await _cadastre->send(std::move(request));
    answer = cadastre::readIdentifyAnswer(response.data);
  } catch (const http::RequestFailure& failure) {
    // Only request failures are turned into text here; another exception leaves the coroutine for
    // `spawn` to deal with.
    error = failure.describe();
  }
  // A reply that arrived but makes no sense joins the failure path, so the user sees the same
  // message for both and only the log tells them apart.
  if (answer && answer->kind == cadastre::IdentifyAnswer::Kind::unexpected) {
    answer.reset();
    error = QStringLiteral("unexpected reply");
  }
  if (!answer) {
    // Logged even when the page is gone; only the message needs a living page.
    qInfo().noquote() << "[KATASTR] ERROR:" << error;
    if (self) showSnack(QStringLiteral("Chyba při načítání katastru"), kCadastreSnackMs);
    co_return;
  }
  if (!self) co_return;
  if (answer->kind == cadastre::IdentifyAnswer::Kind::notFound) {
    showSnack(QStringLiteral("Parcela nenalezena"), kCadastreSnackMs);
    co_return;
  }
  if (answer->kind != cadastre::IdentifyAnswer::Kind::parcel) co_return;
  auto* sheet = new CadastreParcelSheet(answer->attributes);
  const BottomSheetOptions options = world_explorer_sheets_detail::sheetOptions();
  const std::optional<QVariant> page = co_await showModalBottomSheet(this, sheet, options);
  // The viewer opens after the sheet has closed, and only as a web page.
  if (!page || !page->canConvert<QUrl>()) co_return;
  const QUrl url = page->toUrl();
  if (cadastre::isWebLink(url)) UrlOpener::instance().openUrl(url);
}
