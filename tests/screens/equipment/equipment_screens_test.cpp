// The equipment groups and barcode search screens against a scripted server: the groups' states,
// filter and columns; the barcode search's states, its empty code, its initial code, the wedge
// focus and the latest of overlapping searches winning.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "screens/equipment/equipment_barcode_search_screen.h"
#include "screens/equipment/equipment_groups_screen.h"
#include "services/api/endpoint_fixture.h"
#include "support/painted_area.h"
#include "support/wait_until.h"
#include "widgets/common/offline_widget.h"
#include "widgets/common/snack_bar.h"
#include "widgets/equipment/equipment_detail_rows.h"
#include "widgets/equipment/equipment_pictures.h"

namespace {

using namespace endpoint_test;
using testing_support::waitUntil;

// Each test scripts replies for the equipment paths, opens a screen through its fixture's open(),
// waits until loading ends and then checks the state, the texts and the navigation. The Json
// helpers below build the reply bodies, and the screens' navigation services only append to lists
// in the fixture. Scripting a path again replaces its reply, which is how a test changes the
// server between two loads. A reply with readyWhen is held until the test releases it, which fixes
// the order of overlapping answers. The fixtures destroy the screen before the base teardown,
// because it uses the fixture's api and callbacks that capture the fixture.
const QString kEquipmentGroupsPath = QStringLiteral("/api/v2/equipment/groups");

// Without a description the key is still sent, with a JSON null. The role defaults to "manager";
// "viewer" is passed where a group must not be editable.
Json equipmentGroupJson(qint64 id, const char* name, Json description = nullptr,
                        Json role = "manager") {
  return Json{{"nId", id}, {"sName", name}, {"sDescription", description}, {"sRole", role}};
}

// Carries no photo key, so a test that needs a photo adds sMainPhotoUrlSmall to the result itself.
Json equipmentItemJson(qint64 id, qint64 group, const char* name, const char* barcode) {
  return Json{{"nId", id}, {"nGroupId", group}, {"sName", name}, {"sBarcode", barcode}};
}

Json equipmentData(Json list) { return Json{{"data", std::move(list)}}; }

// The count is limited by the groups as well as the width: five groups get 1, 2 and 3 columns at
// 299, 700 and 1000, and still 3 at 5000, while two groups at 1000 get 2. No groups at all still
// give 1, not 0.
TEST(EquipmentGroupsColumns, WideColumnCount) {
  struct Case {
    int count;
    double width;
    int columns;
  } cases[] = {{1, 2000, 1}, {0, 2000, 1}, {5, 1000, 3}, {5, 700, 2},
               {2, 1000, 2}, {5, 299, 1},  {5, 5000, 3}};
  for (const Case& c : cases) {
    // All cases share one expectation, so the trace tells which of them failed.
    SCOPED_TRACE(testing::Message() << c.count << " at " << c.width);
    EXPECT_EQ(EquipmentGroupsContent::_wideColumnCount(c.count, c.width), c.columns);
  }
}

class EquipmentGroupsScreenTest : public EndpointTest {
 protected:
  // A test may have deleted the screen already; the QPointer is then null and the delete does
  // nothing.
  void TearDown() override {
    delete screen.data();
    EndpointTest::TearDown();
  }
  // The screen has no parent, so the fixture must delete it. The default size is portrait, which
  // gives the single-column list.
  EquipmentGroupsScreen* open(QSize size = {480, 800}) {
    EquipmentGroupsScreen::Services s;
    s.api = api.get();
    s.openGroup = [this](QWidget*, const EquipmentGroup& group) { opened << group.nId; };
    screen = new EquipmentGroupsScreen(s);
    screen->resize(size);
    screen->show();
    return screen;
  }
  // Says only that no load is running, not that one succeeded: it holds after a failure too, so
  // tests check bodyState() as well.
  bool loaded() const { return screen && !screen->isLoading(); }

