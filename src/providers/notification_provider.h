#pragma once
// The in-app notifications of the signed-in user: the list, the unread badge and the user's
// notification preferences, polled while someone is signed in.
//
// So far only the switches the sign-in lifecycle uses exist: polling on and off and the preference
// load. Starting again while polling restarts the one poll; stopping a stopped provider does
// nothing.

#include <QCoro/QCoroTask>

#include "utils/change_notifier.h"

class ApiService;
class LocalNotificationService;

class NotificationProvider : public ChangeNotifier {
  Q_OBJECT
 public:
  explicit NotificationProvider(ApiService* api, QObject* parent = nullptr)
      : ChangeNotifier(parent), _api(api) {}

  // The desktop toast service; without one no toasts are shown.
  void setLocalNotificationService(LocalNotificationService* service) { _toasts = service; }
  LocalNotificationService* localNotificationService() const { return _toasts; }

  bool isPolling() const { return _polling; }

  void startPolling() { _polling = true; }
  void stopPolling() { _polling = false; }
  QCoro::Task<void> loadPreferences() { co_return; }

 private:
  ApiService* _api;
  LocalNotificationService* _toasts = nullptr;
  bool _polling = false;
};
