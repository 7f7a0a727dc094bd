/*
 * Runs tasks that nobody awaits and turns what escapes them into a report. spawn wraps the task in
 * guarded, whose catch-all passes the exception to reportUncaught, which logs it and then calls
 * the handler kept in handlerSlot. An error reported before a handler is installed reaches the log
 * alone.
 */
#include "utils/spawn.h"

#include <QDebug>

#include "utils/error_utils.h"

namespace {

UncaughtErrorHandler& handlerSlot() {
  static UncaughtErrorHandler handler;
  return handler;
}

// The context is taken by value: the coroutine can outlive the string its caller passed by
// reference.
QCoro::Task<void> guarded(QCoro::Task<void> task, QString context, ErrorKind kind) {
  try {
    co_await std::move(task);
  } catch (...) {
    reportUncaught(std::current_exception(), context, kind, kind == ErrorKind::crash);
  }
}

}  // namespace

void setUncaughtErrorHandler(UncaughtErrorHandler handler) { handlerSlot() = std::move(handler); }

QString exceptionText(const std::exception_ptr& error) {
  if (!error) return QStringLiteral("Unknown error");
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("Unknown error");
  }
}

QString stackOf(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const DescribedFailure& failure) {
    return failure.stackText();
  } catch (...) {
    return {};
  }
}

void reportUncaught(std::exception_ptr error, const QString& context, ErrorKind kind, bool fatal) {
  UncaughtError report{context, exceptionText(error), QString(), kind, fatal, error};
  // Both arguments go into one arg call, so a "%2" inside the context is not replaced by the
  // message.
  qWarning().noquote() << QStringLiteral("Uncaught error in %1: %2").arg(context, report.message);
  auto& handler = handlerSlot();
  if (!handler) return;
  try {
    handler(report);
  } catch (...) {
    // A failing report must not become a second uncaught error.
    qWarning().noquote() << QStringLiteral("Reporting an uncaught error failed");
  }
}

void spawn(QCoro::Task<void>&& task, const QString& context, ErrorKind kind) {
  // The wrapper task is dropped here and runs on by itself; its frame owns the inner task.
  guarded(std::move(task), context, kind);
}