  QPointer<EquipmentGroupsScreen> screen;
  QList<qint64> opened;
};

TEST_F(EquipmentGroupsScreenTest, NotFoundIsNoGroupsAndAFailureTheOfflineView) {
  // A 404 counts as an answer with no groups, so the body is "content" with an empty list, whereas
  // the 500 below replaces the body with the offline view.
  server.on("GET", kEquipmentGroupsPath, empty(404));
  open();
  ASSERT_TRUE(waitUntil([&] { return loaded(); }));
  EXPECT_EQ(screen->bodyState(), "content");
  EXPECT_EQ(screen->content()->listState(), "empty");
  EXPECT_EQ(screen->content()->findChild<QLabel*>("equipmentGroupsEmpty")->text(),
            QString::fromUtf8("Žádné skupiny vybavení"));

  server.on("GET", kEquipmentGroupsPath, empty(500));
  screen->refreshButton()->click();
  ASSERT_TRUE(waitUntil([&] { return loaded() && screen->bodyState() != "loading"; }));
  EXPECT_EQ(screen->bodyState(), "offline");

  server.on("GET", kEquipmentGroupsPath,
            reply(200, equipmentData(Json::array({equipmentGroupJson(1, "Stany")}))));
  screen->offlineView()->retryButton()->click();
  // The body is part of the condition, so the offline state left from the failed load cannot end
  // the wait.
  ASSERT_TRUE(waitUntil([&] { return loaded() && screen->bodyState() == "content"; }));
  EXPECT_EQ(screen->groups().size(), 1);
}

TEST_F(EquipmentGroupsScreenTest, FilterTrimsAndLowersAndSurvivesAReload) {
  server.on("GET", kEquipmentGroupsPath,
            reply(200, equipmentData(
                           Json::array({equipmentGroupJson(1, "Stany"),
                                        equipmentGroupJson(2, "Kuchyně", "hrnce a STANové kolíky"),
                                        equipmentGroupJson(3, "Sport", nullptr, "viewer")}))));
  open();
  ASSERT_TRUE(waitUntil([&] { return loaded(); }));
  EquipmentGroupsContent* content = screen->content();
  EXPECT_FALSE(content->foundLabel()->isVisibleTo(screen));
  // The text becomes "stan", which matches "Stany" by name and "STANové" in the description of
  // group 2. "Sport" has neither, hence 2 of 3.
  content->searchField()->setText(" STAN ");
  EXPECT_EQ(content->filter()->rowCount(), 2);  // the name, and a description only
  EXPECT_EQ(content->foundLabel()->text(), "Nalezeno: 2 / 3");
  EXPECT_TRUE(content->foundLabel()->isVisibleTo(screen));

  screen->refreshButton()->click();
  // The first load already made one request, so a count of 2 shows that the reload reached the
  // server.
  ASSERT_TRUE(
      waitUntil([&] { return server.count("GET", kEquipmentGroupsPath) == 2 && loaded(); }));
  EXPECT_EQ(content->searchField()->text(), " STAN ");
  EXPECT_EQ(content->filter()->rowCount(), 2);

  // Rows count from 0, so row 1 is the second match, Kuchyně with id 2.
  content->openRow(1);
  EXPECT_EQ(opened, QList<qint64>{2});

  content->searchField()->setText("zzz");
  // "nomatch" means that groups exist but the filter hides them all; "empty" is kept for a server
  // that has none.
  EXPECT_EQ(content->listState(), "nomatch");
  content->searchField()->clear();
  EXPECT_FALSE(content->foundLabel()->isVisibleTo(screen));
  EXPECT_EQ(content->filter()->rowCount(), 3);
}

TEST_F(EquipmentGroupsScreenTest, GridOnlyInWideLandscape) {
  Json five = Json::array();
  for (int i = 1; i <= 5; ++i) five.push_back(equipmentGroupJson(i, "G"));
  server.on("GET", kEquipmentGroupsPath, reply(200, equipmentData(five)));
  open({1280, 800});
  ASSERT_TRUE(waitUntil([&] { return loaded(); }));
  QApplication::processEvents();
  EXPECT_EQ(screen->content()->columnCount(), 3);
  // The three columns counted are the three the list lays out in a row, each card its whole cell.
  QListView* view = screen->content()->view();
  // A list view may put off its layout, so it is forced here to make the rectangles read below
  // current.
  view->doItemsLayout();
  const QRect first = view->visualRect(view->model()->index(0, 0));
  // Index 2 is the third card and shares the first row; index 3 is the fourth and must wrap to the
  // next one.
  EXPECT_EQ(view->visualRect(view->model()->index(2, 0)).top(), first.top());
  EXPECT_GT(view->visualRect(view->model()->index(3, 0)).top(), first.top());
  EXPECT_EQ(first.size(), view->gridSize());
  screen->resize(500, 900);  // portrait: the single-column list
  QApplication::processEvents();
  EXPECT_EQ(screen->content()->columnCount(), 1);

  // The window goes back to the width that gave three columns, but with a single group the count
  // must stay 1.
  server.on("GET", kEquipmentGroupsPath,
            reply(200, equipmentData(Json::array({equipmentGroupJson(1, "G")}))));
  screen->resize(1280, 800);
  screen->refreshButton()->click();
  ASSERT_TRUE(
      waitUntil([&] { return server.count("GET", kEquipmentGroupsPath) == 2 && loaded(); }));
  QApplication::processEvents();
  EXPECT_EQ(screen->content()->columnCount(), 1);
}

TEST_F(EquipmentGroupsScreenTest, AnOlderAnswerArrivingLaterIsDropped) {
  bool releaseFirst = false;
  int calls = 0;
  // The counter and the flag are captured by reference, so the handler sees the test's later
  // change to releaseFirst.
  server.on("GET", kEquipmentGroupsPath, [&](const RecordedRequest&) {
    ++calls;
    const char* name = calls == 1 ? "Old" : "New";
    ScriptedReply answer =
        ScriptedReply::json(200, equipmentData(Json::array({equipmentGroupJson(calls, name)})));
    // Only the first answer is held; the second goes out at once and so overtakes it.
    if (calls == 1) answer.readyWhen = [&] { return releaseFirst; };
    return answer;
  });
  open();
  // The first request must have reached the server before the refresh, or the refresh could become
  // call 1 and be the one held.
  ASSERT_TRUE(waitUntil([&] { return calls == 1; }));
  screen->refreshButton()->click();
  // Loading ends while the first answer is still held, so the flag follows the newest request, not
  // the number outstanding.
  ASSERT_TRUE(waitUntil([&] { return loaded(); }));
  EXPECT_EQ(screen->groups().value(0).sName, "New");
  releaseFirst = true;
  // The expected outcome is that nothing changes, which leaves no condition to wait for, so the
  // late answer gets a fixed time to arrive.
  QTest::qWait(100);
  EXPECT_EQ(screen->groups().value(0).sName, "New");
  EXPECT_FALSE(screen->isLoading());
}

TEST_F(EquipmentGroupsScreenTest, ClosingDuringTheLoadTouchesNothing) {
  bool release = false;
  ScriptedReply held = reply(200, equipmentData(Json::array({equipmentGroupJson(1, "Stany")})));
  held.readyWhen = [&] { return release; };
  server.on("GET", kEquipmentGroupsPath, held);
  open();
  // Makes sure the request is really under way when the screen is deleted.
  ASSERT_TRUE(waitUntil([&] { return server.count("GET", kEquipmentGroupsPath) == 1; }));
  delete screen.data();
  release = true;
  // There is nothing left to check: the test passes if the answer arriving after the deletion
  // causes no crash.
  QTest::qWait(100);
}

class BarcodeSearchScreenTest : public EndpointTest {
 protected:
  // Group 1 is editable and holds items EQ-15 and EQ-150 and a place that also has the barcode
  // EQ-15; group 2 is view-only and holds the item ABC. EQ-150 begins with EQ-15, so it shows up
  // any search that matches by prefix.
  void SetUp() override {
    EndpointTest::SetUp();
    server.on("GET", kEquipmentGroupsPath,
              reply(200, equipmentData(
                             Json::array({equipmentGroupJson(1, "Stany"),
                                          equipmentGroupJson(2, "Sport", nullptr, "viewer")}))));
    server.on(
        "GET", "/api/v2/equipment/items/1",
        reply(200, equipmentData(Json::array({equipmentItemJson(10, 1, "Stan A", "EQ-15"),
                                              equipmentItemJson(11, 1, "Stan B", "EQ-150")}))));
    server.on("GET", "/api/v2/equipment/items/2",
              reply(200, equipmentData(Json::array({equipmentItemJson(20, 2, "Míč", "ABC")}))));
    server.on(
        "GET", "/api/v2/equipment/locations/1",
        reply(200, equipmentData(Json::array({Json{
                       {"nId", 5}, {"sName", "Sklad"}, {"nGroupId", 1}, {"sBarcode", "EQ-15"}}}))));
    server.on("GET", "/api/v2/equipment/locations/2", reply(200, equipmentData(Json::array())));
    // The details of a single place, asked for separately from the group's list of places; the
    // path and the children shown on its card come from here.
    server.on("GET", "/api/v2/equipment/location/5",
              reply(200, Json{{"data",
                               {{"location", {{"nId", 5}, {"sName", "Sklad"}}},
                                {"path", Json::array({{{"nId", 4}, {"sName", "Areál"}},
                                                      {{"nId", 5}, {"sName", "Sklad"}}})},
                                {"children", Json::array({{{"nId", 6}, {"sName", "Police"}}})}}}}));
  }
  // The window is the screen's parent, so resetting it destroys both.
  void TearDown() override {
    window.reset();
    EndpointTest::TearDown();
  }
  EquipmentBarcodeSearchScreen* open(std::optional<QString> code = {}) {
    EquipmentBarcodeSearchScreen::Services s;
    s.api = api.get();
    // The photo request carries this token as "Bearer t".
    s.accessToken = []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("t"); };
    s.openItem = [this](QWidget*, const EquipmentItem& item, bool canEdit,
                        const EquipmentGroup&) -> QCoro::Task<bool> {
      itemsOpened << std::make_pair(item.nId, canEdit);
      // Read at the moment of opening, so a test can change the answer between two calls.
      co_return itemChanged;
    };
    s.openGroup = [this](QWidget*, const EquipmentGroup& group, qint64 place) {
      groupsOpened << std::make_pair(group.nId, place);
    };
    window = std::make_unique<QWidget>();
    window->resize(480, 800);
    screen = new EquipmentBarcodeSearchScreen(s, code, window.get());
    screen->resize(480, 800);
    window->show();
    // A widget has the keyboard focus only in an active window, and the wedge test depends on
    // that.
    window->activateWindow();
    // EXPECT is used because ASSERT can only stand in a function returning void.
    EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    return screen;
  }
  // Also true before any search has started, so tests combine it with result() or error().
  bool settled() const { return screen && !screen->isLoading(); }

