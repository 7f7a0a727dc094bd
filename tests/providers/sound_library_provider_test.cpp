// The sound catalogue, its cache and the library's state holder against a scripted server: the
// entry reader, cache use and dropping, moderation with removal and restore, deletion.

#include <gtest/gtest.h>

#include "models/record_fields.h"
#include "models/sound_entry.h"
#include "providers/sound_library_provider.h"
#include "services/api/endpoint_fixture.h"
#include "services/sound_library_service.h"

using namespace endpoint_test;
using testing_support::runTask;

namespace {

// Exercises a caching sound service and the state holder built on it against a scripted HTTP
// server. Each fixture test starts with two scripted GET answers, and a later script for the same
// method and path replaces the earlier one. runTask drives a task to its end and rethrows its
// failure, so list order, request counts and notifications can be checked afterwards. The scripted
// lists do not change on their own, so an entry missing from a holder's list was removed locally.
const QString kSounds = QStringLiteral("/api/v2/sounds");
const QString kPending = QStringLiteral("/api/v2/admin/sounds/pending");

Json soundItem(const std::string& id) {
  return Json{{"id", id},
              {"nameCs", "Zvuk " + id},
              {"nameEn", nullptr},
              {"emoji", "🔔"},
              {"url", "/media/" + id},
              {"category", "fun"},
              {"proposedBy", nullptr}};
}

Json listAnswer(const char* key, std::initializer_list<const char*> ids) {
  Json list = Json::array();
  for (const char* id : ids) list.push_back(soundItem(id));
  return Json{{"data", {{key, list}}}};
}

QStringList idsOf(const QList<SoundEntry>& list) {
  QStringList ids;
  for (const SoundEntry& entry : list) ids << entry.id;
  return ids;
}

class SoundLibraryTest : public EndpointTest {
 protected:
  void SetUp() override {
    EndpointTest::SetUp();
    ApiConfig::setCurrentBaseUrl(server.baseUrl());
    service = std::make_unique<SoundLibraryService>(api.get());
    provider = std::make_unique<SoundLibraryProvider>(api.get(), service.get());
    QObject::connect(provider.get(), &ChangeNotifier::changed, [this] { ++notified; });
    server.on("GET", kSounds, reply(200, listAnswer("sounds", {"a", "b"})));
    server.on("GET", kPending, reply(200, listAnswer("pending", {"p1", "p2", "p3"})));
  }
  void TearDown() override {
    // The holder goes first because it was given a raw pointer to the service.
    provider.reset();
    service.reset();
    EndpointTest::TearDown();
  }
  // Matches on the whole path and ignores the method, so a DELETE under /api/v2/admin/sounds does
  // not count for kSounds.
  int requestsTo(const QString& path) const {
    int count = 0;
    for (const RecordedRequest& r : server.requests()) count += r.path == path ? 1 : 0;
    return count;
  }

  std::unique_ptr<SoundLibraryService> service;
  std::unique_ptr<SoundLibraryProvider> provider;
  int notified = 0;
};

}  // namespace

TEST(SoundEntryReading, CutsTheLengthAndRefusesWrongKinds) {
  Json json = soundItem("a");
  json["durationMs"] = 1500.7;
  json["peaks"] = {0, 0.5, 1};
  json["proposerName"] = "Eva";
  const SoundEntry entry = SoundEntry::fromJson(json);
  EXPECT_EQ(entry.durationMs, 1500);
  EXPECT_EQ(entry.peaks, (QList<double>{0, 0.5, 1}));
  EXPECT_EQ(entry.proposerName, QStringLiteral("Eva"));
  // A missing length reads as 0, while missing peaks stay unset.
  EXPECT_EQ(SoundEntry::fromJson(soundItem("b")).durationMs, 0);
  EXPECT_FALSE(SoundEntry::fromJson(soundItem("b")).peaks);

  const std::pair<const char*, Json> broken[] = {
      {"peaks", Json::array({0.1, "loud"})},
      {"peaks", "0.1"},
      {"category", nullptr},
      {"nameEn", 3},
      {"proposedBy", "7"},
      {"id", 5},
  };
  for (const auto& [key, value] : broken) {
    SCOPED_TRACE(key);
    // Each round starts from a good item, so only the key under test can cause the refusal.
    Json bad = soundItem("c");
    bad[key] = value;
    // One bad entry refuses the whole list, even after a good one, instead of being skipped.
    EXPECT_THROW(SoundEntry::listFromJson({soundItem("ok"), bad}), RecordTypeError);
  }
}

