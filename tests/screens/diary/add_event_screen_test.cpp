// The add-event form: points arithmetic and its limits, the long press, the typed value, the
// camper picker, and queuing with the run-or-not rule and its snack bars.

#include "screens/diary/add_event_screen.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include "screens/diary/diary_screens_env.h"
#include "utils/spawn.h"
#include "widgets/common/bottom_sheet.h"

using diary_test::button;
using diary_test::camper;
using diary_test::waitFor;

namespace {

TEST(AddEventPointsTest, TapsClampAndRoundToTwoDecimals) {
  struct Case {
    double from, delta, expected;
  };
  // The step is added first, then the sum is limited to -50..50 and rounded. 49.95 + 0.1 = 50.05
  // becomes 50, 60 - 0.1 = 59.9 is still too high and also becomes 50, and 1.234 + 0.1 = 1.334
  // becomes 1.33.
  const Case cases[] = {
      {49.95, 0.1, 50.0}, {49.8, 0.1, 49.9}, {-49.95, -0.1, -50.0}, {-50, -0.1, -50.0},
      {0, -0.1, -0.1},    {60, -0.1, 50.0},  {-70, 0.1, -50.0},     {1.234, 0.1, 1.33},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tapPoints(c.from, c.delta), c.expected) << c.from << " " << c.delta;
  }
  // Three taps give exactly the decimal value, with no floating-point remainder.
  double points = 0;
  // Plain addition of three doubles of 0.1 gives 0.30000000000000004. Each call rounds its result,
  // so the error cannot build up and the exact comparison below holds.
  for (int i = 0; i < 3; ++i) points = tapPoints(points, 0.1);
  EXPECT_EQ(points, 0.3);
  EXPECT_EQ(QString::number(points, 'f', 2), QStringLiteral("0.30"));
}

// The result is empty when a half-point step would end outside the range, which tells the caller
// to stop, unlike a tap, which moves to the nearer end.
TEST(AddEventPointsTest, LongPressStepsStopAtTheEndsWithoutClamping) {
  struct Case {
    double from;
    int direction;
    std::optional<double> expected;
  };
  // 49.5 + 0.5 lands on 50, which still belongs to the range, but 49.8 + 0.5 = 50.3 does not. From
  // 60 one step down gives 59.5, still outside, so there is no step at all, whereas a tap from 60
  // gives 50.
  const Case cases[] = {
      {0, 1, 0.5},      {49.5, 1, 50.0},        {49.8, 1, std::nullopt}, {-49.6, -1, std::nullopt},
      {-49.5, -1, -50}, {60, -1, std::nullopt}, {0.25, -1, -0.25},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(longPressPoints(c.from, c.direction), c.expected) << c.from << " " << c.direction;
  }
}

TEST(AddEventPointsTest, TypedValuesWithinTheRangeAreAccepted) {
  struct Case {
    const char* text;
    std::optional<double> expected;
  };
  // Comma and point both work as the decimal separator, and the value is rounded to two places, so
  // "0,125" gives 0.13. A value outside the range is refused, not limited. Qt's own number parsing
  // accepts "nan" and "inf", and NaN compares false with both limits, so these need their own
  // rows.
  const Case cases[] = {
      {"12,5", 12.5},        {"-50", -50.0},        {"  7 ", 7.0},         {"50", 50.0},
      {"0,125", 0.13},       {"abc", std::nullopt}, {"", std::nullopt},    {"50.01", std::nullopt},
      {"-51", std::nullopt}, {"nan", std::nullopt}, {"inf", std::nullopt}, {"1,2,3", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parseManualPoints(QString::fromUtf8(c.text)), c.expected) << c.text;
  }
}

TEST(AddEventPointsTest, PickerSearchMatchesNameNicknameAndGroupIgnoringCase) {
  const RecordList<Camper> campers = {camper(1, "Adam", "Novák", "Vlci"),
                                      camper(2, "Eva", "Malá", "Lišky", "Veverka"),
                                      camper(3, "Petr", "Dlouhý", "Vlci")};
  // Reduces the matches to their ids in the order returned, so the comparisons below also check
  // that filtering keeps the list's order.
  const auto ids = [&](const QString& search) {
    QList<qint64> out;
    for (const auto& c : filterCampersForPicker(campers, search)) out << c->nId;
    return out;
  };
  // An empty search leaves the list as it is.
  EXPECT_EQ(ids(QString()), (QList<qint64>{1, 2, 3}));
  EXPECT_EQ(ids(QStringLiteral("NOV")), (QList<qint64>{1}));
  EXPECT_EQ(ids(QStringLiteral("veve")), (QList<qint64>{2}));
  EXPECT_EQ(ids(QStringLiteral("vlci")), (QList<qint64>{1, 3}));
  EXPECT_EQ(ids(QStringLiteral("adam nov")), (QList<qint64>{1}));  // across name and surname
  EXPECT_EQ(ids(QStringLiteral("xyz")), (QList<qint64>{}));
}

