#pragma once
// The long-lived services and state holders, built once at start-up by hand, in a fixed order, and
// kept for the whole run. No member is ever replaced; a change of server changes the server
// client's base URL in place.
//
// Shared instances: the one ApiService goes to everything that talks to the server; the one
// AuthService to the server client, the error reports (through the user-id getter), the
// AuthProvider, the ChatProvider and the chat socket; the one DatabaseService to the arcade scores,
// the stopwatch, the error reports, the sync and the GameProvider. The QR scan sync belongs to the
// sync service alone.

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <optional>

#include "providers/auth/auth_provider.h"
#include "providers/chat_provider.h"
#include "providers/game_provider.h"
#include "providers/notification_provider.h"
#include "providers/settings_provider.h"
#include "providers/update_provider.h"
#include "push_notification_coordinator.h"
#include "services/api/api_service.h"
#include "services/arcade/arcade_score_service.h"
#include "services/auth/auth_service.h"
#include "services/chat/chat_socket_service.h"
#include "services/diagnostics/device_info_service.h"
#include "services/diagnostics/error_report_service.h"
#include "services/notifications/local_notification_service.h"
#include "services/notifications/push_notification_service.h"
#include "services/stopwatch/stopwatch_service.h"
#include "services/storage/database_service.h"
#include "services/storage/settings_service.h"
#include "services/sync/sync_service.h"
#include "services/update/update_service.h"
#include "services/word_pool_service.h"

struct AppCoreServices {
  std::unique_ptr<DatabaseService> database;
  std::unique_ptr<DeviceInfoService> deviceInfo;
  std::unique_ptr<AuthService> authService;
  std::unique_ptr<SettingsService> settings;
  std::unique_ptr<ApiService> api;

  // Makes the token store and the server client. A stored server URL also becomes ApiConfig's
  // current base URL, so media, picture-set, report and version URLs point to the same server as
  // the REST calls; without one both keep the built-in default.
  static AppCoreServices create(std::unique_ptr<DatabaseService> database,
                                std::unique_ptr<DeviceInfoService> deviceInfo,
                                std::optional<QString> serverUrl,
                                std::unique_ptr<SettingsService> settings);
};

struct AppFeatureServices {
  std::unique_ptr<ArcadeScoreService> arcadeScores;
  std::unique_ptr<StopwatchService> stopwatch;
  std::unique_ptr<WordPoolService> wordPools;
  std::unique_ptr<ErrorReportService> errorReports;
  std::unique_ptr<SyncService> sync;
  std::unique_ptr<PushNotificationService> pushNotifications;
  std::unique_ptr<PushNotificationCoordinator> pushCoordinator;
  std::unique_ptr<LocalNotificationService> localNotifications;
  std::unique_ptr<UpdateService> updates;
  std::unique_ptr<ChatSocketService> chatSocket;

  // Waits for the shared preference store (its failure is passed on); otherwise only constructs:
  // no input or output, nothing started.
  static QCoro::Task<AppFeatureServices> create(AppCoreServices& core);
};

struct AppProviderBundle {
  std::unique_ptr<AuthProvider> authProvider;
  std::unique_ptr<SettingsProvider> settingsProvider;
  std::unique_ptr<NotificationProvider> notificationProvider;
  std::unique_ptr<UpdateProvider> updateProvider;
  std::unique_ptr<GameProvider> gameProvider;
  std::unique_ptr<ChatProvider> chatProvider;

  // Only the SettingsProvider starts work of its own (its initial load); the others start their
  // timers and connections when the sign-in lifecycle tells them to.
  static AppProviderBundle create(AppCoreServices& core, AppFeatureServices& features,
                                  const std::optional<QString>& serverUrl);
};

struct AppServiceGraph {
  AppCoreServices core;
  AppFeatureServices features;
  AppProviderBundle providers;

  static QCoro::Task<std::unique_ptr<AppServiceGraph>> create(
      std::unique_ptr<DatabaseService> database, std::unique_ptr<DeviceInfoService> deviceInfo,
      std::optional<QString> serverUrl, std::unique_ptr<SettingsService> settings);
};
