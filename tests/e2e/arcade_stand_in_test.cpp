// The arcade's routes of the stand-in server through the client: results per user and the
// leaderboard by score, the one game state (404 until saved), and the two picture sets with their
// pictures.

#include <gtest/gtest.h>

#include <QHash>
#include <QImage>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTransform>
#include <algorithm>

#include "e2e/auth_test_env.h"
#include "models/arcade/arcade_records.h"
#include "models/arcade/label_images.h"
#include "platform/image_cache/image_cache.h"
#include "services/arcade/label_image_service.h"
#include "services/storage/database_service.h"
#include "support/box_support.h"

namespace {

using testing_support::runTask;

// The boxes are opened on top of the base environment, so they are closed before that environment
// is torn down.
class ArcadeStandInTest : public auth_test::AuthTestEnv {
 protected:
  void SetUp() override {
    AuthTestEnv::SetUp();
    runTask(database.init());  // the picture lists' cache box
  }
  void TearDown() override {
    testing_support::closeAllBoxes();
    AuthTestEnv::TearDown();
  }
  DatabaseService database;
};

TEST_F(ArcadeStandInTest, ResultsLeaderboardAndGameState) {
  signIn(auth_test::kLeader);
  // The scores are posted out of order, so the expected 90, 60, 40 cannot come from the order of
  // posting. Each result's "moves" equals its score, which later shows that the metadata stayed
  // with its own row.
  for (qint64 score : {40, 90, 60}) {
    const ArcadeGameResult result(QStringLiteral("2048"), QStringLiteral("4x4"), score, 30,
                                  QDateTime::currentDateTime(), false, Json{{"moves", score}});
    runTask(api->postArcadeResult(result));
  }
  const QList<ArcadeLeaderboardEntry> rows =
      runTask(api->fetchArcadeLeaderboard(QStringLiteral("2048"), QStringLiteral("4x4")));
  ASSERT_EQ(rows.size(), 3);
  EXPECT_EQ(rows[0].score, 90);
  EXPECT_EQ(rows[2].score, 40);
  EXPECT_EQ(rows[0].displayName, QString::fromLatin1(auth_test::kLeader.username));
  EXPECT_EQ(rows[0].metadata, (Json{{"moves", 90}}));
  // Results for "4x4" must not show up under another variant of the same game.
  EXPECT_TRUE(runTask(api->fetchArcadeLeaderboard(QStringLiteral("2048"), QStringLiteral("5x5")))
                  .isEmpty());

  // A state not saved yet arrives as an empty optional, not as an exception. Once saved, the text
  // has to come back exactly as it was sent.
  EXPECT_FALSE(runTask(api->fetchArcadeGameState()).has_value());
  runTask(api->postArcadeGameState(QStringLiteral("{\"found\":[1,2]}")));
  EXPECT_EQ(runTask(api->fetchArcadeGameState()), QStringLiteral("{\"found\":[1,2]}"));
}

TEST_F(ArcadeStandInTest, PictureSetsAndPictures) {
  signIn(auth_test::kLeader);
  LabelImageService service(api.get());
  const LabelImageFiles labels = runTask(service.getImageFiles());
  const LabelImageFiles signs = runTask(service.getZnackyFiles());
  // Both lists must come from the server, since a cached answer would say nothing about its
  // routes.
  EXPECT_FALSE(labels.fromCache || signs.fromCache);
  EXPECT_GE(labels.files.size(), 24);
  EXPECT_GE(signs.files.size(), 8);
  // Named "<category>_<name>", two categories with five pictures or more.
  QHash<QString, int> categories;
  for (const QString& file : labels.files) {
    EXPECT_TRUE(file.contains(u'_')) << file.toStdString();
    // The category is the text before the first underscore, so "a_b_c" counts under "a". A
    // category met for the first time starts at 0.
    ++categories[file.section(u'_', 0, 0)];
  }
  EXPECT_GE(std::count_if(categories.cbegin(), categories.cend(), [](int n) { return n >= 5; }), 2);

  // Every picture its own: 256 px, unlike every other one and unlike itself turned, some on a
  // transparent ground.
  QNetworkAccessManager network;
  ImageCacheOptions options;
  // A fresh directory starts the cache empty. It and the network manager are declared before the
  // cache, so they outlive it.
  QTemporaryDir dir;
  options.directory = dir.path();
  ImageCache cache(options, &network);
  QList<QImage> seen;
  int transparent = 0;
  for (const QString& file : labels.files + signs.files) {
    SCOPED_TRACE(file.toStdString());
    const QByteArray bytes = runTask(cache.fetch(QUrl(LabelImageService::imageUrl(file))));
    // QImage equality also compares the pixel format. With one format for all, a difference found
    // below lies in the picture itself.
    const QImage image = QImage::fromData(bytes).convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(256, 256));
    // The picture is square, so a quarter turn keeps its size and the comparison rests on the
    // pixels.
    for (const int angle : {90, 180, 270}) {
      EXPECT_NE(image.transformed(QTransform().rotate(angle)), image) << angle;
    }
    for (const QImage& other : seen) EXPECT_NE(image, other);
    seen << image;
    // The middle of the right edge stands for the ground: alpha 0 there counts the picture as
    // transparent.
    if (qAlpha(image.pixel(255, 128)) == 0) ++transparent;
  }
  EXPECT_GE(transparent, 4);
}

}  // namespace
