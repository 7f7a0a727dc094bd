#pragma once
// The application's own settings in the preference store: the server, the selected year, theme and
// language, the dashboard's quick actions and the server's policies for them and for the games, the
// QR scanning options, push content sync, the social feed's origin filter and the world explorer's
// options.
//
// Holds no state: each operation takes the shared preference store, reads or writes its one key and
// completes, so any number of instances can be used side by side. Getters answer the key's default
// when it is absent. Store failures are passed on unchanged; a malformed stored server map fails
// its getter and is left as it is.

#include <QCoro/QCoroTask>
#include <QList>
#include <QLocale>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

#include "models/theme_mode.h"

class SettingsService {
 public:
  SettingsService() = default;

  // The keys of every dashboard quick action, in the dashboard's order.
  static const QStringList& allQuickActionKeys();

  // None when no server has been chosen (an empty stored text counts as none).
  QCoro::Task<std::optional<QString>> getServerUrl();
  // None removes the key.
  QCoro::Task<void> setServerUrl(std::optional<QString> url);

  // The current local year when never stored; none (all years) when stored as 0.
  QCoro::Task<std::optional<int>> getSelectedYear();
  // None is stored as 0.
  QCoro::Task<void> setSelectedYear(std::optional<int> year);
  // From the current local year down to 2020, newest first. Does not touch the store.
  QList<int> getAvailableYears() const;

  // "light" and "dark" read as such; anything else, absence included, is the system mode.
  QCoro::Task<ThemeMode> getThemeMode();
  QCoro::Task<void> setThemeMode(ThemeMode mode);

  // Only the language is kept; none (follow the system) for an absent or empty code. None removes
  // the key.
  QCoro::Task<std::optional<QLocale>> getLocale();
  QCoro::Task<void> setLocale(std::optional<QLocale> locale);

  // Sets of quick action keys, kept in their order, without repeats.
  QCoro::Task<QStringList> getVisibleQuickActions();
  QCoro::Task<void> setVisibleQuickActions(QStringList keys);
  QCoro::Task<QStringList> getQuickActionsUserOverrides();
  QCoro::Task<void> setQuickActionsUserOverrides(QStringList keys);

  // The server's policies, stored as one JSON object of texts.
  QCoro::Task<QMap<QString, QString>> getQuickActionsServerConfig();
  QCoro::Task<void> setQuickActionsServerConfig(QMap<QString, QString> config);
  QCoro::Task<QMap<QString, QString>> getGamesServerConfig();
  QCoro::Task<void> setGamesServerConfig(QMap<QString, QString> config);

  QCoro::Task<bool> getQrScanLock();
  QCoro::Task<void> setQrScanLock(bool value);
  QCoro::Task<bool> getUseHwScanner();
  QCoro::Task<void> setUseHwScanner(bool value);
  QCoro::Task<bool> getFcmContentSyncEnabled();
  QCoro::Task<void> setFcmContentSyncEnabled(bool value);

  // The name of an origin filter value.
  QCoro::Task<std::optional<QString>> getSocialFeedOriginFilter();
  QCoro::Task<void> setSocialFeedOriginFilter(QString name);

  // None until first saved, which its user tells apart from an empty set.
  QCoro::Task<std::optional<QStringList>> getPoiCategories();
  QCoro::Task<void> setPoiCategories(QStringList categories);
  QCoro::Task<double> getExplorerDebugGpsAccuracy();
  QCoro::Task<void> setExplorerDebugGpsAccuracy(double metres);
  QCoro::Task<double> getExplorerHexOpacity();
  QCoro::Task<void> setExplorerHexOpacity(double opacity);
  QCoro::Task<bool> getExplorerAdminViewAll();
  QCoro::Task<void> setExplorerAdminViewAll(bool value);
  QCoro::Task<int> getExplorerTrailInterval();
  QCoro::Task<void> setExplorerTrailInterval(int seconds);
  QCoro::Task<bool> getExplorerAutoStartTrail();
  QCoro::Task<void> setExplorerAutoStartTrail(bool value);
  // Switches trail recording on once per installation (see the .cpp), then answers the stored
  // choice.
  QCoro::Task<bool> getExplorerTrailEnabled();
  QCoro::Task<void> setExplorerTrailEnabled(bool value);
};

// "system", "light" or "dark".
QString themeModeName(ThemeMode mode);
