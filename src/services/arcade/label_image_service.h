#pragma once
// The server's two picture sets for the image games: the label images (GET /api/v2/label-images)
// and the signs of the manifest "/qr-label-images/znacky-manifest.json", as file names; a
// picture's URL is "<base URL>/qr-label-images/<file>".
//
// Each fetch that succeeds replaces its cached list in the box "label_images_cache"; any failure
// (no connection, an error status, a body of another shape, an entry that does not read) gives
// the cached list instead, marked as coming from the cache (empty when none was cached). The
// manifest goes out without the access token. Keeps nothing in memory: every call fetches again.
//
// The pictures themselves live in one shared file cache, "label_images" (7 days, 200 files, each
// file named by a hash of its URL, never by the server's name).

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

class ApiService;
class ImageCache;

struct LabelImageFiles {
  QStringList files;
  bool fromCache = false;
};

struct LabelImageSection {
  QStringList files;
  QString label;
};

class LabelImageService {
 public:
  explicit LabelImageService(ApiService* api) : _api(api) {}

  // Label images, then signs; from the cache when either list is.
  QCoro::Task<LabelImageFiles> getAllFiles();
  QCoro::Task<LabelImageFiles> getImageFiles();
  QCoro::Task<LabelImageFiles> getZnackyFiles();
  // The two sets as sections, in this order, also when one is empty.
  QCoro::Task<QList<LabelImageSection>> getFileSections(QString firstLabel, QString secondLabel);
  // The base URL in use now, "/qr-label-images/" and the name unchanged.
  static QString imageUrl(const QString& file);
  // Deletes the four cached entries.
  static void clearListCache();

 private:
  ApiService* _api;
};

class LabelImageCacheManager {
 public:
  static constexpr const char* kCacheKey = "label_images";
  static constexpr int kStaleDays = 7;
  static constexpr int kMaxObjects = 200;
  // The one shared cache, made on first use.
  static ImageCache& instance();
  static void clearCache();
};
