#pragma once
// Error reports: the queue and sender, and the static front every part of the application reports
// through.

#include <QCoro/QCoroTask>
#include <QString>
#include <exception>
#include <functional>
#include <optional>

class ApiService;
class DatabaseService;
class DeviceInfoService;

class ErrorReportService {
 public:
  // Answers the signed-in user's id as the token store holds it, or none.
  using UserIdGetter = std::function<QCoro::Task<std::optional<QString>>()>;

  // Keeps the services; makes no request and reads nothing.
  ErrorReportService(ApiService* api, DatabaseService* database, DeviceInfoService* deviceInfo,
                     UserIdGetter userId)
      : _api(api), _database(database), _deviceInfo(deviceInfo), _userId(std::move(userId)) {}
  virtual ~ErrorReportService() = default;

  ApiService* api() const { return _api; }
  DatabaseService* database() const { return _database; }
  DeviceInfoService* deviceInfoService() const { return _deviceInfo; }
  // The current user's id through the getter; none when there is none or the getter fails.
  QCoro::Task<std::optional<QString>> currentUserId() const {
    if (!_userId) co_return std::nullopt;
    try {
      co_return co_await _userId();
    } catch (...) {
      co_return std::nullopt;
    }
  }

  // Queues one report; completes without waiting for the server. `error` is what was thrown (its
  // text is worked out by describeError).
  virtual void report(const QString& context, std::exception_ptr error, const QString& stack,
                      const QString& kind, bool fatal) {
    (void)context, (void)error, (void)stack, (void)kind, (void)fatal;
  }

 protected:
  // For doubles that only record what is reported.
  ErrorReportService() = default;

 private:
  ApiService* _api = nullptr;
  DatabaseService* _database = nullptr;
  DeviceInfoService* _deviceInfo = nullptr;
  UserIdGetter _userId;
};

// Holds the application's ErrorReportService once start-up has completed; until then reports are
// dropped.
class ErrorReporter {
 public:
  ErrorReporter() = delete;

  static void setService(ErrorReportService* service) { _service = service; }
  static ErrorReportService* service() { return _service; }

  static void report(const QString& context, std::exception_ptr error, const QString& stack,
                     const QString& kind, bool fatal = false) {
    if (_service) _service->report(context, std::move(error), stack, kind, fatal);
  }

 private:
  static inline ErrorReportService* _service = nullptr;
};
