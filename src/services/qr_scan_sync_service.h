#pragma once
// Sends the QR scans queued offline; used by the sync run alone.
//
// So far only the construction exists: it keeps the server client and makes no request.

class ApiService;

class QrScanSyncService {
 public:
  explicit QrScanSyncService(ApiService* api) : _api(api) {}

  ApiService* api() const { return _api; }

 private:
  ApiService* _api;
};
