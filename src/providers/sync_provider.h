#pragma once
// Starts sync runs and shows their state.
//
// A least form until the offline sync lands: a request is counted and the data provider reloaded,
// nothing is sent.

#include <QCoro/QCoroTask>
#include <optional>

#include "providers/data_provider.h"
#include "utils/change_notifier.h"

class SyncService;

enum class SyncStatus { idle, syncing, success, error };

class SyncProvider : public ChangeNotifier {
  Q_OBJECT
 public:
  SyncProvider(SyncService* service, DataProvider* data, QObject* parent = nullptr)
      : ChangeNotifier(parent), _service(service), _data(data) {}

  SyncStatus status() const { return _status; }
  int requestCount() const { return _requests; }
  std::optional<int> lastRequestedYear() const { return _lastYear; }
  // -- add-event screen: getters it reads (stand-in values) --
  // Whether the last run found the server; true before the first run.
  bool isOnline() const { return _isOnline; }
  // -- end add-event screen --

  // Never fails to its caller; `manual` changes nothing in the run.
  QCoro::Task<void> sync(bool manual = false, std::optional<int> year = std::nullopt) {
    (void)manual;
    if (_status == SyncStatus::syncing) co_return;
    ++_requests;
    _lastYear = year;
    co_await _data->loadData();
    notifyListeners();
  }

 private:
  SyncService* _service;
  DataProvider* _data;
  SyncStatus _status = SyncStatus::idle;
  int _requests = 0;
  std::optional<int> _lastYear;
  // -- add-event screen --
  bool _isOnline = true;
  // -- end add-event screen --
};
