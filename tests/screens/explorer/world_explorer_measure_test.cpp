// The map's measuring, elevation and place search over the real state holder (its boxes, settings
// and a fake position source) and the stand-in server's elevation and search services, with the
// page's timers in virtual time: the measure card's texts through taps on the map, the line and
// points handed to the map, the profile sheet and its failure, the search's rest before asking,
// its centre, order and pick, the pin, and the live elevation panel of the trail being recorded.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QUrlQuery>
#include <cmath>

#include "config/map_tile_config.h"
#include "devserver/dev_server.h"
#include "platform/location/fake_position_source.h"
#include "providers/explorer/world_explorer_provider.h"
#include "screens/explorer/explorer_map_fixture.h"
#include "screens/explorer/map_tools/elevation_live_panel.h"
#include "screens/explorer/map_tools/measure_overlay.h"
#include "screens/explorer/map_tools/search_overlay.h"
#include "screens/explorer/world_explorer_screen.h"
#include "services/explorer/measure_elevation.h"
#include "services/storage/database_service.h"
#include "support/box_support.h"
#include "support/manual_waits.h"
#include "support/run_task.h"
#include "support/wait_until.h"
#include "widgets/common/bottom_sheet.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/snack_bar.h"
#include "widgets/explorer/map_round_button.h"
#include "widgets/explorer/trail_charts.h"

namespace world_explorer_measure_test_detail {

using namespace std::chrono_literals;
using explorer_map_fixture::ExplorerMapFixture;
using explorer_map_fixture::Tiles;
using testing_support::ManualWaits;
using testing_support::runTask;
using testing_support::waitFor;

// A fix with fixed accuracy and speed, stamped with the real clock. NaN, the default, stands for a
// receiver that gave no altitude, which differs from an altitude of 0.
PositionFix fixWithAltitude(double lat, double lng, double altitude = std::nan("")) {
  PositionFix fix;
  fix.time = QDateTime::currentDateTime();
  fix.latitude = lat;
  fix.longitude = lng;
  fix.accuracy = 5;
  fix.speed = 1;
  fix.altitude = altitude;
  return fix;
}

// A point `metres` north of `from` on the measuring sphere.
geo::LatLng northOf(geo::LatLng from, double metres) {
  // Distance over radius is the angle in radians, turned here into degrees; 1000 m comes to
  // roughly 0.009°. Going along a meridian leaves the longitude alone, and using the measuring
  // code's own radius lets a step of 1000 m measure as 1000 m, which the checks around the
  // kilometre limit need.
  return {from.lat + metres / measure_elevation::kEarthRadiusMetres * 180 / M_PI, from.lng};
}

// The diagnostic log's lines while it lives.
class LogCapture {
 public:
  // Empties what an earlier capture left, then takes over Qt's message handler. Until the
  // destructor puts the previous handler back, messages go to the list and not to that handler.
  LogCapture() {
    lines().clear();
    _previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { lines() << text; });
  }
  ~LogCapture() { qInstallMessageHandler(_previous); }
  // The list is static because Qt takes a plain function pointer as handler, so the lambda cannot
  // capture an object. All captures therefore share one list, and starting a second one empties
  // the first one's lines.
  static QStringList& lines() {
    static QStringList captured;
    return captured;
  }

 private:
  QtMessageHandler _previous;
};

// Runs the page and the state holder on two separate manual clocks, so a test can let the search's
// rest pass without moving the recording on, and the other way round. `open()` has to come first
// in a test, as it creates the `screen` and `explorer` that the helpers use.
class MeasureSearchTest : public ExplorerMapFixture {
 protected:
  MeasureSearchTest() : ExplorerMapFixture(Tiles::uncached) {}

  // A failed assertion can leave a sheet open. It is finished here, before the base class takes
  // its own objects down.
  void TearDown() override {
    if (ModalOverlay* open = ModalOverlay::topmost(&window)) open->finish(std::nullopt);
    ExplorerMapFixture::TearDown();
  }

