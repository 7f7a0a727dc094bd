// The reports screen over stored campers, groups and events, the real job holder and a scripted
// server: the marking and preselection, the selection with a group filter, the generate button,
// the request's period, the job tiles and the marking's cost per redraw.

#include "screens/reports/reports_screen.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "l10n/app_localizations.h"
#include "models/diary/group.h"
#include "models/reports/report_job.h"
#include "platform/url_launcher/fake_url_opener.h"
#include "platform/url_launcher/url_opener.h"
#include "providers/reports_provider.h"
#include "screens/diary/diary_screens_env.h"
#include "services/api/api_service.h"
#include "services/auth/auth_service.h"
#include "services/diagnostics/device_info_service.h"
#include "services/downloads/private_download.h"
#include "services/report_download_service.h"
#include "support/prague_time_zone.h"
#include "support/scripted_server.h"
#include "support/wait_until.h"
#include "utils/change_notifier.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/theme.h"
#include "widgets/reports/report_camper_list.h"

namespace {

using testing_support::runTask;
using testing_support::ScriptedReply;
using testing_support::waitUntil;

// Drives a live ReportsScreen through its buttons, rows and setters, and reads the outcome back
// from its widgets, the snack bar and the requests the server recorded. The fixture stores three
// campers in two groups and one event, loads them into the data provider, and points a
// ReportsProvider at the scripted server. Replies have to be scripted before the action that asks
// for them. The screen marks and preselects campers some time after it is pushed, so tests that
// depend on the selection first wait until it is no longer empty.
const QString kJobs = QStringLiteral("/api/v2/reports");

// The primary camper goes into personId and the others into the persons list. An empty list leaves
// aPersons at its default instead of assigning an empty one.
std::shared_ptr<Event> storedEvent(qint64 id, qint64 primary, const char* points, const char* date,
                                   QList<EventPerson> persons = {}) {
  auto e = std::make_shared<Event>();
  e->nId = id;
  e->personId = primary;
  e->points = QString::fromLatin1(points);
  e->dtTimeStamp = EventTimestamp{QString::fromLatin1(date)};
  if (!persons.isEmpty()) e->aPersons = persons;
  return e;
}

// No points (nullopt) and 0.0 are different entries: the first leaves the camper with the event's
// own points, the second is an explicit zero. In the stored 5-point event that gives camper 3 five
// points and camper 2 none.
EventPerson listed(qint64 id, std::optional<double> points) {
  EventPerson p;
  p.personId = id;
  p.points = points;
  return p;
}

class ReportsScreenTest : public diary_test::DiaryScreensEnv {
 protected:
  void SetUp() override {
    DiaryScreensEnv::SetUp();
    runTask(deviceInfo.init());
    // Placed in the same store that auth was built over, so the tests need no sign-in step.
    secure.values().insert(QStringLiteral("access_token"), QStringLiteral("token"));
    api = std::make_unique<ApiService>(&auth, &deviceInfo, server.baseUrl());
    reports = std::make_unique<ReportsProvider>(api.get());
    // The default answer is an empty job list. A later on() for the same method and path takes its
    // place, which JobTilesAndANonManager relies on.
    server.on("GET", kJobs, ScriptedReply::json(200, Json{{"data", Json::array()}}));

    // camper() receives the group's name, while the group's id is set separately below. The
    // subtitles show the name and the filter goes by the id: 10 lists campers 1 and 2, 20 lists
    // camper 3.
    auto c1 = diary_test::camper(1, "Ada", "A", "Vlci");
    auto c2 = diary_test::camper(2, "Bob", "B", "Vlci");
    auto c3 = diary_test::camper(3, "Cyril", "C", "Lišky");
    c1->nGroupId = 10;
    c2->nGroupId = 10;
    c3->nGroupId = 20;
    runTask(database.saveCampers({c1, c2, c3}));
    auto wolves = std::make_shared<Group>(Group{10, QStringLiteral("Vlci"), QStringLiteral("V")});
    auto foxes = std::make_shared<Group>(Group{20, QStringLiteral("Lišky"), QStringLiteral("L")});
    runTask(database.saveGroups({wolves, foxes}));
    // Camper 2 is listed with 0 of his own in a 5-point event; camper 3 earns the event's 5.
    runTask(database.saveEvents({
        storedEvent(100, 1, "5", "2024-07-15T23:59:59", {listed(2, 0.0), listed(3, std::nullopt)}),
    }));
    // Loading comes last because the provider has to pick up the campers, groups and event saved
    // just above.
    runTask(data->loadData());
  }
  // reports was given a raw pointer to api, so it goes first, and both go before the base takes
  // down its own objects.
  void TearDown() override {
    reports.reset();
    api.reset();
    DiaryScreensEnv::TearDown();
  }
  // Pushes a new screen and remembers it in the screen member. It returns at once, before the
  // preselection has run.
  ReportsScreen* open(bool manager = true) {
    ReportsScreen::Services s;
    s.data = data.get();
    s.reports = reports.get();
    s.downloads = &downloads;
    // Captured by value, because the screen calls this long after open() and its parameter are
    // gone.
    s.isManager = [manager] { return manager; };
    // Stands in for the date dialog: it records the limits it was offered and answers at once with
    // whatever picked holds. A test therefore sets picked before it calls pickRange(); left empty,
    // it answers that no range was chosen.
    s.pickRange = [this](QWidget*,
                         DateRangePickerOptions options) -> QCoro::Task<std::optional<DayRange>> {
      bounds = options;
      co_return picked;
    };
    screen = push(new ReportsScreen(s));
    return screen;
  }
  // Looks through the whole window rather than the page and takes the last bar found; without a
  // bar the text is empty.
  QString snack() const {
    const QList<SnackBar*> bars = window->findChildren<SnackBar*>();
    return bars.isEmpty() ? QString() : bars.last()->text();
  }

