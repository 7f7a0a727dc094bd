#pragma once
// The collaborative drawing games of the signed-in user and their summary counts.
//
// So far only the construction exists: no games, every count 0, not loading; nothing is fetched.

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

 private:
  ApiService* _api;
  bool _isLoading = false;
};
