#pragma once
// The multiplayer games of the signed-in user, refreshed periodically while someone is signed in.
//
// So far only the polling switch the sign-in lifecycle uses exists. Starting again while polling
// restarts the one refresh; stopping a stopped provider does nothing.

#include "utils/change_notifier.h"

class ApiService;
class DatabaseService;

class GameProvider : public ChangeNotifier {
  Q_OBJECT
 public:
  GameProvider(ApiService* api, DatabaseService* database, QObject* parent = nullptr)
      : ChangeNotifier(parent), _api(api), _database(database) {}

  bool isPolling() const { return _polling; }

  void startPolling() { _polling = true; }
  void stopPolling() {
    if (!_polling) return;
    _polling = false;
  }

 private:
  ApiService* _api;
  DatabaseService* _database;
  bool _polling = false;
};