  testing_support::ScriptedServer server;
  AuthService auth{&secure};
  DeviceInfoService deviceInfo;
  std::unique_ptr<ApiService> api;
  std::unique_ptr<ReportsProvider> reports;
  // Holds a pointer to auth, so it is declared after it and destroyed before it.
  ReportDownloadService downloads{&auth};
  // Turns null by itself once the navigator has deleted the page, so it never dangles after a pop.
  QPointer<ReportsScreen> screen;
  std::optional<DayRange> picked;
  // Empty until the picker has been asked for a range, so it may be read only after pickRange().
  std::optional<DateRangePickerOptions> bounds;
};

// Camper 1 owns the event and camper 3 inherits its 5 points, so both are preselected; camper 2
// has an explicit 0 and is marked instead.
TEST_F(ReportsScreenTest, MarksCampersWithoutPointsAndPreselectsTheOthersOnce) {
  // The event lies one second before midnight, so the day it belongs to hangs on the local time
  // zone. Pinning the zone before the screen opens keeps the edge of the range the same on every
  // machine.
  testing_support::PragueTimeZone prague;
  open();
  ASSERT_TRUE(waitUntil([&] { return !screen->selection().isEmpty(); }));
  EXPECT_EQ(screen->selection(), (QList<qint64>{1, 3}));
  EXPECT_EQ(screen->campersWithoutPoints(), (QSet<qint64>{2}));
  EXPECT_EQ(screen->camperSubtitles(), (QStringList{"Vlci", "Vlci • bez událostí", "Lišky"}));

  // A custom range of 1.7.–15.7.2024 keeps the event of 15 July 23:59:59; 2.7.–14.7. does not.
  // Neither preselects again.
  screen->clearSelection();
  screen->setCustomPeriod(true);
  EXPECT_FALSE(screen->generateButton()->isEnabled());  // no range yet
  // The range ends a day before the event, so the marking grows from camper 2 to all three.
  picked = DayRange{QDate(2024, 7, 2), QDate(2024, 7, 14)};
  runTask(screen->pickRange());
  EXPECT_EQ(bounds->firstDay, QDate(2000, 1, 1));
  EXPECT_EQ(bounds->lastDay, QDate::currentDate().addDays(365));
  EXPECT_EQ(screen->campersWithoutPoints(), (QSet<qint64>{1, 2, 3}));
  picked = DayRange{QDate(2024, 7, 1), QDate(2024, 7, 15)};
  runTask(screen->pickRange());
  EXPECT_EQ(screen->campersWithoutPoints(), (QSet<qint64>{2}));
  EXPECT_EQ(screen->periodLabel()->text(), QStringLiteral("1.7.2024 – 15.7.2024"));
  // Nothing is expected to happen here, so there is no condition to wait for. The pause gives a
  // late preselection the time to show itself.
  QTest::qWait(20);
  EXPECT_TRUE(screen->selection().isEmpty());
}

TEST_F(ReportsScreenTest, SelectAllUnderAFilterAndTheGenerateButton) {
  open();
  ASSERT_TRUE(waitUntil([&] { return !screen->selection().isEmpty(); }));
  screen->clearSelection();
  EXPECT_FALSE(screen->generateButton()->isEnabled());
  // Camper 3 belongs to group 20 and is hidden by the filter set next. Its tick must survive that,
  // and it stays first because the selection keeps the order of ticking: 3, then 1 and 2 from
  // selecting all listed.
  screen->setSelected(3, true);
  screen->setGroupFilter(10);
  EXPECT_EQ(screen->listedCampers()->rowCount(), 2);
  screen->selectAllListed();
  EXPECT_EQ(screen->selection(), (QList<qint64>{3, 1, 2}));
  EXPECT_EQ(screen->generateButton()->text(), QStringLiteral("Vygenerovat vysvědčení (3)"));
  EXPECT_TRUE(screen->generateButton()->isEnabled());
  screen->clearSelection();  // hidden campers too
  EXPECT_TRUE(screen->selection().isEmpty());

  // A click on a row ticks that camper, a second one unticks it; Space on the row does the same.
  QListView* list = screen->camperList();
  // The filter for group 10 is still on, so the rows are campers 1 and 2 and row 1 is camper 2.
  // The check of the id below guards that assumption before the clicks depend on it.
  const QModelIndex first = list->model()->index(1, 0);
  ASSERT_EQ(first.data(ReportCamperModel::IdRole).toLongLong(), 2);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(first).center());
  EXPECT_EQ(screen->selection(), (QList<qint64>{2}));
  EXPECT_EQ(first.data(Qt::CheckStateRole).toInt(), Qt::Checked);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(first).center());
  EXPECT_TRUE(screen->selection().isEmpty());
  // Space acts on the current row. Making the row current must not tick it by itself, or the key
  // press would untick it again and leave the selection empty.
  list->setCurrentIndex(first);
  QTest::keyClick(list, Qt::Key_Space);
  EXPECT_EQ(screen->selection(), (QList<qint64>{2}));
  EXPECT_EQ(screen->generateButton()->text(), QStringLiteral("Vygenerovat vysvědčení (1)"));
}

