#pragma once
// Error reports: the queue and sender, and the static front every part of the application reports
// through.
//
// A report is stored at once in the box "pending_error_reports" (so it survives a restart), sent
// once at once, and deleted when the server answers 200 or 201; otherwise the next sync run sends
// it again through flushPending (which leaves out a report whose send is still unanswered).
// Failures the developers cannot act on are held back before anything is stored:
// - a non-manual report whose message names one of the public map-tile hosts (their outages are
//   not ours);
// - a non-manual report of the same kind, message and context as one first seen at most 30 s ago
//   (exactly 30 s still counts); a dropped duplicate does not renew the entry, so a failure that
//   keeps repeating is reported once every 30 s or so.
// Before a report is stored, the oldest stored ones are deleted until at most 49 remain, so the box
// never holds more than 50.
//
// A report belongs to an account, as every queue does: the one signed in when it was made (while
// nobody is, the stored last owner), kept as its user id and server. flushPending sends only the
// signed-in account's; the account lifecycle counts and clears the queue with the other queues.
//
// Nothing escapes: a report that cannot be made (the device information not read yet, the box not
// open) is lost quietly, one that cannot be sent stays stored.

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "utils/error_kind.h"

class ApiService;
class DatabaseService;
class DeviceInfoService;
struct PendingErrorReport;

class ErrorReportService {
 public:
  // Answers the signed-in user's id as the token store holds it, or none.
  using UserIdGetter = std::function<QCoro::Task<std::optional<QString>>()>;

  struct ReportOptions {
    bool fatal = false;
    std::optional<QString> userMessage;  // what the user wrote (manual reports)
  };

  // How long a report's key holds back an identical one, and the most reports kept stored.
  static constexpr qint64 kDuplicateWindowMs = 30'000;
  static constexpr int kMaxStoredReports = 50;

  // Keeps the services; makes no request and reads nothing.
  ErrorReportService(ApiService* api, DatabaseService* database, DeviceInfoService* deviceInfo,
                     UserIdGetter userId)
      : _api(api), _database(database), _deviceInfo(deviceInfo), _userId(std::move(userId)) {
    registerQueue();
  }
  // Joins the queue to the account lifecycle (again: replaces).
  static void registerQueue();
  virtual ~ErrorReportService() { *_alive = false; }

  ApiService* api() const { return _api; }
  DatabaseService* database() const { return _database; }
  DeviceInfoService* deviceInfoService() const { return _deviceInfo; }
  // The current user's id through the getter; none when there is none or the getter fails.
  QCoro::Task<std::optional<QString>> currentUserId() const;

  // Files one report without waiting for it (the front's form). `error` is what was thrown; its
  // text is worked out by describeError.
  virtual void report(const QString& context, std::exception_ptr error, const QString& stack,
                      ErrorKind kind, bool fatal);

  // Files one report; completes when it has been stored and its first send attempt is over. Never
  // fails.
  QCoro::Task<void> report(QString context, std::exception_ptr error, QString stack, ErrorKind kind,
                           ReportOptions options);

  // One send attempt for every stored report, one after the other, in the box's key order. Called
  // by the sync run after its other queues. Never fails.
  QCoro::Task<void> flushPending();

  // The User-Agent stored with every report; empty while the device information is unknown.
  QString deviceInfo() const;

  // The host names of the public map-tile services the map layers use.
  static const QStringList& mapTileHosts();

  // The stack text stored with a report: the stack as given, and for a request failure that
  // carries a response, the server's answer before it:
  // "--- Server response (HTTP <status>) ---\n<body>[\n--- Stack trace ---\n<stack>]".
  // None when there is neither.
  static std::optional<QString> stackText(const std::exception_ptr& error, const QString& stack);

 protected:
  // For doubles that only record what is reported.
  ErrorReportService() = default;

 private:
  // True when the report may go on: drops map-tile failures and duplicates, and enters the key.
  bool _admit(ErrorKind kind, const QString& message, const QString& context);
  QString _appVersion();
  QCoro::Task<void> _enforceCap();
  QCoro::Task<void> _sendOne(std::shared_ptr<PendingErrorReport> record);

  ApiService* _api = nullptr;
  DatabaseService* _database = nullptr;
  DeviceInfoService* _deviceInfo = nullptr;
  UserIdGetter _userId;
  QHash<QString, QDateTime> _recent;  // duplicate key -> first seen
  // The stored reports whose send has not been answered yet: a flush while the first send of a
  // report is on its way would send it a second time.
  QSet<QString> _sending;
  std::optional<QString> _appVersionText;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// Holds the application's ErrorReportService once start-up has completed; until then, and after
// setService(nullptr), every report through it is dropped, so failures of the start-up itself are
// never filed.
class ErrorReporter {
 public:
  ErrorReporter() = delete;

  static void setService(ErrorReportService* service) { _service = service; }
  static ErrorReportService* service() { return _service; }

  // Forwards to the held service without waiting; nothing without one.
  static void report(const QString& context, std::exception_ptr error, const QString& stack,
                     ErrorKind kind, bool fatal = false) {
    if (_service) _service->report(context, std::move(error), stack, kind, fatal);
  }

 private:
  static inline ErrorReportService* _service = nullptr;
};
