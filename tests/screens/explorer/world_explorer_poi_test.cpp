// The map page's points of interest over the real state holder and the stand-in's Overpass rows,
// the page's timers in virtual time: the loads after opening, at map ready and after the camera
// rests, the messages for an empty answer, a failure and a far zoom, the markers of layer 15
// (only of enabled categories), a burst of category changes making one forced load, and closing
// the page ending its timer.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QUrlQuery>

#include "devserver/dev_server.h"
#include "l10n/app_localizations.h"
#include "providers/explorer/world_explorer_provider.h"
#include "screens/explorer/explorer_map_fixture.h"
#include "screens/explorer/map_tools/poi_sheets.h"
#include "screens/explorer/world_explorer_screen.h"
#include "services/storage/database_service.h"
#include "support/box_support.h"
#include "support/manual_waits.h"
#include "support/poi_stand_in.h"
#include "support/run_task.h"
#include "support/wait_until.h"
#include "widgets/common/snack_bar.h"

namespace world_explorer_poi_screen_test_detail {

using namespace std::chrono_literals;
using explorer_map_fixture::ExplorerMapFixture;
using testing_support::ManualWaits;
using testing_support::runTask;
using testing_support::waitFor;

class ExplorerPoiScreenTest : public ExplorerMapFixture {
 protected:
  void TearDown() override {
    delete screen.data();
    server.releaseHeld();
    ExplorerMapFixture::TearDown();
    AppLocalizations::setLocale(QStringLiteral("cs"));
  }

  // Opens the page (no position source: the map stays at its default centre, zoom 15) and waits
  // for the holder's init.
  WorldExplorerScreen* open() {
    WorldExplorerProvider::Sources sources = quietSources();
    sources.wait = holderWaits.waiter();
    sources.print = [this](const QString& line) { printed << line; };
    makeExplorer(std::move(sources));
    WorldExplorerScreen::Services s = quietServices();
    s.wait = pageWaits.waiter();
    makePage(std::move(s));
    showPage();
    EXPECT_TRUE(waitFor([&] { return explorer->initialized() && explorer->trackingError(); }));
    return screen;
  }
  void store(QStringList names) {
    runTask(prefs->setStringList(QStringLiteral("explorer_poi_categories"), std::move(names)));
  }
  QList<devserver::RecordedRequest> overpassAsked() const {
    return testing_support::poiRequests(server);
  }
  int overpassRequests() const { return int(overpassAsked().size()); }
  QStringList poiKeys() const {
    return screen->shownMarkerKeys().filter(QRegularExpression(QStringLiteral("^poi:")));
  }
  std::chrono::milliseconds snackDuration() {
    SnackBar* bar = SnackBarHost::of(&window)->current();
    return bar ? bar->options().duration : 0ms;
  }
  // Lets the page's waits run until `by` has passed and the event loop has caught up.
  void advance(std::chrono::milliseconds by) {
    pageWaits.advance(by);
    QApplication::processEvents();
  }

  ManualWaits pageWaits;
  ManualWaits holderWaits;
  QStringList printed;
};

}  // namespace world_explorer_poi_screen_test_detail

using namespace world_explorer_poi_screen_test_detail;

TEST_F(ExplorerPoiScreenTest, LoadsAtMapReadyAfterOpeningAndWhenTheCameraRests) {
  // The load at map ready fails on every service: its markers stay empty and it says so.
  testing_support::failEveryPoiService(server);
  open();
  ASSERT_TRUE(waitFor([&] { return overpassRequests() == 4 && !explorer->poiLoading(); }));
  EXPECT_TRUE(waitFor([&] { return snackText() == QStringLiteral("POI: chyba načítání"); }));
  EXPECT_EQ(snackDuration(), 3000ms);
  EXPECT_TRUE(poiKeys().isEmpty());
  EXPECT_EQ(printed.filter(QStringLiteral("[POI] mirror selhal (")).size(), 4);

  // 600 ms after opening: a load again, the default centre's water, shelter and clinic.
  advance(599ms);
  EXPECT_EQ(overpassRequests(), 4);
  advance(1ms);
  ASSERT_TRUE(waitFor([&] { return poiKeys().size() == 3; }));
  EXPECT_EQ(poiKeys(), (QStringList{"poi:9201", "poi:9203", "poi:9204"}));
  EXPECT_EQ(overpassRequests(), 5);
  EXPECT_EQ(overpassAsked().last().path, QStringLiteral("/overpass-1/api/interpreter"));
  // Each marker is a 36 px widget of the map.
  QWidget* marker = screen->mapView()->markerWidget(QStringLiteral("poi:9201"));
  ASSERT_TRUE(marker);
  EXPECT_EQ(marker->size(), QSize(36, 36));

  // A pan by 40 % of the width loads 1 s after the camera rests, not before.
  const geo::Camera camera = screen->mapView()->camera();
  const double width = camera.toGeo({camera.size.width(), 0}).lng - camera.toGeo({0, 0}).lng;
  screen->mapView()->moveTo({camera.center.lat, camera.center.lng + 0.4 * width});
  advance(999ms);
  EXPECT_EQ(overpassRequests(), 5);
  advance(1ms);
  EXPECT_TRUE(waitFor([&] { return overpassRequests() == 6 && !explorer->poiLoading(); }));
  // A pan by 10 % back within the loaded area loads nothing.
  screen->mapView()->moveTo({camera.center.lat, camera.center.lng + 0.3 * width});
  advance(1000ms);
  EXPECT_EQ(overpassRequests(), 6);
}