TEST_F(ReportsScreenTest, GeneratingSendsTheRangeAndEmptiesTheSelection) {
  // Holds the server's reply back until the test sets it to true. That freezes the screen in its
  // creating state, so the disabled button and its ring can be checked without a race.
  bool answer = false;
  server.on("POST", kJobs, [&](const testing_support::RecordedRequest&) {
    ScriptedReply r =
        ScriptedReply::json(201, Json{{"data", {{"nId", 9}, {"status", "queued"}, {"total", 2}}}});
    r.readyWhen = [&answer] { return answer; };
    return r;
  });
  // Scripted up front, because polling starts as soon as the new job is known and may ask for job
  // 9.
  server.on("GET", QStringLiteral("/api/v2/reports/9"),
            ScriptedReply::json(200, Json{{"data", {{"nId", 9}, {"status", "running"}}}}));
  open();
  ASSERT_TRUE(waitUntil([&] { return !screen->selection().isEmpty(); }));
  screen->setCustomPeriod(true);
  screen->setRange(DayRange{QDate(2024, 7, 1), QDate(2024, 7, 15)});
  screen->setFormat(QStringLiteral("pdf"));
  screen->generateButton()->click();
  ASSERT_TRUE(waitUntil([&] { return server.count("POST", kJobs) == 1; }));
  EXPECT_FALSE(screen->generateButton()->isEnabled());  // while creating
  ProgressRing* ring = buttonRing(screen->generateButton());
  ASSERT_NE(ring, nullptr);
  EXPECT_TRUE(ring->isVisibleTo(screen->generateButton()));
  answer = true;
  // The emptied selection is the sign that the creation succeeded; the ring, the count and the
  // snack bar are checked only after it.
  ASSERT_TRUE(waitUntil([&] { return screen->selection().isEmpty(); }));
  EXPECT_FALSE(ring->isVisibleTo(screen->generateButton()));
  EXPECT_EQ(screen->generateButton()->text(), QStringLiteral("Vygenerovat vysvědčení (0)"));
  // The text of the body is compared, not its parsed values, so the order of the keys and of the
  // ids counts too. The ids are the preselected 1 and 3, and both days of the range are sent as
  // given.
  const Json body = server.requestsTo("POST", kJobs)[0].json();
  EXPECT_EQ(
      body.dump(),
      R"({"personIds":[1,3],"onlyUsers":true,"dateFrom":"2024-07-01","dateTo":"2024-07-15","format":"pdf"})");
  EXPECT_EQ(snack(), QStringLiteral("Generování vysvědčení bylo zařazeno do fronty"));
  EXPECT_EQ(screen->jobTitles(), (QStringList{"Čeká ve frontě"}));
  EXPECT_TRUE(reports->pollTimer().isActive());
}

