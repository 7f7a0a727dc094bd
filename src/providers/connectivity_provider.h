#pragma once
// Whether the device has a network connection, for the offline views and banners.
//
// On creation it asks the source for the current connection types, then subscribes to their
// changes. Online means at least one type is reported and at least one of them is not `none`; until
// the first answer the device counts as online. The first answer is always announced, later ones
// only when the online flag changes. It tells whether an interface is up, not whether the server
// can be reached.

#include <QMetaObject>
#include <memory>

#include "platform/connectivity/connectivity_source.h"
#include "utils/change_notifier.h"

class ConnectivityProvider : public ChangeNotifier {
  Q_OBJECT
 public:
  explicit ConnectivityProvider(
      std::unique_ptr<ConnectivitySource> source = createPlatformConnectivitySource(),
      QObject* parent = nullptr);
  ~ConnectivityProvider() override;

  bool isOnline() const { return _isOnline; }

  // Cancels the subscription (when it has been made) and releases the listeners. Also done on
  // destruction.
  void dispose();

  static bool isOnlineFor(const QList<ConnectionType>& types);

 private:
  QCoro::Task<void> _init();
  void _update(const QList<ConnectionType>& types, bool force);

  std::unique_ptr<ConnectivitySource> _source;
  QMetaObject::Connection _subscription;
  bool _isOnline = true;
  bool _disposed = false;
};
