// The arcade's routes of the stand-in server through the client: results per user and the
// leaderboard by score, the one game state (404 until saved), and the two picture sets with their
// pictures.

#include <gtest/gtest.h>

#include <QImage>
#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include "e2e/auth_test_env.h"
#include "models/arcade/arcade_records.h"
#include "models/arcade/label_images.h"
#include "platform/image_cache/image_cache.h"
#include "services/arcade/label_image_service.h"
#include "services/storage/database_service.h"
#include "support/box_support.h"

namespace {

using testing_support::runTask;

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
  EXPECT_TRUE(runTask(api->fetchArcadeLeaderboard(QStringLiteral("2048"), QStringLiteral("5x5")))
                  .isEmpty());

  EXPECT_FALSE(runTask(api->fetchArcadeGameState()).has_value());
  runTask(api->postArcadeGameState(QStringLiteral("{\"found\":[1,2]}")));
  EXPECT_EQ(runTask(api->fetchArcadeGameState()), QStringLiteral("{\"found\":[1,2]}"));
}

TEST_F(ArcadeStandInTest, PictureSetsAndPictures) {
  signIn(auth_test::kLeader);
  LabelImageService service(api.get());
  const LabelImageFiles all = runTask(service.getAllFiles());
  EXPECT_FALSE(all.fromCache);
  ASSERT_GE(all.files.size(), 2);
  QNetworkAccessManager network;
  for (const QString& file : {all.files.first(), all.files.last()}) {
    ImageCacheOptions options;
    QTemporaryDir dir;
    options.directory = dir.path();
    ImageCache cache(options, &network);
    const QByteArray bytes = runTask(cache.fetch(QUrl(LabelImageService::imageUrl(file))));
    EXPECT_FALSE(QImage::fromData(bytes).isNull()) << file.toStdString();
  }
}

}  // namespace