  std::unique_ptr<QWidget> window;
  QPointer<EquipmentBarcodeSearchScreen> screen;
  QList<std::pair<qint64, bool>> itemsOpened;
  QList<std::pair<qint64, qint64>> groupsOpened;
  // What the item's page reports on closing; true makes the screen search again.
  bool itemChanged = false;
};

TEST_F(BarcodeSearchScreenTest, EmptyCodeSendsNothing) {
  open();
  EXPECT_EQ(screen->bodyState(), "idle");
  // Blanks alone count as an empty code: the user gets a message and the server gets no request.
  screen->codeField()->setText("   ");
  screen->searchButton()->click();
  QApplication::processEvents();
  EXPECT_EQ(server.requests().size(), 0);
  SnackBar* bar = SnackBarHost::of(window.get())->current();
  ASSERT_TRUE(bar);
  EXPECT_EQ(bar->text(), QString::fromUtf8("Zadejte čárový kód"));
}

TEST_F(BarcodeSearchScreenTest, FindsItemsAndPlacesAndOpensThem) {
  open();
  // Lower case and the surrounding blanks must not matter: this has to find "EQ-15".
  screen->codeField()->setText(" eq-15 ");
  QTest::keyClick(screen->codeField(), Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return settled() && screen->result(); }));
  EXPECT_EQ(screen->bodyState(), "list");
  ASSERT_EQ(screen->result()->items.size(), 1);  // not EQ-150
  EXPECT_EQ(screen->result()->items[0].nId, 10);
  ASSERT_EQ(screen->result()->locations.size(), 1);
  // The place's details arrive after the result itself, and without them its card would lack the
  // path and the children.
  ASSERT_TRUE(waitUntil([&] { return screen->placeDetails().contains(5); }));
  const QStringList texts = screen->listTexts();
  EXPECT_EQ(texts.value(0), QString::fromUtf8("Předměty (1)"));
  EXPECT_EQ(texts.value(1), QString::fromUtf8("Stan A\nEQ-15\nStany"));
  EXPECT_EQ(texts.value(2), QString::fromUtf8("Umístění (1)"));
  EXPECT_EQ(texts.value(3), QString::fromUtf8("Sklad\nAreál › Sklad\nEQ-15\nPolice"));

  // A click on the place's card; the headings open nothing.
  QListView* view = screen->resultList()->view();
  // The list has four rows: heading, item, heading, place. The place is therefore row 3 and the
  // second heading row 2.
  const QPoint place = view->visualRect(view->model()->index(3, 0)).center();
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(40, place.y()));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                    QPoint(40, view->visualRect(view->model()->index(2, 0)).center().y()));
  // A single entry after two clicks: group 1 at place 5 from the card, nothing from the heading.
  EXPECT_EQ(groupsOpened, (QList<std::pair<qint64, qint64>>{{1, 5}}));

  // True from the item searches again; false does not.
  const int before = server.count("GET", kEquipmentGroupsPath);
  itemChanged = true;
  // The index counts the found items, not the list's rows: 0 is item 10, although row 0 of the
  // list is a heading.
  testing_support::runTask(screen->openItemRow(0));
  EXPECT_EQ(itemsOpened, (QList<std::pair<qint64, bool>>{{10, true}}));
  EXPECT_EQ(server.count("GET", kEquipmentGroupsPath), before + 1);
  itemChanged = false;
  testing_support::runTask(screen->openItemRow(0));
  EXPECT_EQ(server.count("GET", kEquipmentGroupsPath), before + 1);
}

