/*
 * Keeps the list of report jobs current from three sources: a full load, a newly created job and a
 * timed poll of the active ones. Loads are guarded by their request ticket, creations and poll
 * passes by the generation that `clear` raises. Each successful change of the list leads to
 * `_adjustPolling`, which decides whether the timer runs.
 */
#include "providers/reports_provider.h"

#include <QPointer>

#include "services/api/api_service.h"
#include "utils/error_utils.h"
#include "utils/spawn.h"

ReportsProvider::ReportsProvider(ApiService* api, QObject* parent)
    : ChangeNotifier(parent), _api(api) {
  // Only the interval is set here; the timer first starts when `_adjustPolling` finds an active
  // job.
  _pollTimer.setInterval(kPollIntervalMs);
  connect(&_pollTimer, &QTimer::timeout, this,
          [this] { spawn(pollPass(), QStringLiteral("ReportsProvider.poll"), ErrorKind::caught); });
}

QCoro::Task<void> ReportsProvider::loadJobs() {
  QPointer<ReportsProvider> self(this);
  const LatestRequest::Ticket mine = _loads.start();
  _error.reset();
  notifyListeners();
  std::exception_ptr failure;
  QList<ReportJob> read;
  try {
    read = co_await _api->fetchReportJobs();
  } catch (const std::exception&) {
    failure = std::current_exception();
  }
  if (!self || !_loads.isLatest(mine)) co_return;
  if (failure) {
    _error = describeError(failure);
  } else {
    _jobs = std::move(read);
  }
  notifyListeners();
  // Runs after a failure too, since the kept jobs may still be active.
  _adjustPolling();
}

QCoro::Task<std::optional<ReportJob>> ReportsProvider::createReport(QList<qint64> personIds,
                                                                    bool onlyUsers, QString format,
                                                                    std::optional<int> year,
                                                                    std::optional<QString> dateFrom,
                                                                    std::optional<QString> dateTo) {
  QPointer<ReportsProvider> self(this);
  const quint64 generation = _generation;
  _creating = true;
  _error.reset();
  notifyListeners();
  std::exception_ptr failure;
  std::optional<ReportJob> job;
  try {
    job = co_await _api->createReportJob(std::move(personIds), onlyUsers, std::move(format), year,
                                         std::move(dateFrom), std::move(dateTo));
  } catch (const std::exception&) {
    failure = std::current_exception();
  }
  // A `clear` during the wait has already reset `_creating`, and a newer creation may have set it
  // again, so a dropped one leaves it alone.
  if (!self || generation != _generation) co_return std::nullopt;
  _creating = false;
  if (failure) {
    _error = describeError(failure);
    notifyListeners();
    co_return std::nullopt;
  }
  _jobs.prepend(*job);
  notifyListeners();
  _adjustPolling();
  co_return job;
}

QCoro::Task<void> ReportsProvider::pollPass() {
  QPointer<ReportsProvider> self(this);
  const quint64 generation = _generation;
  // The ids are copied first because the list can be replaced or cleared during each wait, which
  // would invalidate an iteration over it.
  QList<qint64> ids;
  for (const ReportJob& job : _jobs) {
    if (job.isActive()) ids << job.nId;
  }
  if (ids.isEmpty()) {
    _pollTimer.stop();
    co_return;
  }
  for (const qint64 id : ids) {
    std::optional<ReportJob> fetched;
    try {
      fetched = co_await _api->fetchReportJob(id);
    } catch (const std::exception&) {
      // One job that does not answer stays as it was until the next tick.
    }
    if (!self || generation != _generation) co_return;
    if (!fetched) continue;
    // Looked up afresh by id, as positions may have shifted: a job prepended meanwhile moves the
    // others by one. An answer whose job has left the list is discarded.
    for (ReportJob& job : _jobs) {
      if (job.nId == id) {
        job = *fetched;
        break;
      }
    }
  }
  notifyListeners();
  _adjustPolling();
}

void ReportsProvider::clear() {
  ++_generation;
  _loads.supersedeAll();
  _pollTimer.stop();
  _jobs.clear();
  _creating = false;
  _error.reset();
  notifyListeners();
}

void ReportsProvider::_adjustPolling() {
  const bool anyActive = std::any_of(_jobs.cbegin(), _jobs.cend(),
                                     [](const ReportJob& job) { return job.isActive(); });
  if (!anyActive) {
    _pollTimer.stop();
  } else if (!_pollTimer.isActive()) {
    _pollTimer.start();
  }
}
