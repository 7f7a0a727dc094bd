// The gallery's service against a scripted server and the offline copy in the test's own home:
// what is saved when, what a failure leaves, and the image cache keys of an attachment.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "../api/endpoint_fixture.h"
#include "platform/image_cache/image_cache.h"
#include "services/attachments/attachment_refresh.h"
#include "services/attachments/attachments_service.h"
#include "services/storage/database_service.h"
#include "support/box_support.h"

namespace {

using endpoint_test::reply;
using testing_support::runTask;
using testing_support::ScriptedReply;

// Only these four keys are sent, so the other sizes stay unset until a test assigns them.
Json galleryItem(qint64 id, const char* name) {
  return Json{{"nId", id},
              {"sName", name},
              {"sFile", name},
              {"sUrlFull", "/media/full/" + std::string(name)}};
}

// The list starts as an explicit array so that a call without items gives an empty list and not a
// JSON null. The total is the number of items sent.
Json galleryAnswer(std::initializer_list<Json> items) {
  Json list = Json::array();
  for (const Json& item : items) list.push_back(item);
  return Json{{"data", {{"attachments", list}, {"total", list.size()}}}};
}

class AttachmentsServiceTest : public endpoint_test::EndpointTest {
 protected:
  // The gallery is built last: it takes the API pointer as it stands at that moment and the
  // address of a database that has been initialised by then. The base URL comes from the server of
  // this test, so it is set anew for each one.
  void SetUp() override {
    EndpointTest::SetUp();
    SecureStore::install(&store);
    runTask(database.init());
    ApiConfig::setCurrentBaseUrl(server.baseUrl());
    gallery.emplace(api.get(), &database, &auth);
  }
  // The global secure store points at a member of this fixture, so it is taken out before the
  // fixture is destroyed. The boxes are closed first, while the base fixture is still set up.
  void TearDown() override {
    testing_support::closeAllBoxes();
    SecureStore::install(nullptr);
    EndpointTest::TearDown();
  }

  // Keeps the order of the saved copy, so comparisons check the order as well as the content.
  QList<qint64> cachedIds() const {
    QList<qint64> ids;
    for (const Attachment& a : gallery->getCachedAttachments()) ids << a.nId;
    return ids;
  }

