#pragma once
// Small JSON-lines diagnostic logs that a user can read on a debug screen, copy or attach to a
// problem report.
//
// Contract:
// - One line per `log` call, UTF-8, ending in "\n": {"ts": <ms since the epoch>, "src": ...,
//   "event": ..., "detail": ...}, members in that order. The time stamp is taken when `log` is
//   called.
// - `log` returns at once and never fails. Its line is queued behind the lines already queued and
//   written by a single writer, one line after the other, so lines land in call order and never
//   interleave; the file work itself runs on a worker thread. A line whose write fails is dropped
//   and the queue goes on.
// - Before a line is written, a current file larger than the maximum size (exactly the maximum
//   does not count) becomes "<file>.1", replacing an older "<file>.1". So there are at most two
//   generations, the newest line is always in the current file, and the current file can pass the
//   maximum by one line.
// - The files lie in the application support directory, asked of the platform at each write.
// - `read` gives the lines of "<file>.1" and then of the current file, oldest first; lines that do
//   not parse are skipped, and an I/O error ends the read with what was collected. `clear` deletes
//   both files. Neither waits for queued writes: a clear may be followed by writes queued before
//   it, which start a new file.
// - Use from the UI thread. A log destroyed with writes queued lets them finish on their own.

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QPromise>
#include <QString>
#include <QStringView>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include "models/data_owner.h"

// One parsed log line.
struct FileLogEntry {
  QDateTime time;  // local time
  QString source;
  QString event;
  QString detail;
  // Whose account the line is about, when it was written with one.
  std::optional<DataOwner> owner;

  // True when the event name contains "error", "fail" or "kept" (case-sensitive).
  bool isError() const;

  // The entry of one line, or none when it is not a JSON object, "ts" is not a number within the
  // range of dates, or "src", "event" or "detail" is present with a type other than text, or
  // "owner" is present and not an object of the texts "origin" and "userId". A missing (or null)
  // "src" or "event" reads as "?", a missing "detail" as the empty text, a missing "owner" as
  // none; a fractional "ts" is cut to whole ms.
  static std::optional<FileLogEntry> tryParse(QStringView line);
  static std::optional<FileLogEntry> tryParse(const QByteArray& utf8Line);
};

// The log-time form of the debug screens: "HH:mm:ss d.M." (14:03:09 5.7.).
QString fileLogTimeText(const QDateTime& time);
// The entries in the order given, one line each: time, " [source] ", event and " — detail" when
// the detail is not empty; the lines joined by line breaks.
QString fileLogText(const QList<FileLogEntry>& entries);

namespace file_log_detail {

// The queue of one log's pending lines. Shared by the log and its running writer, so the writer can
// finish after the log is gone.
struct WriteQueue {
  std::deque<QByteArray> lines;
  // Set while the writer runs; finished when it has written (or dropped) every queued line.
  std::shared_ptr<QPromise<void>> writing;
};

}  // namespace file_log_detail

class FileLog {
 public:
  static constexpr qint64 kDefaultMaxBytes = 262144;

  // The blocking part of one write: rotate when needed, then append and flush. Runs on a worker
  // thread; returns false when the line was dropped.
  using WriteStep =
      std::function<bool(const QString& path, const QByteArray& line, qint64 maxBytes)>;

  explicit FileLog(QString fileName, qint64 maxBytes = kDefaultMaxBytes, WriteStep step = {});

  const QString& fileName() const { return _fileName; }
  qint64 maxBytes() const { return _maxBytes; }
  // "<support directory>/<file name>", resolved now; empty when the platform names no such
  // directory.
  QString currentPath() const;

  // `owner`, when given, is written with the line ("owner": {"origin", "userId"}, after "detail").
  void log(const QString& event, const QString& detail = {},
           const QString& src = QStringLiteral("app"),
           const std::optional<DataOwner>& owner = std::nullopt);
  QCoro::Task<QList<FileLogEntry>> read() const;
  QCoro::Task<void> clear() const;

  // Completes when every line queued so far (and any queued while waiting) has been written or
  // dropped; at once when nothing is queued.
  QCoro::Task<void> pendingWrites() const;

  // The line `log` writes, without its "\n".
  static QByteArray formatLine(qint64 tsMs, const QString& src, const QString& event,
                               const QString& detail,
                               const std::optional<DataOwner>& owner = std::nullopt);
  // The default write step.
  static bool writeLine(const QString& path, const QByteArray& line, qint64 maxBytes);

 private:
  QString _fileName;
  qint64 _maxBytes;
  WriteStep _step;
  std::shared_ptr<file_log_detail::WriteQueue> _queue;
};

// The watch log "wear_debug.log", created on first use.
class WearLog {
 public:
  static FileLog& instance();
  static void log(const QString& event, const QString& detail = {},
                  const QString& src = QStringLiteral("app")) {
    instance().log(event, detail, src);
  }
  static QCoro::Task<QList<FileLogEntry>> read() { return instance().read(); }
  static QCoro::Task<void> clear() { return instance().clear(); }
};

// The QR game log "qr_debug.log", created on first use. One file for every account on the
// device: each line carries the account it is about, and the debug screen shows only the signed-in
// account's lines.
class QrLog {
 public:
  static FileLog& instance();
  // A line of the account signed in now (installedDataOwners); none known: a line without owner.
  static void log(const QString& event, const QString& detail = {},
                  const QString& src = QStringLiteral("app"));
  // A line of `owner` (a send knows whose scans it took; a queued scan carries its stamp).
  static void logFor(const std::optional<DataOwner>& owner, const QString& event,
                     const QString& detail) {
    instance().log(event, detail, QStringLiteral("app"), owner);
  }
  static QCoro::Task<QList<FileLogEntry>> read() { return instance().read(); }
  static QCoro::Task<void> clear() { return instance().clear(); }
};