TEST_F(ReportsScreenTest, TheJobPollsRedrawsDoNotRepeatTheMarking) {
  open();
  ASSERT_TRUE(waitUntil([&] { return !screen->selection().isEmpty(); }));
  // Taken after the preselection, so the first marking is already counted in it.
  const int runs = screen->markingRuns();
  for (int i = 0; i < 5; ++i) {
    // Does what an answer to a job poll would do: the provider's listeners are told, and the
    // forced repaint then makes the list draw itself at once. Neither may compute the marking
    // again.
    reports->notifyListeners();
    screen->camperList()->viewport()->repaint();
  }
  screen->setGroupFilter(20);
  EXPECT_EQ(screen->markingRuns(), runs);
  // New data is the one thing here that must mark again, and exactly once.
  runTask(data->loadData());
  EXPECT_EQ(screen->markingRuns(), runs + 1);
}

TEST_F(ReportsScreenTest, AChangeOfRoleSwitchesBetweenTheRefusalAndTheManagersView) {
  // Both locals are read by the screen as long as it lives, which is why the test pops the page
  // before it ends.
  ChangeNotifier role;
  bool manager = false;
  ReportsScreen::Services s;
  s.data = data.get();
  s.reports = reports.get();
  // Captured by reference, unlike in open(), so that a later change of the variable is what the
  // screen sees when role notifies it.
  s.isManager = [&manager] { return manager; };
  s.auth = &role;
  screen = push(new ReportsScreen(s));
  ASSERT_NE(screen->noPermissionLabel(), nullptr);
  EXPECT_EQ(screen->generateButton(), nullptr);

  manager = true;
  role.notifyListeners();
  // Checked without waiting: the manager's view has to be there by the time notifyListeners()
  // returns.
  ASSERT_NE(screen->generateButton(), nullptr);
  EXPECT_TRUE(screen->generateButton()->isVisibleTo(screen));
  // The label still exists and is merely hidden, so the two views are swapped by visibility.
  EXPECT_FALSE(screen->noPermissionLabel()->isVisibleTo(screen));
  ASSERT_TRUE(waitUntil([&] { return server.count("GET", kJobs) == 1; }));

  manager = false;
  role.notifyListeners();
  EXPECT_TRUE(screen->noPermissionLabel()->isVisibleTo(screen));
  EXPECT_FALSE(screen->generateButton()->isVisibleTo(screen));
  navigator->maybePop();  // before the role it watches goes
  QApplication::processEvents();
}