class AddEventScreenTest : public diary_test::DiaryScreensEnv {
 protected:
  // The callbacks capture the fixture and read its fields when called, so a test can change `year`
  // or `online` between screens. A requested sync is only written down with its year; nothing here
  // sends the queued events.
  AddEventScreen::Services services() {
    AddEventScreen::Services s;
    s.data = [this] { return data.get(); };
    s.selectedYear = [this] { return year; };
    s.isOnline = [this] { return online; };
    s.requestSync = [this](std::optional<int> y) { syncRequests << y; };
    return s;
  }

  // Without arguments this is the empty form; campers, note and points stand for values filled in
  // beforehand, as with a copied event.
  AddEventScreen* open(std::optional<QList<std::shared_ptr<Camper>>> campers = {},
                       std::optional<QString> note = {}, std::optional<double> points = {}) {
    return push(new AddEventScreen(services(), campers, note, points));
  }

  static QString shownPoints(AddEventScreen* screen) {
    return screen->findChild<QLabel*>(QStringLiteral("pointsValue"))->text();
  }
  static QToolButton* plus(AddEventScreen* s) {
    return s->findChild<QToolButton*>(QStringLiteral("plusButton"));
  }
  static QToolButton* minus(AddEventScreen* s) {
    return s->findChild<QToolButton*>(QStringLiteral("minusButton"));
  }

  // Opens the picker without waiting for it to close; answers its content.
  QWidget* openPicker(AddEventScreen* screen) {
    // The picker's coroutine is started on its own because the test has to act while the sheet is
    // open. Waiting for both the content and the overlay means the caller gets a sheet that is
    // already in the window.
    spawn(screen->openCamperPicker(), QStringLiteral("test.picker"));
    EXPECT_TRUE(
        waitFor([&] { return screen->pickerContent() != nullptr && overlay() != nullptr; }));
    return screen->pickerContent();
  }

  static QListView* camperList(QWidget* picker) {
    return picker->findChild<QListView*>(QStringLiteral("camperList"));
  }

  // The names of the rows the picker's list shows, in order.
  static QStringList visibleRows(QWidget* picker) {
    QStringList names;
    // Reads the model instead of the painted rows, so rows scrolled out of view are counted too.
    const QAbstractItemModel* rows = camperList(picker)->model();
    for (int row = 0; row < rows->rowCount(); ++row) names << rows->index(row, 0).data().toString();
    return names;
  }

  // Clicks the row of `name` as a user would.
  static void clickRow(QWidget* picker, const QString& name) {
    QListView* list = camperList(picker);
    const QModelIndexList found = list->model()->match(list->model()->index(0, 0), Qt::DisplayRole,
                                                       name, 1, Qt::MatchExactly);
    // A fatal assertion leaves this helper only, not the calling test, which goes on to its own
    // checks.
    ASSERT_EQ(found.size(), 1) << name.toStdString();
    // The row has to be scrolled into view first: the rectangle of a hidden row lies outside the
    // viewport and the click would miss it. Item views take their mouse events on the viewport, so
    // the click goes there and not to the list.
    list->scrollTo(found.first());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(found.first()).center());
  }

  std::optional<int> year = 2026;
  bool online = true;
  // The year of each requested sync, in order. An entry may be an empty optional, which is a
  // request without a year and not the same as no request.
  QList<std::optional<int>> syncRequests;
};

