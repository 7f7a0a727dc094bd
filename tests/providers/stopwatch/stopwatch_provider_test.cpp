// The stopwatch's state holder on a fake monotonic clock, with its real service, boxes and the
// stand-in server: what a timing and a race measure and store, what they ignore, and what a failed
// store or send leaves.

#include <gtest/gtest.h>

#include "models/stopwatch/stopwatch_logic.h"
#include "providers/stopwatch/stopwatch_provider.h"
#include "services/stopwatch/stopwatch_env.h"
#include "support/wait_until.h"
#include "utils/clock.h"
#include "utils/fake_monotonic_clock.h"
#include "utils/monotonic_clock.h"

namespace {

using auth_test::kLeader;
using stopwatch_test::timed;
using testing_support::runTask;

Camper namedCamper(qint64 id, const char* name, const char* surname) {
  Camper c;
  c.nId = id;
  c.sName = QString::fromUtf8(name);
  c.sSurname = QString::fromUtf8(surname);
  return c;
}

class StopwatchHolderTest : public stopwatch_test::StopwatchEnv {
 protected:
  void SetUp() override {
    StopwatchEnv::SetUp();
    Clock::install(&wall);
    holder = std::make_unique<StopwatchProvider>(service.get(), &clock);
    holder->setSignedInPerson([] { return std::optional<qint64>(kLeader.id); });
    QObject::connect(holder.get(), &ChangeNotifier::changed, [this] { ++notified; });
  }
  void TearDown() override {
    holder.reset();
    Clock::install(nullptr);
    StopwatchEnv::TearDown();
  }

  std::shared_ptr<StopwatchEvent> discipline(bool race) {
    runTask(
        holder->createEvent(race ? QStringLiteral("  Štafeta ") : QStringLiteral("Sprint"), race));
    wall.advanceMs(10);
    std::shared_ptr<StopwatchEvent> made = holder->events().first();
    holder->selectEvent(made);
    return made;
  }