  // Builds the state holder first, then the page, and returns once the holder is initialised and,
  // if there is a position source, tracking has either started or reported an error. Set
  // `haveSource` before calling it, because it decides whether a source is handed out.
  WorldExplorerScreen* open() {
    WorldExplorerProvider::Sources sources = quietSources();
    sources.position = [this](const QString&) -> std::unique_ptr<PositionSource> {
      if (!haveSource) return nullptr;
      auto source = std::make_unique<FakePositionSource>();
      source->permission = LocationPermission::always;
      // The holder gets ownership of the source; `gps` is only a borrowed pointer for sending
      // fixes and is valid as long as that source lives.
      gps = source.get();
      return source;
    };
    sources.wait = holderWaits.waiter();
    makeExplorer(std::move(sources));
    WorldExplorerScreen::Services s = quietServices();
    s.watchRecording = []() -> QCoro::Task<std::optional<bool>> { co_return false; };
    s.wait = pageWaits.waiter();
    makePage(std::move(s));
    showPage();
    EXPECT_TRUE(waitFor([&] {
      return explorer->initialized() &&
             (!haveSource || explorer->isTracking() || explorer->trackingError().has_value());
    }));
    // Shortens the wait for an elevation answer, so that the stalled answer in the failure test
    // gives up within two seconds. The service is reached through the page, hence after it is
    // made.
    screen->elevationService()->setAnswerDeadline(2s);
    return screen;
  }
  // Clicks the map where `point` shows, as a user would.
  void clickMap(geo::LatLng point) {
    MapView* map = screen->mapView();
    // The point is rounded to a whole pixel, so the place the map reports can differ slightly from
    // the one asked for.
    const QPoint at = map->camera().toScreen(point).toPoint();
    QTest::mouseClick(map, Qt::LeftButton, Qt::NoModifier, at);
  }
  // Emits the map's signal directly: the point arrives unrounded, may lie outside the view and is
  // handled before the next line. Use it where exact distances matter.
  void tapMap(geo::LatLng point) { emit screen->mapView()->tapped(point); }
  QStringList measureKeys() const { return screen->shownMarkerKeys().filter("measure:"); }
  // Sends one key at a time, so the field changes once per character, as it does for a user. That
  // is what the tests of the search's rest depend on.
  void type(const QString& text) { QTest::keyClicks(screen->searchOverlay()->field(), text); }
  // Gives each row as "name|distance". The bar marks where the name ends, so checks can tell "Ves
  // 1" from "Ves 10".
  QStringList rowNames() const {
    QStringList names;
    for (SearchResultRow* row : screen->searchOverlay()->rows())
      names << row->name() + u'|' + row->distance();
    return names;
  }

  // Clock for the page's own timers, such as the search's rest.
  ManualWaits pageWaits;
  // Clock for the state holder's timers, such as those that record trail points.
  ManualWaits holderWaits;
  // False makes the source factory return null, which leaves the explorer without any position.
  bool haveSource = true;
  FakePositionSource* gps = nullptr;
};

}  // namespace world_explorer_measure_test_detail

using namespace world_explorer_measure_test_detail;

