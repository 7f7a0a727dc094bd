#pragma once
// One sync run: sends what waits in the local queues, then pulls the reference data and the events.
//
// So far only the construction exists; the run itself comes with the offline sync.

class ApiService;
class ArcadeScoreService;
class DatabaseService;
class ErrorReportService;
class QrScanSyncService;
class StopwatchService;

#include <memory>

class SyncService {
 public:
  // Keeps the services; makes no request. The QR scan sync belongs to this service alone.
  SyncService(ApiService* api, DatabaseService* database, ArcadeScoreService* arcadeScores,
              StopwatchService* stopwatch, ErrorReportService* errorReports,
              std::shared_ptr<QrScanSyncService> qrScanSync)
      : _api(api),
        _database(database),
        _arcadeScores(arcadeScores),
        _stopwatch(stopwatch),
        _errorReports(errorReports),
        _qrScanSync(std::move(qrScanSync)) {}

 private:
  ApiService* _api;
  DatabaseService* _database;
  ArcadeScoreService* _arcadeScores;
  StopwatchService* _stopwatch;
  ErrorReportService* _errorReports;
  std::shared_ptr<QrScanSyncService> _qrScanSync;
};
