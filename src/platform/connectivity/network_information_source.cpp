#include "platform/connectivity/network_information_source.h"

#include <QNetworkInformation>

NetworkInformationSource::NetworkInformationSource(QObject* parent) : ConnectivitySource(parent) {
  _available =
      QNetworkInformation::instance() != nullptr ||
      QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
  if (!_available) return;
  QNetworkInformation* info = QNetworkInformation::instance();
  const auto announce = [this] { emit connectivityChanged(current()); };
  connect(info, &QNetworkInformation::reachabilityChanged, this, announce);
  connect(info, &QNetworkInformation::transportMediumChanged, this, announce);
}

QCoro::Task<QList<ConnectionType>> NetworkInformationSource::checkConnectivity() {
  co_return current();
}

QList<ConnectionType> NetworkInformationSource::current() const {
  const QNetworkInformation* info = _available ? QNetworkInformation::instance() : nullptr;
  if (!info) return {ConnectionType::other};
  if (info->reachability() == QNetworkInformation::Reachability::Disconnected) {
    return {ConnectionType::none};
  }
  switch (info->transportMedium()) {
    case QNetworkInformation::TransportMedium::Ethernet:
      return {ConnectionType::ethernet};
    case QNetworkInformation::TransportMedium::WiFi:
      return {ConnectionType::wifi};
    case QNetworkInformation::TransportMedium::Cellular:
      return {ConnectionType::mobile};
    case QNetworkInformation::TransportMedium::Bluetooth:
      return {ConnectionType::bluetooth};
    case QNetworkInformation::TransportMedium::Unknown:
      break;
  }
  return {ConnectionType::other};
}

std::unique_ptr<ConnectivitySource> createPlatformConnectivitySource() {
  return std::make_unique<NetworkInformationSource>();
}