TEST_F(SoundLibraryTest, TheCacheAnswersUnforcedReadsOfTheSameServer) {
  EXPECT_EQ(idsOf(runTask(service->getSounds())), (QStringList{"a", "b"}));
  runTask(service->getSounds());
  EXPECT_EQ(requestsTo(kSounds), 1);
  runTask(service->getSounds(true));
  EXPECT_EQ(requestsTo(kSounds), 2);

  // A failed read keeps the cache.
  server.on("GET", kSounds, empty(500));
  EXPECT_THROW(runTask(service->getSounds(true)), std::exception);
  EXPECT_EQ(idsOf(runTask(service->getSounds())), (QStringList{"a", "b"}));

  // Another server's sounds are not offered.
  ApiConfig::setCurrentBaseUrl(QStringLiteral("http://127.0.0.1:1"));
  EXPECT_FALSE(service->cached());
}

// The holder takes the proposal out before the server answers, then puts it back at its old index
// and rethrows. p2 stands in the middle, so a restore at either end would show as a wrong order.
TEST_F(SoundLibraryTest, ARefusedRejectionPutsTheProposalBackWhereItWas) {
  runTask(provider->fetchPending());
  notified = 0;
  server.on("POST", QStringLiteral("/api/v2/admin/sounds/p2/reject"), empty(500));
  EXPECT_THROW(runTask(provider->reject(QStringLiteral("p2"), QStringLiteral(""))), std::exception);
  EXPECT_EQ(idsOf(provider->pending()), (QStringList{"p1", "p2", "p3"}));
  // One notice for the removal and one for the restore.
  EXPECT_EQ(notified, 2);
  EXPECT_EQ(server.requests().constLast().body, "{}");
}

TEST_F(SoundLibraryTest, ApprovingAnUnknownIdCallsNothing) {
  runTask(provider->fetchPending());
  const auto before = server.requests().size();
  runTask(provider->approve(QStringLiteral("nobody")));
  EXPECT_EQ(server.requests().size(), before);
}

TEST_F(SoundLibraryTest, ApprovingReloadsTheGalleryFromTheServer) {
  runTask(provider->fetchGallery());
  runTask(provider->fetchPending());
  server.on("POST", QStringLiteral("/api/v2/admin/sounds/p1/approve"), reply(200, Json::object()));
  runTask(provider->approve(QStringLiteral("p1")));
  EXPECT_EQ(idsOf(provider->pending()), (QStringList{"p2", "p3"}));
  // The first request is fetchGallery and the second follows the approval; a gallery answered from
  // the cache would leave the count at 1.
  EXPECT_EQ(requestsTo(kSounds), 2);
}

TEST_F(SoundLibraryTest, DeletingDropsTheCacheOnlyOnSuccess) {
  runTask(provider->fetchGallery());
  server.on("DELETE", QStringLiteral("/api/v2/admin/sounds/a"), empty(500));
  EXPECT_THROW(runTask(provider->remove(QStringLiteral("a"))), std::exception);
  EXPECT_EQ(idsOf(provider->gallery()), (QStringList{"a", "b"}));
  EXPECT_TRUE(service->cached());

  server.on("DELETE", QStringLiteral("/api/v2/admin/sounds/a"), reply(200, Json::object()));
  runTask(provider->remove(QStringLiteral("a")));
  EXPECT_EQ(idsOf(provider->gallery()), (QStringList{"b"}));
  EXPECT_FALSE(service->cached());
  runTask(service->getSounds());
  // The first load and this read make two: the read had to go out because the deletion emptied the
  // cache.
  EXPECT_EQ(requestsTo(kSounds), 2);
}

TEST_F(SoundLibraryTest, ARestorePastTheEndOfAShrunkListGoesLast) {
  runTask(provider->fetchPending());
  bool release = false;
  ScriptedReply refused = empty(500);
  // Holds the refusal back until release is set, which leaves room for a reload while the approval
  // is under way.
  refused.readyWhen = [&release] { return release; };
  server.on("POST", QStringLiteral("/api/v2/admin/sounds/p3/approve"), refused);
  // The task runs up to its first wait at once, so p3 has already left index 2 before the reload
  // below.
  QCoro::Task<void> approving = provider->approve(QStringLiteral("p3"));
  // A reload meanwhile shortens the list.
  server.on("GET", kPending, reply(200, listAnswer("pending", {"p1"})));
  runTask(provider->fetchPending());
  release = true;
  EXPECT_THROW(runTask(std::move(approving)), std::exception);
  // The old index 2 lies past the end of the one-entry list, so p3 lands at index 1, after p1.
  EXPECT_EQ(idsOf(provider->pending()), (QStringList{"p1", "p3"}));
}

TEST_F(SoundLibraryTest, AFailedLoadKeepsTheListAndNeverThrows) {
  runTask(provider->fetchGallery());
  server.on("GET", kSounds, empty(500));
  // Forced, since the cache would otherwise answer and the scripted failure would not be reached.
  // runTask would rethrow, so getting past this line shows that the holder keeps load errors to
  // itself, unlike approve, reject and remove.
  runTask(provider->fetchGallery(true));
  EXPECT_EQ(idsOf(provider->gallery()), (QStringList{"a", "b"}));
  EXPECT_FALSE(provider->isGalleryLoading());
}
