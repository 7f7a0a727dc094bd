// The map's measuring, elevation and place search tools: the two round buttons below the others,
// the measure and search cards over the map's top left, the measured line and points, the search
// pin, the elevation profile sheet and the live elevation panel above the statistics bar.
// Nothing of it is stored: every visit starts with both tools closed.

#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QVBoxLayout>

#include "config/map_tile_config.h"
#include "models/explorer/explorer_trail.h"
#include "platform/http/http_client.h"
#include "providers/explorer/world_explorer_provider.h"
#include "screens/explorer/map_tools/elevation_live_panel.h"
#include "screens/explorer/map_tools/measure_overlay.h"
#include "screens/explorer/map_tools/search_overlay.h"
#include "screens/explorer/world_explorer_screen.h"
#include "services/explorer/measure_elevation.h"
#include "utils/spawn.h"
#include "widgets/common/bottom_sheet.h"
#include "widgets/common/icons.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/theme.h"
#include "widgets/explorer/map_round_button.h"

namespace world_explorer_measure_detail {

using namespace std::chrono_literals;

constexpr auto kSearchRest = 500ms;
// Counted after trimming, so blanks around a short text do not start a search.
constexpr int kMinSearchChars = 3;
constexpr int kElevationSnackMs = 2000;
constexpr double kPickZoom = 15;
constexpr double kKeepZoomFrom = 14;
// Marker keys are told apart by these texts. A measured point adds its index, as in "measure:2";
// the search pin is single and has a fixed key.
const QString kMeasureKey = QStringLiteral("measure:");
const QString kSearchKey = QStringLiteral("search:pin");

// A measured point: a red disc in a white ring.
class MeasurePointView : public QWidget {
 public:
  MeasurePointView() {
    setFixedSize(12, 12);
    setAttribute(Qt::WA_TranslucentBackground);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(QColor(0xF4, 0x43, 0x36));
    // The inset of one pixel keeps the outer half of the 2 px ring inside the 12 px widget.
    p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
  }
};

// The chosen place: a red pin over a soft black shadow, its tip on the point.
class SearchPinView : public QWidget {
 public:
  SearchPinView() {
    setFixedSize(40, 40);
    setAttribute(Qt::WA_TranslucentBackground);
  }

 protected:
  // Each of the four shadow copies has alpha 0x8A / 3 = 46 of 255, about 18 %. Where all four
  // overlap they blend to about 55 % black, close to the 54 % that 0x8A alone would give, and the
  // edges stay fainter.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, 0, 40, 40);
    // The shadow: the pin drawn in black a few times around, faint, as a 4 px blur would leave it.
    for (const QPointF offset : {QPointF(0, 1), QPointF(1, 2), QPointF(-1, 2), QPointF(0, 3)})
      paintMaterialIcon(p, u"place", box.translated(offset), QColor(0, 0, 0, 0x8A / 3));
    paintMaterialIcon(p, u"place", box, QColor(0xFF, 0x52, 0x52));
  }
};

// Gives the shortest text that reads back as the same double, so two coordinates that differ at
// all give different texts in the marker signature.
QString shortestText(double value) {
  return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

}  // namespace world_explorer_measure_detail

using namespace world_explorer_measure_detail;

