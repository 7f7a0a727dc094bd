#pragma once
// Arcade results and leaderboards. Results played offline wait in the local database until a sync
// run sends them.
//
// So far only the construction exists: it keeps the services and makes no request.

class ApiService;
class DatabaseService;

class ArcadeScoreService {
 public:
  ArcadeScoreService(ApiService* api, DatabaseService* database) : _api(api), _database(database) {}

  ApiService* api() const { return _api; }
  DatabaseService* database() const { return _database; }

 private:
  ApiService* _api;
  DatabaseService* _database;
};
