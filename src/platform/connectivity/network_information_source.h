#pragma once
// Connectivity from Qt's network information back-end (NetworkManager on Linux), through the
// network module.
//
// "Disconnected" is reported as `none`; any other state as the transport medium in use, `other`
// when the back-end cannot tell. Without a back-end (or without the module) nothing is known, so
// the device counts as connected rather than locking every screen into its offline mode.

#include <memory>

#include "platform/connectivity/connectivity_source.h"

namespace net {
class NetworkLinkWatch;
}  // namespace net

class NetworkInformationSource : public ConnectivitySource {
  Q_OBJECT
 public:
  explicit NetworkInformationSource(QObject* parent = nullptr);
  ~NetworkInformationSource() override;

  QCoro::Task<QList<ConnectionType>> checkConnectivity() override;

 private:
  QList<ConnectionType> current() const;

  std::unique_ptr<net::NetworkLinkWatch> _watch;
};
