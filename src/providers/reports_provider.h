#pragma once
// The report-card jobs of the signed-in user: loads them, asks for new ones and, while any job is
// queued or running, asks for those again every 4 seconds (the poll outlives the reports screen).
//
// Lives as long as the registry; `clear` stops the poll and forgets the jobs at sign-out, so the
// next user (or server) is never asked for, nor shown, the previous user's jobs.

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QTimer>
#include <optional>

#include "models/reports/report_job.h"
#include "utils/change_notifier.h"
#include "utils/latest_request.h"

class ApiService;

ORVIK_LATEST_REQUEST_WINS(kReportsLoadJobs, "ReportsProvider::loadJobs");

class ReportsProvider : public ChangeNotifier {
  Q_OBJECT
 public:
  static constexpr int kPollIntervalMs = 4000;

  explicit ReportsProvider(ApiService* api, QObject* parent = nullptr);

  ApiService* api() const { return _api; }
  const QList<ReportJob>& jobs() const { return _jobs; }
  bool isCreating() const { return _creating; }
  const std::optional<QString>& error() const { return _error; }
  const QTimer& pollTimer() const { return _pollTimer; }

  // Replaces the jobs by the server's latest (a failure keeps them and sets the error), then
  // starts or stops the poll. The latest started load wins: an earlier one that answers later
  // writes nothing.
  QCoro::Task<void> loadJobs();
  // The new job, put first, or none (the error then says why).
  QCoro::Task<std::optional<ReportJob>> createReport(QList<qint64> personIds, bool onlyUsers,
                                                     QString format, std::optional<int> year,
                                                     std::optional<QString> dateFrom,
                                                     std::optional<QString> dateTo);
  // One pass of the poll (what every tick runs): asks for each queued or running job in turn,
  // writes each answer into the list by id, notifies once and adjusts the poll.
  QCoro::Task<void> pollPass();
  // Stops the poll and goes back to the start state; answers still on their way are dropped.
  void clear();

 private:
  void _adjustPolling();

  ApiService* _api;
  QList<ReportJob> _jobs;
  bool _creating = false;
  std::optional<QString> _error;
  QTimer _pollTimer;
  LatestRequest _loads{kReportsLoadJobs};
  // Counts the clears: a creation or poll of an earlier generation is dropped.
  quint64 _generation = 0;
};
