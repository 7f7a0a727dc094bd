#pragma once
// A connectivity source for tests: answers what it was told, optionally only when released, and
// announces changes on request.

#include <optional>

#include "platform/connectivity/connectivity_source.h"

class FakeConnectivitySource : public ConnectivitySource {
  Q_OBJECT
 public:
  explicit FakeConnectivitySource(QList<ConnectionType> answer = {ConnectionType::wifi},
                                  QObject* parent = nullptr)
      : ConnectivitySource(parent), _answer(std::move(answer)) {}

  QCoro::Task<QList<ConnectionType>> checkConnectivity() override;

  void setAnswer(QList<ConnectionType> answer) { _answer = std::move(answer); }
  // While held, checkConnectivity waits until `release`.
  void holdAnswers(bool hold) { _hold = hold; }
  void release() { emit released(); }
  // Makes the next checks fail.
  void setFailing(bool failing) { _failing = failing; }
  int checks() const { return _checks; }
  // Announces a change to whoever listens.
  void change(QList<ConnectionType> types) { emit connectivityChanged(types); }
  int listeners() const { return receivers(SIGNAL(connectivityChanged(QList<ConnectionType>))); }

 signals:
  void released();

 private:
  QList<ConnectionType> _answer;
  bool _hold = false;
  bool _failing = false;
  int _checks = 0;
};