// A report card that did not arrive may not be ready; one that arrived and that no program here
// opens is fine, and the user learns where it is.
TEST_F(ReportsScreenTest, ADownloadFailureSaysWhatFailed) {
  FakeUrlOpener opener;
  // The opener is installed for the whole process and the fake is a local of this test, so it is
  // taken out again at the end.
  UrlOpener::install(&opener);
  ReportJob done;
  done.nId = 7;
  done.format = QStringLiteral("pdf");
  const QString path = QStringLiteral("/api/v2/reports/7/download");
  open();

  server.on("GET", path, ScriptedReply::text(200, "%PDF-1.4\n", "application/pdf"));
  // The fake still records the address it was asked to open, which is how the test learns where
  // the file was saved.
  opener.succeeds = false;
  runTask(screen->download(done));
  // Fatal on failure, because first() below needs a non-empty list.
  ASSERT_EQ(opener.opened.size(), 1);
  const QString file = QDir::toNativeSeparators(opener.opened.first().toLocalFile());
  EXPECT_EQ(QFileInfo(file).absolutePath(), privateDownloadDir());
  EXPECT_EQ(
      snackBarText(),
      QStringLiteral("Vysvědčení je stažené, ale žádný program ho tu neumí otevřít: ") + file);

  server.on("GET", path, ScriptedReply::json(409, Json{{"error", "not ready"}}));
  runTask(screen->download(done));
  // Still one: the refused download ended before anything was handed to the opener.
  EXPECT_EQ(opener.opened.size(), 1);
  EXPECT_EQ(
      snackBarText(),
      QStringLiteral("Stažení se nezdařilo — vysvědčení možná ještě není hotové nebo vypršelo"));
  UrlOpener::install(nullptr);
}

TEST_F(ReportsScreenTest, JobTilesAndANonManager) {
  // Replaces the empty list from SetUp and must precede open(), which loads the jobs.
  server.on("GET", kJobs,
            ScriptedReply::json(
                200, Json{{"data",
                           {Json{{"nId", 1}, {"status", "failed"}},
                            Json{{"nId", 2}, {"status", "running"}, {"done", 1}, {"total", 3}}}}}));
  open();
  ASSERT_TRUE(waitUntil([&] { return screen->jobTitles().size() == 2; }));
  EXPECT_EQ(screen->jobTitles(), (QStringList{"Generování selhalo", "Generuje se"}));
  // The failed job carries no message of its own and gets the general one; the running job shows
  // done over total, here 1 of 3.
  EXPECT_EQ(screen->jobSubtitles(),
            (QStringList{"Něco se nepovedlo, zkuste to prosím znovu", "1/3"}));
  navigator->maybePop();  // the navigator owns its pages
  QApplication::processEvents();

  open(false);
  ASSERT_NE(screen->noPermissionLabel(), nullptr);
  EXPECT_EQ(screen->noPermissionLabel()->text(),
            QStringLiteral("Nemáte oprávnění zobrazit tuto obrazovku"));
}

