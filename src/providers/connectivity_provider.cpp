/*
 * Turns the source's lists of connection types into one online flag and announces it to the
 * listeners. The constructor spawns the first check; its answer is forced through, and only then
 * is the change signal connected, so both paths meet in the same update step.
 */
#include "providers/connectivity_provider.h"

#include <QDebug>
#include <QPointer>

#include "utils/spawn.h"

ConnectivityProvider::ConnectivityProvider(std::unique_ptr<ConnectivitySource> source,
                                           QObject* parent)
    : ChangeNotifier(parent), _source(std::move(source)) {
  spawn(_init(), QStringLiteral("ConnectivityProvider"), ErrorKind::caught);
}

ConnectivityProvider::~ConnectivityProvider() { dispose(); }

bool ConnectivityProvider::isOnlineFor(const QList<ConnectionType>& types) {
  for (ConnectionType type : types) {
    if (type != ConnectionType::none) return true;
  }
  return false;
}

QCoro::Task<void> ConnectivityProvider::_init() {
  // The coroutine can outlive this object, so after the await the guard is tested before any
  // member is read, `_disposed` included.
  QPointer<ConnectivityProvider> self(this);
  ConnectivitySource* source = _source.get();
  try {
    const QList<ConnectionType> types = co_await source->checkConnectivity();
    if (!self || _disposed) co_return;
    _update(types, true);
  } catch (...) {
    // Without a first answer the device keeps counting as online; changes still come through below.
    if (!self || _disposed) co_return;
    qWarning().noquote() << QStringLiteral("Connectivity check failed: ") +
                                exceptionText(std::current_exception());
  }
  // Reached after a failed check too, unless the object is gone or disposed by then.
  _subscription = connect(source, &ConnectivitySource::connectivityChanged, this,
                          [this](const QList<ConnectionType>& types) { _update(types, false); });
}

void ConnectivityProvider::_update(const QList<ConnectionType>& types, bool force) {
  const bool online = isOnlineFor(types);
  // A later switch from one real connection type to another leaves the flag true and ends here
  // without a notification.
  if (!force && online == _isOnline) return;
  _isOnline = online;
  notifyListeners();
}

void ConnectivityProvider::dispose() {
  if (_disposed) return;
  _disposed = true;
  if (_subscription) disconnect(_subscription);
  // Releasing the listeners: nobody is told of anything after this.
  disconnect(this, &ChangeNotifier::changed, nullptr, nullptr);
}
