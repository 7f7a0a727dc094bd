/*
 * Appends diagnostic events as JSON lines to a small file with one older generation, and reads
 * them back as entries. FileLog::log formats the line, puts it in the shared queue and starts
 * drain when no writer is running; drain passes the lines one at a time to the write step on a
 * worker thread. read and clear start worker jobs of their own on the same two files, outside that
 * queue. The queue has no lock and is not touched by the workers, so the log must be used from one
 * thread. WearLog and QrLog each wrap one FileLog kept for the whole process.
 */
#include "services/diagnostics/file_log.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>

#include "services/auth/data_owners.h"
#include "utils/clock.h"
#include "utils/json.h"
#include "utils/spawn.h"

namespace {

// The range of dates a time stamp may name: 100,000,000 days either side of the epoch, the
// usual range of date libraries.
constexpr qint64 kMaxAbsMs = 8'640'000'000'000'000;

QString supportDirectory() {
  return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString pathIn(const QString& directory, const QString& fileName) {
  // An empty path tells the callers there is nowhere to work: drain drops the line, and reading
  // and clearing do nothing. Joining an empty directory would instead give a path relative to the
  // working directory.
  if (directory.isEmpty()) return {};
  return QDir(directory).filePath(fileName);
}

// One text member that may be missing: none when present with another type.
std::optional<QString> optionalText(const Json& object, const char* key, const QString& fallback) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return fallback;
  if (!it->is_string()) return std::nullopt;
  return QString::fromStdString(it->get<std::string>());
}

std::optional<qint64> timeStamp(const Json& object) {
  const auto it = object.find("ts");
  if (it == object.end()) return std::nullopt;
  if (it->is_number_integer()) {
    // Unsigned values are compared as unsigned first; 18446744073709551615 read as a signed number
    // would become -1 and pass the range check.
    if (it->is_number_unsigned()) {
      const auto value = it->get<std::uint64_t>();
      if (value > std::uint64_t(kMaxAbsMs)) return std::nullopt;
      return qint64(value);
    }
    const auto value = it->get<std::int64_t>();
    if (value > kMaxAbsMs || value < -kMaxAbsMs) return std::nullopt;
    return qint64(value);
  }
  if (it->is_number_float()) {
    // Cuts toward zero, so 1.9 gives 1 and -1.9 gives -1. The range is checked before the cast
    // because converting a double that does not fit an integer is undefined.
    const double value = std::trunc(it->get<double>());
    if (!std::isfinite(value) || std::fabs(value) > double(kMaxAbsMs)) return std::nullopt;
    return qint64(value);
  }
  return std::nullopt;
}

// Collects the entries of one file into `out`; false when the file could not be read to its end.
bool readFile(const QString& path, QList<FileLogEntry>& out) {
  // A missing file counts as read: until the first rotation there is no ".1", and readBoth must
  // still go on to the current file.
  if (!QFileInfo::exists(path)) return true;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QByteArray bytes = file.readAll();
  // Tested before parsing, so a file that fails midway adds none of its lines.
  if (file.error() != QFileDevice::NoError) return false;
  for (QByteArray line : bytes.split('\n')) {
    if (line.endsWith('\r')) line.chop(1);
    if (auto entry = FileLogEntry::tryParse(line)) out.append(std::move(*entry));
  }
  return true;
}

QList<FileLogEntry> readBoth(const QString& path) {
  QList<FileLogEntry> entries;
  if (path.isEmpty()) return entries;
  // The older generation comes first to keep the entries in time order; if it cannot be read, the
  // current file is not tried.
  if (readFile(path + QStringLiteral(".1"), entries)) readFile(path, entries);
  return entries;
}

void removeBoth(const QString& path) {
  if (path.isEmpty()) return;
  for (const QString& target : {path, path + QStringLiteral(".1")}) {
    // The current file goes first, and a failed removal ends the work, so the older generation
    // then stays as well.
    if (QFileInfo::exists(target) && !QFile::remove(target)) return;
  }
}

// Lambdas and their captures are kept out of the coroutines below: this compiler destroys the
// captures of a temporary lambda inside a co_await expression twice.
QFuture<bool> startWrite(const FileLog::WriteStep& step, const QString& path, QByteArray line,
                         qint64 maxBytes) {
  return QtConcurrent::run([step, path, line = std::move(line), maxBytes]() {
    try {
      return step(path, line, maxBytes);
    } catch (const std::exception&) {
      // A failed write drops this one line only.
      return false;
    }
  });
}

QFuture<QList<FileLogEntry>> startRead(const QString& path) {
  return QtConcurrent::run([path]() { return readBoth(path); });
}

QFuture<void> startClear(const QString& path) {
  return QtConcurrent::run([path]() { removeBoth(path); });
}

// The single writer of one log: takes the queued lines one by one until none is left.
QCoro::Task<void> drain(std::shared_ptr<file_log_detail::WriteQueue> queue, FileLog::WriteStep step,
                        QString fileName, qint64 maxBytes) {
  // However the loop ends, the log must not stay marked as writing, or no line would be written
  // again.
  struct Finish {
    file_log_detail::WriteQueue& queue;
    ~Finish() {
      // The pointer is emptied before the promise finishes, so whoever wakes on it and calls log
      // finds no writer and starts a new one.
      const std::shared_ptr<QPromise<void>> writing = std::move(queue.writing);
      if (writing) writing->finish();
    }
  } finish{*queue};
  // No wait lies between finding the queue empty and Finish clearing the writer mark, so a line
  // cannot be queued unnoticed in between.
  while (!queue->lines.empty()) {
    // Taken off the queue before the wait, during which log may append more lines; this loop
    // writes those too.
    QByteArray line = std::move(queue->lines.front());
    queue->lines.pop_front();
    const QString path = pathIn(supportDirectory(), fileName);
    if (path.isEmpty()) continue;
    QFuture<bool> written = startWrite(step, path, std::move(line), maxBytes);
    co_await written;
  }
}

}  // namespace

