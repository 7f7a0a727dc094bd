// The explorer map's taps and sheets over the real state holder (its boxes, no position source),
// with the page's sync, sharing and watch faked and the stand-in server behind the outside rows:
// where a tap goes, the cell sheet's states and what it shows of a detail, the waypoint placed by a
// long press, its marker and its sheet, and the parcel lookup against the stand-in's cadastre.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCoro/QCoroSignal>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrlQuery>

#include "config/map_tile_config.h"
#include "devserver/dev_server.h"
#include "platform/url_launcher/fake_url_opener.h"
#include "platform/url_launcher/url_opener.h"
#include "providers/explorer/world_explorer_provider.h"
#include "screens/explorer/explorer_map_fixture.h"
#include "screens/explorer/map_tools/sheets_cell.h"
#include "screens/explorer/map_tools/sheets_format.h"
#include "screens/explorer/map_tools/sheets_parcel.h"
#include "screens/explorer/map_tools/sheets_waypoints.h"
#include "screens/explorer/world_explorer_screen.h"
#include "services/explorer/sheets_cadastre.h"
#include "services/storage/box_catalog.h"
#include "services/storage/database_service.h"
#include "support/box_support.h"
#include "support/run_task.h"
#include "support/wait_until.h"
#include "utils/change_notifier.h"
#include "utils/clock.h"
#include "widgets/common/bottom_sheet.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/snack_bar.h"
#include "widgets/explorer/detail_chip.h"

namespace world_explorer_sheets_test_detail {

using explorer_map_fixture::ExplorerMapFixture;
using testing_support::runTask;
using testing_support::waitFor;

// A camp meadow at the demo camp, and a point about a kilometre east of it.
constexpr double kCampLat = 49.3394, kCampLng = 17.9967;
// With roughly 72.5 km to a degree of longitude at this latitude, 0.0133° comes to about 965 m.
// The tests need the two points to fall in different cells while sharing one latitude.
constexpr double kAwayLng = 18.0100;

// A gate that answers wait until the test opens it.
struct Gate {
  // The signal wakes whoever is already suspended, while the flag lets later callers through. Both
  // are needed, because a signal emitted before anyone waits for it is lost.
  ChangeNotifier opened;
  bool open = false;
  // The gate must outlive each coroutine suspended here, since the wait hangs on its notifier. A
  // caller that finds it open completes without suspending.
  QCoro::Task<void> pass() {
    if (open) co_return;
    co_await qCoro(&opened, &ChangeNotifier::changed);
  }
  // The flag goes up before the signal, so a call to pass() made by code the signal has just
  // resumed goes straight through instead of waiting for a second emission. The gate stays open
  // afterwards.
  void release() {
    open = true;
    emit opened.changed();
  }
};

// Collects label texts at any depth below the root and skips empty ones. The tests use it to ask
// whether a text is present somewhere, so a label can move within a sheet without breaking them.
QStringList sheetLabelTexts(QWidget* root) {
  QStringList texts;
  for (QLabel* label : root->findChildren<QLabel*>())
    if (!label->text().isEmpty()) texts << label->text();
  return texts;
}

// The result is compared as a whole list, so a missing, extra or reordered chip fails a test, not
// just a wrong text.
QStringList chipTexts(QWidget* root) {
  QStringList texts;
  for (DetailChip* chip : root->findChildren<DetailChip*>()) texts << chip->text();
  return texts;
}

// Adds to the map fixture a recording URL opener and a faked cell detail source that a test steers
// through `gate` and `answer`. A test seeds its boxes and sets the deadline first, then calls
// open(), then taps.
class ExplorerSheetsTest : public ExplorerMapFixture {
 protected:
  // The fake opener is in place before the base fixture builds anything and is removed after the
  // base has torn down, so no link opened in between reaches a real browser.
  void SetUp() override {
    UrlOpener::install(&browser);
    ExplorerMapFixture::SetUp();
  }
  void TearDown() override {
    ExplorerMapFixture::TearDown();
    UrlOpener::install(nullptr);
  }