TEST_F(AddEventScreenTest, ButtonsAreEnabledOnlyTowardsTheRange) {
  struct Case {
    double initial;
    bool minusEnabled, plusEnabled;
    QString shown;
  };
  // A button is off when its direction leads away from the range or out of it: at -50 there is no
  // minus, at 62.346 no plus, though minus stays on as the way back.
  const Case cases[] = {{-50, false, true, "-50.00"},
                        {50, true, false, "50.00"},
                        {0, true, true, "0.00"},
                        {62.346, true, false, "62.35"},
                        {-2.5, true, true, "-2.50"}};
  for (const Case& c : cases) {
    AddEventScreen* screen = open({}, {}, c.initial);
    SCOPED_TRACE(c.initial);
    EXPECT_EQ(minus(screen)->isEnabled(), c.minusEnabled);
    EXPECT_EQ(plus(screen)->isEnabled(), c.plusEnabled);
    EXPECT_EQ(shownPoints(screen), c.shown);
    EXPECT_EQ(screen->points(), c.initial);  // shown rounded, held as given
    // Takes the screen off the stack so that the next row starts from the same place.
    navigator->maybePop();
  }
  // A copied event's points beyond the range come back to the nearer end with one tap.
  AddEventScreen* screen = open({}, {}, 62.0);
  // 62 - 0.1 = 61.9 is over the limit, so the tap gives 50, and there plus has nowhere to go.
  minus(screen)->click();
  EXPECT_EQ(screen->points(), 50.0);
  EXPECT_FALSE(plus(screen)->isEnabled());
}

TEST_F(AddEventScreenTest, LongPressRepeatsHalfPointsUntilReleasedOrTheEnd) {
  // From 49.5 it reaches 50 and stops there; the release is no tap.
  AddEventScreen* screen = open({}, {}, 49.5);
  // Press and release are sent separately so the button stays held while waitFor runs the event
  // loop and the repeat steps can fire.
  QTest::mousePress(plus(screen), Qt::LeftButton);
  ASSERT_TRUE(waitFor([&] { return screen->points() == 50.0; }));
  // Leaves time for a further step, which would show if the repeating did not stop at the end.
  QTest::qWait(400);
  EXPECT_EQ(screen->points(), 50.0);
  QTest::mouseRelease(plus(screen), Qt::LeftButton);  // on a now disabled button
  EXPECT_FALSE(screen->isRepeating());
  EXPECT_EQ(screen->points(), 50.0);

  // From 49.8 one more step would leave the range: nothing changes, also on release.
  navigator->maybePop();
  screen = open({}, {}, 49.8);
  QTest::mousePress(plus(screen), Qt::LeftButton);
  // The value never moves here, so isRepeating() is the one sign that the hold was recognised.
  // Releasing earlier would be a plain tap and give 49.9.
  ASSERT_TRUE(waitFor([&] { return screen->isRepeating(); }));
  QTest::qWait(400);
  QTest::mouseRelease(plus(screen), Qt::LeftButton);
  EXPECT_EQ(screen->points(), 49.8);

  // Minus from 0: whole half steps only (no extra tap of 0.1), and letting go stops at once.
  navigator->maybePop();
  screen = open();
  QTest::mousePress(minus(screen), Qt::LeftButton);
  // Two half steps, -0.5 and -1.0, prove that the hold repeats. More may follow before the
  // release, so the test compares with the value read at that moment instead of a fixed one.
  ASSERT_TRUE(waitFor([&] { return screen->points() <= -1.0; }));
  QTest::mouseRelease(minus(screen), Qt::LeftButton);
  const double stopped = screen->points();
  QTest::qWait(400);
  EXPECT_EQ(screen->points(), stopped);
  // Doubling turns half points into whole numbers: -1.5 gives -3 with no remainder, while a stray
  // tap at -1.1 would give -2.2 and a remainder of -0.2.
  EXPECT_EQ(std::fmod(stopped * 2, 1.0), 0.0) << stopped;
}

TEST_F(AddEventScreenTest, ManualEntryAcceptsAValueInRangeAndStaysOpenOtherwise) {
  AddEventScreen* screen = open({}, {}, 3.0);
  // Started without waiting, since the dialog has to stay open while the test types into it.
  spawn(screen->openManualEntry(), QStringLiteral("test.manual"));
  ASSERT_TRUE(waitFor([&] { return overlay() != nullptr; }));
  auto* field = overlay()->findChild<QLineEdit*>(QStringLiteral("manualPointsField"));
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->text(), QStringLiteral("3.00"));
  for (const char* refused : {"50.01", "-51", "abc"}) {
    field->setText(QString::fromLatin1(refused));
    button(overlay(), QStringLiteral("OK"))->click();
    // Gives the dialog time to close if it wrongly accepted the value. The assertion after it is
    // fatal because the next round writes to a field that lives in this dialog.
    QTest::qWait(20);
    ASSERT_NE(overlay(), nullptr) << refused;
    EXPECT_EQ(screen->points(), 3.0);
  }
  field->setText(QStringLiteral("12,5"));
  button(overlay(), QStringLiteral("OK"))->click();
  ASSERT_TRUE(waitFor([&] { return screen->points() == 12.5; }));
  EXPECT_EQ(shownPoints(screen), QStringLiteral("12.50"));
  EXPECT_TRUE(waitFor([&] { return overlay() == nullptr; }));

  // A second dialog has its own field, so it is looked up again; the earlier pointer belongs to
  // the closed one. The 7 typed here must be lost on cancelling, leaving 12.5.
  spawn(screen->openManualEntry(), QStringLiteral("test.manual"));
  ASSERT_TRUE(waitFor([&] { return overlay() != nullptr; }));
  overlay()
      ->findChild<QLineEdit*>(QStringLiteral("manualPointsField"))
      ->setText(QStringLiteral("7"));
  button(overlay(), QStringLiteral("Zrušit"))->click();
  EXPECT_TRUE(waitFor([&] { return overlay() == nullptr; }));
  EXPECT_EQ(screen->points(), 12.5);
}

