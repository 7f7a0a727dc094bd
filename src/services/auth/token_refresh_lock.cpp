/*
 * Makes processes take turns through a file that can be created only while it does not exist.
 * acquire loops: it creates the file, or looks at the one in its way, deletes that if stale, or
 * sleeps and tries again. A random mark ties the file to its holder, and both the periodic touch
 * and release check it before they act. The touching runs on a QTimer, so it needs the holder's
 * thread to keep its event loop running.
 */
#include "services/auth/token_refresh_lock.h"

#include <QCoro/QCoroTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>
#include <QUuid>
#include <algorithm>

#include "utils/clock.h"
#include "utils/debug_log.h"

namespace {

void unavailable(const QString& why) {
  ORVIK_DEBUG_LOG(QStringLiteral("\u26A0\uFE0F Refresh lock nedostupný: ") + why);
}

// Whether the file at `path` still carries `mark`.
bool holdsMark(const QString& path, const QByteArray& mark) {
  QFile file(path);
  // One byte more than the mark is read, so a longer file that merely begins with the mark does
  // not match.
  return file.open(QIODevice::ReadOnly) && file.read(mark.size() + 1) == mark;
}

void touch(const QString& path, const QByteArray& mark) {
  if (!holdsMark(path, mark)) return;
  QFile file(path);
  // ReadWrite keeps the content, while WriteOnly alone would truncate the file and wipe the mark.
  if (file.open(QIODevice::ReadWrite))
    file.setFileTime(Clock::instance().now(), QFileDevice::FileModificationTime);
}

}  // namespace

QCoro::Task<std::optional<TokenRefreshLock::Held>> TokenRefreshLock::acquire(QString directory,
                                                                             Timing timing) {
  if (directory.isEmpty())
    directory = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  if (directory.isEmpty() || !QDir().mkpath(directory)) {
    unavailable(QStringLiteral("no application support directory"));
    co_return std::nullopt;
  }
  const QString path = QDir(directory).filePath(QString::fromLatin1(kFileName));
  QElapsedTimer sinceFirstTry;
  sinceFirstTry.start();

  bool missingOnce = false;
  for (;;) {
    QFile file(path);
    // NewOnly makes the open fail when the file exists, so testing for the lock and taking it are
    // one step.
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
      const QByteArray mark = QUuid::createUuid().toByteArray(QUuid::Id128);
      file.write(mark);
      file.close();
      Held held{path, mark, std::make_shared<QTimer>()};
      // With the default limit of 30000 ms the file is touched every 10000 ms, so one late touch
      // does not make it stale. The floor of 1 ms keeps a tiny limit from giving an interval of
      // zero.
      held.toucher->setInterval(
          std::max<std::chrono::milliseconds>(timing.staleAfter / 3, std::chrono::milliseconds(1)));
      QObject::connect(held.toucher.get(), &QTimer::timeout, held.toucher.get(),
                       [path, mark] { touch(path, mark); });
      held.toucher->start();
      co_return held;
    }
    const QFileInfo info(path);  // a fresh look at the file
    if (!info.exists()) {
      // The holder may have released it just now: try once more at once. A file that is not there
      // and still cannot be created is not a lock at all, and waiting would not help.
      if (!missingOnce) {
        missingOnce = true;
        continue;
      }
      unavailable(file.errorString());
      co_return std::nullopt;
    }
    // The file was seen this time, so if it vanishes later, that again earns one immediate retry.
    missingOnce = false;
    const QDateTime modified = info.lastModified();
    if (modified.isValid()) {
      const qint64 age = modified.msecsTo(Clock::instance().now());
      // At the default limit an age of 30001 ms is stale and 30000 is not; a modification time in
      // the future gives a negative age and counts as fresh. If the delete fails, the loop goes on
      // to the wait below.
      if (age > timing.staleAfter.count() && QFile::remove(path)) continue;
    }
    if (sinceFirstTry.elapsed() > timing.giveUpAfter.count()) co_return std::nullopt;
    co_await QCoro::sleepFor(timing.pollInterval);
  }
}

void TokenRefreshLock::release(const Held& held) {
  if (held.toucher) held.toucher->stop();
  if (holdsMark(held.path, held.mark)) QFile::remove(held.path);
}
