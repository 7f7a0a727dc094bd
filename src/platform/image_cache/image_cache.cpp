#include "platform/image_cache/image_cache.h"

#include <QCoro/QCoroSignal>
#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <algorithm>

#include "config/api_config.h"
#include "config/media_request.h"
#include "platform/modules/module_loader.h"
#include "platform/network/network_module_loader.h"
#include "utils/change_notifier.h"
#include "utils/clock.h"
#include "utils/signal_latch.h"

namespace {

const QString kSuffix = QStringLiteral(".img");

// URLs in messages lose their query and user part: image links may carry access tokens there.
std::string shown(const QUrl& url) {
  return url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment)
      .toStdString();
}

}  // namespace

// One download in progress: later callers wait for `notifier` to change, then read the outcome. It
// lives with the waiters (QCoro delivers the signal queued, so its sender must outlive the wait).
struct ImageCache::Inflight {
  ChangeNotifier notifier;
  bool done = false;
  QByteArray bytes;
  QString error;
};

ImageCache::ImageCache(ImageCacheOptions options, QObject* parent)
    : QObject(parent), _options(std::move(options)) {
  if (_options.directory.isEmpty()) {
    _options.directory =
        QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/images");
  }
  _root = _options.directory;
  QDir().mkpath(_options.directory);
}

void ImageCache::setPartitionSource(std::function<QString()> partition) {
  _partitionSource = std::move(partition);
  followPartition();
}

void ImageCache::followPartition() const {
  const QString wanted = _partitionSource ? _partitionSource() : QString();
  if (wanted == _partition) return;
  _partition = wanted;
  _options.directory = wanted.isEmpty() ? _root : _root + u'/' + wanted;
  QDir().mkpath(_options.directory);
  _index.clear();
  _indexed = false;
  _indexedBytes = 0;
  // A download under way belongs to the partition it began in: no later fetch joins it.
  _inflight.clear();
}

void ImageCache::clearPartition(const QString& partition) {
  followPartition();
  if (partition == _partition) {
    clear();
    return;
  }
  if (partition.isEmpty()) {
    QDir root(_root);
    for (const QString& name : root.entryList({QLatin1Char('*') + kSuffix}, QDir::Files))
      root.remove(name);
    return;
  }
  QDir(_root + u'/' + partition).removeRecursively();
}

void ImageCache::clearEveryPartition() {
  followPartition();
  clear();
  QDir root(_root);
  for (const QString& name : root.entryList({QLatin1Char('*') + kSuffix}, QDir::Files))
    root.remove(name);
  for (const QString& folder : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    if (root.filePath(folder) != _options.directory)
      QDir(root.filePath(folder)).removeRecursively();
  }
}

ImageCache::~ImageCache() = default;

ImageCache& ImageCache::shared() {
  static ImageCache* cache = new ImageCache();  // used by views until the process ends
  return *cache;
}

QString ImageCache::nameFor(const QUrl& url) const {
  const QByteArray hash = QCryptographicHash::hash(url.toString(QUrl::FullyEncoded).toUtf8(),
                                                   QCryptographicHash::Sha256);
  return QString::fromLatin1(hash.toHex()) + kSuffix;
}

QString ImageCache::pathFor(const QUrl& url) const {
  return _options.directory + u'/' + nameFor(url);
}

void ImageCache::ensureIndex() const {
  followPartition();
  if (_indexed) return;
  _indexed = true;
  const QDir dir(_options.directory);
  QFileInfoList files = dir.entryInfoList({QLatin1Char('*') + kSuffix}, QDir::Files);
  // The files' access times (set on every use) give the order of use of an earlier run.
  std::sort(files.begin(), files.end(), [](const QFileInfo& a, const QFileInfo& b) {
    const auto ra = a.lastRead(), rb = b.lastRead();
    if (ra != rb) return ra < rb;
    return a.lastModified() < b.lastModified();
  });
  for (const QFileInfo& info : files) {
    _index.insert(info.fileName(), Entry{info.size(), info.lastModified(), ++_useCounter});
    _indexedBytes += info.size();
  }
}

void ImageCache::forget(const QString& name) const {
  const auto it = _index.constFind(name);
  if (it == _index.constEnd()) return;
  _indexedBytes -= it->size;
  _index.erase(it);
}

