#pragma once
// The disk cache of network images, shared by every view that shows pictures from the server.
//
// Contract:
// - Entries are keyed by URL (headers are not part of the key) and stored as one file each, named
// by a hash
//   of the URL, in the cache directory. An entry is fresh for the stale period after it was stored;
//   `fetch` serves a fresh entry from disk, downloads a missing or stale one, and serves a stale
//   one when the download fails (showing an old picture beats showing none).
// - The total size (and, when set, the number of files) stays within the limits: after each store
//   the least recently used entries are removed until it fits. A single image larger than the limit
//   is returned but not stored. The cache keeps an index of its files (size, age, order of use) in
//   memory, read from the folder once: a store into a full cache of thousands of tiles must not
//   list the folder each time.
// - Concurrent fetches of one URL share one download.
// - A download fails (ImageCacheError) on a network error, on an HTTP status outside 2xx and on an
// empty body.
// - Only http and https addresses are fetched: any other (a `file:` address, another scheme, a
//   local path) is refused at once with a log line, since an address comes from an answer and
//   must never make the client read a local file. A file the user picked is read through its own
//   entry, readPickedFile.
// - A bearer token ("Authorization" header) is sent only to the current server's origin; on a
//   request to any other address the header is dropped when the download starts.
// - With a partition source (setPartitionSource), each account's pictures are kept in a folder of
//   their own under the cache's folder, and only the current partition's are served: a picture
//   fetched with one account's token is never shown to another. A download begun under one
//   partition is neither stored in nor shared with another.
// The cache lives on the UI thread; its methods must not be called from other threads.

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace net {
class Network;
}  // namespace net

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

class ImageCacheError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ImageCacheOptions {
  QString directory;                         // empty: <cache location>/images
  qint64 maxBytes = 200LL * 1024 * 1024;     // total size limit of the stored files
  int maxEntries = 0;                        // most files kept (least recently used go); 0: any
  std::chrono::hours stalePeriod{24 * 30};   // how long an entry counts as fresh
  std::chrono::milliseconds timeout{30000};  // per download
};

class ImageCache : public QObject {
  Q_OBJECT
 public:
  explicit ImageCache(ImageCacheOptions options = {}, QObject* parent = nullptr);
  ~ImageCache() override;

  // The cache of the application (made on first use, with the default options).
  static ImageCache& shared();

  // The image bytes of `url`: from disk when fresh, else downloaded with `headers` and stored.
  QCoro::Task<QByteArray> fetch(QUrl url, HttpHeaders headers = {});

  // The bytes of a picture file the user picked (never an address from an answer): a regular file
  // of at most `maxBytes`, read whole; fails (ImageCacheError) for anything else. Not cached.
  static QCoro::Task<QByteArray> readPickedFile(QString path, qint64 maxBytes = 32LL * 1024 * 1024);

  // The stored bytes of `url`, fresh or stale, without any download; none when not stored.
  std::optional<QByteArray> cached(const QUrl& url) const;
  bool contains(const QUrl& url) const { return cached(url).has_value(); }
  bool isFresh(const QUrl& url) const;

  // Stores `bytes` for `url` and evicts down to the size limit. False when the write failed or the
  // image alone is larger than the limit.
  bool store(const QUrl& url, const QByteArray& bytes);
  // Removes the entry of `url` (no-op when absent).
  void evict(const QUrl& url);
  // Removes every entry of the current partition.
  void clear();

  // The name of the current partition (a plain folder name; empty: the cache's folder itself),
  // asked at every use of the cache.
  void setPartitionSource(std::function<QString()> partition);
  // Removes the entries of every partition, the cache's folder itself included.
  void clearEveryPartition();
  // Removes the entries of `partition` (empty: those of the cache's folder itself).
  void clearPartition(const QString& partition);

  // The total size of the stored files.
  qint64 sizeOnDisk() const;
  const ImageCacheOptions& options() const { return _options; }
  QString directory() const {
    followPartition();
    return _options.directory;
  }

 private:
  struct Inflight;
  struct Entry {
    qint64 size = 0;
    QDateTime storedAt;     // the file's modification time: when it was stored
    quint64 usedOrder = 0;  // larger: used more recently
  };
  QString nameFor(const QUrl& url) const;
  QString pathFor(const QUrl& url) const;
  void touch(const QString& name) const;
  void ensureIndex() const;
  // Moves to the partition its source names, forgetting the index and the downloads under way.
  void followPartition() const;
  void forget(const QString& name) const;
  void evictToLimit();
  QCoro::Task<QByteArray> download(QUrl url, HttpHeaders headers);

  mutable ImageCacheOptions _options;
  QString _root;  // the cache's folder, the partitions' parent
  std::function<QString()> _partitionSource;
  mutable QString _partition;
  std::unique_ptr<net::Network> _network;  // made at the first download
  mutable QHash<QString, std::shared_ptr<Inflight>> _inflight;
  // File name -> entry; read from the folder at the first use, kept in step by every change.
  mutable QHash<QString, Entry> _index;
  mutable bool _indexed = false;
  mutable qint64 _indexedBytes = 0;
  mutable quint64 _useCounter = 0;
};
