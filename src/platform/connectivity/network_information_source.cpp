/*
 * Translates the network module's link state into connection types. One watch serves both
 * directions: its callback makes connectivityChanged() carry the state read at that moment, and
 * checkConnectivity() reads the same state on demand.
 */
#include "platform/connectivity/network_information_source.h"

#include "platform/network/network_module_loader.h"

NetworkInformationSource::NetworkInformationSource(QObject* parent) : ConnectivitySource(parent) {
  try {
    _watch = networkModule().watchNetworkLink([this] { emit connectivityChanged(current()); });
  } catch (const std::exception&) {
    // Nothing is known without the module: the device counts as connected.
  }
}

NetworkInformationSource::~NetworkInformationSource() = default;

QCoro::Task<QList<ConnectionType>> NetworkInformationSource::checkConnectivity() {
  co_return current();
}

QList<ConnectionType> NetworkInformationSource::current() const {
  // A failed constructor leaves the watch null, which reads as `unknown` and so ends at `other`,
  // never at `none`.
  switch (_watch ? _watch->current() : net::NetworkLink::unknown) {
    case net::NetworkLink::offline:
      return {ConnectionType::none};
    case net::NetworkLink::ethernet:
      return {ConnectionType::ethernet};
    case net::NetworkLink::wifi:
      return {ConnectionType::wifi};
    case net::NetworkLink::cellular:
      return {ConnectionType::mobile};
    case net::NetworkLink::bluetooth:
      return {ConnectionType::bluetooth};
    case net::NetworkLink::unknown:
    case net::NetworkLink::other:
      break;
  }
  return {ConnectionType::other};
}

std::unique_ptr<ConnectivitySource> createPlatformConnectivitySource() {
  return std::make_unique<NetworkInformationSource>();
}