TEST_F(BarcodeSearchScreenTest, AFoundItemsPhotoIsA48SquareWithTheHeaderAndWithoutOneItsIcon) {
  Json photographed = equipmentItemJson(20, 2, "Míč", "ABC");
  photographed["sMainPhotoUrlSmall"] = "/m/mic.png";
  // "ABC" and "abc" both match the code, which gives one row with a photo and one without.
  server.on("GET", "/api/v2/equipment/items/2",
            reply(200, equipmentData(
                           Json::array({photographed, equipmentItemJson(21, 2, "Síť", "abc")}))));
  // The picture is three times as wide as it is high, so fitting it whole would paint a flat
  // strip; the square checked below shows that it fills the thumbnail.
  server.on("GET", "/m/mic.png",
            ScriptedReply::text(200, testing_support::plainPng(Qt::red, {90, 30}), "image/png"));
  open(QStringLiteral("ABC"));
  ASSERT_TRUE(waitUntil([&] { return settled() && screen->result(); }));
  ASSERT_EQ(screen->result()->items.size(), 2);
  QWidget* rows = screen->resultList()->view()->viewport();
  // The photo is loaded separately from the result, so its red may appear later than the rows.
  ASSERT_TRUE(waitUntil([&] { return !testing_support::paintedArea(rows, Qt::red).isEmpty(); }));
  const QRect photo = testing_support::paintedArea(rows, Qt::red);
  EXPECT_EQ(photo.size(), QSize(kEquipmentSearchThumbnail, kEquipmentSearchThumbnail));
  // Only the first item's row holds it; the second, without a photo, asks for nothing.
  QListView* view = screen->resultList()->view();
  // Row 0 is the heading, so the first item is row 1.
  EXPECT_TRUE(view->visualRect(view->model()->index(1, 0)).contains(photo));
  const QList<RecordedRequest> asked = server.requestsTo("GET", "/m/mic.png");
  ASSERT_EQ(asked.size(), 1);
  EXPECT_EQ(asked[0].header("authorization"), "Bearer t");
}

