// The group detail: the item filter as a table, the chip labels, the picker's entries, the columns,
// and the screen's loads, reloads and place filter against a scripted server.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "screens/equipment/equipment_group_detail_screen.h"
#include "services/api/endpoint_fixture.h"
#include "support/painted_area.h"
#include "support/wait_until.h"
#include "widgets/equipment/equipment_pictures.h"

namespace {

using namespace endpoint_test;
using testing_support::waitUntil;

// Builds an item of group 1 from the fields the filter table needs. Optional fields left out stay
// empty rather than zero, so a test can tell an unknown loan count from a count of 0.
EquipmentItem groupDetailItem(qint64 id, QString name, std::optional<QString> barcode = {},
                              std::optional<QString> type = {}, std::optional<qint64> loans = {},
                              std::optional<qint64> location = {}) {
  EquipmentItem item;
  item.nId = id;
  item.nGroupId = 1;
  item.sName = std::move(name);
  item.sBarcode = std::move(barcode);
  item.sType = std::move(type);
  item.nActiveLoans = loans;
  item.nLocationId = location;
  return item;
}

// Keeps the input's order, so comparing the ids checks both which items passed the filter and that
// they were not reordered.
QList<qint64> groupDetailIds(const QList<EquipmentItem>& items) {
  QList<qint64> ids;
  for (const EquipmentItem& item : items) ids << item.nId;
  return ids;
}

TEST(EquipmentGroupItemFilter, Table) {
  // The items differ where the rules have edges: item 1 has "ABC" inside its barcode and item 3 at
  // the start of its name, item 3 has neither type nor loan count, and item 5's type differs from
  // "vehicle" by its capital letter.
  const QList<EquipmentItem> items = {
      groupDetailItem(1, "Stan", QStringLiteral("XABC1"), QStringLiteral("tool"), 0, 7),
      groupDetailItem(2, "Auto", std::nullopt, QStringLiteral("vehicle"), 2, 8),
      groupDetailItem(3, "Abc lano", std::nullopt, std::nullopt, std::nullopt, 7),
      groupDetailItem(4, "Kotel", QStringLiteral("K1"), QStringLiteral("other")),
      groupDetailItem(5, "Dodávka", QStringLiteral("D1"), QStringLiteral("Vehicle"), 1),
  };
  struct Case {
    const char* label;
    EquipmentGroupItemFilters filters;
    QList<qint64> expected;
  };
  // Starts from default filters, which let all five items through, and applies one change, so that
  // each row names just what it sets.
  auto with = [](auto change) {
    EquipmentGroupItemFilters f;
    change(f);
    return f;
  };
  // The query " ABC " is trimmed and matched without regard to case, which finds XABC1 (item 1)
  // and Abc lano (item 3). The type "other" also takes a missing type and an unknown one such as
  // "Vehicle". A missing loan count means no loans, so 0 and empty are available while 2 and 1 are
  // loaned.
  const Case cases[] = {
      {"blanks are no query", with([](auto& f) { f.query = "   "; }), {1, 2, 3, 4, 5}},
      {"barcode substring", with([](auto& f) { f.query = "abc"; }), {1, 3}},
      {"upper-case query", with([](auto& f) { f.query = " ABC "; }), {1, 3}},
      {"general: none, other, unknown",
       with([](auto& f) { f.type = QStringLiteral("other"); }),
       {3, 4, 5}},
      {"vehicle exactly", with([](auto& f) { f.type = QStringLiteral("vehicle"); }), {2}},
      {"available", with([](auto& f) { f.availability = true; }), {1, 3, 4}},
      {"loaned", with([](auto& f) { f.availability = false; }), {2, 5}},
      {"direct place only", with([](auto& f) { f.locationId = 7; }), {1, 3}},
      {"all together",
       with([](auto& f) {
         // The query "a" alone leaves items 1, 2, 3 and 5; place 7 cuts that to 1 and 3, both
         // available, and the type then drops 3, which has none. All the conditions must hold at
         // once.
         f.query = "a";
         f.locationId = 7;
         f.availability = true;
         f.type = QStringLiteral("tool");
       }),
       {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(groupDetailIds(filterEquipmentGroupItems(items, c.filters)), c.expected);
  }
}

TEST(EquipmentGroupDetailRules, ChipLabelColumnsAndPickerEntries) {
  // Fifteen characters are one too many: the first 14 stay and an ellipsis stands for the rest.
  // Exactly 14, checked next, are kept whole.
  EXPECT_EQ(equipmentLocationChipLabel(QStringLiteral("123456789012345")),
            QString::fromUtf8("12345678901234…"));
  EXPECT_EQ(equipmentLocationChipLabel(QStringLiteral("12345678901234")), "12345678901234");
  EXPECT_EQ(equipmentLocationChipLabel(std::nullopt), QString::fromUtf8("Umístění"));

  EXPECT_EQ(equipmentGroupDetailWideColumnCount(700), 2);
  EXPECT_EQ(equipmentGroupDetailWideColumnCount(1200), 3);
  EXPECT_EQ(equipmentGroupDetailWideColumnCount(2000), 4);

  QList<EquipmentItem> items = {groupDetailItem(1, "a"), groupDetailItem(2, "b"),
                                groupDetailItem(3, "c"), groupDetailItem(4, "d")};
  items[0].nLocationId = 10;
  items[0].sLocationName = QStringLiteral("sklad");
  items[1].nLocationId = 11;
  items[1].sLocationName = QStringLiteral("Sklad");
  items[2].nLocationId = 12;  // no name: not offered
  items[3].nLocationId = 10;
  items[3].sLocationName = QStringLiteral("Půda");  // a later name wins
  // Four items give two entries: place 10 appears once though two items name it, and place 12 is
  // left out. The order is by name, not by id, which the second half shows by putting place 11
  // before place 10.
  const auto entries = equipmentGroupLocationEntries(items);
  ASSERT_EQ(entries.size(), 2);
  EXPECT_EQ(entries[0], std::make_pair(qint64(10), QString::fromUtf8("Půda")));
  EXPECT_EQ(entries[1], std::make_pair(qint64(11), QStringLiteral("Sklad")));
  // Item 4 loses both its name and its place, so item 1 is the one left to name place 10.
  // Otherwise the later "Půda" would still win.
  items[0].sLocationName = QStringLiteral("sklad");
  items[3].sLocationName.reset();
  items[3].nLocationId.reset();
  const auto cased = equipmentGroupLocationEntries(items);
  ASSERT_EQ(cased.size(), 2);
  EXPECT_EQ(cased[0].second, "Sklad");  // code-unit order: capitals first
  EXPECT_EQ(cased[1].second, "sklad");
}

// The place fields default to JSON null, so the keys are in the reply without a value. A test that
// wants the place named has to pass both the id and the name.
Json groupDetailItemJson(qint64 id, const char* name, Json location = nullptr,
                         Json locationName = nullptr) {
  return Json{{"nId", id},
              {"nGroupId", 1},
              {"sName", name},
              {"nLocationId", location},
              {"sLocationName", locationName}};
}

// Runs the screen against the scripted server, with its dialogs and pages replaced by lambdas that
// record what they were asked and return an answer the test sets. The lambdas capture the fixture,
// so the screen must not outlive it.
class EquipmentGroupDetailTest : public EndpointTest {
 protected:
  void TearDown() override {
    // The screen goes before the base fixture is torn down, because it was given a plain pointer
    // to the api. If a test has deleted it already, the QPointer is null and the delete does
    // nothing.
    delete screen.data();
    EndpointTest::TearDown();
  }
  // Returns while the first load may still be running, so tests wait for loaded() before looking
  // at the list. A second call overwrites the pointer that TearDown deletes through, so the
  // earlier screen has to be deleted first.
  EquipmentGroupDetailScreen* open(std::optional<QString> role = QStringLiteral("manager"),
                                   std::optional<qint64> place = {}, QSize size = {480, 800}) {
    EquipmentGroupDetailScreen::Services s;
    s.api = api.get();
    // The token is read at the time of the call, so a test sets it before open().
    s.accessToken = [this]() -> QCoro::Task<std::optional<QString>> { co_return token; };
    // Records the item's id with the edit right the screen worked out from the role. The returned
    // flag is what makes the screen reload or leave its list alone.
    s.openItem = [this](QWidget*, const EquipmentItem& item, bool canEdit,
                        const EquipmentGroup&) -> QCoro::Task<bool> {
      opened << std::make_pair(item.nId, canEdit);
      co_return itemAnswer;
    };
    s.pickLocation = [this](QWidget*, QList<std::pair<qint64, QString>> entries,
                            std::optional<qint64>)
        -> QCoro::Task<std::optional<EquipmentGroupDetailScreen::LocationChoice>> {
      offered = entries;
      co_return pickAnswer;
    };
    EquipmentGroup group;
    group.nId = 1;
    group.sName = groupName;
    group.sRole = role;
    screen = new EquipmentGroupDetailScreen(s, group, place);
    screen->resize(size);
    screen->show();
    return screen;
  }
  // Also false once the screen has been deleted, so it can be polled at any time.
  bool loaded() const { return screen && !screen->isLoading(); }

  QPointer<EquipmentGroupDetailScreen> screen;
  QList<std::pair<qint64, bool>> opened;
  bool itemAnswer = false;
  // Two levels of empty: no value at all is a dismissed picker, while a default LocationChoice is
  // the picker's clear.
  std::optional<EquipmentGroupDetailScreen::LocationChoice> pickAnswer;
  QList<std::pair<qint64, QString>> offered;
  std::optional<QString> token = QStringLiteral("t");
  QString groupName = QStringLiteral("Stany");
  const QString path = QStringLiteral("/api/v2/equipment/items/1");
};

TEST_F(EquipmentGroupDetailTest, TheGroupsNameIsTitledAsTypedNeverAsMarkup) {
  // A name another user typed: markup in it is text, not formatting.
  groupName = QStringLiteral("<b>Stany</b> &amp; <i>lana</i>");
  server.on("GET", path, reply(200, Json{{"data", Json::array()}}));
  open();
  ASSERT_TRUE(waitUntil([&] { return loaded(); }));
  // Counted so that the test cannot pass merely because no label carried the name and the format
  // check in the loop was never reached.
  int shown = 0;
  for (QLabel* label : screen->findChildren<QLabel*>()) {
    if (label->text() != groupName) continue;
    ++shown;
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
  }
  EXPECT_GE(shown, 1);
}

TEST_F(EquipmentGroupDetailTest, OpenedAtAPlaceFiltersAndNamesTheChip) {
  server.on("GET", path,
            reply(200, Json{{"data", Json::array({groupDetailItemJson(1, "A", 5, "Sklad"),
                                                  groupDetailItemJson(2, "B", 6, "Půda")})}}));
  open(QStringLiteral("manager"), 5);
  ASSERT_TRUE(waitUntil([&] { return loaded(); }));
  EXPECT_EQ(screen->bodyState(), "list");
  EXPECT_EQ(screen->chips()[0]->text(), "Sklad");
  EXPECT_TRUE(screen->chips()[0]->isChecked());
  EXPECT_EQ(screen->shownLabel()->text(), "Zobrazeno: 1 / 2");

  // The picker's clear empties the place filter; a dismissal changes nothing.
  pickAnswer.reset();
  screen->chips()[0]->click();
  // A filled list of offered places is the sign that the picker was reached; the filter is checked
  // after that, to show that the dismissal left place 5 in force.
  ASSERT_TRUE(waitUntil([&] { return !offered.isEmpty(); }));
  EXPECT_EQ(screen->filters().locationId, 5);
  pickAnswer = EquipmentGroupDetailScreen::LocationChoice{};
  screen->chips()[0]->click();
  ASSERT_TRUE(waitUntil([&] { return !screen->filters().locationId; }));
  EXPECT_EQ(screen->chips()[0]->text(), QString::fromUtf8("Umístění"));
  // Asked relative to the screen, so the answer is about the label itself. With no filter left
  // there is no "1 / 2" to report.
  EXPECT_FALSE(screen->shownLabel()->isVisibleTo(screen));
}

TEST_F(EquipmentGroupDetailTest, PlaceWithoutItemsNamesTheFirstItemsPlace) {
  server.on("GET", path,
            reply(200, Json{{"data", Json::array({groupDetailItemJson(1, "A", 6, "Půda")})}}));
  open(QStringLiteral("manager"), 5);
  ASSERT_TRUE(waitUntil([&] { return loaded(); }));
  // An item came back but the filter keeps none, which is a different state from "empty", where
  // the group has no items.
  EXPECT_EQ(screen->bodyState(), "nomatch");
  EXPECT_EQ(screen->chips()[0]->text(), QString::fromUtf8("Půda"));
}

TEST_F(EquipmentGroupDetailTest, TrueFromTheItemReloadsFalseKeeps) {
  server.on("GET", path, reply(200, Json{{"data", Json::array({groupDetailItemJson(1, "A")})}}));
  open(QStringLiteral("viewer"));
  ASSERT_TRUE(waitUntil([&] { return loaded(); }));
  EXPECT_FALSE(screen->addButton()->isVisibleTo(screen));
  // Typed before the item is opened so that the reload below has a filter to preserve. It matches
  // the item "A" whatever the case, so row 0 still exists.
  screen->searchField()->setText("a");
  testing_support::runTask(screen->openItemRow(0));
  EXPECT_EQ(opened, (QList<std::pair<qint64, bool>>{{1, false}}));
  // The item page returned false, so the first load is still the only request.
  EXPECT_EQ(server.count("GET", path), 1);
  itemAnswer = true;
  testing_support::runTask(screen->openItemRow(0));
  EXPECT_EQ(server.count("GET", path), 2);
  EXPECT_EQ(screen->searchField()->text(), "a");  // filters survive the reload
  EXPECT_EQ(screen->filters().query, "a");
}

TEST_F(EquipmentGroupDetailTest, EmptyErrorAndManagerButtons) {
  // For this list a 404 means a group without items, not a failure.
  server.on("GET", path, empty(404));
  open(std::nullopt);  // no role counts as managed
  ASSERT_TRUE(waitUntil([&] { return loaded(); }));
  EXPECT_EQ(screen->bodyState(), "empty");
  EXPECT_TRUE(screen->addFirstButton()->isVisibleTo(screen));
  EXPECT_TRUE(screen->addButton()->isVisibleTo(screen));
  server.on("GET", path, empty(500));
  screen->refreshButton()->click();
  // The first load already left loaded() true, so waiting for that alone could end before the
  // refresh has done anything. The error is what the new answer brings.
  ASSERT_TRUE(waitUntil([&] { return loaded() && screen->error(); }));
  EXPECT_EQ(screen->bodyState(), "error");
  EXPECT_TRUE(screen->errorLabel()->text().startsWith("Chyba: "));
}

// How many cards the list really lays out in its first row.
int groupDetailCardsInFirstRow(const QListView* view) {
  // The first card's top edge marks the row; cards further down have another top and are not
  // counted. An empty model gives 0, as the loop does not run.
  const QModelIndex first = view->model()->index(0, 0);
  int inRow = 0;
  for (int row = 0; row < view->model()->rowCount(); ++row) {
    if (view->visualRect(view->model()->index(row, 0)).top() == view->visualRect(first).top())
      ++inRow;
  }
  return inRow;
}

TEST_F(EquipmentGroupDetailTest, GridColumnsFollowTheWindowAndAllFitInTheRow) {
  Json items = Json::array();
  // Six items are more than the widest case's four columns, so the first row can be full in each
  // case.
  for (int i = 1; i <= 6; ++i) items.push_back(groupDetailItemJson(i, "Stan Jurta", 5, "Sklad"));
  server.on("GET", path, reply(200, Json{{"data", items}}));
  open(QStringLiteral("manager"), std::nullopt, {1200, 800});
  ASSERT_TRUE(waitUntil([&] { return loaded(); }));
  auto* view = screen->findChild<QListView*>("equipmentItemCards");
  ASSERT_NE(view, nullptr);
  struct Case {
    QSize window;
    int columns;
  };
  // 1280 is the width a user met with two cards a row; 700 high is portrait only at 700 wide.
  const Case cases[] = {
      {{1200, 800}, 3}, {{1280, 800}, 3}, {{700, 650}, 2}, {{2000, 1000}, 4}, {{700, 1000}, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.window.width() << "x" << c.window.height());
    screen->resize(c.window);
    QApplication::processEvents();
    // Forces the layout now; QListView may otherwise put it off, and the rectangles read below
    // would belong to the previous window size.
    view->doItemsLayout();
    EXPECT_EQ(screen->columnCount(), c.columns);
    EXPECT_EQ(groupDetailCardsInFirstRow(view), c.columns);
    // Each card spans its whole cell, so its name has room and all of it takes the click.
    const QRect card = view->visualRect(view->model()->index(0, 0));
    EXPECT_EQ(card.width(), view->gridSize().width());
    // Up to 40 pixels may be left over across the whole row. With a viewport 1000 wide and 4
    // columns, each card must be at least 240 wide.
    EXPECT_GE(card.width() * c.columns, view->viewport()->width() - 40);
  }
}

TEST_F(EquipmentGroupDetailTest, AClickAnywhereOnACardOpensItsItem) {
  server.on("GET", path,
            reply(200, Json{{"data", Json::array({groupDetailItemJson(1, "Stan Jurta"),
                                                  groupDetailItemJson(2, "Kotlík")})}}));
  open(QStringLiteral("viewer"), std::nullopt, {1280, 800});
  ASSERT_TRUE(waitUntil([&] { return loaded(); }));
  auto* view = screen->findChild<QListView*>("equipmentItemCards");
  view->doItemsLayout();
  // The second card is used so that a click resolved to the wrong row would show up as id 1.
  const QRect second = view->visualRect(view->model()->index(1, 0));
  // Near the card's far corner, well away from its icon.
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, second.bottomRight() - QPoint(30, 30));
  ASSERT_TRUE(waitUntil([&] { return !opened.isEmpty(); }));
  EXPECT_EQ(opened, (QList<std::pair<qint64, bool>>{{2, false}}));
}

TEST_F(EquipmentGroupDetailTest, PhotosAre52SquaresWithTheHeaderOnlyWhenThereIsAToken) {
  // Each case its own picture: one already in the image cache would be asked for no more.
  const struct {
    const char* photo;
    std::optional<QString> token;
    std::optional<QByteArray> header;
  } cases[] = {{"/m/s1.png", QStringLiteral("t"), QByteArray("Bearer t")},
               {"/m/s2.png", std::nullopt, std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.token.value_or("no token").toStdString());
    Json withPhoto = groupDetailItemJson(1, "Stan Jurta");
    withPhoto["sMainPhotoUrlSmall"] = c.photo;
    Json brokenPhoto = groupDetailItemJson(2, "Kotlík");
    // The second card's picture is missing on the server, so a failed photo sits beside a good one
    // during the same painting.
    brokenPhoto["sMainPhotoUrlSmall"] = "/m/gone.png";
    server.on("GET", path, reply(200, Json{{"data", Json::array({withPhoto, brokenPhoto})}}));
    // A plain red picture of 40 by 60, deliberately not square, so that the red area on screen
    // reveals both the size and the cropping.
    server.on("GET", c.photo,
              ScriptedReply::text(200, testing_support::plainPng(Qt::red, {40, 60}), "image/png"));
    server.on("GET", "/m/gone.png", ScriptedReply::text(404, "gone"));
    token = c.token;
    open();
    ASSERT_TRUE(waitUntil([&] { return loaded(); }));
    QWidget* cards = screen->findChild<QListView*>("equipmentItemCards")->viewport();
    // The pictures are fetched after the list has loaded, so the painted red is waited for
    // separately.
    ASSERT_TRUE(waitUntil([&] { return !testing_support::paintedArea(cards, Qt::red).isEmpty(); }));
    // Cropped to fill the square, whatever the picture's own shape.
    EXPECT_EQ(testing_support::paintedArea(cards, Qt::red).size(),
              QSize(kEquipmentCardThumbnail, kEquipmentCardThumbnail));
    const QList<RecordedRequest> photos = server.requestsTo("GET", c.photo);
    ASSERT_EQ(photos.size(), 1);
    // An empty optional stands for a header that is absent, which is not the same as one with an
    // empty value.
    EXPECT_EQ(photos.last().header("authorization"), c.header);
    EXPECT_TRUE(waitUntil([&] { return !server.requestsTo("GET", "/m/gone.png").isEmpty(); }));
    // The next round opens a new screen and overwrites the pointer, so this one has to be deleted
    // here.
    delete screen.data();
  }
}

TEST_F(EquipmentGroupDetailTest, AnOlderReloadArrivingLaterIsDroppedAndClosingTouchesNothing) {
  // Both variables are captured by reference in the server's handler and steer it: call 1 is held
  // until the flag is set, later calls are answered at once. The name in the answer tells which
  // call it came from.
  bool releaseFirst = false;
  int calls = 0;
  server.on("GET", path, [&](const RecordedRequest&) {
    ++calls;
    const char* name = calls == 1 ? "Old" : "New";
    ScriptedReply answer =
        ScriptedReply::json(200, Json{{"data", Json::array({groupDetailItemJson(calls, name)})}});
    if (calls == 1) answer.readyWhen = [&] { return releaseFirst; };
    return answer;
  });
  open();
  ASSERT_TRUE(waitUntil([&] { return calls == 1; }));
  screen->refreshButton()->click();
  ASSERT_TRUE(waitUntil([&] { return loaded(); }));
  releaseFirst = true;
  // Gives the held first answer time to arrive. It is the older request, so the list must still
  // show what the second one brought.
  QTest::qWait(100);
  EXPECT_EQ(screen->items().value(0).sName, "New");

  // Resetting both makes the next refresh count as call 1 again, so its answer is held as well.
  releaseFirst = false;
  calls = 0;
  screen->refreshButton()->click();
  ASSERT_TRUE(waitUntil([&] { return calls == 1; }));
  // The screen goes while its request is still waiting. No expectation follows: the point is that
  // the late answer runs out without reaching for the deleted screen.
  delete screen.data();
  releaseFirst = true;
  QTest::qWait(100);
}

TEST_F(EquipmentGroupDetailTest, TheFilterChipsWrapToANarrowWindow) {
  server.on("GET", path,
            reply(200, Json{{"data", Json::array({groupDetailItemJson(1, "A", 5, "Sklad")})}}));
  open();  // 480 wide
  ASSERT_TRUE(waitUntil([&] { return loaded(); }));
  QApplication::processEvents();
  // A layout whose minimum were wider than 480 would push the window wider instead of wrapping the
  // chips.
  EXPECT_LE(screen->minimumSizeHint().width(), 480);
  const QList<QToolButton*>& chips = screen->chips();
  // Every chip in view on the page itself, on more than one line.
  for (const QToolButton* chip : chips) {
    SCOPED_TRACE(chip->text().toStdString());
    EXPECT_TRUE(chip->isVisible());
    EXPECT_TRUE(screen->rect().contains(QRect(chip->mapTo(screen, QPoint()), chip->size())));
  }
  // The last chip lying lower than the first means that the row has broken at least once.
  EXPECT_GT(chips.last()->mapTo(screen, QPoint()).y(), chips.first()->mapTo(screen, QPoint()).y());
}

}  // namespace
