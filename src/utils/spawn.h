#pragma once
// Starting work without waiting for it.
//
// A dropped QCoro task keeps running, but whatever it throws then disappears. Everything started
// without waiting therefore goes through `spawn`, which catches what escapes and hands it to the
// uncaught-error handler that `main` installs (the guarded zone); nothing ever reaches
// std::terminate.

#include <QCoro/QCoroTask>
#include <QString>
#include <exception>
#include <functional>

#include "utils/error_kind.h"

struct UncaughtError {
  QString context;  // where it happened ("zone", a library name, a task's context)
  QString message;  // the error's text form
  QString stack;    // what is known of where it was thrown; often empty in C++
  ErrorKind kind = ErrorKind::crash;
  bool fatal = false;
  std::exception_ptr error;
};

using UncaughtErrorHandler = std::function<void(const UncaughtError&)>;

// Installs the handler of the guarded zone; without one, uncaught errors are only logged.
void setUncaughtErrorHandler(UncaughtErrorHandler handler);

// Logs the error and passes it to the installed handler. Never throws.
void reportUncaught(std::exception_ptr error, const QString& context,
                    ErrorKind kind = ErrorKind::crash, bool fatal = true);

// The text form of an exception: what() for std::exception, "Unknown error" otherwise.
QString exceptionText(const std::exception_ptr& error);

// What is known of where an error was thrown: a failed request's stack text, empty otherwise.
QString stackOf(const std::exception_ptr& error);

// Runs `task` to its end without waiting. What escapes it is reported with `context`; with
// ErrorKind::caught the report is not fatal.
void spawn(QCoro::Task<void>&& task, const QString& context, ErrorKind kind = ErrorKind::crash);

template <typename T>
void spawn(QCoro::Task<T>&& task, const QString& context, ErrorKind kind = ErrorKind::crash) {
  spawn([](QCoro::Task<T> t) -> QCoro::Task<void> { co_await std::move(t); }(std::move(task)),
        context, kind);
}
