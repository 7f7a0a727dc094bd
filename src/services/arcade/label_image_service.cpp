/*
 * Fetches the two lists of picture names, filters them and falls back to the last stored list when
 * a fetch fails. Both fetches take the same path: read the names, keep the plain ones, store them,
 * return them as fresh; an exception on the way leads to the stored copy. The combined calls start
 * both fetches and join the outcomes in a fixed order. A name becomes a URL only through the same
 * name check, and the pictures then come through a separate file cache that clearing the lists
 * does not touch.
 */
#include "services/arcade/label_image_service.h"

#include <QDir>
#include <QStandardPaths>
#include <QUrl>
#include <exception>

#include "config/api_config.h"
#include "models/arcade/label_images.h"
#include "models/qorm_for_qt.h"
#include "platform/image_cache/image_cache.h"
#include "services/api/api_service.h"
#include "services/storage/box_catalog.h"
#include "services/storage/database_service.h"
#include "utils/clock.h"
#include "utils/json.h"

namespace {

auto labelImagesBox() { return openedBox<qorm::Value>(DatabaseService::kLabelImagesCacheBox); }

// The list is stored as one JSON text, such as ["a.png","b.png"], under one key and the time under
// another. loadLabelList takes the list however old it is.
void saveLabelList(const char* filesKey, const char* timeKey, const QStringList& files) {
  Json list = Json::array();
  for (const QString& file : files) list.push_back(file.toStdString());
  auto box = labelImagesBox();
  box->put(qorm::Key(std::string(filesKey)), qorm::Value(list.dump()));
  box->put(qorm::Key(std::string(timeKey)),
           qorm::Value(Clock::instance().now().toString(Qt::ISODateWithMs).toStdString()));
}

// A missing entry, a value that is no string, or text that is no JSON array gives an empty list;
// array items that are no strings are skipped.
QStringList loadLabelList(const char* filesKey) {
  auto box = labelImagesBox();
  const auto value = box->get(qorm::Key(std::string(filesKey)));
  const std::string* text = value ? value->getIf<std::string>() : nullptr;
  if (text == nullptr) return {};
  const std::optional<Json> parsed = json::parse(QByteArray::fromStdString(*text));
  if (!parsed || !parsed->is_array()) return {};
  QStringList files;
  for (const Json& item : *parsed) {
    if (files.size() >= LabelImageService::kMaxFiles) break;
    if (item.is_string()) files << QString::fromStdString(item.get<std::string>());
  }
  // The stored names pass the same filter as fetched ones, so a list from the cache keeps the same
  // rules.
  return LabelImageService::keptPictureFiles(files);
}

}  // namespace

QCoro::Task<LabelImageFiles> LabelImageService::getImageFiles() {
  try {
    const QList<LabelImage> images = co_await _api->fetchLabelImages();
    QStringList names;
    for (const LabelImage& image : images) names << image.sFile;
    const QStringList files = keptPictureFiles(names);
    saveLabelList("files", "cached_at", files);
    co_return LabelImageFiles{files, false};
  } catch (const std::exception&) {
    // Any failure, a failing cache write included, falls back to the cached list.
  }
  co_return LabelImageFiles{loadLabelList("files"), true};
}

QCoro::Task<LabelImageFiles> LabelImageService::getZnackyFiles() {
  try {
    http::RequestOptions options;
    options.method = "GET";
    options.path =
        ApiConfig::currentBaseUrl() + QStringLiteral("/qr-label-images/znacky-manifest.json");
    // The plain client: no interceptors, so the token stays at home.
    const http::HttpResponse response = co_await _api->plainClient().send(std::move(options));
    // Thrown only to reach the catch below, so a body of the wrong shape ends in the cached list
    // like a failed request.
    if (!response.data.is_array()) throw std::runtime_error("the manifest is not a list");
    QStringList names;
    for (const Json& row : response.data) {
      // Read no further than a list that is kept can be long.
      if (names.size() >= kMaxFiles) break;
      // The limit above counts rows before the filter: if 3 of the first 1000 names are dropped,
      // 997 remain, even when more rows follow.
      names << ZnackaItem::fromJson(row).file;
    }
    const QStringList files = keptPictureFiles(names);
    saveLabelList("znacky_files", "znacky_cached_at", files);
    co_return LabelImageFiles{files, false};
  } catch (const std::exception&) {
    // As above.
  }
  co_return LabelImageFiles{loadLabelList("znacky_files"), true};
}