  // Stores the cell under the same geoToH3 index the tests later expect in `asked` and in the
  // sheet. Call it before open(), so the state holder finds the cell when it loads.
  void seedCell(double lat, double lng) {
    openedBox<ExploredCell>(DatabaseService::kExplorerCellsBox)
        ->add(std::make_shared<ExploredCell>(WorldExplorerLogic::geoToH3(lat, lng),
                                             QDateTime::currentDateTime(), QStringLiteral("walk")));
  }

  // The page at the camp, started, with the cells seeded before it.
  WorldExplorerScreen* open() {
    // State holder, page and sheet services are set up in this order before the page is shown. The
    // wait then makes sure the state holder has loaded its boxes before a test taps anything.
    makeExplorer(quietSources());
    makePage(quietServices());
    WorldExplorerScreen::SheetServices sheets;
    // The cell index is taken by value so that the coroutine owns its copy across the wait at the
    // gate; a reference could dangle by the time it resumes.
    sheets.cellDetail = [this](QString cell) -> QCoro::Task<std::optional<CellDetail>> {
      // Recorded ahead of the gate, so a test can see that a request is under way while its answer
      // is still held back.
      asked << cell;
      co_await gate.pass();
      // `answer` is read after the gate opens, so a test may set it at any time before that. Left
      // unset, it reports a cell the server does not know.
      co_return answer;
    };
    // Copied from the fixture at this moment: a test that wants a shorter deadline has to set it
    // before calling open().
    sheets.cadastreDeadline = cadastreDeadline;
    screen->setSheetServices(sheets);
    showPage();
    EXPECT_TRUE(waitFor([&] { return explorer->initialized(); }));
    screen->mapView()->moveTo({kCampLat, kCampLng}, 15);
    return screen;
  }

  // A finished dialog can remain a child of the window until it is deleted. Skipping those lets a
  // null result mean that the dialog has closed, which the tests wait for.
  AddWaypointDialog* dialog() const {
    for (AddWaypointDialog* open : window.findChildren<AddWaypointDialog*>())
      if (!open->isFinished()) return open;
    return nullptr;
  }

  // Reads the box directly instead of the state holder's list, so it shows what was really
  // persisted. Gives null when nothing is stored under the id.
  std::shared_ptr<ExplorerWaypoint> storedWaypoint(const QString& id) {
    return openedBox<ExplorerWaypoint>(DatabaseService::kExplorerWaypointsBox)
        ->get(qorm::Key(id.toStdString()));
  }

  QList<devserver::RecordedRequest> identifyAsked() const {
    return requestsTo(cadastre::identifyPath());
  }

  FakeUrlOpener browser;
  std::chrono::milliseconds cadastreDeadline{8000};
  // Starts closed, so a test that wants the cell's sheet to fill must open it.
  Gate gate;
  std::optional<CellDetail> answer;
  QStringList asked;
};

// Builds a walk whose numbers tie together: each revisit adds 30 steps, so 3 revisits give 90. The
// total is passed separately and is not checked against them. `apartSeconds` may be negative,
// which puts the last visit before the discovery.
CellDetail detailOf(qint64 revisits, qint64 total, qint64 apartSeconds,
                    std::optional<qint64> steps = 140) {
  CellDetail detail;
  detail.travelMode = QStringLiteral("walk");
  detail.exploredAt = QDateTime(QDate(2024, 7, 1), QTime(9, 5));
  detail.lastVisitedAt = detail.exploredAt.addSecs(apartSeconds);
  detail.stepsToDiscover = steps;
  detail.revisitCount = revisits;
  detail.revisitSteps = revisits * 30;
  detail.totalSteps = total;
  return detail;
}

}  // namespace world_explorer_sheets_test_detail

using namespace world_explorer_sheets_test_detail;