// The unit is chosen before rounding: 999.6 is still under 1000, so it is shown in metres and
// rounds to "1000 m", while 1000 itself becomes "1.00 km". One distance can read differently in
// the two places: 12,960 m is "12.96 km" on the card and "13.0 km" in the list.
TEST(MeasureDistanceTexts, TheCardKeepsTwoDecimalsAndTheSearchListOne) {
  const struct {
    double metres;
    const char* card;
    const char* list;
  } cases[] = {
      {0, "0 m", "0 m"},           {999.4, "999 m", "999 m"},     {999.6, "1000 m", "1000 m"},
      {1000, "1.00 km", "1.0 km"}, {1234.5, "1.23 km", "1.2 km"}, {12'960, "12.96 km", "13.0 km"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(measureDistanceText(c.metres), QString::fromUtf8(c.card)) << c.metres;
    EXPECT_EQ(searchDistanceText(c.metres), QString::fromUtf8(c.list)) << c.metres;
  }
}

TEST_F(MeasureSearchTest, MeasuringThroughTapsUndoClearAndEnd) {
  open();
  MapRoundButton* button = screen->measureButton();
  MeasureOverlay* card = screen->measureOverlay();
  EXPECT_EQ(button->toolTip(), QStringLiteral("Měřit vzdálenost"));
  EXPECT_FALSE(card->isVisible());
  QTest::mouseClick(button, Qt::LeftButton);
  ASSERT_TRUE(screen->measuring());
  EXPECT_TRUE(button->isHighlighted());
  EXPECT_EQ(button->toolTip(), QStringLiteral("Ukončit měření"));
  ASSERT_TRUE(card->isVisible());
  EXPECT_EQ(card->totalLabel()->text(), QStringLiteral("Klepni na mapu pro první bod"));
  EXPECT_EQ(card->closeButton()->toolTip(), QStringLiteral("Ukončit měření"));
  EXPECT_FALSE(card->undoButton()->isVisible());
  // The card stands 12 px from the left and the top and 70 px from the right.
  const QRect shown(card->mapTo(screen->mapView()->parentWidget(), QPoint(0, 0)), card->size());
  // The widget is larger than the card one sees, by the shadow's width on each side, so the shadow
  // is taken off before measuring. The bottom is left as it is because nothing below checks it.
  const QRect body =
      shown.adjusted(MapToolCard::kShadow, MapToolCard::kShadow, -MapToolCard::kShadow, 0);
  EXPECT_EQ(body.left(), 12);
  EXPECT_EQ(body.top(), 12);
  // QRect::right() is the last column inside the rectangle, hence the extra 1. On a map 400 px
  // wide a body ending in column 329 leaves 400 - 329 - 1 = 70.
  EXPECT_EQ(screen->mapView()->width() - body.right() - 1, 70);

  // One point: "0 m", undo and clearing, no count, no profile, a point and no line.
  clickMap(screen->mapView()->camera().center);
  // This is a real mouse click, so the point is waited for and not assumed to be there on return.
  ASSERT_TRUE(waitFor([&] { return screen->measurePoints().size() == 1; }));
  const geo::LatLng start = screen->measurePoints()[0];
  // The tolerance covers the rounding of the click to a whole pixel. The later points are built
  // from `start`, the place really recorded, so this difference does not enter their distances.
  EXPECT_NEAR(start.lat, screen->mapView()->camera().center.lat, 1e-4);
  EXPECT_EQ(card->totalLabel()->text(), QStringLiteral("0 m"));
  EXPECT_TRUE(card->undoButton()->isVisible());
  EXPECT_EQ(card->closeButton()->toolTip(), QStringLiteral("Vymazat měření"));
  EXPECT_FALSE(card->countLabel()->isVisible());
  EXPECT_FALSE(card->elevationButton()->isVisible());
  EXPECT_EQ(measureKeys(), QStringList{"measure:0"});
  EXPECT_TRUE(screen->shownLines().isEmpty());

  // A second point 999.6 m on: whole metres, the count, the profile button and the red line.
  tapMap(northOf(start, 999.6));
  // 999.6 m is below the kilometre limit and rounds up within metres.
  EXPECT_EQ(card->totalLabel()->text(), QStringLiteral("1000 m"));
  EXPECT_EQ(card->countLabel()->text(), QStringLiteral("2 bodů"));
  EXPECT_TRUE(card->countLabel()->isVisible());
  EXPECT_TRUE(card->elevationButton()->isVisible());
  ASSERT_EQ(screen->shownLines().size(), 1);
  EXPECT_EQ(screen->shownLines()[0].color, QColor(0xF4, 0x43, 0x36, 200));
  EXPECT_EQ(screen->shownLines()[0].width, 2.5);
  EXPECT_EQ(measureKeys(), (QStringList{"measure:0", "measure:1"}));
  // Undo, then a point at exactly a kilometre.
  QTest::mouseClick(card->undoButton(), Qt::LeftButton);
  EXPECT_EQ(screen->measurePoints().size(), 1);
  // A line needs two points, so undoing the second one removes the line and leaves the first
  // marker.
  EXPECT_TRUE(screen->shownLines().isEmpty());
  tapMap(northOf(start, 1000));
  EXPECT_EQ(card->totalLabel()->text(), QStringLiteral("1.00 km"));

  // Opening the search hides the card but keeps the points and the line; taps still measure.
  QTest::mouseClick(screen->searchButton(), Qt::LeftButton);
  EXPECT_FALSE(card->isVisible());
  EXPECT_EQ(screen->shownLines().size(), 1);
  // Goes through the same tap signal as before: the open search hides the card but does not end
  // measuring, so a third point is added.
  tapMap(northOf(start, 1500));
  EXPECT_EQ(screen->measurePoints().size(), 3);
  QTest::mouseClick(screen->searchButton(), Qt::LeftButton);
  EXPECT_TRUE(card->isVisible());

  // Clearing keeps measuring on; the close button then ends it.
  QTest::mouseClick(card->closeButton(), Qt::LeftButton);
  EXPECT_TRUE(screen->measuring());
  EXPECT_TRUE(screen->measurePoints().isEmpty());
  EXPECT_TRUE(measureKeys().isEmpty());
  EXPECT_TRUE(screen->shownLines().isEmpty());
  QTest::mouseClick(card->closeButton(), Qt::LeftButton);
  EXPECT_FALSE(screen->measuring());
  EXPECT_FALSE(card->isVisible());
  // Off, a tap measures nothing; the button switching off empties the points.
  tapMap(start);
  EXPECT_TRUE(screen->measurePoints().isEmpty());
  // Switches measuring on again, so the next click on the same button switches it off with two
  // points still placed.
  QTest::mouseClick(button, Qt::LeftButton);
  tapMap(start);
  tapMap(northOf(start, 10));
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_TRUE(screen->measurePoints().isEmpty());
  EXPECT_TRUE(measureKeys().isEmpty());
  EXPECT_TRUE(screen->shownLines().isEmpty());
}

TEST_F(MeasureSearchTest, TheProfileSheetShowsTheSampledLineAtItsTrueLength) {
  open();
  screen->toggleMeasuring();
  const geo::LatLng start{49.5, 15.5};
  QList<geo::LatLng> points;
  // The points lie 50 m apart along a meridian, more of them than are sent to the elevation
  // service.
  for (int i = 0; i < 150; ++i) points << northOf(start, i * 50.0);
  // The stand-in has no elevation at this point; it is sent (an even index).
  points[40] = {49.75, 15.75};
  for (const geo::LatLng& point : points) tapMap(point);
  ASSERT_EQ(screen->measureOverlay()->countLabel()->text(), QStringLiteral("150 bodů"));
  QTest::mouseClick(screen->measureOverlay()->elevationButton(), Qt::LeftButton);
  ASSERT_TRUE(waitFor([&] { return ModalOverlay::topmost(&window) != nullptr; }));
  const QList<devserver::RecordedRequest> sent = requestsTo(QStringLiteral("/v1/srtm90m"));
  ASSERT_EQ(sent.size(), 1);
  // Decoded fully, since the bars between the places may be percent-encoded in the query.
  const QStringList locations = QUrlQuery(sent[0].query)
                                    .queryItemValue(QStringLiteral("locations"), QUrl::FullyDecoded)
                                    .split(u'|');
  // Every second point is sent, and the last one is added: indices 0, 2, … 148 are 75 points, and
  // 149 makes 76.
  EXPECT_EQ(locations.size(), 76);
  // An outside service gets no sign-in header from the app.
  EXPECT_TRUE(sent[0].header("Authorization").isEmpty());
  auto* sheet = qobject_cast<BottomSheet*>(ModalOverlay::topmost(&window));
  ASSERT_TRUE(sheet);
  auto* chart = sheet->findChild<TrailElevationChart*>();
  ASSERT_TRUE(chart);
  EXPECT_EQ(chart->height(), 180);
  EXPECT_TRUE(sheet->findChild<QLabel*>(QStringLiteral("measureElevationTitle")));
  // 75 pairs (the one without elevation left out), the last at the sampled line's whole length.
  QList<geo::LatLng> sampled;
  // Rebuilds the line from the same indices that were sent, including point 40, so the expected
  // length covers the detour. The chart's x axis is in kilometres, hence the division by 1000
  // below.
  for (int index : measure_elevation::sampledIndices(150)) sampled << points[index];
  // 76 places were sent and one came back without elevation, so 76 - 1 = 75 remain.
  ASSERT_EQ(chart->spots().size(), 75);
  EXPECT_NEAR(chart->spots().last().x(), measure_elevation::measureTotalMetres(sampled) / 1000,
              1e-9);
  sheet->finish(std::nullopt);
  // The sheet has to be gone before the next clicks, which are meant for the card beneath it.
  ASSERT_TRUE(waitFor([&] { return !ModalOverlay::topmost(&window); }));

  // 101 points send 51.
  QTest::mouseClick(screen->measureOverlay()->closeButton(), Qt::LeftButton);
  for (int i = 0; i < 101; ++i) tapMap(northOf(start, i * 20.0));
  QTest::mouseClick(screen->measureOverlay()->elevationButton(), Qt::LeftButton);
  ASSERT_TRUE(waitFor([&] { return requestsTo(QStringLiteral("/v1/srtm90m")).size() == 2; }));
  // The even indices 0 to 100 are 51 points and already contain the last one, which must not be
  // sent twice.
  EXPECT_EQ(QUrlQuery(requestsTo(QStringLiteral("/v1/srtm90m"))[1].query)
                .queryItemValue(QStringLiteral("locations"), QUrl::FullyDecoded)
                .split(u'|')
                .size(),
            51);
}

TEST_F(MeasureSearchTest, AFailedProfileSaysSoAndLogsTheError) {
  open();
  screen->toggleMeasuring();
  tapMap({49.5, 15.5});
  tapMap({49.51, 15.5});
  // The order matters: the first failure points the elevation service at a path that does not
  // answer properly, and the second sets all services back to the server before holding the
  // answer.
  const struct {
    const char* name;
    std::function<void()> arrange;
  } failures[] = {
      {"error status",
       [&] {
         map_tile_config::setBase(map_tile_config::OutsideService::elevation,
                                  server.url().toString() + QStringLiteral("/nothing"));
       }},
      {"stalled answer",
       [&] {
         map_tile_config::pointAllAt(server.url().toString());
         server.holdAnswers(QStringLiteral("/v1/srtm90m"));
       }},
  };
  for (const auto& failure : failures) {
    // Without this the second pass would find the first one's message still showing and succeed
    // before its own request had failed.
    SnackBarHost::of(&window)->hideCurrent();
    failure.arrange();
    // A new capture in each pass starts with an empty list, so the count of one below belongs to
    // this failure alone.
    LogCapture log;
    QTest::mouseClick(screen->measureOverlay()->elevationButton(), Qt::LeftButton);
    // In the stalled case the message comes only when the two-second deadline set in `open()` runs
    // out.
    ASSERT_TRUE(waitFor([&] { return snackText() == u"Nepodařilo se načíst výškový profil"; }))
        << failure.name;
    EXPECT_EQ(LogCapture::lines().filter(QStringLiteral("[ELEVATION] ERROR: ")).size(), 1)
        << failure.name;
    EXPECT_FALSE(ModalOverlay::topmost(&window)) << failure.name;
  }
}

TEST_F(MeasureSearchTest, SearchWaitsForThreeCharactersAndHalfASecond) {
  open();
  // This position becomes the centre of the search box and the origin of the distances in the
  // list.
  gps->send(fixWithAltitude(49.3394, 17.9967));
  ASSERT_TRUE(waitFor([&] { return explorer->currentPosition().has_value(); }));
  QTest::mouseClick(screen->searchButton(), Qt::LeftButton);
  ASSERT_TRUE(screen->searchOpen());
  SearchOverlay* card = screen->searchOverlay();
  ASSERT_TRUE(card->isVisible());
  EXPECT_TRUE(card->field()->hasFocus());
  EXPECT_EQ(card->field()->placeholderText(), QStringLiteral("Hledat místo, adresu…"));
  EXPECT_EQ(screen->searchButton()->toolTip(), QStringLiteral("Zavřít hledání"));

  type(QStringLiteral("ok"));
  // Two characters ask for nothing however long one waits; events are processed so that a request
  // wrongly started would show up.
  pageWaits.advance(2s);
  QApplication::processEvents();
  EXPECT_TRUE(requestsTo(QStringLiteral("/search")).isEmpty());
  EXPECT_FALSE(screen->searching());
  // A third character: the circle turns, and one request leaves 500 ms after the last key.
  type(QStringLiteral("r"));
  // Searching starts with the keystroke, not with the request, so the circle already turns during
  // the rest.
  EXPECT_TRUE(screen->searching());
  EXPECT_TRUE(card->spinner()->isVisible());
  EXPECT_FALSE(card->closeButton()->isVisible());
  // The new keys after 300 ms start the rest again. If they did not, a request would leave 500 ms
  // after the "r", well within the 300 + 499 = 799 ms that pass before the check.
  pageWaits.advance(300ms);
  type(QStringLiteral("es Kr"));
  pageWaits.advance(499ms);
  QApplication::processEvents();
  EXPECT_TRUE(requestsTo(QStringLiteral("/search")).isEmpty());
  // Completes the 500 ms since the last key, so the limit is checked from both sides.
  pageWaits.advance(1ms);
  ASSERT_TRUE(waitFor([&] { return !screen->searching(); }));
  const QList<devserver::RecordedRequest> sent = requestsTo(QStringLiteral("/search"));
  ASSERT_EQ(sent.size(), 1);
  const QUrlQuery query(sent[0].query);
  EXPECT_EQ(query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded),
            QStringLiteral("okres Kr"));
  // ±0.6° around the position: left, top, right, bottom.
  EXPECT_EQ(query.queryItemValue(QStringLiteral("viewbox"), QUrl::FullyDecoded),
            QStringLiteral("17.3967,49.9394,18.596700000000002,48.739399999999996"));
  EXPECT_EQ(query.queryItemValue(QStringLiteral("limit")), QStringLiteral("8"));
  EXPECT_TRUE(sent[0].header("Authorization").isEmpty());
  // The stand-in answers in its own order; the rows go nearest first, each with its distance.
  EXPECT_TRUE(card->closeButton()->isVisible());
  const QStringList rows = rowNames();
  ASSERT_EQ(rows.size(), 4);
  // The first hit lies at the position itself. The bar before "0 m" keeps a distance such as "10
  // m" from passing.
  EXPECT_TRUE(rows[0].startsWith(u"Rajnochovice, okres") && rows[0].endsWith(u"|0 m"))
      << rows[0].toStdString();
  EXPECT_TRUE(rows[1].startsWith(u"Hostýn")) << rows[1].toStdString();
  EXPECT_TRUE(rows[2].startsWith(u"Bystřice pod Hostýnem")) << rows[2].toStdString();
  EXPECT_TRUE(rows[3].startsWith(u"Kroměříž")) << rows[3].toStdString();
  EXPECT_TRUE(rows[3].endsWith(u" km")) << rows[3].toStdString();

  // A failing search only stops the circle: the hits stay.
  type(QStringLiteral(" chyba"));
  pageWaits.advance(500ms);
  ASSERT_TRUE(waitFor([&] { return requestsTo(QStringLiteral("/search")).size() == 2; }));
  // Waiting for the request alone would not do: the rows are compared only once the search has
  // ended.
  ASSERT_TRUE(waitFor([&] { return !screen->searching(); }));
  EXPECT_EQ(rowNames(), rows);

  // Down to two characters: nothing is asked and the list empties.
  card->field()->selectAll();
  type(QStringLiteral("ok"));
  EXPECT_TRUE(screen->searchResults().isEmpty());
  EXPECT_TRUE(card->rows().isEmpty());
  EXPECT_FALSE(screen->searching());
  // Spaces around do not count.
  type(QStringLiteral("  "));
  // The field now holds four characters, but only two are left after trimming, so no search
  // becomes due.
  pageWaits.advance(1s);
  QApplication::processEvents();
  EXPECT_EQ(requestsTo(QStringLiteral("/search")).size(), 2);

  // Closing forgets the text and a pending search.
  type(QStringLiteral("x"));
  // The spaces are inside the text now, so "ok  x" is long enough and a search is waiting when the
  // card is closed.
  EXPECT_TRUE(screen->searching());
  QTest::mouseClick(card->closeButton(), Qt::LeftButton);
  EXPECT_FALSE(screen->searchOpen());
  EXPECT_FALSE(screen->searching());
  EXPECT_TRUE(card->field()->text().isEmpty());
  // Lets more than the rest pass, so a search that survived the closing would raise the count to
  // three.
  pageWaits.advance(1s);
  QApplication::processEvents();
  EXPECT_EQ(requestsTo(QStringLiteral("/search")).size(), 2);
}