QCoro::Task<LabelImageFiles> LabelImageService::getAllFiles() {
  // Both requests go out before either is awaited.
  QCoro::Task<LabelImageFiles> images = getImageFiles();
  QCoro::Task<LabelImageFiles> signs = getZnackyFiles();
  // Awaited in this order whichever answers first, so label images always precede signs.
  const LabelImageFiles first = co_await std::move(images);
  const LabelImageFiles second = co_await std::move(signs);
  // Three fresh names and two cached ones give five, marked as cached. Each list has its own
  // limit, so the sum can reach twice kMaxFiles.
  co_return LabelImageFiles{first.files + second.files, first.fromCache || second.fromCache};
}

// The labels are taken by value because the coroutine still needs them after it has suspended. The
// sections do not tell whether a list came from the cache.
QCoro::Task<QList<LabelImageSection>> LabelImageService::getFileSections(QString firstLabel,
                                                                         QString secondLabel) {
  QCoro::Task<LabelImageFiles> images = getImageFiles();
  QCoro::Task<LabelImageFiles> signs = getZnackyFiles();
  const LabelImageFiles first = co_await std::move(images);
  const LabelImageFiles second = co_await std::move(signs);
  co_return QList<LabelImageSection>{{first.files, firstLabel}, {second.files, secondLabel}};
}

bool LabelImageService::isPictureFileName(const QString& name) {
  // The length is in UTF-16 units, so a character outside the basic plane counts as two.
  if (name.isEmpty() || name.size() > 255) return false;
  // Only these two exact names are refused for their dots; "..a.png" passes, being an ordinary
  // file name. The extension is not looked at.
  if (name == u'.' || name == QStringLiteral("..")) return false;
  for (const QChar c : name) {
    if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control) return false;
  }
  return true;
}

QStringList LabelImageService::keptPictureFiles(const QStringList& names) {
  QStringList files;
  for (const QString& name : names) {
    // Counts kept names, not names read: dropped ones take no place. Duplicates stay.
    if (files.size() >= kMaxFiles) break;
    if (isPictureFileName(name)) files << name;
  }
  return files;
}

QCoro::Task<QImage> LabelImageService::fetchImage(QString file) {
  try {
    const QByteArray bytes =
        co_await LabelImageCacheManager::instance().fetch(QUrl(imageUrl(file)));
    // Bytes that do not decode give a null image without an exception, the same outcome as the
    // catch below.
    co_return QImage::fromData(bytes);
  } catch (const std::exception&) {
    co_return QImage();
  }
}

QString LabelImageService::imageUrl(const QString& file) {
  if (!isPictureFileName(file)) return {};
  return ApiConfig::currentBaseUrl() + QStringLiteral("/qr-label-images/") + file;
}

// Until a fetch succeeds again, a failed one now gives an empty list.
void LabelImageService::clearListCache() {
  auto box = labelImagesBox();
  for (const char* key : {"files", "cached_at", "znacky_files", "znacky_cached_at"})
    box->deleteKey(qorm::Key(std::string(key)));
}

ImageCache& LabelImageCacheManager::instance() {
  // Built once, on the first call, and never deleted, so it stays usable while other statics are
  // destroyed at exit. The cache path depends on the application's name, which must be set before
  // that call.
  static ImageCache* cache = [] {
    ImageCacheOptions options;
    options.directory = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + u'/' +
                        QString::fromLatin1(kCacheKey);
    QDir().mkpath(options.directory);
    // 24 * 7 gives 168 hours.
    options.stalePeriod = std::chrono::hours(24 * kStaleDays);
    options.maxEntries = kMaxObjects;
    return new ImageCache(options);
  }();
  return *cache;
}

void LabelImageCacheManager::clearCache() { instance().clear(); }
