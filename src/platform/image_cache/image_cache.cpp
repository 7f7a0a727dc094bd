#include "platform/image_cache/image_cache.h"

#include <QCoro/QCoroSignal>
#include <QCryptographicHash>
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
  QDir().mkpath(_options.directory);
}

ImageCache::~ImageCache() = default;

ImageCache& ImageCache::shared() {
  static ImageCache* cache = new ImageCache();  // used by views until the process ends
  return *cache;
}

QString ImageCache::pathFor(const QUrl& url) const {
  const QByteArray hash = QCryptographicHash::hash(url.toString(QUrl::FullyEncoded).toUtf8(),
                                                   QCryptographicHash::Sha256);
  return _options.directory + u'/' + QString::fromLatin1(hash.toHex()) + kSuffix;
}

std::optional<QByteArray> ImageCache::cached(const QUrl& url) const {
  QFile file(pathFor(url));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  QByteArray bytes = file.readAll();
  file.close();
  if (bytes.isEmpty()) return std::nullopt;
  touch(file.fileName());
  return bytes;
}

bool ImageCache::isFresh(const QUrl& url) const {
  const QFileInfo info(pathFor(url));
  if (!info.exists()) return false;
  const auto age = info.lastModified().msecsTo(Clock::instance().now());
  return age < std::chrono::duration_cast<std::chrono::milliseconds>(_options.stalePeriod).count();
}

void ImageCache::touch(const QString& path) const {
  // The access time orders the eviction; it is set explicitly because file systems mounted with
  // noatime never update it on their own.
  QFile file(path);
  if (file.open(QIODevice::ReadOnly)) {
    file.setFileTime(Clock::instance().now(), QFileDevice::FileAccessTime);
  }
}

bool ImageCache::store(const QUrl& url, const QByteArray& bytes) {
  if (bytes.isEmpty() || bytes.size() > _options.maxBytes) return false;
  const QString path = pathFor(url);
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    return false;
  }
  QFile stored(path);
  if (stored.open(QIODevice::ReadOnly)) {
    const QDateTime now = Clock::instance().now();
    stored.setFileTime(now, QFileDevice::FileModificationTime);
    stored.setFileTime(now, QFileDevice::FileAccessTime);
  }
  evictToLimit();
  return true;
}

void ImageCache::evict(const QUrl& url) { QFile::remove(pathFor(url)); }

void ImageCache::clear() {
  QDir dir(_options.directory);
  for (const QString& name : dir.entryList({QLatin1Char('*') + kSuffix}, QDir::Files)) {
    dir.remove(name);
  }
}

qint64 ImageCache::sizeOnDisk() const {
  qint64 total = 0;
  const QDir dir(_options.directory);
  for (const QFileInfo& info : dir.entryInfoList({QLatin1Char('*') + kSuffix}, QDir::Files)) {
    total += info.size();
  }
  return total;
}

void ImageCache::evictToLimit() {
  QDir dir(_options.directory);
  QFileInfoList files = dir.entryInfoList({QLatin1Char('*') + kSuffix}, QDir::Files);
  qint64 total = 0;
  for (const auto& info : files) total += info.size();
  qsizetype count = files.size();
  const auto over = [this, &total, &count] {
    return total > _options.maxBytes || (_options.maxEntries > 0 && count > _options.maxEntries);
  };
  if (!over()) return;
  std::sort(files.begin(), files.end(), [](const QFileInfo& a, const QFileInfo& b) {
    const auto ra = a.lastRead(), rb = b.lastRead();
    if (ra != rb) return ra < rb;
    return a.lastModified() < b.lastModified();
  });
  for (const auto& info : files) {
    if (!over()) break;
    if (QFile::remove(info.absoluteFilePath())) {
      total -= info.size();
      --count;
    }
  }
}

QCoro::Task<QByteArray> ImageCache::fetch(QUrl url, HttpHeaders headers) {
  if (url.isLocalFile()) {
    QFile file(url.toLocalFile());
    if (!file.open(QIODevice::ReadOnly)) {
      throw ImageCacheError("Cannot read image file: " + url.toLocalFile().toStdString());
    }
    co_return file.readAll();
  }
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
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
    co_return shared->bytes;
  }

  auto inflight = std::make_shared<Inflight>();
  _inflight.insert(key, inflight);
  QPointer<ImageCache> self(this);
  QByteArray bytes;
  QString error;
  try {
    bytes = co_await download(url, headers);
  } catch (const std::exception& e) {
    error = QString::fromUtf8(e.what());
  }
  if (self) {
    self->_inflight.remove(key);
    if (error.isEmpty()) {
      self->store(url, bytes);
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