QString fileLogTimeText(const QDateTime& time) {
  return time.toString(QStringLiteral("HH:mm:ss d.M."));
}

QString fileLogText(const QList<FileLogEntry>& entries) {
  QStringList lines;
  lines.reserve(entries.size());
  for (const FileLogEntry& entry : entries) {
    QString line = fileLogTimeText(entry.time) + QStringLiteral(" [") + entry.source +
                   QStringLiteral("] ") + entry.event;
    // With source "app", event "sent" and detail "3 scans" the line reads "14:03:09 5.7. [app]
    // sent — 3 scans"; without a detail it ends after "sent".
    if (!entry.detail.isEmpty()) line += QStringLiteral(" — ") + entry.detail;
    lines << line;
  }
  return lines.join(u'\n');
}

bool FileLogEntry::isError() const {
  return event.contains(QLatin1String("error")) || event.contains(QLatin1String("fail")) ||
         event.contains(QLatin1String("kept"));
}

std::optional<FileLogEntry> FileLogEntry::tryParse(QStringView line) {
  return tryParse(line.toUtf8());
}

std::optional<FileLogEntry> FileLogEntry::tryParse(const QByteArray& utf8Line) {
  const std::optional<Json> parsed = json::parse(utf8Line);
  // A line cut short by an interrupted write is not valid JSON and is skipped here, leaving the
  // lines around it readable.
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const std::optional<qint64> ts = timeStamp(*parsed);
  if (!ts) return std::nullopt;
  const QString unknown = QStringLiteral("?");
  auto source = optionalText(*parsed, "src", unknown);
  auto event = optionalText(*parsed, "event", unknown);
  auto detail = optionalText(*parsed, "detail", QString());
  if (!source || !event || !detail) return std::nullopt;
  std::optional<DataOwner> owner;
  if (const auto it = parsed->find("owner"); it != parsed->end() && !it->is_null()) {
    // A malformed owner rejects the whole line; it must not turn into a line that belongs to
    // nobody.
    if (!it->is_object()) return std::nullopt;
    const auto origin = it->find("origin");
    const auto userId = it->find("userId");
    if (origin == it->end() || !origin->is_string() || userId == it->end() || !userId->is_string())
      return std::nullopt;
    owner = DataOwner{QString::fromStdString(origin->get<std::string>()),
                      QString::fromStdString(userId->get<std::string>())};
  }
  const QDateTime time = QDateTime::fromMSecsSinceEpoch(*ts, Qt::LocalTime);
  if (!time.isValid()) return std::nullopt;
  return FileLogEntry{time, std::move(*source), std::move(*event), std::move(*detail),
                      std::move(owner)};
}

