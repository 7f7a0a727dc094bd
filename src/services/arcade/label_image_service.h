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
// A list is the server's to fill, so each is kept to its first kMaxFiles plain file names: a name
// with a folder part ("../", "a/b", "\\") or a control character is dropped, and no URL is made
// of one, so no name reaches another path of the server.
//
// The pictures themselves live in one shared file cache, "label_images" (7 days, 200 files, each
// file named by a hash of its URL, never by the server's name).

#include <QCoro/QCoroTask>
#include <QImage>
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
  static constexpr qsizetype kMaxFiles = 1000;

  explicit LabelImageService(ApiService* api) : _api(api) {}

  // A name that is one file of the picture folder.
  static bool isPictureFileName(const QString& name);
  // The plain file names of `names`, in order, at most kMaxFiles.
  static QStringList keptPictureFiles(const QStringList& names);

  // Label images, then signs; from the cache when either list is.
  QCoro::Task<LabelImageFiles> getAllFiles();
  QCoro::Task<LabelImageFiles> getImageFiles();
  QCoro::Task<LabelImageFiles> getZnackyFiles();
  // The two sets as sections, in this order, also when one is empty.
  QCoro::Task<QList<LabelImageSection>> getFileSections(QString firstLabel, QString secondLabel);
  // The base URL in use now, "/qr-label-images/" and the name unchanged; empty (no picture) for
  // a name that is no plain file name.
  static QString imageUrl(const QString& file);
  // The picture of `file` through the shared file cache; a null image when it cannot be had (no
  // connection, no such picture, bytes that are no image).
  static QCoro::Task<QImage> fetchImage(QString file);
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
