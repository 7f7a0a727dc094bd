#include "platform/app_links/single_instance_channel.h"

// Plain AF_UNIX sockets rather than QLocalServer: the channel is opened before the first frame,
// and nothing else needs Qt Network (and the libraries it brings) that early.

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

constexpr int kChannelPeerLifetimeMs = 5000;
// How long listen() waits for a running instance to answer.
constexpr int kChannelAskMs = 500;
// How long accepting pauses when the process is out of descriptors (the pending connection would
// otherwise wake the loop at once, again and again).
constexpr int kChannelAcceptPauseMs = 250;

// What QLocalServer and QLocalSocket make of a name, so that instances built with them and
// without them find each other.
QByteArray channelSocketPath(const QString& name) {
  if (name.startsWith(u'/')) return QFile::encodeName(name);
  return QFile::encodeName(QDir::cleanPath(QDir::tempPath()) + u'/' + name);
}

bool channelAddress(const QByteArray& path, sockaddr_un& address) {
  address = {};
  address.sun_family = AF_UNIX;
  if (path.isEmpty() || path.size() >= qsizetype(sizeof(address.sun_path))) return false;
  std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
  return true;
}

#if !defined(SOCK_CLOEXEC) || !defined(SOCK_NONBLOCK)
bool channelSetFlags(int fd) {
  const int descriptorFlags = ::fcntl(fd, F_GETFD);
  const int statusFlags = ::fcntl(fd, F_GETFL);
  return descriptorFlags >= 0 && statusFlags >= 0 &&
         ::fcntl(fd, F_SETFD, descriptorFlags | FD_CLOEXEC) == 0 &&
         ::fcntl(fd, F_SETFL, statusFlags | O_NONBLOCK) == 0;
}

#endif

// A stream socket that a started program does not inherit and that never blocks.
int channelOpenSocket() {
#if defined(SOCK_CLOEXEC) && defined(SOCK_NONBLOCK)
  return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
#else
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd >= 0 && !channelSetFlags(fd)) {
    ::close(fd);
    return -1;
  }
  return fd;
#endif
}

int channelAccept(int listener) {
#if defined(SOCK_CLOEXEC) && defined(SOCK_NONBLOCK)
  return ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
#else
  const int fd = ::accept(listener, nullptr, nullptr);
  if (fd >= 0 && !channelSetFlags(fd)) {
    ::close(fd);
    errno = ECONNABORTED;
    return -1;
  }
  return fd;
#endif
}

void channelClose(int fd) {
  // Linux closes the descriptor even when close() is interrupted: never retry.
  if (fd >= 0) ::close(fd);
}

// Links go only between processes of the same user.
bool channelPeerIsSameUser(int fd) {
#if defined(SO_PEERCRED)
  ucred credentials{};
  socklen_t size = sizeof(credentials);
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 &&
         credentials.uid == ::geteuid();
#else
  uid_t uid = 0;
  gid_t gid = 0;
  return ::getpeereid(fd, &uid, &gid) == 0 && uid == ::geteuid();
#endif
}

// Waits until `fd` is ready for `events` or the deadline passes.
bool channelWait(int fd, short events, const QDeadlineTimer& deadline) {
  for (;;) {
    const qint64 remaining = deadline.remainingTime();
    if (remaining == 0) return false;
    pollfd entry{fd, events, 0};
    const int ready = ::poll(&entry, 1, int(std::min<qint64>(remaining, 1000)));
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return false;
  }
}

// Connects to the instance listening at `path`: the connected socket, or -1 when none of this
// user answers before the deadline.
int channelConnect(const QByteArray& path, const QDeadlineTimer& deadline) {
  sockaddr_un address;
  if (!channelAddress(path, address)) return -1;
  const int fd = channelOpenSocket();
  if (fd < 0) return -1;
  bool connected = false;
  for (;;) {
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 ||
        errno == EISCONN) {
      connected = true;
      break;
    }
    if (errno == EINTR) continue;
    if (errno == EINPROGRESS || errno == EALREADY) {
      int error = 0;
      socklen_t size = sizeof(error);
      connected = channelWait(fd, POLLOUT, deadline) &&
                  ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
      break;
    }
    if (errno != EAGAIN) break;  // nobody there (ENOENT) or a socket nobody listens on
    // The listener's queue is full: it is alive, so try again while there is time.
    const qint64 remaining = deadline.remainingTime();
    if (remaining == 0) break;
    ::poll(nullptr, 0, int(std::min<qint64>(remaining, 10)));
  }
  if (!connected || !channelPeerIsSameUser(fd)) {
    channelClose(fd);
    return -1;
  }
  return fd;
}