// Creates the elevation service, the two buttons and the two cards, which start hidden.
// refreshMapTools does nothing until _measureButton exists, but from then on it also uses the
// cards and the live panel, so this method and addLiveElevationPanel both have to run before the
// first refresh.
void WorldExplorerScreen::addMapToolButtons(QVBoxLayout* buttons) {
  _elevation = std::make_unique<measure_elevation::ElevationService>();
  _measureButton = new MapRoundButton(QStringLiteral("straighten"), 22, _buttonColumn);
  _measureButton->setObjectName(QStringLiteral("measureButton"));
  connect(_measureButton, &QAbstractButton::clicked, this, [this] { toggleMeasuring(); });
  _searchButton = new MapRoundButton(QStringLiteral("search"), 22, _buttonColumn);
  _searchButton->setObjectName(QStringLiteral("searchButton"));
  connect(_searchButton, &QAbstractButton::clicked, this, [this] { toggleSearch(); });
  buttons->addWidget(_measureButton);
  buttons->addWidget(_searchButton);

  _measureOverlay = new MeasureOverlay(_stack);
  _measureOverlay->hide();
  connect(_measureOverlay, &MeasureOverlay::undoClicked, this, [this] {
    QList<geo::LatLng> points = _measurePoints;
    // removeLast must not be called on an empty list, so undo without points leaves it empty.
    if (!points.isEmpty()) points.removeLast();
    setMeasurePoints(points);
  });
  connect(_measureOverlay, &MeasureOverlay::closeClicked, this, [this] {
    // Closing takes two steps: with points on the map the first click clears them and measuring
    // goes on, and the next click ends the tool.
    if (_measurePoints.isEmpty()) {
      toggleMeasuring();
    } else {
      setMeasurePoints({});
    }
  });
  connect(_measureOverlay, &MeasureOverlay::elevationClicked, this, [this] {
    // The points are passed by value, so the profile belongs to the line as it was at the click,
    // even if points are added while the request runs.
    spawn(fetchMeasurementElevation(_measurePoints),
          QStringLiteral("WorldExplorerScreen.elevation"), ErrorKind::caught);
  });

  _searchOverlay = new SearchOverlay(_stack);
  _searchOverlay->hide();
  connect(_searchOverlay, &SearchOverlay::textEdited, this,
          [this](const QString& text) { onSearchChanged(text); });
  connect(_searchOverlay, &SearchOverlay::closeClicked, this, [this] { toggleSearch(); });
  connect(_searchOverlay, &SearchOverlay::resultChosen, this, [this](int index) {
    // The index is checked against the current results, which may have changed since the card was
    // filled. value() hands over a copy, and selectSearchResult relies on that because it empties
    // _searchResults before it has finished with the result.
    if (index >= 0 && index < _searchResults.size())
      selectSearchResult(_searchResults.value(index));
  });
}

void WorldExplorerScreen::addLiveElevationPanel() {
  _liveBox = new QWidget(_bottom);
  auto* pad = new QHBoxLayout(_liveBox);
  // The card includes a margin of kShadow for its shadow, so the box's margin is smaller by that
  // much and the card's visible edge lies 12 from the side.
  pad->setContentsMargins(12 - MapToolCard::kShadow, 0, 12 - MapToolCard::kShadow, 8);
  _livePanel = new ElevationLivePanel(_liveBox);
  connect(_livePanel, &ElevationLivePanel::toggled, this, [this] {
    // The panel only reports the click; the screen keeps the state and passes it back through
    // refreshMapTools.
    _elevationPanelExpanded = !_elevationPanelExpanded;
    refreshMapTools();
  });
  pad->addWidget(_livePanel);
  _bottomColumn->addWidget(_liveBox);
  _liveBox->hide();
}

// Superseding the tickets makes running searches drop their answers. An empty _elevation also
// marks the page as closing: the error handlers of the profile and the search check it and stay
// silent. unique_ptr::reset clears the pointer before it destroys the service, so a handler that
// wakes during the destruction already sees it empty.
void WorldExplorerScreen::endMapTools() {
  _searches.supersedeAll();
  // What is on the wire ends with the page.
  _elevation.reset();
}

// --- measuring ---

void WorldExplorerScreen::toggleMeasuring() {
  _measuring = !_measuring;
  // Leaving the tool drops its points, so the next measurement starts empty.
  if (!_measuring) _measurePoints = {};
  refreshMapTools();
  refreshLines();
  refreshMarkers();
}

// Returns true when the tap was used as a measured point, and false when the tool is off and the
// tap is still free for another use. The point is taken by value, which lets a caller pass an
// element of _measurePoints itself.
bool WorldExplorerScreen::takeMeasureTap(geo::LatLng point) {
  if (!_measuring) return false;
  QList<geo::LatLng> points = _measurePoints;
  points << point;
  setMeasurePoints(points);
  return true;
}

