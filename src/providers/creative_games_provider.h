#pragma once
// The collaborative drawing games of the signed-in user and their summary counts.
//
// So far only the construction exists: no games, every count 0, not loading; nothing is fetched.
// `load` only counts the loads asked for (forced ones apart) until the games are fetched.

#include <QCoro/QCoroTask>

#include "utils/change_notifier.h"

class ApiService;

class CreativeGamesProvider : public ChangeNotifier {
  Q_OBJECT
 public:
  explicit CreativeGamesProvider(ApiService* api, QObject* parent = nullptr)
      : ChangeNotifier(parent), _api(api) {}

  ApiService* api() const { return _api; }
  bool isLoading() const { return _isLoading; }
  int activeGames() const { return 0; }
  int myTurnGames() const { return 0; }
  int finishedUnseenGames() const { return 0; }

  // Loads the games; `forceRefresh` bypasses what is cached.
  QCoro::Task<void> load(bool forceRefresh = false) {
    ++_loads;
    if (forceRefresh) ++_forcedLoads;
    notifyListeners();
    co_return;
  }
  int loads() const { return _loads; }
  int forcedLoads() const { return _forcedLoads; }

 private:
  ApiService* _api;
  bool _isLoading = false;
  int _loads = 0;
  int _forcedLoads = 0;
};
