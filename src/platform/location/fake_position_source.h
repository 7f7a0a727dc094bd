#pragma once
// The position of tests. A stand-in for tests and the screens tool: the shipped client links none
// of the fakes.

#include "platform/location/position_source.h"

// A source that tests drive.
class FakePositionSource : public PositionSource {
  Q_OBJECT
 public:
  // None: the answer never comes (a dialog left open); a text: the call fails with it.
  std::optional<LocationPermission> permission = LocationPermission::whileInUse;
  std::optional<LocationPermission> afterRequest = LocationPermission::whileInUse;
  QString checkFailure;
  QString requestFailure;
  int requests = 0;
  std::optional<PositionFix> lastKnown;

  ~FakePositionSource() override;

  QCoro::Task<LocationPermission> checkPermission() override;
  QCoro::Task<LocationPermission> requestPermission() override;
  QCoro::Task<std::optional<PositionFix>> lastKnownPosition() override;
  void send(const PositionFix& position) { deliver(position); }
  void fail(const QString& message) { emit error(message); }
  // Answers the held permission calls now, each with "denied" (the dialog was closed).
  void answerHeld();

 protected:
  bool startUpdates() override { return true; }
  void stopUpdates() override {}

 private:
  QCoro::Task<LocationPermission> answer(std::optional<LocationPermission> value, QString failure);
  std::vector<std::coroutine_handle<>> _unanswered;
};