  DatabaseService database;
  // Empty until SetUp, because its constructor arguments are ready only then. Declared after the
  // database it points to, so it is destroyed first.
  std::optional<AttachmentsService> gallery;
};

TEST_F(AttachmentsServiceTest, AFetchIsSavedBeforeItIsAnsweredAndAFailureKeepsTheCopy) {
  server.on("GET", "/data/attachments",
            reply(200, galleryAnswer({galleryItem(2, "b.jpg"), galleryItem(1, "a.mp4")})));
  const QList<Attachment> fetched = runTask(gallery->fetchAndCacheAttachments());
  ASSERT_EQ(fetched.size(), 2);
  EXPECT_EQ(fetched[0].nId, 2);
  // The copy is read straight after the fetch returns, and it keeps the server's order: 2 before
  // 1, not sorted by id.
  EXPECT_EQ(cachedIds(), (QList<qint64>{2, 1}));
  const auto request = server.requestsTo("GET", "/data/attachments").last();
  EXPECT_EQ(request.target, "/data/attachments?limit=50&offset=0&includeEvent=true");

  struct Failure {
    const char* label;
    ScriptedReply answer;
  };
  // Several of these arrive with status 200, so a good status alone must not lead to a save. The
  // unreadable record has an id but none of the other keys galleryItem sends.
  const QList<Failure> failures = {
      {"server error", reply(500, Json{{"error", "boom"}})},
      {"dropped connection", ScriptedReply::dropped()},
      {"unreadable record", reply(200, galleryAnswer({Json{{"nId", 3}}}))},
      {"attachments not a list", reply(200, Json{{"data", {{"attachments", 5}}}})},
      // No list at all is no empty gallery: the copy must not be emptied by it.
      {"no list", reply(200, Json{{"data", Json::object()}})},
      {"empty 200", ScriptedReply::text(200, "", "application/json")},
      {"204", ScriptedReply::empty(204)},
      {"html", ScriptedReply::text(200, "<html>Údržba</html>", "text/html")},
  };
  // The copy is not saved again between cases, so one failure that emptied it would also show in
  // the cases after it.
  for (const Failure& failure : failures) {
    SCOPED_TRACE(failure.label);
    server.on("GET", "/data/attachments", failure.answer);
    // A normal return yields text starting with "value: ", which keeps a wrongly accepted answer,
    // even an empty list, apart from a failure.
    const std::string got = outcome([this](ApiService&) -> QCoro::Task<std::string> {
      const QList<Attachment> list = co_await gallery->fetchAndCacheAttachments();
      co_return "value: " + std::to_string(list.size());
    });
    // Searching backwards from position 0 can match only at the start, so this is a "starts with"
    // check.
    EXPECT_EQ(got.rfind("fails", 0), 0u) << got;
    EXPECT_EQ(cachedIds(), (QList<qint64>{2, 1})) << "the offline copy stays";
  }

  // A plain fetch never touches the copy.
  server.on("GET", "/data/attachments", reply(200, galleryAnswer({galleryItem(9, "z.png")})));
  EXPECT_EQ(runTask(gallery->fetchAttachments()).size(), 1);
  EXPECT_EQ(cachedIds(), (QList<qint64>{2, 1}));
}

TEST_F(AttachmentsServiceTest, CacheUrlsRunFromTheFullFileDownToTheThumbnail) {
  Attachment all = Attachment::fromJson(galleryItem(1, "a.jpg"));
  // The sizes are assigned out of order, so the expected order can come only from the builder. The
  // paths are relative and come back joined to the base URL.
  all.sUrlSmall = "/s";
  all.sUrlMini = "/m";
  all.sUrlThumbnail = "/t";
  all.sUrlMedium = "/md";
  all.sUrlLarge = "/l";
  const QString base = server.baseUrl();
  EXPECT_EQ(buildAttachmentCacheUrls(all),
            (QStringList{base + "/media/full/a.jpg", base + "/l", base + "/md", base + "/s",
                         base + "/m", base + "/t"}));

  Attachment two = Attachment::fromJson(galleryItem(2, "b.jpg"));
  // Sizes that are not set are left out and do not become entries holding just the base URL.
  two.sUrlMini = "/mini";
  EXPECT_EQ(buildAttachmentCacheUrls(two),
            (QStringList{base + "/media/full/b.jpg", base + "/mini"}));
}

TEST_F(AttachmentsServiceTest, AfterEvictionTheNextLoadReachesTheServer) {
  // A fresh folder means the first fetches cannot be answered from an earlier run. It is declared
  // before the cache, so it is removed only after the cache is gone.
  QTemporaryDir folder;
  ImageCacheOptions options;
  options.directory = folder.path();
  ImageCache cache(options);
  Attachment attachment = Attachment::fromJson(galleryItem(1, "a.jpg"));
  attachment.sUrlSmall = "/media/small/a.jpg";
  server.on("GET", "/media/full/a.jpg", ScriptedReply::text(200, "full", "image/jpeg"));
  server.on("GET", "/media/small/a.jpg", ScriptedReply::text(200, "small", "image/jpeg"));
  const QStringList urls = buildAttachmentCacheUrls(attachment);
  for (const QString& url : urls) runTask(cache.fetch(QUrl(url)));
  // The second round has to be served without the server, which is why the small file's request
  // count below is still 1.
  for (const QString& url : urls) runTask(cache.fetch(QUrl(url)));
  EXPECT_EQ(server.requestsTo("GET", "/media/small/a.jpg").size(), 1) << "served from the cache";

  runTask(evictAttachmentCacheUrls(urls, &cache));
  for (const QString& url : urls) EXPECT_FALSE(cache.contains(QUrl(url)));
  // Index 1 is the small file: the full one comes first, and no large or medium URL is set. Its
  // request count goes from 1 to 2.
  runTask(cache.fetch(QUrl(urls[1])));
  EXPECT_EQ(server.requestsTo("GET", "/media/small/a.jpg").size(), 2);
}

}  // namespace