TEST_F(ExplorerPoiScreenTest, FarZoomsHintOrStaySilentAndAnEmptyAreaSaysSo) {
  open();
  ASSERT_TRUE(waitFor([&] { return overpassRequests() == 1 && !explorer->poiLoading(); }));
  const struct {
    double zoom;
    const char* snack;
  } cases[] = {
      {11, "POI: přibliž mapu (zoom ≥ 12)"}, {10, "POI: přibliž mapu (zoom ≥ 12)"}, {9, ""}};
  for (const auto& c : cases) {
    SnackBarHost::of(&window)->hideCurrent();
    screen->mapView()->moveTo({49.8, 15.5}, c.zoom);
    advance(1000ms);
    EXPECT_TRUE(waitFor([&] { return snackText() == QString::fromUtf8(c.snack); }))
        << c.zoom << ": " << snackText().toStdString();
    if (*c.snack) {
      EXPECT_EQ(snackDuration(), 2000ms) << c.zoom;
    }
    EXPECT_EQ(overpassRequests(), 1) << c.zoom;
  }
  // Far from every canned node, at zoom 12: asked, and nothing there.
  SnackBarHost::of(&window)->hideCurrent();
  screen->mapView()->moveTo({45.0, 10.0}, 12);
  advance(1000ms);
  EXPECT_TRUE(
      waitFor([&] { return snackText() == QStringLiteral("POI: žádné body v této oblasti"); }));
  EXPECT_EQ(snackDuration(), 2000ms);
  EXPECT_EQ(overpassRequests(), 2);
  EXPECT_TRUE(poiKeys().isEmpty());
}

TEST_F(ExplorerPoiScreenTest, MarkersFollowTheCategoriesAndABurstOfChangesLoadsOnce) {
  store({"water", "peak"});
  open();
  ASSERT_TRUE(waitFor([&] { return poiKeys().size() == 2; }));
  EXPECT_EQ(poiKeys(), (QStringList{"poi:9201", "poi:9202"}));
  EXPECT_EQ(overpassRequests(), 1);

  // Peak off: its marker goes at once; the sheet's forced load comes 400 ms after.
  screen->togglePoiCategory(PoiCategory::peak, false);
  ASSERT_TRUE(waitFor([&] { return poiKeys() == QStringList{"poi:9201"}; }));
  advance(399ms);
  EXPECT_EQ(overpassRequests(), 1);
  advance(1ms);
  ASSERT_TRUE(waitFor([&] { return overpassRequests() == 2 && !explorer->poiLoading(); }));

  // The last one off: the markers are cleared and nothing is asked for.
  screen->togglePoiCategory(PoiCategory::water, false);
  ASSERT_TRUE(waitFor([&] { return explorer->poiCategories().isEmpty() && poiKeys().isEmpty(); }));
  advance(400ms);
  advance(1000ms);
  EXPECT_EQ(overpassRequests(), 2);

  // "Vybrat vše": every category on, one tick after another: one forced load 400 ms after the
  // last, inside the area loaded before.
  for (PoiCategory category : allPoiCategories()) {
    screen->togglePoiCategory(category, true);
    advance(100ms);
  }
  EXPECT_EQ(overpassRequests(), 2);
  advance(299ms);
  EXPECT_EQ(overpassRequests(), 2);
  advance(1ms);
  ASSERT_TRUE(waitFor([&] { return overpassRequests() == 3 && !explorer->poiLoading(); }));
  advance(2000ms);
  EXPECT_EQ(overpassRequests(), 3);
  const QString sent = testing_support::poiQueryOf(overpassAsked().last());
  EXPECT_EQ(sent.count(QStringLiteral("](")), 2 + 1 + 1 + 3 + 3 + 4 + 5 + 1);
  EXPECT_EQ(poiKeys(), (QStringList{"poi:9201", "poi:9202", "poi:9203", "poi:9204"}));
}