std::optional<QByteArray> ImageCache::cached(const QUrl& url) const {
  ensureIndex();
  const QString name = nameFor(url);
  QFile file(_options.directory + u'/' + name);
  if (!file.open(QIODevice::ReadOnly)) {
    forget(name);  // removed behind the cache's back
    return std::nullopt;
  }
  QByteArray bytes = file.readAll();
  file.close();
  if (bytes.isEmpty()) return std::nullopt;
  if (!_index.contains(name)) {
    // Stored by another cache over the same folder since the index was read.
    _index.insert(name, Entry{bytes.size(), QFileInfo(file).lastModified(), 0});
    _indexedBytes += bytes.size();
  }
  touch(name);
  return bytes;
}

bool ImageCache::isFresh(const QUrl& url) const {
  ensureIndex();
  const QString name = nameFor(url);
  QDateTime storedAt;
  if (const auto it = _index.constFind(name); it != _index.constEnd()) {
    storedAt = it->storedAt;
  } else {
    const QFileInfo info(_options.directory + u'/' + name);
    if (!info.exists()) return false;
    storedAt = info.lastModified();
  }
  const auto age = storedAt.msecsTo(Clock::instance().now());
  return age < std::chrono::duration_cast<std::chrono::milliseconds>(_options.stalePeriod).count();
}

void ImageCache::touch(const QString& name) const {
  if (auto it = _index.find(name); it != _index.end()) it->usedOrder = ++_useCounter;
  // The access time keeps the order for the next run; it is set explicitly because file systems
  // mounted with noatime never update it on their own.
  QFile file(_options.directory + u'/' + name);
  if (file.open(QIODevice::ReadOnly)) {
    file.setFileTime(Clock::instance().now(), QFileDevice::FileAccessTime);
  }
}

bool ImageCache::store(const QUrl& url, const QByteArray& bytes) {
  if (bytes.isEmpty() || bytes.size() > _options.maxBytes) return false;
  ensureIndex();
  const QString name = nameFor(url);
  const QString path = _options.directory + u'/' + name;
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    return false;
  }
  const QDateTime now = Clock::instance().now();
  QFile stored(path);
  if (stored.open(QIODevice::ReadOnly)) {
    stored.setFileTime(now, QFileDevice::FileModificationTime);
    stored.setFileTime(now, QFileDevice::FileAccessTime);
  }
  forget(name);
  _index.insert(name, Entry{bytes.size(), now, ++_useCounter});
  _indexedBytes += bytes.size();
  evictToLimit();
  return true;
}

void ImageCache::evict(const QUrl& url) {
  ensureIndex();
  const QString name = nameFor(url);
  QFile::remove(_options.directory + u'/' + name);
  forget(name);
}

void ImageCache::clear() {
  followPartition();
  QDir dir(_options.directory);
  for (const QString& name : dir.entryList({QLatin1Char('*') + kSuffix}, QDir::Files)) {
    dir.remove(name);
  }
  _index.clear();
  _indexedBytes = 0;
  _indexed = true;
}

qint64 ImageCache::sizeOnDisk() const {
  ensureIndex();
  return _indexedBytes;
}

void ImageCache::evictToLimit() {
  const auto over = [this] {
    return _indexedBytes > _options.maxBytes ||
           (_options.maxEntries > 0 && _index.size() > _options.maxEntries);
  };
  // Usually one entry goes per store; finding it is one pass over the index, no file system.
  while (over() && !_index.isEmpty()) {
    auto oldest = _index.begin();
    for (auto it = _index.begin(); it != _index.end(); ++it)
      if (it->usedOrder < oldest->usedOrder) oldest = it;
    QFile::remove(_options.directory + u'/' + oldest.key());
    _indexedBytes -= oldest->size;
    _index.erase(oldest);
  }
}

QCoro::Task<QByteArray> ImageCache::readPickedFile(QString path, qint64 maxBytes) {
  const QFileInfo info(path);
  // A FIFO or a device would block the UI thread or never end: a picked picture is a plain file.
  if (!info.isFile() || info.size() > maxBytes) {
    throw ImageCacheError("Cannot read image file: " + info.fileName().toStdString());
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    throw ImageCacheError("Cannot read image file: " + info.fileName().toStdString());
  }
  co_return file.read(maxBytes);
}

