// The wish-box holder against a scripted server: loading keeps the old list on failure, sending
// and deleting report success, and sign-out clearing drops what is still on its way.

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "models/wish_box/wish.h"
#include "providers/wish_box_provider.h"
#include "services/api/endpoint_fixture.h"
#include "support/run_task.h"

namespace {

using namespace endpoint_test;
using testing_support::runTask;

// Drives a list holder's load, send, delete and clear calls against scripted answers. Failures
// come back as state or as false, not as exceptions: loading sets error(), while sending and
// deleting return whether they succeeded. Each test builds its own holder on the fixture's client
// and drops it before the fixture is torn down.
const QString kWishes = QStringLiteral("/api/v2/wishes");

class WishBoxProviderTest : public EndpointTest {
 protected:
  void SetUp() override {
    EndpointTest::SetUp();
    provider = std::make_unique<WishBoxProvider>(api.get());
  }
  void TearDown() override {
    provider.reset();
    EndpointTest::TearDown();
  }
  std::unique_ptr<WishBoxProvider> provider;
};

TEST_F(WishBoxProviderTest, LoadReplacesOrKeepsTheListAndSetsTheError) {
  server.on("GET", kWishes,
            reply(200, Json{{"data",
                             {Json{{"nId", 1}, {"sText", "a"}},
                              Json{{"nId", 2}, {"sText", "b"}, {"sType", "complaint"}}}}}));
  runTask(provider->loadWishes());
  ASSERT_EQ(provider->wishes().size(), 2);
  EXPECT_FALSE(provider->error().has_value());
  EXPECT_FALSE(provider->isLoading());

  // One item without sText fails the whole answer, so the two wishes loaded before stay and wish 3
  // is not taken in.
  server.on("GET", kWishes, reply(200, Json{{"data", {Json{{"nId", 3}}}}}));  // no text
  runTask(provider->loadWishes());
  EXPECT_EQ(provider->wishes().size(), 2);
  EXPECT_TRUE(provider->error().has_value());
  EXPECT_FALSE(provider->isLoading());
}

TEST_F(WishBoxProviderTest, SendAndDeleteAnswerWhetherTheServerTookThem) {
  // A 201 without a body is enough for success.
  server.on("POST", kWishes, empty(201));
  EXPECT_TRUE(runTask(provider->sendWish(QStringLiteral("x"), WishType::wish)));
  server.on("POST", kWishes, reply(500, Json::object()));
  EXPECT_FALSE(runTask(provider->sendWish(QStringLiteral("x"), WishType::wish)));
  EXPECT_FALSE(provider->isSending());

  server.on(
      "GET", kWishes,
      reply(200,
            Json{{"data", {Json{{"nId", 1}, {"sText", "a"}}, Json{{"nId", 2}, {"sText", "b"}}}}}));
  runTask(provider->loadWishes());
  server.on("DELETE", QStringLiteral("/api/v2/wishes/2"), reply(500, Json::object()));
  // Attached after the load, so it counts only what the deletions emit.
  QSignalSpy notified(provider.get(), &ChangeNotifier::changed);
  EXPECT_FALSE(runTask(provider->deleteWish(2)));
  // The wish is not taken out ahead of the answer, so a refusal has nothing to undo or announce.
  EXPECT_EQ(notified.count(), 0);
  EXPECT_EQ(provider->wishes().size(), 2);
  server.on("DELETE", QStringLiteral("/api/v2/wishes/2"), empty(204));
  EXPECT_TRUE(runTask(provider->deleteWish(2)));
  ASSERT_EQ(provider->wishes().size(), 1);
  EXPECT_EQ(provider->wishes()[0].nId, 1);
}

TEST_F(WishBoxProviderTest, SignOutEmptiesTheBoxAndDropsALoadOnItsWay) {
  server.on("GET", kWishes, reply(200, Json{{"data", {Json{{"nId", 1}, {"sText", "a"}}}}}));
  runTask(provider->loadWishes());
  ScriptedReply slow = reply(200, Json{{"data", {Json{{"nId", 5}, {"sText", "late"}}}}});
  slow.delayMs = 50;
  server.on("GET", kWishes, slow);
  // The load is started but not yet awaited, so clear() falls between the request and its delayed
  // answer.
  auto load = provider->loadWishes();
  provider->clear();
  runTask(std::move(load));
  // Wish 5 arrives after the clearing and must be discarded, or it would reappear in the emptied
  // box.
  EXPECT_TRUE(provider->wishes().isEmpty());
  EXPECT_FALSE(provider->isLoading());
}

}  // namespace
