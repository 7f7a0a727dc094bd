/*
 * Delays each incoming link on a timer and then gives it to the handler. Separately it keeps one
 * pending location with its host, which are written together and taken together, so that a
 * location is never matched against the host of an earlier link.
 */
#include "deep_link_controller.h"

#include <QTimer>
#include <utility>

#include "deep_link_handler.h"
#include "platform/app_links/incoming_link_source.h"

DeepLinkController::DeepLinkController()
    : DeepLinkController(IncomingLinkSource::instance(), Delays{}) {}

// An empty handler is replaced by handleDeepLink, so _schedule can call _handler without a check.
DeepLinkController::DeepLinkController(IncomingLinkSource* source, Delays delays, Handler handler,
                                       QObject* parent)
    : QObject(parent),
      _source(source),
      _delays(delays),
      _handler(handler ? std::move(handler) : Handler(&handleDeepLink)) {}

QCoro::Task<void> DeepLinkController::start() {
  _started = true;
  if (!_source) co_return;
  if (const std::optional<QUrl> initial = _source->initialLink()) {
    _schedule(*initial, _delays.launchLink);
  }
  if (!_subscribed) {
    _subscribed = true;
    connect(_source, &IncomingLinkSource::linkReceived, this,
            [this](const QUrl& link) { _schedule(link, _delays.laterLink); });
    // Failures of the source are ignored on purpose: later links are still handled.
  }
  co_return;
}

void DeepLinkController::_schedule(const QUrl& link, std::chrono::milliseconds delay) {
  // With this as the timer's context, a link still waiting is dropped when the controller is
  // destroyed.
  QTimer::singleShot(delay, this, [this, link] { _handler(link); });
}

std::optional<QString>& pendingDeepLink() {
  static std::optional<QString> link;
  return link;
}

std::optional<QString>& pendingDeepLinkHost() {
  static std::optional<QString> host;
  return host;
}

void rememberDeepLink(QString route, std::optional<QString> host) {
  pendingDeepLink() = std::move(route);
  pendingDeepLinkHost() = std::move(host);
}

std::optional<QString> takePendingDeepLink(const QString& currentHost) {
  // Both values are emptied before the host is compared, so a location for another server is gone
  // after one attempt. The comparison ignores case, as host names do.
  std::optional<QString> link = std::exchange(pendingDeepLink(), std::nullopt);
  const std::optional<QString> host = std::exchange(pendingDeepLinkHost(), std::nullopt);
  if (host && host->compare(currentHost, Qt::CaseInsensitive) != 0) return std::nullopt;
  return link;
}
