// The picture sets: fresh lists replace the cached ones, failures fall back to them, the manifest
// goes without the token, picture URLs keep the name as it is, and the shared picture cache.

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "../api/endpoint_fixture.h"
#include "platform/image_cache/image_cache.h"
#include "services/arcade/label_image_service.h"
#include "services/storage/database_service.h"
#include "support/box_support.h"

namespace {

using endpoint_test::reply;
using testing_support::runTask;

const QString kImages = QStringLiteral("/api/v2/label-images");
const QString kManifest = QStringLiteral("/qr-label-images/znacky-manifest.json");

// Builds the answer of the label image list, which sits under data.images, while the manifest is a
// bare array. Every row gets the same sUrl, so what the tests expect can only come from sFile.
Json imagesBody(std::initializer_list<const char*> files) {
  Json list = Json::array();
  for (const char* file : files) list.push_back({{"sFile", file}, {"sUrl", "/x"}});
  return {{"data", {{"images", list}}}};
}

class LabelImageServiceTest : public endpoint_test::EndpointTest {
 protected:
  void SetUp() override {
    EndpointTest::SetUp();
    SecureStore::install(&store);
    runTask(database.init());
  }
  // The boxes are closed and the global store pointer is reset before the base fixture is torn
  // down, so neither is still in use by then.
  void TearDown() override {
    testing_support::closeAllBoxes();
    SecureStore::install(nullptr);
    EndpointTest::TearDown();
  }
  DatabaseService database;
};

TEST_F(LabelImageServiceTest, FreshListsAndTheCachedFallback) {
  LabelImageService service(api.get());
  server.on("GET", kImages, reply(200, imagesBody({"liska.png"})));
  server.on("GET", kManifest,
            reply(200, Json::array({{{"file", "stop.png"},
                                     {"code", "B1"},
                                     {"name", "Stop"},
                                     {"category", "zakazove"}}})));
  LabelImageFiles all = runTask(service.getAllFiles());
  // The label images come first and the road signs after them. The two lists are joined, not
  // sorted together.
  EXPECT_EQ(all.files, (QStringList{"liska.png", "stop.png"}));
  EXPECT_FALSE(all.fromCache);
  EXPECT_FALSE(server.requestsTo("GET", kManifest).last().header("authorization").has_value());
  EXPECT_TRUE(server.requestsTo("GET", kImages).last().header("authorization").has_value());

  // The manifest is gone: fresh label images, the signs from the cache.
  server.on("GET", kImages, reply(200, imagesBody({"sova.png", "jezek.png"})));
  server.on("GET", kManifest, reply(404, {{"error", "missing"}}));
  all = runTask(service.getAllFiles());
  EXPECT_EQ(all.files, (QStringList{"sova.png", "jezek.png", "stop.png"}));
  // One list from the cache is enough to set the flag, although the label images in the same
  // answer are fresh.
  EXPECT_TRUE(all.fromCache);

  // A row that does not read is a failure like any other.
  server.on("GET", kImages,
            reply(200, {{"data", {{"images", Json::array({{{"sFile", 3}, {"sUrl", "/x"}}})}}}}));
  // The number 3 in sFile makes the row unreadable, so the list falls back to the cache. It gives
  // sova.png and jezek.png, not liska.png, which shows that the second good answer replaced the
  // first one.
  const LabelImageFiles images = runTask(service.getImageFiles());
  EXPECT_EQ(images.files, (QStringList{"sova.png", "jezek.png"}));
  EXPECT_TRUE(images.fromCache);

  // The server still gives the unreadable list and the 404, so both sections are filled from the
  // cache. The labels passed in go to the sections in order, images first and signs second.
  const QList<LabelImageSection> sections =
      runTask(service.getFileSections(QStringLiteral("Zvířátka"), QStringLiteral("Značky")));
  ASSERT_EQ(sections.size(), 2);
  EXPECT_EQ(sections[1].label, QStringLiteral("Značky"));
  EXPECT_EQ(sections[1].files, (QStringList{"stop.png"}));
}

TEST_F(LabelImageServiceTest, EverythingFailingOnAnEmptyCacheGivesNothing) {
  // The list cache is reached without a service object and is not tied to one, so it is emptied
  // here to keep the test independent of earlier ones.
  LabelImageService::clearListCache();
  server.on("GET", kImages, endpoint_test::ScriptedReply::dropped());
  server.on("GET", kManifest, reply(500, Json::object()));
  LabelImageService service(api.get());
  const LabelImageFiles all = runTask(service.getAllFiles());
  EXPECT_TRUE(all.files.isEmpty());
  // The flag is true even with nothing cached: it tells that no fresh list arrived, not that the
  // cache had something to give.
  EXPECT_TRUE(all.fromCache);
  EXPECT_EQ(LabelImageService::imageUrl(QStringLiteral("a b.png")),
            server.baseUrl() + QStringLiteral("/qr-label-images/a b.png"));
}

// A server's list is no list of paths: a picture name is one file of the picture folder, and a
// list of 50,000 once took gigabytes to show.
TEST_F(LabelImageServiceTest, AListKeepsPlainFileNamesUpToItsCap) {
  LabelImageService service(api.get());
  server.on("GET", kImages,
            reply(200, imagesBody({"liska.png", "../api/v2/me", "a/b.png", "..", "x\\y.png",
                                   "sova.png"})));
  server.on("GET", kManifest, reply(200, Json::array({{{"file", "../../etc.png"}}})));
  LabelImageFiles all = runTask(service.getAllFiles());
  // A bad name costs only its own row. Four of the six names hold a slash, a backslash or are
  // "..", and the other two stay in the server's order. The manifest's single name is dropped by
  // the same rule.
  EXPECT_EQ(all.files, (QStringList{"liska.png", "sova.png"}));
  // The URL builder checks the name itself and gives an empty URL, so a name that did not pass
  // through the list filter is refused too. The empty name is tried only here.
  for (const char* name : {"../api/v2/me", "a/b.png", "..", "", "x\\y.png"}) {
    EXPECT_TRUE(LabelImageService::imageUrl(QString::fromLatin1(name)).isEmpty()) << name;
  }

  Json many = Json::array();
  // The 3000 rows have to outnumber kMaxFiles, or the size check below fails. The cap keeps the
  // front of the list, hence p0.png first.
  for (int i = 0; i < 3000; ++i)
    many.push_back({{"sFile", QStringLiteral("p%1.png").arg(i).toStdString()}, {"sUrl", "/x"}});
  server.on("GET", kImages, reply(200, {{"data", {{"images", many}}}}));
  const LabelImageFiles capped = runTask(service.getImageFiles());
  EXPECT_EQ(capped.files.size(), LabelImageService::kMaxFiles);
  EXPECT_EQ(capped.files.first(), QStringLiteral("p0.png"));
}

TEST(LabelImageCache, OneSharedCacheNamedByHashes) {
  ImageCache& cache = LabelImageCacheManager::instance();
  EXPECT_EQ(&cache, &LabelImageCacheManager::instance());
  EXPECT_TRUE(cache.directory().endsWith(QStringLiteral("/label_images")));
  EXPECT_EQ(cache.options().stalePeriod, std::chrono::hours(24 * 7));
  EXPECT_EQ(cache.options().maxEntries, 200);
  ASSERT_TRUE(cache.store(QUrl(QStringLiteral("http://server/qr-label-images/..%2Fevil.png")),
                          QByteArray("picture")));
  const QStringList names = QDir(cache.directory()).entryList(QDir::Files);
  // Exactly one file is expected, so the shared folder has to be empty before the store. The clear
  // at the end leaves it that way for the next run.
  ASSERT_EQ(names.size(), 1);
  EXPECT_FALSE(names[0].contains(QStringLiteral("evil")));
  LabelImageCacheManager::clearCache();
  EXPECT_TRUE(QDir(cache.directory()).entryList(QDir::Files).isEmpty());
}

// Uses a cache of its own in a temporary folder, so the shared cache's files and its limit of 200
// play no part. The count is read straight after the third store, so the trimming has to be done
// by the time store() returns.
TEST(LabelImageCache, TheOldestFilesGoBeyondTheLimit) {
  QTemporaryDir dir;
  ImageCacheOptions options;
  options.directory = dir.path();
  options.maxEntries = 2;
  ImageCache cache(options);
  for (const char* name : {"a", "b", "c"}) {
    ASSERT_TRUE(cache.store(QUrl(QStringLiteral("http://s/") + QLatin1String(name)), "x"));
  }
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);
}

}  // namespace