TEST_F(BarcodeSearchScreenTest, InitialCodeSearchesAfterTheFirstFrameAndViewerCannotEdit) {
  open(QStringLiteral("ABC"));
  EXPECT_EQ(screen->codeField()->text(), "ABC");
  // The code is already in the field but nothing has been sent when open() returns; the search
  // starts later from the event loop.
  EXPECT_EQ(server.requests().size(), 0);
  ASSERT_TRUE(waitUntil([&] { return settled() && screen->result(); }));
  ASSERT_EQ(screen->result()->items.size(), 1);
  testing_support::runTask(screen->openItemRow(0));
  // Item 20 belongs to the group with the role "viewer", so it opens with canEdit false.
  EXPECT_EQ(itemsOpened, (QList<std::pair<qint64, bool>>{{20, false}}));
}

TEST_F(BarcodeSearchScreenTest, NoMatchFailedGroupAndErrorStates) {
  // One group's failed items do not fail the search: it ends as "none". Only the failing group
  // list further down gives "error".
  server.on("GET", "/api/v2/equipment/items/2", empty(500));
  open();
  screen->codeField()->setText("ABC");  // only in the group whose items fail
  screen->searchButton()->click();
  ASSERT_TRUE(waitUntil([&] { return settled() && screen->result(); }));
  EXPECT_EQ(screen->bodyState(), "none");
  EXPECT_EQ(screen->messageLabel()->text(), QString::fromUtf8("Nic nenalezeno pro\n\"ABC\""));

  server.on("GET", kEquipmentGroupsPath, empty(500));
  screen->searchButton()->click();
  // The field still holds ABC from before; waiting for error() tells this search from the finished
  // one.
  ASSERT_TRUE(waitUntil([&] { return settled() && screen->error(); }));
  EXPECT_EQ(screen->bodyState(), "error");
  EXPECT_TRUE(screen->messageLabel()->text().startsWith("Chyba: "));
}