// A hostile geocoder: hits that do not read, off the globe or named by a document are left out
// alone, and of a thousand hits the list shows the number the search asked for.
TEST_F(MeasureSearchTest, AHostileAnswerShowsItsGoodHitsUpToTheLimit) {
  open();
  gps->send(fixWithAltitude(49.3394, 17.9967));
  ASSERT_TRUE(waitFor([&] { return explorer->currentPosition().has_value(); }));
  // Four bad entries come first: a null, a latitude beyond 90, a name of 1 << 20 = 1,048,576
  // characters and a bare number. Each must be skipped without costing the good hits that follow.
  Json hits =
      Json::array({nullptr,
                   {{"lat", "91"}, {"lon", "17"}, {"display_name", "Mimo"}},
                   {{"lat", 49.3}, {"lon", 17.9}, {"display_name", std::string(1 << 20, 'x')}},
                   7});
  // Each hit lies 0.001° further north, about 111 m, starting just north of the position. Nearest
  // first is therefore the same as counting up, and the rows can be checked by number.
  for (int i = 0; i < 1000; ++i)
    hits.push_back({{"lat", std::to_string(49.34 + 0.001 * i)},
                    {"lon", "17.99"},
                    {"display_name", "Ves " + std::to_string(i)}});
  // Has to be set before the typing starts the search, as it replaces the server's next answer on
  // this path.
  server.scriptNext(devserver::Method::Get, QStringLiteral("/search"),
                    devserver::ScriptedAnswer{200, QByteArray::fromStdString(hits.dump())});
  QTest::mouseClick(screen->searchButton(), Qt::LeftButton);
  type(QStringLiteral("ves"));
  pageWaits.advance(500ms);
  ASSERT_TRUE(waitFor([&] { return requestsTo(QStringLiteral("/search")).size() == 1; }));
  ASSERT_TRUE(waitFor([&] { return !screen->searching(); }));
  const QStringList rows = rowNames();
  // Asserted, not only expected: the loop below runs over the rows there are, so an empty list
  // would pass it.
  ASSERT_EQ(rows.size(), place_search::kHitLimit) << rows.join(u'\n').toStdString();
  for (int i = 0; i < rows.size(); ++i)
    EXPECT_TRUE(rows[i].startsWith(QStringLiteral("Ves %1|").arg(i))) << rows[i].toStdString();
}