TEST_F(AddEventScreenTest, PickerSearchesSelectsAllAndKeepsTicksWhenDismissed) {
  // Two of the three share a group, so searching for "vlci" hides Eva and the shown rows differ
  // from the whole list.
  storeCampers({camper(1, "Adam", "Novák", "Vlci"), camper(2, "Eva", "Malá", "Lišky"),
                camper(3, "Petr", "Dlouhý", "Vlci")});
  AddEventScreen* screen = open();
  QWidget* picker = openPicker(screen);
  auto* search = picker->findChild<QLineEdit*>(QStringLiteral("camperSearch"));
  search->setText(QStringLiteral("vlci"));
  // The filter may apply a moment after typing, so the rows are polled instead of read once.
  ASSERT_TRUE(waitFor([&] {
    return visibleRows(picker) == QStringList({"Adam Novák", "Petr Dlouhý"});
  })) << visibleRows(picker).join(u',').toStdString();

  // Typing filters the same rows: the list keeps its model.
  const QAbstractItemModel* rows = camperList(picker)->model();
  search->setText(QStringLiteral("vlc"));
  search->setText(QStringLiteral("vlci"));
  EXPECT_EQ(camperList(picker)->model(), rows);

  // "Vybrat vše" takes every camper of the list, not only the two shown.
  button(picker, QStringLiteral("Vybrat vše"))->click();
  QApplication::processEvents();
  EXPECT_EQ(screen->selectedCampers().size(), 3);
  EXPECT_TRUE(diary_test::labelTexts(picker).contains(QStringLiteral("Vybráno: 3")));
  ASSERT_NE(button(picker, QStringLiteral("Odebrat vše")), nullptr);
  EXPECT_NE(button(picker, QStringLiteral("Potvrdit (3)")), nullptr);

  // Unticking removes; dismissing the sheet (Escape) keeps the ticks and clears the search.
  search->setText(QString());
  QApplication::processEvents();
  clickRow(picker, QStringLiteral("Eva Malá"));
  EXPECT_EQ(screen->selectedCampers().size(), 2);
  EXPECT_TRUE(diary_test::labelTexts(picker).contains(QStringLiteral("Vybráno: 2")));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  ASSERT_TRUE(waitFor([&] { return overlay() == nullptr && screen->pickerContent() == nullptr; }));
  // Widgets removed with deleteLater() stay children until their deferred delete event runs, and
  // processEvents() does not ensure that here. Sending these events now keeps outdated chips out
  // of findChildren().
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QStringList chips;
  for (auto* chip : screen->findChildren<QFrame*>(QStringLiteral("camperChip"))) {
    chips << chip->findChild<QLabel*>()->text();
  }
  EXPECT_EQ(chips, (QStringList{"Adam Novák", "Petr Dlouhý"}));

  // Opening again shows what outlives a dismissed sheet: the search is empty, so all three rows
  // are back, while the confirm button still counts the two ticked campers.
  picker = openPicker(screen);
  EXPECT_TRUE(picker->findChild<QLineEdit*>(QStringLiteral("camperSearch"))->text().isEmpty());
  EXPECT_EQ(visibleRows(picker).size(), 3);
  button(picker, QStringLiteral("Potvrdit (2)"))->click();
  EXPECT_TRUE(waitFor([&] { return overlay() == nullptr; }));
}