FileLog::FileLog(QString fileName, qint64 maxBytes, WriteStep step)
    : _fileName(std::move(fileName)),
      _maxBytes(maxBytes),
      _step(step ? std::move(step) : WriteStep(&FileLog::writeLine)),
      _queue(std::make_shared<file_log_detail::WriteQueue>()) {}

QString FileLog::currentPath() const { return pathIn(supportDirectory(), _fileName); }

QByteArray FileLog::formatLine(qint64 tsMs, const QString& src, const QString& event,
                               const QString& detail, const std::optional<DataOwner>& owner) {
  Json line = Json::object();
  line["ts"] = tsMs;
  line["src"] = src.toStdString();
  line["event"] = event.toStdString();
  line["detail"] = detail.toStdString();
  if (owner) {
    line["owner"] =
        Json{{"origin", owner->origin.toStdString()}, {"userId", owner->userId.toStdString()}};
  }
  // JSON escapes line breaks inside texts, so an entry stays on one physical line, which readFile
  // relies on when it splits at "\n".
  return json::dump(line);
}

void FileLog::log(const QString& event, const QString& detail, const QString& src,
                  const std::optional<DataOwner>& owner) {
  _queue->lines.push_back(formatLine(Clock::instance().nowMs(), src, event, detail, owner) + '\n');
  // The running writer reaches the new line by itself; a second one would break the order of the
  // lines.
  if (_queue->writing) return;
  // Set before drain starts, because a QCoro task runs up to its first wait within the call. With
  // no support directory it even ends there, and its Finish must find the promise to clear it.
  _queue->writing = std::make_shared<QPromise<void>>();
  _queue->writing->start();
  spawn(drain(_queue, _step, _fileName, _maxBytes), QStringLiteral("FileLog"), ErrorKind::caught);
}

bool FileLog::writeLine(const QString& path, const QByteArray& line, qint64 maxBytes) {
  const QFileInfo info(path);
  // With the default of 262144 bytes, a file of exactly that size still takes the line, while one
  // of 262145 is rotated first.
  if (info.exists() && info.size() > maxBytes) {
    const QString previous = path + QStringLiteral(".1");
    // QFile::rename does not overwrite, so the older generation must go first. If that or the
    // rename fails, the line is dropped and the current file stays as it is.
    if (QFileInfo::exists(previous) && !QFile::remove(previous)) return false;
    if (!QFile::rename(path, previous)) return false;
  }
  if (!QDir().mkpath(info.absolutePath())) return false;
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
  // A short write counts as a failure, and since the data is buffered, an error may not show until
  // the flush below.
  if (file.write(line) != line.size()) return false;
  return file.flush();
}

QCoro::Task<QList<FileLogEntry>> FileLog::read() const {
  // The path is worked out before the wait and no member is used after it, so the log itself need
  // not outlive the read.
  const QString path = currentPath();
  QFuture<QList<FileLogEntry>> entries = startRead(path);
  co_return co_await entries;
}

QCoro::Task<void> FileLog::clear() const {
  const QString path = currentPath();
  QFuture<void> cleared = startClear(path);
  co_await cleared;
}

QCoro::Task<void> FileLog::pendingWrites() const {
  if (!_queue->writing) co_return;
  // Held in a local because the writer gives up the queue's promise when it ends, while this
  // coroutine is still waiting.
  QFuture<void> drained = _queue->writing->future();
  co_await drained;
}

FileLog& WearLog::instance() {
  // Kept for the whole process: writes may still be queued while the application shuts down.
  static FileLog* const log = new FileLog(QStringLiteral("wear_debug.log"));
  return *log;
}

void QrLog::log(const QString& event, const QString& detail, const QString& src) {
  const std::optional<DataOwners> owners = installedDataOwners();
  // The owner is fixed at the call, so a later change of account does not alter queued lines. With
  // nobody signed in the line has no owner; the stored last owner is not used in its place.
  instance().log(event, detail, src, owners ? owners->signedIn : std::nullopt);
}

FileLog& QrLog::instance() {
  static FileLog* const log = new FileLog(QStringLiteral("qr_debug.log"));
  return *log;
}