TEST_F(MeasureSearchTest, WithoutAFixThePickMovesThereAndThePinGoesOnATap) {
  // Must come before `open()`, which asks for the source while building the explorer.
  haveSource = false;
  open();
  ASSERT_FALSE(explorer->currentPosition());
  EXPECT_TRUE(screen->followPosition());
  // A pick zooms in to 15 only from below 14. So 13.9 goes to 15, 14 stays as it is, and 16 is not
  // zoomed out.
  const struct {
    double zoomBefore;
    double zoomAfter;
  } picks[] = {{10, 15}, {13.9, 15}, {14, 14}, {16, 16}};
  for (const auto& pick : picks) {
    // Each pass starts from here again, because the pick before it left the map on the place
    // found.
    screen->mapView()->moveTo({49.5, 16.0}, pick.zoomBefore);
    QTest::mouseClick(screen->searchButton(), Qt::LeftButton);
    ASSERT_TRUE(screen->searchOpen());
    // Requests add up over the passes, so each one is checked against the count before it.
    const int before = int(requestsTo(QStringLiteral("/search")).size());
    type(QStringLiteral("Brno"));
    pageWaits.advance(500ms);
    ASSERT_TRUE(
        waitFor([&] { return !screen->searching() && !screen->searchResults().isEmpty(); }));
    const QList<devserver::RecordedRequest> sent = requestsTo(QStringLiteral("/search"));
    ASSERT_EQ(sent.size(), before + 1);
    // Centred on the map's centre; the rows show no distance.
    EXPECT_EQ(
        QUrlQuery(sent.last().query).queryItemValue(QStringLiteral("viewbox"), QUrl::FullyDecoded),
        place_search::searchQuery({}, {49.5, 16.0}).value(4).second);
    ASSERT_EQ(screen->searchOverlay()->rows().size(), 1);
    // A distance needs a real position; the map's centre steers the search but is not measured
    // from.
    EXPECT_TRUE(screen->searchOverlay()->rows()[0]->distance().isEmpty());
    QTest::mouseClick(screen->searchOverlay()->rows()[0], Qt::LeftButton);
    EXPECT_FALSE(screen->searchOpen());
    EXPECT_FALSE(screen->searchOverlay()->isVisible());
    EXPECT_TRUE(screen->searchResults().isEmpty());
    EXPECT_TRUE(screen->searchOverlay()->field()->text().isEmpty());
    EXPECT_FALSE(screen->followPosition());
    EXPECT_EQ(screen->mapView()->camera().zoom, pick.zoomAfter) << pick.zoomBefore;
    EXPECT_NEAR(screen->mapView()->camera().center.lat, 49.1951, 1e-6);
    EXPECT_NEAR(screen->mapView()->camera().center.lng, 16.6068, 1e-6);
    ASSERT_TRUE(screen->searchMarker());
    EXPECT_TRUE(screen->shownMarkerKeys().contains(QStringLiteral("search:pin")));
  }
  // The pin's tip stands on the place; a tap on the pin takes it away.
  QWidget* pin = screen->mapView()->markerWidget(QStringLiteral("search:pin"));
  ASSERT_TRUE(pin);
  ASSERT_TRUE(waitFor([&] { return pin->isVisible(); }));
  // Where the place itself falls on the map; the pin has to stand on this point with the middle of
  // its lower edge.
  const QPointF tip = screen->mapView()->camera().toScreen({49.1951, 16.6068});
  const QRect box(pin->mapTo(screen->mapView(), QPoint(0, 0)), pin->size());
  EXPECT_NEAR(box.center().x(), tip.x(), 1.5);
  // QRect::bottom() is the last row inside, so 1 is added to get the edge. The tolerance allows
  // for rounding to whole pixels.
  EXPECT_NEAR(box.bottom() + 1, tip.y(), 1.5);
  // The click is sent to the map, not to the pin's widget, and lands 4 px above the middle of the
  // pin's box.
  QTest::mouseClick(screen->mapView(), Qt::LeftButton, Qt::NoModifier, box.center() - QPoint(0, 4));
  ASSERT_TRUE(waitFor([&] { return !screen->searchMarker().has_value(); }));
  EXPECT_FALSE(screen->shownMarkerKeys().contains(QStringLiteral("search:pin")));
}

