#pragma once
// Error reports: the queue and sender, and the static front every part of the application reports through.

#include <QString>
#include <exception>

class ErrorReportService {
 public:
  ErrorReportService() = default;
  virtual ~ErrorReportService() = default;

  // Queues one report; completes without waiting for the server. `error` is what was thrown (its text is
  // worked out by describeError).
  virtual void report(const QString& context, std::exception_ptr error, const QString& stack,
                      const QString& kind, bool fatal) {
    (void)context, (void)error, (void)stack, (void)kind, (void)fatal;
  }
};

// Holds the application's ErrorReportService once start-up has completed; until then reports are dropped.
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
