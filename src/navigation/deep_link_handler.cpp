#include "deep_link_handler.h"

#include <QPointer>

#include "app_navigator.h"
#include "config/api_config.h"
#include "config/server_origin.h"
#include "deep_link_controller.h"
#include "l10n/app_localizations.h"
#include "providers/auth/auth_provider.h"
#include "providers/diary/data_provider.h"
#include "providers/health_sync_provider.h"
#include "providers/server_change.h"
#include "providers/settings_provider.h"
#include "registry/app_provider_registry.h"
#include "router.h"
#include "services/auth/auth_service.h"
#include "utils/outside_bounds.h"
#include "utils/spawn.h"
#include "widgets/common/dialogs.h"
#include "widgets/settings/settings_cards.h"

namespace {

// The path's segments, each decoded on its own: an encoded "/" inside a segment stays in it.
// "/a/b/" gives "a", "b" and an empty last segment; an empty path gives none.
// A link's QR code is taken as the scanner takes one: not empty and no longer than a code can be.
// A longer one is refused, never cut: a shortened code would be another code.
bool isQrLinkCode(const QString& code) {
  if (code.isEmpty()) return false;
  if (code.size() <= outside_bounds::kCodeLength) return true;
  qInfo().noquote() << QStringLiteral("[DeepLink] QR code of %1 characters refused (at most %2)")
                           .arg(code.size())
                           .arg(outside_bounds::kCodeLength);
  return false;
}

QStringList decodedSegments(const QUrl& uri) {
  QString path = uri.path(QUrl::FullyEncoded);
  if (path.startsWith(u'/')) path.remove(0, 1);
  if (path.isEmpty()) return {};
  QStringList segments;
  for (const QString& segment : path.split(u'/')) {
    segments << QUrl::fromPercentEncoding(segment.toUtf8());
  }
  return segments;
}

std::optional<DeepLinkTarget> parseHttpsDeepLinkTarget(const QUrl& uri) {
  const QString host = uri.host();
  const QStringList segments = decodedSegments(uri);
  if (segments.size() == 3 && segments[0] == u"event" && segments[1] == u"show") {
    bool ok = false;
    const qint64 id = segments[2].toLongLong(&ok, 10);
    if (!ok) return std::nullopt;
    return EventShowDeepLinkTarget{id, host};
  }
  if (segments.size() == 2 && segments[0] == u"qr") {
    if (!isQrLinkCode(segments[1])) return std::nullopt;
    return QrDeepLinkTarget{segments[1], host};
  }
  if (segments.size() == 3 && segments[0] == u"equipment" && segments[1] == u"scan" &&
      !segments[2].isEmpty()) {
    return EquipmentDeepLinkTarget{segments[2], host};
  }
  return std::nullopt;
}

QString encoded(const QString& code) { return QString::fromLatin1(QUrl::toPercentEncoding(code)); }

// The host of the stored server URL; none without one or when it does not parse.
std::optional<QString> storedServerHost() {
  SettingsProvider* settings = AppProviderRegistry::lookup<SettingsProvider>();
  if (!settings || !settings->serverUrl()) return std::nullopt;
  const std::optional<QString> base = ApiConfig::normalizeBaseUrl(*settings->serverUrl());
  if (!base) return std::nullopt;
  const QUrl url(*base, QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
  return url.host();
}

// The link's own question, with the changes a switch would delete named in it.
QCoro::Task<bool> askDeepLinkServerSwitch(QPointer<AppNavigator> context, QString host,
                                          AccountItemCounts queued) {
  if (!isMounted(context)) co_return false;
  // The server the switch goes to, named as every server is named to the user.
  const QString shown = serverDisplayName(QStringLiteral("https://") + host);
  ConfirmDialogOptions options;
  options.title =
      AppLocalizations::pair(QStringLiteral("Přepnout server?"), QStringLiteral("Switch server?"));
  options.message = settingsDataLossText(
      AppLocalizations::pair(
          QStringLiteral("Tento odkaz je pro jiný server (%1). Chcete se na něj přepnout?")
              .arg(shown),
          QStringLiteral("This link is for a different server (%1). Do you want to switch to it?")
              .arg(shown)),
      queued);
  options.confirmLabel =
      AppLocalizations::pair(QStringLiteral("Přepnout"), QStringLiteral("Switch"));
  options.cancelLabel = AppLocalizations::pair(QStringLiteral("Zrušit"), QStringLiteral("Cancel"));
  // It signs out and forgets this server (with what is queued): not the answer of a stray Return.
  options.destructive = true;
  QCoro::Task<std::optional<bool>> asking = showConfirmDialog(context.data(), std::move(options));
  const std::optional<bool> answer = co_await std::move(asking);
  co_return answer == true && isMounted(context);
}

QCoro::Task<void> confirmServerSwitch(QPointer<AppNavigator> context, QString host, QString route) {
  SettingsProvider* settings = AppProviderRegistry::lookup<SettingsProvider>();
  if (!settings) co_return;
  // The same change as the settings screen's, with the same rule: the old server's queue and
  // cache go, so nothing of them reaches the linked server, then the sign-out (the old server is
  // asked to revoke its refresh token; one that does not answer within the request's time-out
  // is no failed sign-out, only tokens that cannot be forgotten stop the switch here).
  ServerChangeParts parts{AppProviderRegistry::lookup<AuthProvider>(), settings,
                          AppProviderRegistry::lookup<DataProvider>(),
                          AppProviderRegistry::lookup<HealthSyncProvider>(),
                          AppProviderRegistry::lookup<AuthService>()};
  const ServerChangeConfirmation confirm = [context, host](const AccountItemCounts& queued) {
    return askDeepLinkServerSwitch(context, host, queued);
  };
  // Remembered before the server is forgotten: the redirect that follows must find it.
  const std::function<void()> rememberRoute = [route, host] { rememberDeepLink(route, host); };
  QPointer<SettingsProvider> settingsGuard(settings);
  const QPointer<QWidget> where(context.data());
  const QPointer<QWidget> elsewhere(appNavigatorKey());
  const bool left = co_await runServerChange(std::move(parts), ServerChangeQuestion::always,
                                             confirm, where, elsewhere, rememberRoute);
  if (!left || !settingsGuard) co_return;
  co_await settingsGuard->setServer(QStringLiteral("https://") + host);
}

QCoro::Task<void> handleHostAwareRoute(QPointer<AppNavigator> context, std::optional<QString> host,
                                       QString route) {
  if (!host) {
    pushTo(route);
    co_return;
  }
  if (storedServerHost() != host) {
    co_await confirmServerSwitch(context, *host, route);
    co_return;
  }
  AuthProvider* auth = AppProviderRegistry::lookup<AuthProvider>();
  if (!auth || !auth->isAuthenticated()) {
    rememberDeepLink(route, host);
    co_return;
  }
  pushTo(route);
}

}  // namespace

std::optional<DeepLinkTarget> parseDeepLinkTarget(const QUrl& uri) {
  return parseDeepLinkTarget(uri, ApiConfig::webHosts());
}

std::optional<DeepLinkTarget> parseDeepLinkTarget(const QUrl& uri, const QStringList& webHosts) {
  if (!uri.isValid()) return std::nullopt;
  const QString scheme = uri.scheme().toLower();
  if (scheme == u"https") {
    const QString host = uri.host().toLower();
    bool known = false;
    for (const QString& webHost : webHosts) known = known || webHost.toLower() == host;
    if (known) return parseHttpsDeepLinkTarget(uri);
  }
  if (scheme == u"orvik") {
    const QString host = uri.host().toLower();
    const QStringList segments = decodedSegments(uri);
    if (host == u"qr") {
      if (segments.isEmpty() || !isQrLinkCode(segments.first())) return std::nullopt;
      return QrDeepLinkTarget{segments.first(), std::nullopt};
    }
    if (host == u"equipment" || host == u"location") {
      std::optional<QString> code;
      if (!segments.isEmpty() && !segments.last().isEmpty()) code = segments.last();
      return EquipmentDeepLinkTarget{code, std::nullopt};
    }
  }
  return std::nullopt;
}

QString deepLinkRoute(const DeepLinkTarget& target) {
  if (const auto* qr = std::get_if<QrDeepLinkTarget>(&target)) {
    return QStringLiteral("/home/qr-scan/") + encoded(qr->code);
  }
  if (const auto* equipment = std::get_if<EquipmentDeepLinkTarget>(&target)) {
    if (!equipment->code) return QStringLiteral("/home/barcode");
    return QStringLiteral("/home/barcode?code=") + encoded(*equipment->code);
  }
  const auto& event = std::get<EventShowDeepLinkTarget>(target);
  return QStringLiteral("/home/events/") + QString::number(event.eventId);
}

std::optional<QString> deepLinkHost(const DeepLinkTarget& target) {
  return std::visit([](const auto& t) { return t.host; }, target);
}

QCoro::Task<void> openDeepLink(QUrl uri) {
  QPointer<AppNavigator> context = appNavigatorKey();
  if (!context) co_return;
  const std::optional<DeepLinkTarget> target = parseDeepLinkTarget(uri);
  if (!target) co_return;
  co_await handleHostAwareRoute(context, deepLinkHost(*target), deepLinkRoute(*target));
}

void handleDeepLink(const QUrl& uri) {
  spawn(openDeepLink(uri), QStringLiteral("handleDeepLink"), ErrorKind::caught);
}