TEST_F(ExplorerPoiScreenTest, ClosingThePageEndsItsWaitingLoad) {
  open();
  ASSERT_TRUE(waitFor([&] { return overpassRequests() == 1 && !explorer->poiLoading(); }));
  screen->mapView()->moveTo({50.0875, 14.4213});
  delete screen.data();
  advance(2000ms);
  EXPECT_EQ(overpassRequests(), 1);
}

TEST_F(ExplorerPoiScreenTest, TheMenuEntryOpensTheCategoriesWhoseHeaderSwitchesAll) {
  open();
  ASSERT_TRUE(waitFor([&] { return overpassRequests() == 1 && !explorer->poiLoading(); }));
  for (const char* locale : {"en", "cs"}) {
    AppLocalizations::setLocale(QString::fromLatin1(locale));
    QApplication::processEvents();
    ASSERT_FALSE(screen->menu()->actions().isEmpty());
    QAction* first = screen->menu()->actions().first();
    EXPECT_EQ(first, screen->poiMenuAction());
    EXPECT_EQ(first->text(), QStringLiteral("Turistická místa (POI)")) << locale;
    EXPECT_EQ(first->data().toString(), QStringLiteral("poi"));
  }
  screen->poiMenuAction()->trigger();
  PoiCategoriesSheet* sheet = nullptr;
  ASSERT_TRUE(
      waitFor([&] { return (sheet = window.findChild<PoiCategoriesSheet*>()) != nullptr; }));
  EXPECT_EQ(sheet->headerButton()->text(), QStringLiteral("Vybrat vše"));
  EXPECT_TRUE(sheet->row(PoiCategory::water)->isChecked());
  EXPECT_FALSE(sheet->row(PoiCategory::peak)->isChecked());

  // A row ticked by hand switches its category.
  sheet->row(PoiCategory::castle)->click();
  ASSERT_TRUE(waitFor([&] { return explorer->poiCategories().contains(PoiCategory::castle); }));
  // "Vybrat vše" switches on the rest, the sheet follows, and one load comes 400 ms after.
  sheet->headerButton()->click();
  ASSERT_TRUE(waitFor([&] { return explorer->poiCategories().size() == 8; }));
  EXPECT_EQ(explorer->poiCategories(),
            (QList<PoiCategory>{PoiCategory::water, PoiCategory::shelter, PoiCategory::medical,
                                PoiCategory::rescue, PoiCategory::castle, PoiCategory::peak,
                                PoiCategory::viewpoint, PoiCategory::fuel}));
  EXPECT_EQ(sheet->headerButton()->text(), QStringLiteral("Zrušit vše"));
  for (PoiCategory category : allPoiCategories()) EXPECT_TRUE(sheet->row(category)->isChecked());
  advance(400ms);
  ASSERT_TRUE(waitFor([&] { return overpassRequests() == 2 && !explorer->poiLoading(); }));
  advance(2000ms);
  EXPECT_EQ(overpassRequests(), 2);
  EXPECT_EQ(poiKeys().size(), 4);

  // "Zrušit vše": everything off, the markers gone, nothing asked.
  sheet->headerButton()->click();
  ASSERT_TRUE(waitFor([&] { return explorer->poiCategories().isEmpty() && poiKeys().isEmpty(); }));
  EXPECT_EQ(sheet->headerButton()->text(), QStringLiteral("Vybrat vše"));
  advance(2000ms);
  EXPECT_EQ(overpassRequests(), 2);
}

TEST_F(ExplorerPoiScreenTest, ATapOnAMarkerOpensItsDetail) {
  open();
  ASSERT_TRUE(waitFor([&] { return poiKeys().size() == 3; }));
  const PoiMarker clinic = explorer->poiMarkers().last();
  ASSERT_EQ(clinic.id, 9204);
  const QPointF at = screen->mapView()->camera().toScreen({clinic.point.lat, clinic.point.lng});
  QTest::mouseClick(screen->mapView(), Qt::LeftButton, {}, at.toPoint());
  PoiDetailSheet* sheet = nullptr;
  ASSERT_TRUE(waitFor([&] { return (sheet = window.findChild<PoiDetailSheet*>()) != nullptr; }));
  EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("poiTitle"))->text(),
            QStringLiteral("Poliklinika"));
  EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("poiCategoryLabel"))->text(),
            QStringLiteral("Zdravotnictví"));
}