// The card's total, the line and the discs all derive from _measurePoints, so they are refreshed
// together whenever the list is replaced.
void WorldExplorerScreen::setMeasurePoints(QList<geo::LatLng> points) {
  _measurePoints = std::move(points);
  refreshMapTools();
  refreshLines();
  refreshMarkers();
}

bool WorldExplorerScreen::takeMapToolMarkerTap(const QString& key) {
  if (key == kSearchKey) {
    // A tap on the search pin removes it.
    _searchMarker.reset();
    refreshMarkers();
    return true;
  }
  if (key.startsWith(kMeasureKey)) {
    // A tap on a measured point measures on to it (a loop closes on its start).
    const int index = key.mid(kMeasureKey.size()).toInt();
    // For "measure:0" the index is 0. With three points, a tap on the first adds its coordinate as
    // a fourth point and closes the triangle. An index past the end adds nothing, yet the tap
    // still counts as taken.
    if (index >= 0 && index < _measurePoints.size()) takeMeasureTap(_measurePoints[index]);
    return true;
  }
  return false;
}

QList<MapPolyline> WorldExplorerScreen::measureLines() const {
  // A line needs two points; a single one shows as a disc alone.
  if (!_measuring || _measurePoints.size() < 2) return {};
  return {MapPolyline{_measurePoints, QColor(0xF4, 0x43, 0x36, 200), 2.5}};
}

// Puts into one text what mapToolMarkers depends on, without creating a widget, so that two states
// can be compared cheaply. Measuring with one point at 49.5, 18 and no search pin gives
// "1|49.5,18;|". A new input to the markers has to be added here as well.
QString WorldExplorerScreen::mapToolMarkerSignature() const {
  QString text = QString::number(_measuring) + u'|';
  for (const geo::LatLng& point : _measurePoints)
    text += shortestText(point.lat) + u',' + shortestText(point.lng) + u';';
  text += u'|';
  if (_searchMarker)
    text += shortestText(_searchMarker->lat) + u',' + shortestText(_searchMarker->lng);
  return text;
}

QList<MapMarker> WorldExplorerScreen::mapToolMarkers() const {
  QList<MapMarker> markers;
  if (_measuring) {
    for (qsizetype i = 0; i < _measurePoints.size(); ++i) {
      MapMarker point;
      // The key counts from 0, because takeMapToolMarkerTap uses it as a list index, while the
      // accessible name counts from 1.
      point.key = kMeasureKey + QString::number(i);
      point.point = _measurePoints[i];
      point.size = QSize(12, 12);
      // The area that takes a tap is twice as wide and high as the disc, which would be hard to
      // hit at 12 px.
      point.hitSize = QSize(24, 24);
      point.view = new MeasurePointView;
      point.accessibleName = QStringLiteral("Bod měření %1").arg(i + 1);
      markers << point;
    }
  }
  if (_searchMarker) {
    MapMarker pin;
    pin.key = kSearchKey;
    pin.point = *_searchMarker;
    pin.size = QSize(40, 40);
    // Anchors the middle of the bottom edge, (20, 40) in the 40 px box, to the coordinate, since
    // that is where the pin's tip is.
    pin.anchor = QPointF(0.5, 1);
    pin.view = new SearchPinView;
    pin.view->setObjectName(QStringLiteral("searchPin"));
    pin.accessibleName = QStringLiteral("Nalezené místo");
    markers << pin;
  }
  return markers;
}

// Loads the profile for the given points and shows it in a bottom sheet; a failure is logged and
// shown as a snack bar. The screen can be destroyed at each await, so the guarded pointer is
// checked before a member is touched again.
QCoro::Task<void> WorldExplorerScreen::fetchMeasurementElevation(QList<geo::LatLng> points) {
  QPointer<WorldExplorerScreen> self(this);
  measure_elevation::ElevationService* service = _elevation.get();
  std::optional<TrailProfile> profile;
  try {
    profile = co_await service->fetchProfile(points);
  } catch (const std::exception& error) {
    // A page that is gone (or closing, which cancels the request) says nothing.
    if (!self || !_elevation) co_return;
    qInfo().noquote() << QStringLiteral("[ELEVATION] ERROR: ") + QString::fromUtf8(error.what());
    SnackBarOptions options;
    options.text = QStringLiteral("Nepodařilo se načíst výškový profil");
    options.duration = std::chrono::milliseconds(kElevationSnackMs);
    SnackBarHost::of(this)->show(options);
    co_return;
  }
  // No sheet opens when there is no profile, or when the page was hidden while the request ran.
  if (!self || !profile || !isVisible()) co_return;
  BottomSheetOptions sheet;
  sheet.initialFraction = 0.45;
  sheet.maxFraction = 1.0;
  co_await showModalBottomSheet(this, new MeasureElevationSheet(*profile), sheet);
}

