// The one-flight guard of a queue that the sync run and a card's retry both send: a send that
// starts while another holds the queue starts nothing and shares that flight's outcome; once the
// flight has landed the next caller starts a new one.

#include <gtest/gtest.h>

#include <QCoro/QCoroSignal>
#include <stdexcept>

#include "services/sync/single_flight.h"
#include "support/run_task.h"

using testing_support::runTask;

namespace {

// A queue whose every send is one request, held until the gate opens.
struct HeldQueue {
  SingleFlight<int> flight;
  FlightSignal gate;  // its `landed` opens the gate
  int requests = 0;
  bool fail = false;

  void open() { emit gate.landed(); }

  QCoro::Task<int> send() {
    return flight.run([this]() -> QCoro::Task<int> {
      ++requests;
      co_await qCoro(&gate, &FlightSignal::landed);
      if (fail) throw std::runtime_error("offline");
      co_return requests;
    });
  }
};

TEST(SingleFlight, ARetryWhileTheRunHoldsTheQueueSendsNothingOfItsOwn) {
  HeldQueue queue;
  QCoro::Task<int> run = queue.send();  // the sync run takes the queue
  ASSERT_TRUE(queue.flight.isRunning());
  QCoro::Task<int> retry = queue.send();  // the card's retry meanwhile
  QCoro::Task<int> again = queue.send();
  EXPECT_EQ(queue.requests, 1);

  queue.open();
  EXPECT_EQ(runTask(std::move(retry)), 1);
  EXPECT_EQ(runTask(std::move(again)), 1);
  EXPECT_EQ(runTask(std::move(run)), 1);
  EXPECT_FALSE(queue.flight.isRunning());

  // Alone, every retry is one request.
  for (int expected = 2; expected <= 3; ++expected) {
    QCoro::Task<int> alone = queue.send();
    queue.open();
    EXPECT_EQ(runTask(std::move(alone)), expected);
  }
  EXPECT_EQ(queue.requests, 3);
}

TEST(SingleFlight, AFailedFlightFailsEveryoneWhoWaitedAndFreesTheQueue) {
  HeldQueue queue;
  queue.fail = true;
  QCoro::Task<int> run = queue.send();
  QCoro::Task<int> retry = queue.send();
  queue.open();
  EXPECT_THROW(runTask(std::move(retry)), std::runtime_error);
  EXPECT_THROW(runTask(std::move(run)), std::runtime_error);
  EXPECT_FALSE(queue.flight.isRunning());
  EXPECT_EQ(queue.requests, 1);

  queue.fail = false;
  QCoro::Task<int> next = queue.send();
  queue.open();
  EXPECT_EQ(runTask(std::move(next)), 2);
}

}  // namespace
