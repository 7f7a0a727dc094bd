#include "platform/connectivity/fake_connectivity_source.h"

#include <QCoro/QCoroSignal>
#include <stdexcept>

QCoro::Task<QList<ConnectionType>> FakeConnectivitySource::checkConnectivity() {
  ++_checks;
  if (_hold) co_await qCoro(this, &FakeConnectivitySource::released);
  if (_failing) throw std::runtime_error("connectivity check failed");
  // A copy: GCC 12 moves from a member named in co_return, which would empty the answer.
  const QList<ConnectionType> answer = _answer;
  co_return answer;
}