// --- place search ---

void WorldExplorerScreen::toggleSearch() {
  _searchOpen = !_searchOpen;
  if (!_searchOpen) {
    // Makes the tickets of waiting and running searches stale, so a late answer cannot fill the
    // closed card again.
    _searches.supersedeAll();
    _searchOverlay->clearText();
    _searchResults = {};
    _searching = false;
  }
  refreshMapTools();
  // Done after the refresh, which shows the card, so the field is visible when it takes the focus.
  if (_searchOpen) _searchOverlay->field()->setFocus(Qt::OtherFocusReason);
}

void WorldExplorerScreen::onSearchChanged(const QString& text) {
  // A ticket is taken for each edit, even one that leaves the text too short. Shortening "Brno" to
  // "Br" therefore also discards the search for "Brno".
  const LatestRequest::Ticket ticket = _searches.start();
  const QString query = text.trimmed();
  if (query.size() >= kMinSearchChars) {
    // The circle turns from the edit on, through the pause as well, and the earlier hits stay
    // until new ones arrive.
    _searching = true;
    spawn(searchAfterRest(ticket, query), QStringLiteral("WorldExplorerScreen.search"),
          ErrorKind::caught);
  } else {
    _searchResults = {};
    _searching = false;
  }
  refreshMapTools();
}

QCoro::Task<void> WorldExplorerScreen::searchAfterRest(LatestRequest::Ticket ticket,
                                                       QString query) {
  QPointer<WorldExplorerScreen> self(this);
  co_await _wait(kSearchRest);
  // Each edit starts its own wait, and only the newest passes here. With "Brn" typed at 0 ms and
  // "Brno" at 200 ms, the first wakes at 500 ms and ends, and the second searches at 700 ms.
  if (!self || !_searches.isLatest(ticket)) co_return;
  co_await runSearch(ticket, query);
}

// Searches at once, without the pause and without the minimum length. Its new ticket replaces a
// typed search that is still waiting.
QCoro::Task<void> WorldExplorerScreen::searchPlaces(QString query) {
  const LatestRequest::Ticket ticket = _searches.start();
  _searching = true;
  refreshMapTools();
  co_await runSearch(ticket, query);
}

QCoro::Task<void> WorldExplorerScreen::runSearch(LatestRequest::Ticket ticket, QString query) {
  QPointer<WorldExplorerScreen> self(this);
  // The user's position is preferred and the map's centre stands in for it. The same point goes
  // into the query and into the sorting by distance, so the two agree.
  const std::optional<GeoPoint> at = _explorer ? _explorer->currentPosition() : std::nullopt;
  const geo::LatLng centre = at ? geo::LatLng{at->lat, at->lng} : _map->camera().center;
  _geocoder->setBaseUrl(map_tile_config::baseFor(map_tile_config::OutsideService::geocoder));
  QList<place_search::GeoResult> results;
  try {
    const http::HttpResponse response = co_await _geocoder->get(
        QStringLiteral("/search"), place_search::searchQuery(query, centre));
    // The page may have gone during the request. The hits stay in a local list until the ticket
    // has been checked below.
    if (!self) co_return;
    results = place_search::resultsByDistance(response.data, centre);
  } catch (const std::exception&) {
    // A failed search only stops the circle; the earlier hits stay. An older search's failure
    // leaves the newer one's circle turning.
    if (!self || !_elevation || !_searches.isLatest(ticket)) co_return;
    _searching = false;
    refreshMapTools();
    co_return;
  }
  // Typed on, or closed, while this search was on its way: its hits are no one's any more.
  if (!_searches.isLatest(ticket)) co_return;
  _searchResults = results;
  _searching = false;
  refreshMapTools();
}