TEST_F(AddEventScreenTest, ChipCloseRemovesTheCamper) {
  AddEventScreen* screen =
      open(QList<std::shared_ptr<Camper>>{camper(4, "Jan", "Král"), camper(5, "Ema", "Nová")});
  // The close button is found by a text naming its camper, which is why the last check can use the
  // same text to show that the chip has gone.
  button(screen, QStringLiteral("Odebrat Jan Král"))->click();
  QTest::qWait(20);
  ASSERT_EQ(screen->selectedCampers().size(), 1);
  EXPECT_EQ(screen->selectedCampers()[0]->nId, 5);
  EXPECT_EQ(button(screen, QStringLiteral("Odebrat Jan Král")), nullptr);
}

TEST_F(AddEventScreenTest, SaveChecksTheNoteAndTheCampersFirst) {
  // Note and campers are both missing here, and just the note is reported, which shows that it is
  // checked first. Three spaces count as no note.
  AddEventScreen* screen = open({}, QStringLiteral("   "));
  button(screen, QStringLiteral("Uložit událost"))->click();
  QTest::qWait(20);
  auto* error = screen->findChild<QLabel*>(QStringLiteral("noteError"));
  // Visibility is asked relative to the screen, so the answer does not depend on whether the
  // window around it is shown.
  EXPECT_TRUE(error->isVisibleTo(screen));
  EXPECT_EQ(error->text(), QStringLiteral("Poznámka je povinná"));

  // With a note in place the second save gets as far as the camper check. The earlier error has to
  // go, and nothing may be queued in memory or in the database.
  screen->findChild<QPlainTextEdit*>()->setPlainText(QStringLiteral("Úklid"));
  button(screen, QStringLiteral("Uložit událost"))->click();
  ASSERT_TRUE(waitFor(
      [&] { return snackBarText() == QStringLiteral("Vyberte alespoň jednoho táborníka"); }));
  EXPECT_FALSE(error->isVisibleTo(screen));
  EXPECT_TRUE(data->pendingEvents().isEmpty());
  EXPECT_TRUE(database.getPendingEvents().isEmpty());
  EXPECT_EQ(navigator->topPage(), screen);
}

TEST_F(AddEventScreenTest, QueuesTheEventAndRequestsARunOnlyWhenTheLastRunWasOnline) {
  struct Case {
    bool online;
    std::optional<int> year;
    const char* snackBar;
  };
  const Case cases[] = {
      {true, 2026, "Událost uložena a odesílá se..."},
      {false, 2026, "Událost uložena lokálně (odešle se po připojení)"},
      {true, std::nullopt, "Událost uložena a odesílá se..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.snackBar);
    online = c.online;
    year = c.year;
    syncRequests.clear();
    // The event's local id is the clock's time in milliseconds, so moving the clock gives each row
    // an id of its own; otherwise the lookup below could find an earlier row's event.
    clock.advanceMs(1000);
    // Events stay queued from row to row because nothing sends them, so each row is measured
    // against the count before it.
    const qsizetype before = database.getPendingEvents().size();
    AddEventScreen* screen =
        open(QList<std::shared_ptr<Camper>>{camper(9, "Iva", "Zelená"), camper(3, "Ota", "Rys")},
             QStringLiteral("  Pomoc v kuchyni \n"), 2.5);
    button(screen, QStringLiteral("Uložit událost"))->click();
    ASSERT_TRUE(waitFor([&] { return navigator->topPage() != screen; }));
    EXPECT_EQ(snackBarText(), QString::fromUtf8(c.snackBar));
    // Without a selected year the request is still made, with an empty year, so the list then
    // holds one empty entry. Offline it must hold none.
    if (c.online) {
      EXPECT_EQ(syncRequests, (QList<std::optional<int>>{c.year}));
    } else {
      EXPECT_TRUE(syncRequests.isEmpty());
    }
    const RecordList<PendingEvent> stored = database.getPendingEvents();
    ASSERT_EQ(stored.size(), before + 1);
    std::shared_ptr<PendingEvent> record;
    // Finds this row's event by its id, which works as long as the clock has not moved since
    // saving.
    for (const auto& e : stored) {
      if (e->localId == QString::number(clock.now().toMSecsSinceEpoch())) record = e;
    }
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->note, QStringLiteral("Pomoc v kuchyni"));
    EXPECT_EQ(record->personIds, (QList<qint64>{9, 3}));  // in selection order
    EXPECT_EQ(record->points, 2.5);
    EXPECT_EQ(record->statusIndex, kPendingStatusPending);
    // The provider's list in memory has to keep step with the database, including events left by
    // earlier rows.
    EXPECT_EQ(data->pendingEvents().size(), stored.size());
  }
}

}  // namespace