bool channelWriteAll(int fd, const QByteArray& bytes, const QDeadlineTimer& deadline) {
  qsizetype written = 0;
  while (written < bytes.size()) {
#if defined(MSG_NOSIGNAL)
    const ssize_t n =
        ::send(fd, bytes.constData() + written, size_t(bytes.size() - written), MSG_NOSIGNAL);
#else
    const ssize_t n = ::send(fd, bytes.constData() + written, size_t(bytes.size() - written), 0);
#endif
    if (n > 0) {
      written += n;
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!channelWait(fd, POLLOUT, deadline)) return false;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

// One accepted connection: its lines, until EOF, an overlong line or its lifetime ends it.
class SingleInstanceChannel::Peer : public QObject {
 public:
  Peer(int fd, SingleInstanceChannel* channel)
      : QObject(channel), _fd(fd), _channel(channel), _notifier(fd, QSocketNotifier::Read) {
    QObject::connect(&_notifier, &QSocketNotifier::activated, this, [this] { _read(); });
    // A peer that never finishes its line does not keep the connection for ever.
    _lifetime.setSingleShot(true);
    QObject::connect(&_lifetime, &QTimer::timeout, this, [this] { _close(); });
    _lifetime.start(kChannelPeerLifetimeMs);
  }
  ~Peer() override {
    _notifier.setEnabled(false);
    channelClose(_fd);
  }

 private:
  void _read() {
    char chunk[kMaxLinkBytes];
    ssize_t n;
    do {
      n = ::read(_fd, chunk, sizeof(chunk));
    } while (n < 0 && errno == EINTR);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (n <= 0) {
      // EOF or a broken connection: the lines complete so far are delivered, a partial one is
      // not.
      _close();
      return;
    }
    _pending.append(chunk, n);
    const QPointer<Peer> alive(this);
    qsizetype newline;
    while ((newline = _pending.indexOf('\n')) >= 0) {
      if (newline >= kMaxLinkBytes) break;
      const QByteArray line = _pending.left(newline).trimmed();
      _pending.remove(0, newline + 1);
      if (line.isEmpty()) continue;
      const QUrl url(QString::fromUtf8(line), QUrl::StrictMode);
      if (!url.isValid() || url.scheme().isEmpty()) continue;
      emit _channel->linkReceived(url);
      if (!alive) return;
    }
    // Longer than any link: not ours.
    if (_pending.size() >= kMaxLinkBytes) _close();
  }

  void _close() {
    if (_fd < 0) return;
    _notifier.setEnabled(false);
    _lifetime.stop();
    channelClose(_fd);
    _fd = -1;
    _pending.clear();
    deleteLater();
  }

  int _fd;
  SingleInstanceChannel* _channel;
  QSocketNotifier _notifier;
  QTimer _lifetime;
  QByteArray _pending;
};

SingleInstanceChannel::SingleInstanceChannel(QString name, QObject* parent)
    : QObject(parent), _name(std::move(name)) {}

SingleInstanceChannel::~SingleInstanceChannel() {
  // The peers are children: they close their connections as they go.
  _close();
}

QString SingleInstanceChannel::defaultName() {
  const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (!runtime.isEmpty() && QDir(runtime).exists()) return runtime + QStringLiteral("/orvik-links");
  QString user = qEnvironmentVariable("USER");
  if (user.isEmpty()) user = qEnvironmentVariable("USERNAME");
  QString safe;
  for (const QChar c : user) safe += c.isLetterOrNumber() || c == u'_' || c == u'-' ? c : u'_';
  return QStringLiteral("orvik-links-") + (safe.isEmpty() ? QStringLiteral("user") : safe);
}

bool SingleInstanceChannel::handOver(const QUrl& link, std::chrono::milliseconds timeout) {
  QByteArray line = link.toString(QUrl::FullyEncoded).toUtf8();
  if (line.isEmpty() || line.size() >= kMaxLinkBytes) return false;
  line += '\n';
  const QDeadlineTimer deadline(timeout);
  const int fd = channelConnect(channelSocketPath(_name), deadline);
  if (fd < 0) return false;
  // What is written stays queued at the receiver after the close.
  const bool written = channelWriteAll(fd, line, deadline);
  channelClose(fd);
  return written;
}

namespace {

// A listening socket bound under `path`, made where no other user can reach it: bound in a fresh
// private directory beside `path`, narrowed to the user, and only then linked under `path`, which
// fails when the name is taken instead of replacing it (as rename would). The process's umask is
// left alone: other threads run meanwhile. -1 with errno set when it cannot be made; EEXIST when
// something else has the name.
int channelBindPrivately(const QByteArray& path, struct stat& made) {
  QByteArray directory = path + ".XXXXXX";
  if (!::mkdtemp(directory.data())) return -1;
  const QByteArray temporary = directory + "/s";
  sockaddr_un address;
  int fd = -1;
  int error = 0;
  if (!channelAddress(temporary, address)) {
    error = ENAMETOOLONG;
  } else if ((fd = channelOpenSocket()) < 0) {
    error = errno;
  } else if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
             ::chmod(temporary.constData(), S_IRUSR | S_IWUSR) != 0 ||
             ::lstat(temporary.constData(), &made) != 0 || ::listen(fd, SOMAXCONN) != 0 ||
             ::link(temporary.constData(), path.constData()) != 0) {
    error = errno;
  }
  ::unlink(temporary.constData());
  ::rmdir(directory.constData());
  if (error != 0) {
    channelClose(fd);
    errno = error;
    return -1;
  }
  return fd;
}

}  // namespace

bool SingleInstanceChannel::listen() {
  if (_listener >= 0) return true;
  const QByteArray path = channelSocketPath(_name);
  // Ask first: a running instance keeps its name.
  const int running = channelConnect(path, QDeadlineTimer(kChannelAskMs));
  if (running >= 0) {
    channelClose(running);
    return false;
  }
  struct stat made {};
  int fd = channelBindPrivately(path, made);
  if (fd < 0 && errno == EEXIST) {
    // Nobody answered above, so the name is a socket left behind by an instance that crashed,
    // unless an instance started since: ask once more before taking it over.
    struct stat found {};
    if (::lstat(path.constData(), &found) == 0 && !S_ISSOCK(found.st_mode)) return false;
    const int started = channelConnect(path, QDeadlineTimer(kChannelAskMs));
    if (started >= 0) {
      channelClose(started);
      return false;
    }
    if (::unlink(path.constData()) != 0 && errno != ENOENT) return false;
    fd = channelBindPrivately(path, made);
  }
  if (fd < 0) return false;
  _listener = fd;
  _socketPath = QFile::decodeName(path);
  _socketDevice = quint64(made.st_dev);
  _socketInode = quint64(made.st_ino);
  _listenerNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
  connect(_listenerNotifier, &QSocketNotifier::activated, this, &SingleInstanceChannel::_accept);
  return true;
}

bool SingleInstanceChannel::isListening() const { return _listener >= 0; }

void SingleInstanceChannel::_accept() {
  for (;;) {
    const int fd = channelAccept(_listener);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return;
      // Out of descriptors or memory: the connection waits in the queue; try again shortly.
      _listenerNotifier->setEnabled(false);
      QTimer::singleShot(kChannelAcceptPauseMs, _listenerNotifier,
                         [notifier = _listenerNotifier] { notifier->setEnabled(true); });
      return;
    }
    if (!channelPeerIsSameUser(fd)) {
      channelClose(fd);
      continue;
    }
    new Peer(fd, this);
  }
}

void SingleInstanceChannel::_close() {
  if (_listener < 0) return;
  delete _listenerNotifier;
  _listenerNotifier = nullptr;
  channelClose(_listener);
  _listener = -1;
  // Only while the name is still the socket made here: a later instance may have taken it over.
  const QByteArray path = QFile::encodeName(_socketPath);
  struct stat found {};
  if (::lstat(path.constData(), &found) == 0 && quint64(found.st_dev) == _socketDevice &&
      quint64(found.st_ino) == _socketInode) {
    ::unlink(path.constData());
  }
}
