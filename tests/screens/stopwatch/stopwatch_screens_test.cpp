// The stopwatch's screens over the real state holder, service, boxes and stand-in server (the
// monotonic clock a fake): the list's Start on a running race, the timing screen's controls and
// leaderboard, a tick that repaints the time alone, a save the screen does not outlive, the
// pickers' ticks under a search and the results' attempt rows.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QToolButton>

#include "models/stopwatch/stopwatch_logic.h"
#include "providers/stopwatch/stopwatch_provider.h"
#include "screens/diary/pending_changes_screen.h"
#include "screens/screen_window_env.h"
#include "screens/stopwatch/stopwatch_list_screen.h"
#include "screens/stopwatch/stopwatch_pickers.h"
#include "screens/stopwatch/stopwatch_results_screen.h"
#include "screens/stopwatch/stopwatch_timing_screen.h"
#include "services/stopwatch/stopwatch_env.h"
#include "utils/fake_monotonic_clock.h"
#include "utils/initials.h"
#include "utils/monotonic_clock.h"
#include "widgets/common/dialogs.h"
#include "widgets/stopwatch/stopwatch_views.h"

namespace stopwatch_screens_test {

using auth_test::kLeader;
using screen_test::waitFor;
using testing_support::runTask;

// Names pass through fromUtf8 because the literals hold Czech letters.
Camper camper(qint64 id, const char* name, const char* surname, const char* group = "Vlci") {
  Camper c;
  c.nId = id;
  c.sName = QString::fromUtf8(name);
  c.sSurname = QString::fromUtf8(surname);
  c.sGroupName = QString::fromUtf8(group);
  return c;
}

// Runs the real provider over the environment's service but on a fake clock. Measured time moves
// only by clock.advanceMs(), so the tests can expect exact times.
class StopwatchScreensTest : public screen_test::ScreenWindowEnv<stopwatch_test::StopwatchEnv> {
 protected:
  void SetUp() override {
    StopwatchEnv::SetUp();
    holder = std::make_unique<StopwatchProvider>(service.get(), &clock);
    holder->setSignedInPerson([] { return std::optional<qint64>(kLeader.id); });
    // Gives ids 20 to 25 with surnames S20 to S25, so campers[0] is id 20. storeTime() writes the
    // same names into its results.
    for (qint64 id = 20; id < 26; ++id) {
      campers << camper(id, "Camper", QStringLiteral("S%1").arg(id).toUtf8().constData());
    }
    openWindow();
    showWindow();
  }
  // The window closes first because its screens hold raw pointers to the holder, and the holder
  // goes before the environment whose service it uses.
  void TearDown() override {
    closeWindow();
    holder.reset();
    StopwatchEnv::TearDown();
  }

  // Takes the first of events() as the one just made, so it relies on new disciplines being put in
  // front.
  std::shared_ptr<StopwatchEvent> discipline(bool race, const QString& name = "Sprint") {
    runTask(holder->createEvent(name, race));
    QTest::qWait(2);  // ids are milliseconds
    return holder->events().first();
  }

  // Returns only once the holder has made this discipline the active one, because the tests go on
  // to act on the holder as well as on the screen.
  StopwatchTimingScreen* timing(const std::shared_ptr<StopwatchEvent>& event) {
    StopwatchTimingScreen::Services services;
    services.stopwatch = holder.get();
    services.campers = [this] { return campers; };
    services.open = [this](const QString& location) { opened << location; };
    // Ignores the offered campers and answers with pickedCamper, so a test sets that before it
    // calls pickCamper(). Left unset, it answers like a picker closed without a choice.
    services.pickCamper = [this](QWidget*, QList<Camper>) -> QCoro::Task<std::optional<Camper>> {
      co_return pickedCamper;
    };
    auto* screen = new StopwatchTimingScreen(event->id, services);
    navigator->push(screen);
    EXPECT_TRUE(waitFor(
        [this, event] { return holder->activeEvent() && holder->activeEvent()->id == event->id; }));
    return screen;
  }

