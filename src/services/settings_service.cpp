/*
 * Looks the server address up in QSettings on each call; a missing and an empty value both come
 * back as none.
 */
#include "services/settings_service.h"

#include <QSettings>

QCoro::Task<std::optional<QString>> SettingsService::getServerUrl() {
  QSettings settings;
  const QVariant value = settings.value(QStringLiteral("server_url"));
  if (!value.isValid() || value.toString().isEmpty()) co_return std::nullopt;
  co_return value.toString();
}
