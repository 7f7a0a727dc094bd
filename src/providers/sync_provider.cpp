#include "providers/sync_provider.h"

#include <QPointer>

#include "l10n/app_localizations.h"
#include "utils/error_utils.h"

SyncProvider::SyncProvider(SyncService* service, DataProvider* data, QObject* parent)
    : ChangeNotifier(parent), _service(service), _data(data) {}

QCoro::Task<void> SyncProvider::sync(bool manual, std::optional<int> year) {
  (void)manual;
  ++_requests;
  _lastYear = year;
  // The flag, not the status, guards: the status already shows the outcome while the data
  // provider reloads, and a request then must still wait for this run.
  if (_running) {
    _followUp = true;
    _followUpYear = year;
    co_return;
  }
  if (isHeld()) co_return;
  QPointer<SyncProvider> self(this);
  SyncService* service = _service;
  DataProvider* data = _data;
  std::optional<int> runYear = year;
  _running = true;
  for (;;) {
    _status = SyncStatus::syncing;
    _currentStep.reset();
    _lastError.reset();
    _lastUserError.reset();
    _followUp = false;
    notifyListeners();

    std::optional<SyncResult> result;
    // Named, not a temporary in the co_await: GCC 12 destroys such a temporary twice.
    SyncService::StepCallback onStep = [self](const QString& step) {
      if (!self) return;
      self->_currentStep = step;
      self->notifyListeners();
    };
    std::optional<QString> thrown;
    std::optional<QString> thrownForUser;
    try {
      result = co_await service->syncAll(runYear, onStep);
    } catch (const std::exception& error) {
      result.reset();
      thrown = describeError(error);
      thrownForUser = describeErrorForUser(error);
    }
    if (!self) co_return;
    if (result && result->status == SyncStatus::success) {
      _status = SyncStatus::success;
      _lastSyncTime = result->time;
      _isOnline = true;
    } else if (result) {
      _status = SyncStatus::error;
      _isOnline = !result->isOffline;
      _lastError = result->message.value_or(QString());
      _lastUserError = result->userMessage ? result->userMessage : _lastError;
    } else {
      _status = SyncStatus::error;
      _isOnline = false;
      _lastError = thrown.value_or(QString());
      _lastUserError = thrownForUser ? thrownForUser : _lastError;
    }
    if (data) co_await data->loadData();
    if (!self) co_return;
    if (!_followUp || isHeld()) _running = false;
    // Read before the listeners run: one of them may start a run of its own, which must not be
    // taken for this run's follow-up (two runs would then go at once).
    const bool again = _running;
    notifyListeners();
    if (!again) co_return;
    runYear = _followUpYear;
  }
}

std::optional<QString> SyncProvider::failureText() const {
  if (_status != SyncStatus::error || !_lastUserError) return std::nullopt;
  const QString prefix = AppLocalizations::pair(QStringLiteral("Synchronizace selhala"),
                                                QStringLiteral("Sync failed"));
  if (_lastUserError->isEmpty()) return prefix;
  return prefix + QStringLiteral(": ") + *_lastUserError;
}