// The argument must not refer to an element of _searchResults, because the list is emptied here
// before result is read for the last time.
void WorldExplorerScreen::selectSearchResult(const place_search::GeoResult& result) {
  // A view that is already close keeps its zoom, a distant one is brought nearer: 14.5 stays 14.5,
  // while 12 becomes 15.
  const double zoom = _map->camera().zoom >= kKeepZoomFrom ? _map->camera().zoom : kPickZoom;
  if (QWidget* focused = focusWidget()) focused->clearFocus();
  _searchMarker = result.point();
  _searchOpen = false;
  _searches.supersedeAll();
  _searchResults = {};
  _searching = false;
  // Following is switched off before the move, so that the map can stay on the chosen place.
  _followPosition = false;
  _searchOverlay->clearText();
  _map->moveTo(result.point(), zoom);
  refreshButtons();
  refreshMapTools();
  refreshMarkers();
}

// --- building ---

void WorldExplorerScreen::refreshMapTools() {
  if (!_measureButton) return;
  _measureButton->setHighlighted(_measuring);
  _measureButton->setTip(_measuring ? QStringLiteral("Ukončit měření")
                                    : QStringLiteral("Měřit vzdálenost"));
  _searchButton->setHighlighted(_searchOpen);
  _searchButton->setTip(_searchOpen ? QStringLiteral("Zavřít hledání")
                                    : QStringLiteral("Hledat místo"));
  _measureOverlay->setState(int(_measurePoints.size()),
                            measure_elevation::measureTotalMetres(_measurePoints));
  const std::optional<GeoPoint> at = _explorer ? _explorer->currentPosition() : std::nullopt;
  _searchOverlay->setState(
      _searching, _searchResults,
      at ? std::optional<geo::LatLng>(geo::LatLng{at->lat, at->lng}) : std::nullopt);
  _searchOverlay->setVisible(_searchOpen);
  // The two cards share one place and search wins. Measuring stays on behind it: taps still add
  // points, and its card returns when the search closes.
  _measureOverlay->setVisible(!_searchOpen && _measuring);

  const std::shared_ptr<const ExplorerTrail> trail =
      _explorer && _explorer->isTracking() ? _explorer->activeTrail() : nullptr;
  // The live panel needs a trail that is being recorded and that liveElevationOf accepts;
  // otherwise its box is hidden and the panel keeps its old content.
  const bool live = trail && liveElevationOf(*trail);
  if (live) _livePanel->setTrail(*trail, _elevationPanelExpanded);
  // Its showing or hiding asks the bottom column to lay out again, which places the floating parts.
  _liveBox->setVisible(live);
  placeMapTools(_buttonColumn->y());
}

// Puts the visible card level with the given top, which refreshMapTools takes from the button
// column.
void WorldExplorerScreen::placeMapTools(int top) {
  if (!_measureOverlay) return;
  const QRect area = _stack->rect();
  const int shadow = MapToolCard::kShadow;
  // Keeps 12 free on the left and 70 on the right. In a stack 400 wide the card looks 318 wide,
  // and the widget is larger by the shadow on both sides, which is why its position is shifted by
  // the shadow too. In a very narrow stack the visible width stops at 0.
  const int width = std::max(0, area.width() - 12 - 70) + 2 * shadow;
  for (QWidget* card :
       {static_cast<QWidget*>(_measureOverlay), static_cast<QWidget*>(_searchOverlay)}) {
    // A hidden card is left alone, since refreshMapTools places it again right after showing it.
    if (!card->isVisible()) continue;
    // Without a height that depends on the width, heightForWidth returns −1 and the size hint
    // decides.
    const int height =
        card->heightForWidth(width) > 0 ? card->heightForWidth(width) : card->sizeHint().height();
    card->setGeometry(12 - shadow, top - shadow, width, height);
    card->raise();
  }
}