TEST_F(ExplorerSheetsTest, ATapOnAnExploredCellOpensItsSheetAndBesideItNothing) {
  seedCell(kCampLat, kCampLng);
  open();
  // Nobody is waiting yet, so setting the flag is enough and no signal is needed.
  gate.open = true;
  // Unexplored first: had it opened anything, the explored cell's tap would find a sheet over
  // the map and never reach it.
  clickMap(kCampLat, kAwayLng);
  clickMap(kCampLat, kCampLng);
  ASSERT_TRUE(waitFor([&] { return sheet() != nullptr; }));
  // Comparing the whole list proves two things: the explored cell was asked for once, and the tap
  // on the unexplored one asked for nothing.
  EXPECT_EQ(asked, QStringList{WorldExplorerLogic::geoToH3(kCampLat, kCampLng)});
  auto* cell = sheet()->findChild<CellDetailSheet*>();
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->cell(), WorldExplorerLogic::geoToH3(kCampLat, kCampLng));
}

TEST_F(ExplorerSheetsTest, TheCellSheetWaitsInItsBoxAndEndsInOneOfThreeStates) {
  // An empty detail with `fails` unset and a thrown error must lead to different states: the first
  // means the cell is not explored, the second that nothing is known about it.
  struct Case {
    const char* name;
    std::optional<CellDetail> detail;
    bool fails;
    CellDetailSheet::State state;
    QString text;
  };
  const Case cases[] = {
      {"the server does not know it", std::nullopt, false, CellDetailSheet::State::notExplored,
       QStringLiteral("Buňka není prozkoumána.")},
      {"any other failure", std::nullopt, true, CellDetailSheet::State::failed,
       QStringLiteral("Detail buňky se nepodařilo načíst.")},
      {"a detail", detailOf(0, 0, 0), false, CellDetailSheet::State::shown,
       QStringLiteral("Pěšky")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared before the sheet, so it is destroyed after it and the suspended fetch never waits
    // on a dead notifier. A new gate per case starts each sheet in its loading state.
    Gate held;
    auto fetch = [&held, &c](QString) -> QCoro::Task<std::optional<CellDetail>> {
      co_await held.pass();
      // Thrown after the gate, so the failure arrives while the sheet is already showing its
      // loading box, as a failed request would.
      if (c.fails) throw std::runtime_error("HTTP 500");
      co_return c.detail;
    };
    CellDetailSheet sheet(QStringLiteral("8a1e32a5a6a7fff"), fetch);
    sheet.resize(400, 300);
    sheet.show();
    EXPECT_EQ(sheet.state(), CellDetailSheet::State::loading);
    QWidget* box = sheet.findChild<QWidget*>(QStringLiteral("cellLoading"));
    ASSERT_TRUE(box);
    EXPECT_EQ(box->height(), 120);
    EXPECT_TRUE(box->findChild<ProgressRing*>());
    held.release();
    ASSERT_TRUE(waitFor([&] { return sheet.state() != CellDetailSheet::State::loading; }));
    EXPECT_EQ(sheet.state(), c.state);
    EXPECT_TRUE(sheetLabelTexts(&sheet).contains(c.text))
        << sheetLabelTexts(&sheet).join(u'|').toStdString();
    // Waited for, because a widget scheduled for deletion is still found among the children until
    // the event loop has removed it.
    EXPECT_TRUE(waitFor([&] { return !sheet.findChild<ProgressRing*>(); }));
  }
}

TEST_F(ExplorerSheetsTest, ACellSheetClosedBeforeItsAnswerDropsIt) {
  seedCell(kCampLat, kCampLng);
  open();
  answer = detailOf(2, 300, 3600);
  clickMap(kCampLat, kCampLng);
  // Waiting for the request as well as the sheet makes sure an answer is really pending when the
  // sheet is closed.
  ASSERT_TRUE(waitFor([&] { return sheet() != nullptr && !asked.isEmpty(); }));
  sheet()->finish(std::nullopt);
  // The sheet must be gone before the gate opens; otherwise the answer would reach a living sheet
  // and the case would not be tested.
  ASSERT_TRUE(waitFor([&] { return window.findChildren<CellDetailSheet*>().isEmpty(); }));
  gate.release();
  // Lets whatever the late answer has queued run now, so a bad access to the destroyed sheet would
  // show here and not in a later test.
  QApplication::processEvents();
  // The page goes on: the next tap opens a sheet that shows the answer.
  clickMap(kCampLat, kCampLng);
  ASSERT_TRUE(waitFor([&] {
    auto* cell = sheet() ? sheet()->findChild<CellDetailSheet*>() : nullptr;
    return cell && cell->state() == CellDetailSheet::State::shown;
  }));
}

// These sheets stand alone, without a map or page. The fetch answers without suspending, so the
// cases are about the finished content.
TEST(ExplorerCellSheet, ShowsTheChipsAndTheLastVisitTheDetailCallsFor) {
  struct Case {
    const char* name;
    CellDetail detail;
    QStringList chips;
    bool lastVisit;
  };
  // The last visit appears from 120 seconds apart, in either direction: 119 and 60 hide it, 120
  // and -120 show it. Chips for revisits and the total appear when their counts are above zero; 3
  // revisits give 90 return steps, and 140 + 90 make the total of 230. Missing discovery steps
  // still get a chip, with a dash.
  const Case cases[] = {
      {"no revisit, no total", detailOf(0, 0, 119), {QStringLiteral("140 kroků (objev)")}, false},
      {"no revisit, a total",
       detailOf(0, 140, 120),
       {QStringLiteral("140 kroků (objev)"), QStringLiteral("140 kroků celkem")},
       true},
      {"revisits, the last visit before discovery",
       detailOf(3, 230, -120),
       {QStringLiteral("140 kroků (objev)"), QStringLiteral("3× procházeno"),
        QStringLiteral("90 kroků (návraty)"), QStringLiteral("230 kroků celkem")},
       true},
      {"no steps at discovery",
       detailOf(0, 0, 60, std::nullopt),
       {QStringLiteral("Kroky při objevu: —")},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CellDetail detail = c.detail;
    auto fetch = [detail](QString) -> QCoro::Task<std::optional<CellDetail>> { co_return detail; };
    CellDetailSheet sheet(QStringLiteral("8a1e32a5a6a7fff"), fetch);
    ASSERT_TRUE(waitFor([&] { return sheet.state() == CellDetailSheet::State::shown; }));
    EXPECT_EQ(chipTexts(&sheet), c.chips);
    auto* explored = sheet.findChild<QLabel*>(QStringLiteral("cellExploredAt"));
    ASSERT_TRUE(explored);
    EXPECT_EQ(explored->text(), QStringLiteral("Objeveno 1.7.2024 9:05"));
    auto* last = sheet.findChild<QLabel*>(QStringLiteral("cellLastVisit"));
    // The label is absent, not merely empty or hidden, when the rule leaves the last visit out.
    EXPECT_EQ(last != nullptr, c.lastVisit);
    if (last) {
      EXPECT_EQ(last->text(),
                QStringLiteral("Naposledy: ") + map_sheets::shortDate(detail.lastVisitedAt));
    }
  }
}

TEST(ExplorerSheetFormat, ShortDatesAndTheLastVisitRule) {
  // Day, month and hour carry no leading zero, but minutes keep two digits: 9:05, not 9:5.
  EXPECT_EQ(map_sheets::shortDate(QDateTime(QDate(2024, 7, 1), QTime(9, 5))),
            QStringLiteral("1.7.2024 9:05"));
  EXPECT_EQ(map_sheets::shortDate(QDateTime(QDate(2024, 12, 24), QTime(18, 0))),
            QStringLiteral("24.12.2024 18:00"));
  const QDateTime at(QDate(2024, 7, 1), QTime(9, 5));
  // Probes the two-minute limit to the millisecond on both sides: 119,999 ms stays hidden and
  // 120,000 ms is shown, whichever of the two times comes first.
  const struct {
    qint64 ms;
    bool shown;
  } rules[] = {{0, false}, {119'999, false}, {120'000, true}, {-119'999, false}, {-120'000, true}};
  for (const auto& rule : rules)
    EXPECT_EQ(map_sheets::showsLastVisit(at, at.addMSecs(rule.ms)), rule.shown) << rule.ms;
  EXPECT_EQ(map_sheets::travelModeLook(QStringLiteral("run")).label, QStringLiteral("Běh"));
  // A travel mode the table does not know falls back to its raw key as the label, in grey, so the
  // sheet still has something to show.
  EXPECT_EQ(map_sheets::travelModeLook(QStringLiteral("bike")).label, QStringLiteral("bike"));
  EXPECT_EQ(map_sheets::travelModeLook(QStringLiteral("bike")).color, QColor(0x9E, 0x9E, 0x9E));
}

TEST_F(ExplorerSheetsTest, ALongPressPlacesATrimmedWaypointThatStandsAsAMarker) {
  // The odd 250 ms matter: the waypoint's id is this time in milliseconds since the epoch, and
  // createdAt is compared exactly, so a time cut to whole seconds would fail.
  const QDateTime now(QDate(2026, 7, 14), QTime(10, 30, 15, 250));
  FixedClock clock(now);
  Clock::install(&clock);
  open();
  holdMap(kCampLat, kCampLng);
  ASSERT_TRUE(waitFor([&] { return dialog() != nullptr; }));
  AddWaypointDialog* add = dialog();
  EXPECT_EQ(add->title(), QStringLiteral("Přidat bod"));
  EXPECT_EQ(add->iconKey(), QStringLiteral("pin"));
  EXPECT_EQ(add->visibility(), QStringLiteral("private"));
  EXPECT_TRUE(waitFor([&] { return add->nameField()->hasFocus(); }));
  EXPECT_FALSE(add->saveButton()->isEnabled());
  // Whether saving is allowed depends on the trimmed name, so three spaces count as empty. The
  // next name has spaces on both ends, to be cut off when it is stored.
  add->nameField()->setText(QStringLiteral("   "));
  EXPECT_FALSE(add->saveButton()->isEnabled());
  add->nameField()->setText(QStringLiteral("  Studánka u lesa  "));
  EXPECT_TRUE(add->saveButton()->isEnabled());
  add->iconButton(QStringLiteral("flag"))->click();
  add->visibilityButton(QStringLiteral("camp"))->click();
  // Icons are exclusive: choosing the flag has to release the preselected pin.
  EXPECT_TRUE(add->iconButton(QStringLiteral("flag"))->isChecked());
  EXPECT_FALSE(add->iconButton(QStringLiteral("pin"))->isChecked());
  add->saveButton()->click();
  ASSERT_TRUE(waitFor([&] { return dialog() == nullptr; }));

  const QString id = QString::number(now.toMSecsSinceEpoch());
  const std::shared_ptr<ExplorerWaypoint> stored = storedWaypoint(id);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->name, QStringLiteral("Studánka u lesa"));
  EXPECT_EQ(stored->icon, QStringLiteral("flag"));
  EXPECT_EQ(stored->visibility, QStringLiteral("camp"));
  // `synced` is optional, so this asks for an explicit false; an unset value would not compare
  // equal.
  EXPECT_EQ(stored->synced, false);
  EXPECT_EQ(stored->createdAt, now);
  // The position comes from a press on a screen pixel, so it can't match exactly. The tolerance of
  // 0.0001° is about 11 m north to south and 7 m east to west here.
  EXPECT_NEAR(stored->lat, kCampLat, 1e-4);
  EXPECT_NEAR(stored->lng, kCampLng, 1e-4);
  ASSERT_TRUE(waitFor(
      [&] { return screen->shownMarkerKeys().contains(QStringLiteral("waypoint:") + id); }));
  QWidget* marker = screen->mapView()->markerWidget(QStringLiteral("waypoint:") + id);
  ASSERT_TRUE(marker);
  EXPECT_EQ(marker->size(), QSize(32, 40));
  Clock::install(nullptr);
}

TEST_F(ExplorerSheetsTest, TheWaypointSheetDeletesAtOnceWithoutAsking) {
  auto waypoint = std::make_shared<ExplorerWaypoint>();
  waypoint->id = QStringLiteral("1720000000000");
  waypoint->lat = kCampLat;
  waypoint->lng = kCampLng;
  waypoint->name = QStringLiteral("Ohniště");
  waypoint->icon = QStringLiteral("camp");
  waypoint->createdAt = QDateTime(QDate(2024, 7, 3), QTime(20, 15));
  // Stored under its own id as the key, the same way storedWaypoint() looks it up, and before
  // open() so that the page starts with it.
  openedBox<ExplorerWaypoint>(DatabaseService::kExplorerWaypointsBox)
      ->put(qorm::Key(waypoint->id.toStdString()), waypoint);
  open();
  // The marker must be standing before the tap, which is aimed at the marker's place on the map.
  ASSERT_TRUE(waitFor([&] {
    return screen->shownMarkerKeys().contains(QStringLiteral("waypoint:1720000000000"));
  }));
  // A tap on the marker, where the map shows it.
  clickMapAtMarker(QStringLiteral("waypoint:1720000000000"));
  ASSERT_TRUE(waitFor([&] { return sheet() && sheet()->findChild<WaypointDetailSheet*>(); }));
  auto* detail = sheet()->findChild<WaypointDetailSheet*>();
  EXPECT_TRUE(sheetLabelTexts(detail).contains(QStringLiteral("3.7.2024 20:15")));
  detail->deleteButton()->click();
  ASSERT_TRUE(waitFor([&] { return explorer->waypoints().isEmpty(); }));
  EXPECT_FALSE(storedWaypoint(QStringLiteral("1720000000000")));
  EXPECT_EQ(sheet(), nullptr);
  // Together with the missing sheet this proves that no confirmation was raised: nothing modal is
  // left over the window once the waypoint is gone.
  EXPECT_EQ(ModalOverlay::topmost(&window), nullptr);
  EXPECT_TRUE(waitFor([&] {
    return !screen->shownMarkerKeys().contains(QStringLiteral("waypoint:1720000000000"));
  }));
}

TEST(ExplorerWaypointSheet, ShowsTheIconAndBadgesOfWhatItKnows) {
  struct Case {
    const char* name;
    QString icon;
    std::optional<QString> visibility;
    std::optional<QString> author;
    std::optional<bool> synced;
    QString shownIcon;
    QStringList badges;
  };
  // Unset fields read as the cautious choice: no visibility shows as private, and no sync state as
  // still waiting. An unknown icon key becomes the pin. The author's badge appears when a name is
  // known and stands between the other two.
  const Case cases[] = {
      {"an unknown icon, nothing else known",
       QStringLiteral("rocket"),
       std::nullopt,
       std::nullopt,
       std::nullopt,
       QStringLiteral("pin"),
       {QStringLiteral("Soukromý"), QStringLiteral("Čeká na sync")}},
      {"private and not synced",
       QStringLiteral("star"),
       QStringLiteral("private"),
       std::nullopt,
       false,
       QStringLiteral("star"),
       {QStringLiteral("Soukromý"), QStringLiteral("Čeká na sync")}},
      {"someone's camp waypoint, synced",
       QStringLiteral("warning"),
       QStringLiteral("camp"),
       QStringLiteral("Eva Nováková"),
       true,
       QStringLiteral("warning"),
       {QStringLiteral("Pro tábor"), QStringLiteral("Eva Nováková"),
        QStringLiteral("Synchronizováno")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto waypoint = std::make_shared<ExplorerWaypoint>();
    waypoint->id = QStringLiteral("1");
    waypoint->name = QStringLiteral("Bod");
    waypoint->icon = c.icon;
    waypoint->visibility = c.visibility;
    waypoint->authorName = c.author;
    waypoint->synced = c.synced;
    waypoint->createdAt = QDateTime::currentDateTime();
    WaypointDetailSheet sheet(waypoint);
    EXPECT_EQ(sheet.badgeTexts(), c.badges);
    auto* icon = sheet.findChild<QLabel*>(QStringLiteral("waypointIcon"));
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->property("icon").toString(), c.shownIcon);
    // The marker on the map has to resolve the icon key just as the sheet does, or one waypoint
    // would show two different icons.
    EXPECT_EQ(WaypointMarkerView(c.icon).iconKey(), c.shownIcon);
  }
  EXPECT_EQ(map_sheets::waypointIcon(QStringLiteral("rocket")).color, QColor(0xF4, 0x43, 0x36));
}

TEST_F(ExplorerSheetsTest, WithTheCadastreOnATapFindsTheParcelEvenOnAnExploredCell) {
  seedCell(kCampLat, kCampLng);
  open();
  gate.open = true;
  screen->toggleOverlay(ExplorerOverlay::cadastre, true);
  clickMap(kCampLat, kCampLng);
  ASSERT_TRUE(waitFor([&] { return sheet() && sheet()->findChild<CadastreParcelSheet*>(); }));
  // The cell was seeded and its gate is open, so the sheet could have opened; an empty list shows
  // that the cadastre took the tap first.
  EXPECT_TRUE(asked.isEmpty()) << "the cell's sheet was asked for";
  ASSERT_EQ(identifyAsked().size(), 1);
  const QUrlQuery query(identifyAsked().first().query);
  // Decoded fully, since the colon in the value may travel percent-encoded.
  EXPECT_EQ(query.queryItemValue(QStringLiteral("layers"), QUrl::FullyDecoded),
            QStringLiteral("all:5"));
  EXPECT_EQ(query.queryItemValue(QStringLiteral("f")), QStringLiteral("json"));
  const devserver::RecordedRequest lookup = identifyAsked().first();
  // The lookup goes to an outside service, so the app's own login header must not travel with it.
  for (const auto& [name, value] : lookup.headers)
    EXPECT_NE(name.toLower(), QByteArray("authorization"));

  auto* parcel = sheet()->findChild<CadastreParcelSheet*>();
  EXPECT_TRUE(parcel->facts().title.startsWith(u"Parcela "));
  EXPECT_EQ(parcel->facts().territory, QStringLiteral("KÚ Rajnochovice"));
  ASSERT_TRUE(parcel->viewerButton());
  parcel->viewerButton()->click();
  ASSERT_TRUE(waitFor([&] { return !browser.opened.isEmpty(); }));
  EXPECT_EQ(sheet(), nullptr);
  const QUrl page = browser.opened.first();
  EXPECT_EQ(page.path(), QStringLiteral("/ZobrazObjekt.aspx"));
  EXPECT_EQ(QUrlQuery(page).queryItemValue(QStringLiteral("typ")), QStringLiteral("parcela"));
  EXPECT_EQ(QUrlQuery(page).queryItemValue(QStringLiteral("id")), *parcel->facts().identifier);
}

TEST_F(ExplorerSheetsTest, WhileMeasuringATapIsAPointEvenOnAnExploredCellWithTheCadastreOn) {
  seedCell(kCampLat, kCampLng);
  open();
  gate.open = true;
  screen->toggleOverlay(ExplorerOverlay::cadastre, true);
  // All three possible targets of a tap are now active at once. Measuring has to win over the
  // cadastre, and the cadastre over the explored cell.
  screen->toggleMeasuring();
  clickMap(kCampLat, kCampLng);
  ASSERT_TRUE(waitFor([&] { return screen->measurePoints().size() == 1; }));
  // Once measuring ends, the same tap goes to the cadastre again.
  screen->toggleMeasuring();
  clickMap(kCampLat, kCampLng);
  // The count is of the whole test, so a single request also proves that the tap made while
  // measuring asked the cadastre nothing.
  ASSERT_TRUE(waitFor([&] { return identifyAsked().size() == 1; }));
  EXPECT_TRUE(asked.isEmpty()) << "the cell's sheet was asked for";
  EXPECT_FALSE(screen->measuring());
}

TEST_F(ExplorerSheetsTest, NoParcelAndAStalledCadastreEachSayItForTwoSeconds) {
  // Has to precede open(), which copies it into the page's services. It keeps the stalled lookup
  // below to 400 ms instead of eight seconds.
  cadastreDeadline = std::chrono::milliseconds(400);
  open();
  screen->toggleOverlay(ExplorerOverlay::cadastre, true);
  // Away from the demo area the cadastre finds nothing.
  screen->onMapTap({50.5, 15.0});
  ASSERT_TRUE(waitFor([&] { return snackText() == QStringLiteral("Parcela nenalezena"); }));
  EXPECT_EQ(SnackBarHost::of(&window)->current()->options().duration,
            std::chrono::milliseconds(2000));
  // The tap is given as latitude, longitude, but the service expects x before y: {50.5, 15.0} must
  // go out as "15.0,50.5".
  const QUrlQuery query(identifyAsked().first().query);
  EXPECT_EQ(query.queryItemValue(QStringLiteral("geometry"), QUrl::FullyDecoded),
            QStringLiteral("15.0,50.5"));
  // Clears the first message, so that the next wait and the duration check look at the second one.
  SnackBarHost::of(&window)->hideCurrent();

  // With its answer held, the server stays silent, so the lookup can end only through the
  // deadline.
  server.holdAnswers(cadastre::identifyPath());
  screen->onMapTap({kCampLat, kCampLng});
  ASSERT_TRUE(
      waitFor([&] { return snackText() == QStringLiteral("Chyba při načítání katastru"); }));
  EXPECT_EQ(SnackBarHost::of(&window)->current()->options().duration,
            std::chrono::milliseconds(2000));
  EXPECT_EQ(sheet(), nullptr);
  // Lets the held request finish before the fixture tears the server down.
  server.releaseHeld();
}

TEST_F(ExplorerSheetsTest, AViewerOutsideTheWebIsNotOpened) {
  open();
  // Replaces the viewer's base with a file address before the tap, so the link behind the button
  // has a scheme other than a web one.
  map_tile_config::setBase(map_tile_config::OutsideService::cadastreViewer,
                           QStringLiteral("file:///home/user"));
  screen->toggleOverlay(ExplorerOverlay::cadastre, true);
  screen->onMapTap({kCampLat, kCampLng});
  ASSERT_TRUE(waitFor([&] { return sheet() && sheet()->findChild<CadastreParcelSheet*>(); }));
  sheet()->findChild<CadastreParcelSheet*>()->viewerButton()->click();
  // The button still closes the sheet. The events are then run once more, so that an opening
  // queued behind the close would be caught.
  ASSERT_TRUE(waitFor([&] { return sheet() == nullptr; }));
  QApplication::processEvents();
  EXPECT_TRUE(browser.opened.isEmpty());
}

TEST(ExplorerParcelSheet, ShowsWhatTheAttributesHold) {
  // The identifier 2435109101 is above 2147483647, the largest signed 32-bit number, so it has to
  // be read as a wider integer.
  const CadastreParcelSheet full(Json{{"Číslo parcely", "1234/5"},
                                      {"Kód druhu pozemku", "orná půda"},
                                      {"Výměra parcely", 1523},
                                      {"Nadřazené katastrální území", "Rajnochovice"},
                                      {"Jednoznačný identifikátor parcely", 2435109101}});
  // The land type gets a capital first letter, the area its unit and the territory its prefix. The
  // extra parentheses keep the macro from splitting the list at its commas.
  EXPECT_EQ(full.chipTexts(), (QStringList{QStringLiteral("Orná půda"), QStringLiteral("1523 m²"),
                                           QStringLiteral("KÚ Rajnochovice")}));
  // The helper takes a non-const widget because findChildren hands out mutable children; it only
  // reads them, so the cast changes nothing.
  EXPECT_TRUE(sheetLabelTexts(const_cast<CadastreParcelSheet*>(&full))
                  .contains(QStringLiteral("Parcela 1234/5")));
  ASSERT_TRUE(full.viewerButton());
  EXPECT_EQ(full.viewerButton()->text(), QStringLiteral("Nahlížení do KN"));
  // Attributes that are missing leave out their chip, and without an identifier there is no parcel
  // to link to, hence no viewer button. Callers must check that pointer for null.
  const CadastreParcelSheet bare(Json{{"Výměra parcely", 1523}});
  EXPECT_EQ(bare.chipTexts(), QStringList{QStringLiteral("1523 m²")});
  EXPECT_EQ(bare.viewerButton(), nullptr);
}
