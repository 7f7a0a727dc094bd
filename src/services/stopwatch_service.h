#pragma once
// Race stopwatch events and their timed results, kept in the local database; results wait there
// until a sync run sends them.
//
// So far only the construction exists: it keeps the services and makes no request.

class ApiService;
class DatabaseService;

class StopwatchService {
 public:
  StopwatchService(ApiService* api, DatabaseService* database) : _api(api), _database(database) {}

  ApiService* api() const { return _api; }
  DatabaseService* database() const { return _database; }

 private:
  ApiService* _api;
  DatabaseService* _database;
};