QCoro::Task<QByteArray> ImageCache::fetch(QUrl url, HttpHeaders headers) {
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
      url.host().isEmpty()) {
    // Refused before anything is read or sent: a local file named by an answer stays unread.
    qWarning().noquote() << "Image cache refused an address that is not http or https:"
                         << QString::fromStdString(shown(url)).left(200);
    throw ImageCacheError("Unsupported image URL: " + shown(url));
  }
  if (isFresh(url)) {
    if (auto bytes = cached(url)) co_return *bytes;
  }

  const QString key = url.toString(QUrl::FullyEncoded);
  if (auto it = _inflight.constFind(key); it != _inflight.constEnd()) {
    std::shared_ptr<Inflight> shared = *it;
    if (!shared->done) co_await qCoro(&shared->notifier, &ChangeNotifier::changed);
    if (!shared->error.isEmpty()) throw ImageCacheError(shared->error.toStdString());
    // A copy: handed the shared bytes, the task's promise would move them out, and every later
    // waiter of the same download would get none.
    co_return QByteArray(shared->bytes);
  }

  auto inflight = std::make_shared<Inflight>();
  _inflight.insert(key, inflight);
  const QString partition = _partition;
  QPointer<ImageCache> self(this);
  QByteArray bytes;
  QString error;
  try {
    bytes = co_await download(url, headers);
  } catch (const std::exception& e) {
    error = QString::fromUtf8(e.what());
  }
  if (self) {
    self->followPartition();
    if (self->_inflight.value(key) == inflight) self->_inflight.remove(key);
    if (error.isEmpty()) {
      // Fetched for another account than the one now in use: handed to its caller, never kept.
      if (self->_partition == partition) self->store(url, bytes);
    } else if (auto stale = self->cached(url)) {
      bytes = *stale;
      error.clear();
    }
  }
  inflight->done = true;
  inflight->bytes = bytes;
  inflight->error = error;
  inflight->notifier.notifyListeners();  // wakes the callers that wait for this download
  if (!error.isEmpty()) throw ImageCacheError(error.toStdString());
  co_return bytes;
}

QCoro::Task<QByteArray> ImageCache::download(QUrl url, HttpHeaders headers) {
  // The bearer token is for the current server only. Checked here, when the request leaves, and
  // not where it was made: a view may hold its request while the user switches servers.
  if (!isSameOrigin(url, QUrl(ApiConfig::currentBaseUrl()))) {
    headers.removeIf([](const QPair<QByteArray, QByteArray>& header) {
      return header.first.compare("authorization", Qt::CaseInsensitive) == 0;
    });
  }
  net::Request request;
  request.url = url;
  request.headers = std::move(headers);
  request.transferTimeout = _options.timeout;
  // The caller's headers (a bearer token among them) must never follow a redirect to another host.
  request.followRedirects = true;
  try {
    if (!_network) _network = networkModule().createNetwork();
  } catch (const ModuleUnavailable& error) {
    throw ImageCacheError("Image download failed (" + std::string(error.what()) +
                          "): " + shown(url));
  }
  // Fired when the reply ends; it lives in this frame, so QCoro's queued wake-up finds it.
  SignalLatch ended;
  net::Reply::Events events;
  events.finished = [&ended] { ended.fire(); };
  std::unique_ptr<net::Reply> reply = _network->send(std::move(request), std::move(events));
  if (!ended.hasFired() && !reply->isFinished()) co_await qCoro(&ended, &SignalLatch::fired);
  if (reply->isGone()) throw ImageCacheError("Image download cancelled: " + shown(url));
  const int status = reply->status();
  if (reply->error() != net::ReplyError::none || status / 100 != 2) {
    const QString reason =
        status != 0 ? QStringLiteral("HTTP %1").arg(status) : reply->errorString();
    throw ImageCacheError("Image download failed (" + reason.toStdString() + "): " + shown(url));
  }
  QByteArray bytes = reply->readAll();
  if (bytes.isEmpty()) {
    throw ImageCacheError("Image download returned no data: " + shown(url));
  }
  co_return bytes;
}
