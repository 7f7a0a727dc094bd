#pragma once
// Connectivity from Qt's network information back-end (NetworkManager on Linux).
//
// "Disconnected" is reported as `none`; any other state as the transport medium in use, `other`
// when the back-end cannot tell. Without a back-end nothing is known, so the device counts as
// connected rather than locking every screen into its offline mode.

#include "platform/connectivity/connectivity_source.h"

class NetworkInformationSource : public ConnectivitySource {
  Q_OBJECT
 public:
  explicit NetworkInformationSource(QObject* parent = nullptr);

  QCoro::Task<QList<ConnectionType>> checkConnectivity() override;

 private:
  QList<ConnectionType> current() const;

  bool _available = false;
};
