#include "platform/files/private_dirs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace {

std::function<QString()>& accountScratchSource() {
  static std::function<QString()> source;
  return source;
}

// One plain name: letters, digits, '_' or '-'.
bool isPlainScratchName(const QString& name) {
  static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-]+$"));
  return plain.match(name).hasMatch();
}

[[noreturn]] void failPrivateScratch(const QString& path, const QString& why) {
  throw std::runtime_error(
      QStringLiteral("Cannot use the private folder %1: %2").arg(path, why).toStdString());
}

QString privateScratchRoot() {
  QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
  if (cache.isEmpty()) {
    // No cache location at all (no home): the data location is the user's own as well.
    cache = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  }
  if (cache.isEmpty()) failPrivateScratch(QStringLiteral("scratch"), QStringLiteral("no home"));
  return QDir(cache).filePath(QStringLiteral("scratch"));
}

// Makes `path` (its parent exists) a directory of ours with mode 0700, or throws. The directory is
// opened without following a symlink and checked and changed through that handle, so nothing can
// be swapped in between the check and the use of the name.
void ensureOwnPrivateDirectory(const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST) {
    failPrivateScratch(path, QString::fromLocal8Bit(std::strerror(errno)));
  }
  const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    failPrivateScratch(path, errno == ELOOP || errno == ENOTDIR
                                 ? QStringLiteral("not a directory of its own")
                                 : QString::fromLocal8Bit(std::strerror(errno)));
  }
  struct stat info {};
  const bool statted = ::fstat(fd, &info) == 0;
  const bool ours = statted && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
  const bool privateMode = ours && ((info.st_mode & 07777) == 0700 || ::fchmod(fd, 0700) == 0);
  ::close(fd);
  if (!ours) failPrivateScratch(path, QStringLiteral("owned by another user"));
  if (!privateMode) failPrivateScratch(path, QStringLiteral("cannot make it private"));
}

}  // namespace

QString privateScratchPath(const QString& purpose) {
  if (!isPlainScratchName(purpose)) {
    throw std::invalid_argument("a scratch folder's purpose is one plain name");
  }
  return QDir(privateScratchRoot()).filePath(purpose);
}

QString privateScratchDir(const QString& purpose) {
  const QString path = privateScratchPath(purpose);
  const QString root = QFileInfo(path).path();
  // The cache location itself is the user's own; only the folders below it are made here.
  const QString base = QFileInfo(root).path();
  if (!QDir().mkpath(base)) failPrivateScratch(base, QStringLiteral("cannot create it"));
  ensureOwnPrivateDirectory(root);
  ensureOwnPrivateDirectory(path);
  return path;
}

void setAccountScratchSource(std::function<QString()> partition) {
  accountScratchSource() = std::move(partition);
}

QString privateAccountScratchPath(const QString& purpose, const QString& partition) {
  const QString folder = privateScratchPath(purpose);
  if (partition.isEmpty()) return folder;
  if (!isPlainScratchName(partition)) {
    throw std::invalid_argument("an account's scratch folder is one plain name");
  }
  return QDir(folder).filePath(partition);
}

QString privateAccountScratchDir(const QString& purpose) {
  const QString folder = privateScratchDir(purpose);
  const std::function<QString()>& source = accountScratchSource();
  const QString partition = source ? source() : QString();
  if (partition.isEmpty()) return folder;
  const QString path = privateAccountScratchPath(purpose, partition);
  ensureOwnPrivateDirectory(path);
  return path;
}
