#include "platform/connectivity/fake_connectivity_source.h"

#include <QCoro/QCoroSignal>
#include <stdexcept>

QCoro::Task<QList<ConnectionType>> FakeConnectivitySource::checkConnectivity() {
  ++_checks;
  if (_hold) co_await qCoro(this, &FakeConnectivitySource::released);
  if (_failing) throw std::runtime_error("connectivity check failed");
  co_return _answer;
}
