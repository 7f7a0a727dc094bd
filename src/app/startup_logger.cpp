#include "startup_logger.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <thread>

#include "utils/clock.h"

QString StartupLogger::defaultPath() {
  // Qt of this build names no state location: the XDG rule, read as Qt reads the other folders.
  QString state = qEnvironmentVariable("XDG_STATE_HOME");
  if (!QDir::isAbsolutePath(state)) {
    const QString home = QDir::homePath();
    if (home.isEmpty() || home == QDir::rootPath()) return QString();
    state = home + QStringLiteral("/.local/state");
  }
  return QDir::cleanPath(state) + QStringLiteral("/orvik/") + QString::fromLatin1(kFileName);
}

StartupLogger::StartupLogger(QString path) : _path(std::move(path)) {}

StartupLogger::~StartupLogger() {
  if (_fd >= 0) ::close(_fd);
}

namespace {
// The whole of `bytes`, or as much as the file takes: a failed write is swallowed.
void writeAll(int fd, const QByteArray& bytes) {
  qsizetype done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
    if (n > 0) {
      done += n;
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return;
    }
  }
}
}  // namespace

void StartupLogger::start() {
  if (_fd >= 0) ::close(_fd);
  _fd = -1;
  if (_path.isEmpty()) return;
  // The folder is the user's own: made for them alone when it is not there yet.
  const QString folder = QFileInfo(_path).path();
  if (!QFileInfo::exists(folder)) {
    QDir().mkpath(folder);
    QFile::setPermissions(folder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }
  const QByteArray path = QFile::encodeName(_path);
  // Emptying the last start's log makes the file system wait until the data it is still committing
  // is out (milliseconds on a busy disk, on the way to the first frame). The name gets a new file
  // instead, and the old one is removed beside the start, where that wait holds nothing up.
  // Only a plain file is moved aside: through a link, the file it names is emptied and written.
  const QByteArray previous = path + ".old";
  struct stat status {};
  if (::lstat(path.constData(), &status) == 0 && S_ISREG(status.st_mode) &&
      ::rename(path.constData(), previous.constData()) == 0) {
    std::thread([previous] { ::unlink(previous.constData()); }).detach();
  }
  // One descriptor for the whole start: each line is one write, in the file once `log` returns,
  // without opening the file again for every line.
  _fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (_fd >= 0) writeAll(_fd, QByteArrayLiteral("--- startup ---\n"));
}

void StartupLogger::log(const QString& message) {
  const QString line = QStringLiteral("[%1] %2\n")
                           .arg(Clock::instance().now().toLocalTime().toString(
                                    QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz")),
                                message);
  // The console's handler ends every message with its own line break.
  qInfo().noquote() << QStringView(line).chopped(1);
  if (_fd >= 0) writeAll(_fd, line.toUtf8());
}