  FixedClock wall{QDateTime(QDate(2026, 7, 1), QTime(14, 0))};
  FakeMonotonicClock clock;
  std::unique_ptr<StopwatchProvider> holder;
  int notified = 0;
};

TEST_F(StopwatchHolderTest, ATimingIsTheMonotonicClocksAndTheWallClockMovesNothing) {
  discipline(false);
  holder->selectCamper(namedCamper(20, "Eva", "Nová"));
  holder->startTimer();
  for (const qint64 mark : {60'000'000, 150'500'000, 190'000'000}) {
    clock.advanceMicroseconds(mark - holder->lapSplits().value(holder->lapSplits().size() - 1, 0));
    holder->recordLap();
  }
  wall.advanceMs(3'600'000);  // the wall clock set an hour on meanwhile
  clock.advanceMicroseconds((62 * 60 + 3) * 1'000'000LL + 456'789 - 190'000'000);
  holder->tick();
  EXPECT_EQ(formatStopwatchElapsed(holder->elapsedMicroseconds()), QStringLiteral("1:02:03.45"));
  holder->stopTimer();
  clock.advanceMs(5000);  // stopped: nothing more counts
  holder->tick();
  EXPECT_EQ(holder->elapsedMicroseconds(), 3'723'456'789);

  const StopwatchSyncResult saved = runTask(holder->saveAndReset());
  EXPECT_FALSE(saved.hasErrors());
  ASSERT_EQ(holder->results().size(), 1);
  const auto& result = holder->results().first();
  EXPECT_EQ(result->elapsedMilliseconds, 3'723'456);
  EXPECT_EQ(result->lapTimes, (QList<qint64>{60'000, 150'500, 190'000}));
  EXPECT_EQ(stopwatchLapDurations(result->lapTimes), (QList<qint64>{60'000, 90'500, 39'500}));
  EXPECT_EQ(result->camperName, QStringLiteral("Eva Nová"));
  EXPECT_EQ(result->measuredBy, kLeader.id);
  EXPECT_EQ(posted(), QStringList{"20:3723456"});
  EXPECT_EQ(holder->state(), StopwatchTimerState::idle);
  EXPECT_EQ(holder->elapsedMicroseconds(), 0);
}

TEST_F(StopwatchHolderTest, WhatIsIgnoredChangesNothingAndTellsNobody) {
  const int before = notified;
  EXPECT_FALSE(runTask(holder->saveAndReset()).hasErrors());  // no discipline, no camper
  holder->recordLap();                                        // not running
  holder->tick();
  EXPECT_EQ(notified, before);

  discipline(false);
  holder->selectCamper(namedCamper(20, "Eva", "Nová"));
  holder->startTimer();
  holder->stopTimer();
  holder->selectEvent(holder->activeEvent());
  const int selected = notified;
  EXPECT_FALSE(runTask(holder->saveAndReset()).hasErrors());  // the camper went with the reset
  EXPECT_EQ(notified, selected);
  EXPECT_EQ(posts(), 0);

  discipline(true);
  holder->startRace();
  clock.advanceMs(1000);
  holder->recordLap();  // a race has no laps
  EXPECT_TRUE(holder->lapSplits().isEmpty());
}

TEST_F(StopwatchHolderTest, ARaceKeepsTheFirstTapAndSavesEveryFinisher) {
  const auto race = discipline(true);
  const Camper eva = namedCamper(20, "Eva", "Nová");
  const Camper jan = namedCamper(21, "Jan", "Starý");
  const Camper gone = namedCamper(22, "Petr", "Malý");
  holder->setRaceParticipants({20, 21, 22, 23});
  holder->finishParticipant(eva);  // before the start
  holder->startRace();
  clock.advanceMs(61'000);
  holder->finishParticipant(gone);
  clock.advanceMicroseconds(1'999'999);
  holder->finishParticipant(eva);
  clock.advanceMs(3000);
  holder->finishParticipant(eva);  // a second tap
  holder->stopRace();
  holder->finishParticipant(jan);  // after the stop
  EXPECT_EQ(holder->finishMsOf(20), 62'999);
  EXPECT_EQ(holder->finishMsOf(21), std::nullopt);

  // Petr left the camper list during the race (a sync): he is saved all the same, under the name
  // he finished with.
  runTask(
      holder->saveRaceResults(selectStopwatchRaceParticipants({eva, jan}, race->participantIds)));
  QStringList saved;
  for (const auto& r : holder->results())
    saved << r->camperName + u'=' + QString::number(r->elapsedMilliseconds);
  EXPECT_EQ(saved, (QStringList{"Petr Malý=61000", "Eva Nová=62999"}));
  EXPECT_EQ(posted(), (QStringList{"20:62999", "22:61000"})) << "the participants first";
  EXPECT_EQ(holder->state(), StopwatchTimerState::idle);
  EXPECT_FALSE(holder->raceStarted());
  EXPECT_TRUE(holder->raceFinishes().isEmpty());

  // A race ended with nobody through stores nothing.
  holder->startRace();
  holder->stopRace();
  runTask(holder->saveRaceResults({eva, jan}));
  EXPECT_EQ(holder->results().size(), 2);
  EXPECT_EQ(holder->lastSyncError(), std::nullopt);
  EXPECT_EQ(holder->state(), StopwatchTimerState::idle);
}

TEST_F(StopwatchHolderTest, AFailedSendKeepsTheResultAndAFailedStoreKeepsTheTiming) {
  discipline(false);
  server.stop();
  holder->selectCamper(namedCamper(20, "Eva", "Nová"));
  holder->startTimer();
  clock.advanceMs(12'340);
  holder->stopTimer();
  runTask(holder->saveAndReset());
  ASSERT_TRUE(holder->lastSyncError().has_value());
  EXPECT_EQ(holder->results().size(), 1);
  EXPECT_FALSE(holder->results().first()->synced);
  EXPECT_EQ(holder->pendingCount(), 1);

  // The box cannot take the next one: nothing is lost, the timing waits for another save.
  holder->selectCamper(namedCamper(21, "Jan", "Starý"));
  holder->startTimer();
  clock.advanceMs(5000);
  holder->stopTimer();
  openedBox<StopwatchResult>(DatabaseService::kStopwatchResultsBox)->close();
  EXPECT_ANY_THROW(runTask(holder->saveAndReset()));
  EXPECT_FALSE(holder->isSaving());
  EXPECT_EQ(holder->state(), StopwatchTimerState::stopped);
  EXPECT_EQ(holder->selectedCamper()->nId, 21);
  EXPECT_EQ(holder->elapsedMicroseconds(), 5'000'000);
}

// While the question about the previous user's changes is open, the pending-changes card's retry
// and a save send nothing: the queue may hold that user's times.
TEST_F(StopwatchHolderTest, AnUnansweredUserSwitchHoldsTheRetryAndTheSaves) {
  discipline(false);
  store(timed("100", 6, 40000));
  bool switched = true;
  holder->setHold([&switched] { return switched; });
  runTask(holder->syncPending());
  holder->selectCamper(namedCamper(20, "Eva", "Nová"));
  holder->startTimer();
  clock.advanceMs(1000);
  holder->stopTimer();
  runTask(holder->saveAndReset());
  EXPECT_EQ(posts(), 0);
  EXPECT_EQ(holder->state(), StopwatchTimerState::idle);
  EXPECT_EQ(holder->pendingCount(), 2);
  switched = false;
  EXPECT_FALSE(runTask(holder->syncPending()).hasErrors());
  EXPECT_EQ(posts(), 2);
}

// The save's send may take long; a timing started meanwhile is not the saved one.
TEST_F(StopwatchHolderTest, ATimingStartedWhileASaveSendsIsKept) {
  discipline(false);
  holder->selectCamper(namedCamper(20, "Eva", "Nová"));
  holder->startTimer();
  holder->stopTimer();
  server.holdAnswers(QStringLiteral("/api/v2/stopwatch"));
  auto saving = holder->saveAndReset();
  ASSERT_TRUE(testing_support::waitUntil([this] { return server.heldCount() == 1; }));
  EXPECT_EQ(holder->results().size(), 1);
  holder->selectCamper(namedCamper(21, "Jan", "Starý"));
  holder->startTimer();
  server.releaseHeld();
  runTask(std::move(saving));
  EXPECT_EQ(holder->state(), StopwatchTimerState::running);
  EXPECT_EQ(holder->selectedCamper()->nId, 21);
  EXPECT_EQ(posted(), QStringList{"20:0"});
}

// A race whose store fails says so and keeps the finishes for another save.
TEST_F(StopwatchHolderTest, ARaceWhoseStoreFailsKeepsEveryFinish) {
  const auto race = discipline(true);
  const Camper eva = namedCamper(20, "Eva", "Nová");
  const Camper jan = namedCamper(21, "Jan", "Starý");
  holder->setRaceParticipants({20, 21});
  holder->startRace();
  clock.advanceMs(1000);
  holder->finishParticipant(eva);
  clock.advanceMs(1000);
  holder->finishParticipant(jan);
  holder->stopRace();
  openedBox<StopwatchResult>(DatabaseService::kStopwatchResultsBox)->close();
  EXPECT_ANY_THROW(runTask(holder->saveRaceResults({eva, jan})));
  EXPECT_FALSE(holder->isSaving());
  EXPECT_EQ(holder->state(), StopwatchTimerState::stopped);
  EXPECT_EQ(holder->raceFinishes().size(), 2);
  EXPECT_EQ(holder->finishMsOf(21), 2000);
  EXPECT_EQ(posts(), 0);
}

TEST_F(StopwatchHolderTest, DeletingADisciplineTakesItsUnsentResultsAndTheTiming) {
  const auto first = discipline(false);
  server.stop();
  holder->selectCamper(namedCamper(20, "Eva", "Nová"));
  holder->startTimer();
  holder->stopTimer();
  runTask(holder->saveAndReset());
  EXPECT_EQ(holder->pendingCount(), 1);
  holder->selectCamper(namedCamper(21, "Jan", "Starý"));
  holder->startTimer();
  runTask(holder->deleteEvent(first->id));
  EXPECT_EQ(holder->activeEvent(), nullptr);
  EXPECT_EQ(holder->state(), StopwatchTimerState::idle);
  EXPECT_TRUE(holder->events().isEmpty());
  EXPECT_EQ(holder->pendingCount(), 0);
  EXPECT_EQ(DatabaseService::countUnsyncedStopwatchResults(), 0);
}

}  // namespace
