/*
 * Sorts the services into layers by what they depend on, with AppServiceGraph holding all the
 * layers. The unique_ptr fields own, while the links between services are plain pointers into the
 * same graph. C++ destroys fields in the reverse of their declaration, so field order decides
 * which service goes first at shutdown. The structs can be moved but not copied.
 */
#pragma once
// The long-lived services and state holders, built once at start-up in a fixed order and kept for the
// whole run. No member is ever replaced.

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <optional>

#include "providers/auth_provider.h"
#include "providers/chat_provider.h"
#include "providers/game_provider.h"
#include "providers/notification_provider.h"
#include "providers/update_provider.h"
#include "services/api_service.h"
#include "services/auth_service.h"
#include "services/chat_socket_service.h"
#include "services/database_service.h"
#include "services/device_info_service.h"
#include "services/error_report_service.h"
#include "services/local_notification_service.h"
#include "services/push_notification_service.h"
#include "services/settings_service.h"
#include "services/update_service.h"

struct AppCoreServices {
  std::unique_ptr<DatabaseService> database;
  std::unique_ptr<DeviceInfoService> deviceInfo;
  std::unique_ptr<AuthService> authService;
  std::unique_ptr<SettingsService> settings;
  // Declared after authService and deviceInfo, whose pointers it is built with, so it is destroyed
  // before them.
  std::unique_ptr<ApiService> api;

  static AppCoreServices create(std::unique_ptr<DatabaseService> database,
                                std::unique_ptr<DeviceInfoService> deviceInfo,
                                std::optional<QString> serverUrl,
                                std::unique_ptr<SettingsService> settings);
};

struct AppFeatureServices {
  std::unique_ptr<ErrorReportService> errorReports;
  std::unique_ptr<PushNotificationService> pushNotifications;
  // Built with pointers to the core's auth and API services, so the core must outlive this struct.
  std::unique_ptr<ChatSocketService> chatSocket;
  std::unique_ptr<LocalNotificationService> localNotifications;
  std::unique_ptr<UpdateService> updates;

  static QCoro::Task<AppFeatureServices> create(AppCoreServices& core);
};

struct AppProviderBundle {
  std::unique_ptr<AuthProvider> authProvider;
  std::unique_ptr<NotificationProvider> notificationProvider;
  std::unique_ptr<UpdateProvider> updateProvider;
  std::unique_ptr<GameProvider> gameProvider;
  std::unique_ptr<ChatProvider> chatProvider;

  static AppProviderBundle create(AppCoreServices& core, AppFeatureServices& features,
                                  const std::optional<QString>& serverUrl);
};

// Providers are destroyed first, then features, then the core. Moving core below the others would
// free services that they were given pointers to.
struct AppServiceGraph {
  AppCoreServices core;
  AppFeatureServices features;
  AppProviderBundle providers;

  static QCoro::Task<std::unique_ptr<AppServiceGraph>> create(
      std::unique_ptr<DatabaseService> database, std::unique_ptr<DeviceInfoService> deviceInfo,
      std::optional<QString> serverUrl, std::unique_ptr<SettingsService> settings);
};
