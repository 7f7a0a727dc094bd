#pragma once
// One flight of a piece of work at a time: while a flight is under way, every further caller waits
// for that same flight and receives its result (or its failure) instead of starting another. Used
// by the queues that several entry points send (the full sync run and a card's retry), so an item
// is never sent twice at once.
//
// The state lives in a shared block, so a flight that outlives its owner still ends cleanly.

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QObject>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class FlightSignal : public QObject {
  Q_OBJECT
 signals:
  void landed();
};

template <class T>
class SingleFlight {
 public:
  bool isRunning() const { return _state->current != nullptr; }

  // Starts `start` unless a flight is under way; either way completes with that flight's outcome.
  QCoro::Task<T> run(std::function<QCoro::Task<T>()> start) {
    const std::shared_ptr<State> state = _state;
    if (std::shared_ptr<Flight> flight = state->current) {
      if (!flight->done) co_await qCoro(&flight->signal, &FlightSignal::landed);
      if (flight->error) std::rethrow_exception(flight->error);
      co_return *flight->value;
    }
    auto flight = std::make_shared<Flight>();
    state->current = flight;
    try {
      flight->value = co_await start();
    } catch (...) {
      flight->error = std::current_exception();
    }
    flight->done = true;
    if (state->current == flight) state->current.reset();
    emit flight->signal.landed();
    if (flight->error) std::rethrow_exception(flight->error);
    co_return *flight->value;
  }

 private:
  struct Flight {
    FlightSignal signal;
    bool done = false;
    std::optional<T> value;
    std::exception_ptr error;
  };
  struct State {
    std::shared_ptr<Flight> current;
  };
  std::shared_ptr<State> _state = std::make_shared<State>();
};