TEST_F(MeasureSearchTest, TheLivePanelLeavesMissingAltitudesOut) {
  open();
  ASSERT_TRUE(explorer->isTracking());
  ElevationLivePanel* panel = screen->elevationLivePanel();
  // Sends a fix and then moves the holder's clock on by ten seconds, so that each call adds one
  // point to the trail. The latitude has to change between calls to make a moving track.
  const auto tick = [&](double lat, double altitude) {
    gps->send(fixWithAltitude(lat, 17.9967, altitude));
    holderWaits.advance(10s);
    QApplication::processEvents();
  };
  // One altitude is no panel.
  tick(49.3394, 300);
  // Two points are recorded by now but only one has an altitude, and the panel needs two of those.
  tick(49.3400, std::nan(""));
  EXPECT_FALSE(panel->isVisible());
  // A point without altitude between 300 and 310 adds no descent to 0 and no climb from it.
  tick(49.3406, 310);
  ASSERT_TRUE(waitFor([&] { return panel->isVisible(); }));
  tick(49.3412, 304.6);
  tick(49.3418, std::nan(""));
  // Points without altitude still belong to the trail, so all five count here.
  ASSERT_TRUE(waitFor([&] { return explorer->activeTrail()->pointCount() == 5; }));
  // The last point has no altitude, so the panel keeps the last known one, 304.6, rounded to 305.
  // The climb is 310 - 300 = 10 across the gap, and the descent 310 - 304.6 = 5.4, shown as 5.
  // Reading a gap as 0 would add hundreds of metres to both.
  EXPECT_EQ(panel->altitudeLabel()->text(), QStringLiteral("305 m n.m."));
  EXPECT_EQ(panel->gainLabel()->text(), QStringLiteral("10 m"));
  EXPECT_EQ(panel->lossLabel()->text(), QStringLiteral("5 m"));
  // The row folds the chart out and back.
  EXPECT_FALSE(panel->chart());
  // Clicks near the panel's top left corner, on the row that folds. The same spot is used again
  // below, when the chart is open and the panel is taller.
  QTest::mouseClick(panel, Qt::LeftButton, Qt::NoModifier, QPoint(30, 14));
  ASSERT_TRUE(screen->elevationPanelExpanded());
  ASSERT_TRUE(panel->chart());
  EXPECT_EQ(panel->chart()->height(), 100);
  // Three of the five points have an altitude; the others leave no spot in the chart.
  EXPECT_EQ(panel->chart()->spots().size(), 3);
  QTest::mouseClick(panel, Qt::LeftButton, Qt::NoModifier, QPoint(30, 14));
  EXPECT_FALSE(panel->chart());
  // Tracking off: no panel.
  runTask(explorer->stopTracking());
  QApplication::processEvents();
  EXPECT_FALSE(panel->isVisible());
}