// The points switch: its long caption wraps on a phone's width instead of widening the page, a
// click on the caption toggles it, and the request carries the choice; the title and the caption
// follow a live language switch.
// A camper's row is a plain row of the list, no card: a click ticks it and leaves no band behind
// it once the pointer has gone; the row the keyboard moves to takes the focus tint across the row.
TEST_F(ReportsScreenTest, AClickedRowKeepsNoBandAndTheKeyboardsRowIsTinted) {
  open();
  auto* list = screen->findChild<QListView*>(QStringLiteral("camperList"));
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(waitUntil([list] { return list->model()->rowCount() == 3; }));
  QApplication::processEvents();
  const ColorScheme& colors = Theme::instance().colors();
  // The right end of a row, clear of its tick and texts: the row's background.
  const auto background = [list](int row) {
    const QRect rect = list->visualRect(list->model()->index(row, 0));
    return list->viewport()->grab().toImage().pixel(rect.right() - 4, rect.center().y());
  };
  // Camper 3 in row 2 may or may not be preselected by now, so the click is checked against the
  // state before it and not against a fixed one.
  const bool tickedBefore =
      list->model()->index(2, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked;
  const QPoint at = list->visualRect(list->model()->index(2, 0)).center();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
  // Takes the pointer off the list, so a hover tint cannot be mistaken for a band left by the
  // click.
  QTest::mouseMove(window.get(), QPoint(2, 2));
  QApplication::processEvents();
  ASSERT_TRUE(list->hasFocus());
  ASSERT_EQ(list->currentIndex().row(), 2);
  EXPECT_NE(list->model()->index(2, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked,
            tickedBefore);
  EXPECT_EQ(background(2), colors.surface.rgb()) << "a band stays behind the clicked row";

  // Moves from row 2 to row 1. The list must have the focus for this, which the click gave it.
  QTest::keyClick(list, Qt::Key_Up);
  QApplication::processEvents();
  ASSERT_EQ(list->currentIndex().row(), 1);
  EXPECT_NE(background(1), colors.surface.rgb()) << "the keyboard's row shows where it is";
  EXPECT_EQ(background(2), colors.surface.rgb());
}

TEST_F(ReportsScreenTest, ThePointsSwitchWrapsTogglesByItsCaptionAndFollowsTheLanguage) {
  open();
  ASSERT_TRUE(waitUntil([&] { return !screen->selection().isEmpty(); }));
  auto* page = screen->findChild<QScrollArea*>();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(waitUntil([&] { return page->width() <= 480; }));
  // A maximum of 0 means there is nothing to scroll sideways: the long caption has wrapped within
  // the page.
  EXPECT_EQ(page->horizontalScrollBar()->maximum(), 0);
  auto* box = screen->findChild<QCheckBox*>(QStringLiteral("onlyUsers"));
  auto* caption = screen->findChild<QLabel*>(QStringLiteral("onlyUsersCaption"));
  ASSERT_TRUE(box && caption);
  // The smaller side counts, so the box stays at least 24 by 24 for a finger.
  EXPECT_GE(std::min(box->width(), box->height()), 24);
  EXPECT_TRUE(box->isChecked());
  QTest::mouseClick(caption, Qt::LeftButton);
  EXPECT_FALSE(box->isChecked());

  server.on("POST", kJobs,
            ScriptedReply::json(201, Json{{"data", {{"nId", 9}, {"status", "queued"}}}}));
  screen->generateButton()->click();
  ASSERT_TRUE(waitUntil([&] { return server.count("POST", kJobs) == 1; }));
  EXPECT_EQ(server.requestsTo("POST", kJobs)[0].json()["onlyUsers"], false);

  // Searches the labels afresh on each call, so it also finds one that the language switch has
  // replaced.
  const auto shows = [this](const QString& text) {
    for (const QLabel* label : screen->findChildren<QLabel*>()) {
      if (label->text() == text && label->isVisibleTo(screen)) return true;
    }
    return false;
  };
  AppLocalizations::setLocale(QStringLiteral("en"));
  EXPECT_TRUE(waitUntil([&] { return shows(QStringLiteral("Report cards")); }));
  // These are the same widgets that were looked up before the switch, so they have to be
  // translated in place.
  EXPECT_EQ(caption->text(), QStringLiteral("Count only user-awarded points"));
  EXPECT_EQ(box->accessibleName(), caption->text());
  // The language is shared by the whole process; this checks the way back and leaves Czech for the
  // tests that follow.
  AppLocalizations::setLocale(QStringLiteral("cs"));
  EXPECT_TRUE(waitUntil([&] { return shows(QStringLiteral("Vysvědčení")); }));
}

}  // namespace