  // Puts a finished result straight into the store without timing it. Laps are given as running
  // totals from the start: {3000, 8000} means a lap of 3 s and one of 5 s.
  void storeTime(const QString& eventId, qint64 camperId, qint64 ms, QList<qint64> laps = {}) {
    store(std::make_shared<StopwatchResult>(eventId, camperId,
                                            QStringLiteral("Camper S%1").arg(camperId), ms,
                                            QDateTime::currentDateTime(), true, laps));
  }

  FakeMonotonicClock clock;
  std::unique_ptr<StopwatchProvider> holder;
  QList<Camper> campers;
  std::optional<Camper> pickedCamper;
  QStringList opened;
};

TEST_F(StopwatchScreensTest, StartOnTheActiveRaceGoesBackToItInsteadOfThrowingItAway) {
  const auto race = discipline(true);
  holder->selectEvent(race);
  holder->setRaceParticipants({20, 21});
  holder->startRace();
  // The clock stands 4 s after the start when camper 20 finishes, which gives the 4000 ms checked
  // below.
  clock.advanceMs(4000);
  holder->finishParticipant(campers[0]);

  StopwatchListScreen::Services services;
  services.stopwatch = holder.get();
  services.open = [this](const QString& location) { opened << location; };
  auto* list = new StopwatchListScreen(services);
  navigator->push(list);
  ASSERT_EQ(list->bodyState(), QStringLiteral("list"));
  // On the active race, start() only opens its location. The kept finish of camper 20 shows that
  // the race was not selected anew, which would have lost it.
  list->start(race->id);
  EXPECT_EQ(opened, QStringList{QStringLiteral("/home/stopwatch/") + race->id});
  EXPECT_TRUE(holder->raceStarted());
  EXPECT_EQ(holder->finishMsOf(20), 4000);

  // Another discipline is selected afresh.
  const auto sprint = discipline(false, QStringLiteral("Sprint"));
  // Here start() does select, so the active discipline changes and the holder no longer has a
  // started race.
  list->start(sprint->id);
  EXPECT_EQ(holder->activeEvent()->id, sprint->id);
  EXPECT_FALSE(holder->raceStarted());
}

TEST_F(StopwatchScreensTest, ARaceCountsItsFinishesAndSavesOnlyWithOne) {
  const auto race = discipline(true);
  auto* screen = timing(race);
  EXPECT_FALSE(screen->noParticipants()->isHidden());
  EXPECT_EQ(screen->button("participants")->text(), QStringLiteral("Přidat účastníky"));
  // Four campers of the list and one id whose camper is gone.
  holder->setRaceParticipants({20, 21, 22, 23, 99});
  // The button counts ids, so it says 5, while the list has only the four rows whose camper is
  // known.
  EXPECT_EQ(screen->button("participants")->text(), QStringLiteral("Upravit účastníky (5)"));
  EXPECT_EQ(screen->participantModel()->rowCount(), 4);
  AppLocalizations::setLocale(QStringLiteral("en"));
  screen->button("startRace")->click();
  EXPECT_TRUE(screen->isTicking());
  EXPECT_EQ(screen->button("endRace")->text(), QStringLiteral("End race"));
  clock.advanceMs(65'000);
  const QModelIndex first = screen->participantModel()->index(0);
  // The finish button is reached through its rectangle in the viewport, so the click takes the
  // same path as a user's.
  QTest::mouseClick(screen->participantList()->viewport(), Qt::LeftButton, {},
                    screen->participantList()->finishButtonRect(first).center());
  // The total is again the five ids, including 99, which has no row to finish from.
  EXPECT_EQ(screen->button("endRace")->text(), QStringLiteral("End race (1/5)"));
  EXPECT_EQ(holder->finishMsOf(20), 65'000);
  screen->button("endRace")->click();
  EXPECT_FALSE(screen->isTicking());
  EXPECT_TRUE(screen->button("saveRace")->isEnabled());
  EXPECT_EQ(screen->participantModel()->index(0).data(StopwatchParticipantModel::FinishRole),
            QVariant(qint64(65'000)));
  // Ending the race closes it for those still running: row 1 has no finish and can no longer get
  // one.
  EXPECT_FALSE(
      screen->participantModel()->index(1).data(StopwatchParticipantModel::CanFinishRole).toBool());

  // A second race on the same screen ends without a finish, so it is the finishes that allow
  // saving, not the end of the race.
  holder->discardRace();
  holder->startRace();
  holder->stopRace();
  EXPECT_FALSE(screen->button("saveRace")->isEnabled()) << "nobody finished";
}

TEST_F(StopwatchScreensTest, TheTimingShowsLapsTheFiveBestAndATickRepaintsTheTimeAlone) {
  const auto sprint = discipline(false);
  // Six results, one more than the leaderboard shows, from 10 020 to 10 025 ms. The best is
  // therefore camper 20 with 00:10.02, and the button for all of them is offered with a 6.
  for (qint64 id = 20; id < 26; ++id) storeTime(sprint->id, id, 10'000 + id);
  auto* screen = timing(sprint);
  EXPECT_EQ(screen->leaderboardRows().size(), 5);
  EXPECT_EQ(screen->leaderboardRows().first(), QStringLiteral("Camper S20=00:10.02"));
  EXPECT_EQ(screen->showAllButton()->text(), QStringLiteral("Zobrazit všechny (6)"));
  EXPECT_FALSE(screen->showAllButton()->isHidden());
  screen->showAllButton()->click();
  EXPECT_EQ(opened.last(), QStringLiteral("/home/stopwatch/%1/results").arg(sprint->id));
  EXPECT_EQ(screen->measurementsLabel()->text(), QStringLiteral("6 měření"));

  pickedCamper = camper(20, "Jan ", "Novák");
  runTask(screen->pickCamper());
  screen->button("start")->click();
  // Each step is the length of one lap: 60 s, 90.5 s and 39.5 s, together 190 s. The rows are
  // expected to show these lengths, not the totals of 60, 150.5 and 190 s.
  for (const qint64 step : {60'000, 90'500, 39'500}) {
    clock.advanceMs(step);
    screen->button("lap")->click();
  }
  QStringList laps;
  for (int row = 0; row < screen->lapModel()->rowCount(); ++row) {
    const QModelIndex index = screen->lapModel()->index(row);
    laps << index.data(StopwatchLapModel::OwnRole).toString();
  }
  EXPECT_EQ(laps, (QStringList{"00:39.50", "01:30.50", "01:00.00"})) << "the latest on top";

  // Taken after the last lap, since laps may rebuild the screen and only the tick that follows is
  // being measured.
  const int rebuilds = screen->rebuilds();
  clock.advanceMs(1234);
  // 190 000 + 1234 ms is 191 234 ms, shown as 03:11.23 with the last digit cut. The text changes
  // at the next tick and not when the clock is moved, hence the wait.
  ASSERT_TRUE(waitFor([screen] { return screen->display()->text() == "03:11.23"; }));
  EXPECT_EQ(screen->rebuilds(), rebuilds);
  screen->button("stop")->click();
  EXPECT_FALSE(screen->isTicking());
  // Jan, two blanks, Novák.
  EXPECT_EQ(avatarInitials(holder->selectedCamper()->fullName()), QStringLiteral("JN"));
}

// The laps come below the controls, which keep their place as laps are added: a stop pressed
// right after a lap still lands on "STOP".
TEST_F(StopwatchScreensTest, TheLapsComeBelowTheControlsWhichKeepTheirPlace) {
  const auto sprint = discipline(false);
  auto* screen = timing(sprint);
  pickedCamper = camper(20, "Jan", "Novák");
  runTask(screen->pickCamper());
  screen->button("start")->click();
  auto* laps = screen->findChild<StopwatchLapListView*>();
  ASSERT_NE(laps, nullptr);
  QPushButton* stop = screen->button("stop");
  // Positions are taken relative to the screen, so that widgets with different parents can be
  // compared.
  const auto at = [screen](QWidget* widget) { return widget->mapTo(screen, QPoint(0, 0)); };
  // A new lap only posts its layout work. Without delivering it, the positions read would be those
  // from before the lap.
  const auto settled = [] {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  };
  settled();
  ASSERT_TRUE(stop->isVisible());
  // Measured before the first lap, so a jump caused by the lap list first appearing would be
  // caught too.
  const QPoint stopAt = at(stop);
  for (int lap = 1; lap <= 8; ++lap) {
    SCOPED_TRACE(lap);
    clock.advanceMs(10'000);
    screen->button("lap")->click();
    settled();
    ASSERT_EQ(screen->lapModel()->rowCount(), lap);
    ASSERT_TRUE(laps->isVisible());
    EXPECT_EQ(at(stop), stopAt);
    // The top of the list has to be at or below the bottom edge of the button.
    EXPECT_GE(at(laps).y(), stopAt.y() + stop->height());
  }
}

// A running timing ticks at every frame; the discipline list and the pending changes beneath it
// are made again only when what they list changes, never at a tick.
TEST_F(StopwatchScreensTest, TheListsUnderARunningTimingAreNotMadeAgainAtItsTicks) {
  const auto sprint = discipline(false);
  StopwatchListScreen::Services listServices;
  listServices.stopwatch = holder.get();
  auto* list = new StopwatchListScreen(listServices);
  navigator->push(list);
  PendingChangesScreen::Services pendingServices;
  pendingServices.stopwatch = holder.get();
  auto* pending = new PendingChangesScreen(pendingServices);
  navigator->push(pending);
  // Finds the body the pending screen currently shows. isVisibleTo() asks only about the child
  // within its content, so it still works while the timing screen covers the whole page.
  const auto shownBody = [pending]() -> QWidget* {
    for (QWidget* child :
         pending->content()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
      if (child->isVisibleTo(pending->content())) return child;
    }
    return nullptr;
  };
  // A model reset stands for the discipline list being made again.
  int listResets = 0;
  QObject::connect(list->listView()->model(), &QAbstractItemModel::modelReset, list,
                   [&listResets] { ++listResets; });
  // Counts the holder's notifications. Without proof that the ticks do notify, unchanged lists
  // would show nothing.
  int changes = 0;
  QObject::connect(holder.get(), &ChangeNotifier::changed, list, [&changes] { ++changes; });

  auto* screen = timing(sprint);
  pickedCamper = camper(20, "Jan", "Novák");
  runTask(screen->pickCamper());
  screen->button("start")->click();
  // Lets the work posted by the start finish first, so that it is not counted against the ticks.
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  // A QPointer turns null if the body is deleted, so a new widget that happens to get the same
  // address cannot pass for the old one.
  const QPointer<QWidget> body = shownBody();
  ASSERT_TRUE(body);
  const int resetsBefore = listResets;
  const int changesBefore = changes;
  for (int tick = 1; tick <= 5; ++tick) {
    clock.advanceMs(1000);
    // Waits for every second to be displayed, for example "00:03.00" at the third, so five
    // separate ticks have really been painted.
    ASSERT_TRUE(waitFor([screen, tick] {
      return screen->display()->text() ==
             QStringLiteral("00:%1.00").arg(tick, 2, 10, QLatin1Char('0'));
    }));
  }
  ASSERT_GT(changes, changesBefore) << "the timing ticked";
  EXPECT_EQ(listResets, resetsBefore);
  EXPECT_EQ(shownBody(), body.data());

  // A change of what they list is shown.
  discipline(false, QStringLiteral("Skok"));
  EXPECT_GT(listResets, resetsBefore);
  // If the old body is deleted, data() is null and the wait ends as soon as a new body is shown.
  ASSERT_TRUE(waitFor([&] { return shownBody() != body.data(); }));
}

TEST_F(StopwatchScreensTest, ASaveTellsWhatHappenedAndOutlivesItsScreen) {
  const auto sprint = discipline(false);
  auto* screen = timing(sprint);
  pickedCamper = campers[0];
  runTask(screen->pickCamper());
  screen->button("start")->click();
  clock.advanceMs(9000);
  screen->button("stop")->click();
  // With the server down the result is stored locally only, so the save still succeeds and leaves
  // one pending change.
  server.stop();
  runTask(screen->save());
  EXPECT_EQ(snackBarText(), QStringLiteral("Uloženo offline. Sync při připojení."));
  EXPECT_EQ(holder->pendingCount(), 1);

  // The store fails: the timing stays for another save, and the error is told.
  runTask(screen->pickCamper());
  screen->button("start")->click();
  clock.advanceMs(2000);
  screen->button("stop")->click();
  // Closing the box under the service makes the local store itself fail, unlike the stopped server
  // above, which only delays the sync.
  openedBox<StopwatchResult>(DatabaseService::kStopwatchResultsBox)->close();
  runTask(screen->save());
  EXPECT_TRUE(snackBarText().startsWith(QStringLiteral("Neuloženo: ")))
      << snackBarText().toStdString();
  EXPECT_FALSE(screen->button("save")->isHidden());
  EXPECT_TRUE(screen->button("save")->isVisibleTo(screen));
  // Opens the closed box again, as the last save has to be able to store its result.
  qorm::Qorm().openBox<StopwatchResult>(DatabaseService::kStopwatchResultsBox);

  // Closed while its pass waits for the server: the save completes without it.
  ASSERT_TRUE(server.start());
  // The restarted server need not have its earlier address, so the api is given the current one.
  api->changeServer(server.url().toString());
  server.holdAnswers(QStringLiteral("/api/v2/stopwatch"));
  // No new timing is needed: this saves the one that the failed store left in place.
  auto saving = screen->save();
  // Once the server holds a request, the save is known to be in the middle of its pass, so the
  // screen closes neither too early nor too late.
  ASSERT_TRUE(waitFor([this] { return server.heldCount() == 1; }));
  navigator->maybePop();
  // Widgets released with deleteLater() go only when this event is delivered. Sending it here
  // destroys the closed screen while the save is still waiting.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  server.releaseHeld();
  runTask(std::move(saving));
  // The holder is asked because the screen is gone. Idle and no longer saving means the save ran
  // to its end without it.
  EXPECT_EQ(holder->state(), StopwatchTimerState::idle);
  EXPECT_FALSE(holder->isSaving());
}

TEST_F(StopwatchScreensTest, PickersKeepHiddenTicksAndSelectOnlyWhatTheyShow) {
  QList<Camper> list = campers;
  Camper gone = camper(30, "Ota", "Vypnutý");
  // The disabled camper is ticked from the start, so the label counts two while the picker does
  // not offer him.
  gone.bDisabled = 1;
  list << gone;
  StopwatchRaceParticipantPicker picker(list, {30, 20});
  EXPECT_EQ(picker.countLabel()->text(), QStringLiteral("Vybráno: 2"));
  for (const Camper& offered : picker.offered()) EXPECT_NE(offered.nId, 30);
  // The search ignores case: "s21" finds only the surname S21.
  picker.searchField()->setText(QStringLiteral("s21"));
  ASSERT_EQ(picker.offered().size(), 1);
  // Adds only camper 21. The ticks of 20, hidden by the search, and of 30, not offered at all, are
  // kept.
  picker.selectShown();
  EXPECT_EQ(picker.selected(), (QSet<qint64>{20, 21, 30}));
  picker.searchField()->setText(QString());
  // With the search empty all six enabled campers are shown, so 20 and 21 lose their ticks and 30
  // is out of reach.
  picker.deselectShown();
  EXPECT_EQ(picker.selected(), QSet<qint64>{30}) << "the disabled camper's tick stays";
  EXPECT_EQ(picker.confirmButton()->text(), QStringLiteral("Potvrdit (1 účastníků)"));
  QList<qint64> confirmed;
  QObject::connect(&picker, &StopwatchRaceParticipantPicker::confirmed,
                   [&confirmed](const QList<qint64>& ids) { confirmed = ids; });
  picker.confirmButton()->click();
  EXPECT_EQ(confirmed, QList<qint64>{30});

  StopwatchPersonPicker person(list);
  // A search of blanks filters nothing: of the seven campers given, only the disabled one is
  // missing.
  person.searchField()->setText(QStringLiteral(" "));
  EXPECT_EQ(person.offered().size(), 6);
}

TEST_F(StopwatchScreensTest, ResultsMarkEveryBestAndShowASingleAttemptsLapsOnly) {
  const auto sprint = discipline(false);
  // Camper 20 gets two equal best attempts and a slower one, while camper 21 gets a single faster
  // one. The different lap lists decide which rows can be opened below.
  storeTime(sprint->id, 20, 9000, {4000, 9000});
  storeTime(sprint->id, 20, 9000);
  storeTime(sprint->id, 20, 9500);
  storeTime(sprint->id, 21, 8000, {3000, 8000});
  holder->selectEvent(sprint);
  auto* screen = new StopwatchResultsScreen(holder.get());
  navigator->push(screen);
  ASSERT_EQ(screen->bodyState(), QStringLiteral("list"));
  ASSERT_EQ(screen->model()->rowCount(), 2);
  screen->model()->toggle(0);  // the fastest, one attempt with laps
  QStringList rows;
  for (const auto& row : screen->model()->rows()) rows << row.title + u'|' + row.time;
  EXPECT_EQ(rows,
            (QStringList{"Camper S21|00:08.00", "|00:03.00", "|00:05.00", "Camper S20|00:09.00"}));
  // Camper 20 has moved from row 1 to row 3, pushed down by the two lap rows opened above.
  screen->model()->toggle(3);
  rows.clear();
  for (const auto& row : screen->model()->rows()) {
    // Keeps the attempt rows alone, since the persons and the laps are rows of the same model.
    if (row.kind == StopwatchResultsModel::Kind::attempt) rows << row.title;
  }
  // Both attempts of 9000 ms are marked as best, not just the first, and the one of 9500 ms is
  // not.
  EXPECT_EQ(rows, (QStringList{"Pokus 1 (nejlepší)", "Pokus 2 (nejlepší)", "Pokus 3"}));
  holder->selectEvent(nullptr);
  EXPECT_EQ(screen->bodyState(), QStringLiteral("empty"));
}

TEST_F(StopwatchScreensTest, TheListCreatesOnlyNamedDisciplinesAndDeletesOnlyOnYes) {
  std::optional<bool> answer;
  StopwatchListScreen::Services services;
  services.stopwatch = holder.get();
  // The answer is captured by reference, so the test can change it between calls on the same
  // screen.
  services.confirm = [&answer](QWidget*, ConfirmDialogOptions) -> QCoro::Task<std::optional<bool>> {
    co_return answer;
  };
  auto* list = new StopwatchListScreen(services);
  navigator->push(list);
  EXPECT_EQ(list->bodyState(), QStringLiteral("empty"));

  // Blanks only: the dialog stays open and nothing is made.
  auto created = showStopwatchCreateDialog(list);
  // The dialog's task stays pending while the test works on the overlay; its result is fetched
  // further down with runTask().
  ASSERT_TRUE(waitFor([this] { return overlay() != nullptr; }));
  auto* name = overlay()->findChild<QLineEdit*>(QStringLiteral("eventName"));
  ASSERT_NE(name, nullptr);
  name->setText(QStringLiteral("   "));
  screen_test::button(overlay(), QStringLiteral("Vytvořit"))->click();
  EXPECT_FALSE(overlay()->isFinished());
  // Outer blanks are trimmed and inner ones kept, so " Skok z místa " comes back as "Skok z
  // místa".
  name->setText(QStringLiteral(" Skok z místa "));
  overlay()->findChild<QCheckBox*>(QStringLiteral("raceMode"))->click();
  screen_test::button(overlay(), QStringLiteral("Vytvořit"))->click();
  const std::optional<StopwatchNewEvent> made = runTask(std::move(created));
  ASSERT_TRUE(made.has_value());
  EXPECT_EQ(made->name, QStringLiteral("Skok z místa"));
  EXPECT_TRUE(made->isRaceMode);

  const auto first = discipline(false, QStringLiteral("Sprint"));
  storeTime(first->id, 20, 9000);
  ASSERT_EQ(list->bodyState(), QStringLiteral("list"));
  // An explicit no and a dialog closed without an answer both have to leave the discipline alone.
  for (const std::optional<bool> no : {std::optional<bool>(false), std::optional<bool>()}) {
    answer = no;
    EXPECT_FALSE(runTask(list->confirmDelete(first->id)));
  }
  // Only Sprint is there: the dialog hands back the name and mode but does not create a discipline
  // itself.
  EXPECT_EQ(holder->events().size(), 1);
  answer = true;
  EXPECT_TRUE(runTask(list->confirmDelete(first->id)));
  ASSERT_TRUE(waitFor([this] { return holder->events().isEmpty(); }));
  // Deleting a discipline takes its stored results with it, here the one of 9000 ms.
  EXPECT_TRUE(service->getResultsForEvent(first->id).isEmpty());
  EXPECT_EQ(list->bodyState(), QStringLiteral("empty"));
}

}  // namespace stopwatch_screens_test
