#pragma once
// What the platform reports about the device's network connections.
//
// A source answers the current connection types on request and announces every change. It says only
// which kinds of interface are up, never whether a given server can be reached. `none` is reported
// when the device is known to be offline.

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <memory>

enum class ConnectionType { none, wifi, ethernet, mobile, bluetooth, vpn, other };

class ConnectivitySource : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

  virtual QCoro::Task<QList<ConnectionType>> checkConnectivity() = 0;

 signals:
  void connectivityChanged(const QList<ConnectionType>& types);
};

// The platform's source (over QNetworkInformation).
std::unique_ptr<ConnectivitySource> createPlatformConnectivitySource();
