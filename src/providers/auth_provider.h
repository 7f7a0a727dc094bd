/*
 * Keeps one signed-in flag, which starts as false: checkAuthStatus and logout both set it to false
 * and notify the listeners before they return, without a real suspension and without using the two
 * services handed in.
 */
#pragma once
// The signed-in state that the router and the screens watch.

#include <QCoro/QCoroTask>

#include "utils/change_notifier.h"

class ApiService;
class AuthService;

class AuthProvider : public ChangeNotifier {
  Q_OBJECT
 public:
  AuthProvider(AuthService* auth, ApiService* api, QObject* parent = nullptr)
      : ChangeNotifier(parent), _auth(auth), _api(api) {}

  bool isAuthenticated() const { return _isAuthenticated; }

  QCoro::Task<void> checkAuthStatus() {
    _isAuthenticated = false;
    notifyListeners();
    co_return;
  }

  QCoro::Task<void> logout() {
    _isAuthenticated = false;
    notifyListeners();
    co_return;
  }

 private:
  AuthService* _auth;
  ApiService* _api;
  bool _isAuthenticated = false;
};