TEST_F(BarcodeSearchScreenTest, WedgeScansKeepTheFocusAndTheLatestSearchWins) {
  // The first search's group list is held back until the second has finished.
  bool releaseFirst = false;
  int calls = 0;
  const Json groups =
      equipmentData(Json::array({equipmentGroupJson(1, "Stany"), equipmentGroupJson(2, "Sport")}));
  server.on("GET", kEquipmentGroupsPath, [&](const RecordedRequest&) {
    ScriptedReply answer = ScriptedReply::json(200, groups);
    // Counts every request but holds only the first, which belongs to the EQ-15 scan.
    if (++calls == 1) answer.readyWhen = [&] { return releaseFirst; };
    return answer;
  });
  open();
  EXPECT_TRUE(screen->codeField()->hasFocus());
  QTest::keyClicks(screen->codeField(), "EQ-15");
  QTest::keyClick(screen->codeField(), Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return calls == 1; }));
  EXPECT_TRUE(screen->codeField()->hasFocus());
  // After Return the code stays selected, so the next scan's keystrokes overwrite it and do not
  // append to it.
  EXPECT_EQ(screen->codeField()->selectedText(), "EQ-15");
  // A second scan typed at once replaces the selected first code.
  QTest::keyClicks(screen->codeField(), "ABC");
  EXPECT_EQ(screen->codeField()->text(), "ABC");
  QTest::keyClick(screen->codeField(), Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return settled() && screen->result(); }));
  // value(0) gives a default item if the list is empty, so a wrong result fails the check without
  // an out-of-range access.
  EXPECT_EQ(screen->result()->items.value(0).nId, 20);
  EXPECT_EQ(screen->codeField()->selectedText(), "ABC");
  // The EQ-15 search can now go on; if its result were accepted, item 10 would replace item 20.
  releaseFirst = true;
  QTest::qWait(150);
  ASSERT_TRUE(screen->result());
  ASSERT_EQ(screen->result()->items.size(), 1);
  EXPECT_EQ(screen->result()->items[0].nId, 20);
  EXPECT_FALSE(screen->isLoading());
}

TEST_F(BarcodeSearchScreenTest, ClosingDuringTheSearchTouchesNothing) {
  bool release = false;
  ScriptedReply held = reply(200, equipmentData(Json::array({equipmentGroupJson(1, "Stany")})));
  held.readyWhen = [&] { return release; };
  server.on("GET", kEquipmentGroupsPath, held);
  open(QStringLiteral("EQ-15"));
  ASSERT_TRUE(waitUntil([&] { return server.count("GET", kEquipmentGroupsPath) == 1; }));
  // Destroys the screen through its parent while the group list is held; the reset in TearDown
  // then finds nothing to do.
  window.reset();
  release = true;
  QTest::qWait(150);
}

}  // namespace
