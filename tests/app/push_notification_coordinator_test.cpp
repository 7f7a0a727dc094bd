// The push coordinator: each event kind reaches its slot with its values, one subscription however
// often it is attached, and the default handlers refresh the holders concerned in the running
// application.

#include "app/push_notification_coordinator.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QTest>

#include "app/app_context.h"
#include "config/api_config.h"
#include "devserver/dev_server.h"
#include "providers/auth/auth_provider.h"
#include "providers/chat_provider.h"
#include "providers/creative_games_provider.h"
#include "providers/game_provider.h"
#include "registry/app_provider_registry.h"
#include "services/notifications/push_notification_service.h"
#include "support/app_harness.h"
#include "support/served_app.h"

using testing_support::AppHarness;
using testing_support::runTask;
using testing_support::serveAppFrom;
using testing_support::waitUntil;

namespace {

// Every slot replaced by one that writes down its name and values.
PushNotificationCoordinator::Handlers recorders(QStringList& calls) {
  PushNotificationCoordinator::Handlers h;
  // The three builders below return handlers that keep a reference to the caller's list, so that
  // list must outlive the handlers. The slot name is kept as a bare pointer, which is fine for the
  // string literals passed here.
  const auto id = [&calls](const char* slot) {
    return [&calls, slot](qint64 value) { calls << QStringLiteral("%1(%2)").arg(slot).arg(value); };
  };
  const auto text = [&calls](const char* slot) {
    return [&calls, slot](const QString& value) {
      calls << QStringLiteral("%1(%2)").arg(slot, value);
    };
  };
  const auto pair = [&calls](const char* slot) {
    return [&calls, slot](const QString& type, qint64 value) {
      // The first arg call fills %1 and %2 together and leaves %3 for the number: contentChange,
      // event and 11 give "contentChange(event,%3)", then "contentChange(event,11)".
      calls << QStringLiteral("%1(%2,%3)").arg(slot, type).arg(value);
    };
  };
  h.gameUpdate = id("gameUpdate");
  h.gameChatMessage = id("gameChatMessage");
  h.gameTapped = id("gameTapped");
  h.creativeGameUpdate = id("creativeGameUpdate");
  h.creativeGameTapped = id("creativeGameTapped");
  h.chatMessage = text("chatMessage");
  h.chatTapped = text("chatTapped");
  h.contentChange = pair("contentChange");
  h.soundLibraryChange = text("soundLibraryChange");
  h.soundLibraryTapped = text("soundLibraryTapped");
  // The numbers are joined with a bar to keep them apart from the comma after the challenge, so
  // "c" with 7 and 18 is written as loginRequest(c,7|18).
  h.loginRequest = [&calls](const QString& challenge, const QList<int>& numbers) {
    QStringList parts;
    for (int n : numbers) parts << QString::number(n);
    calls << QStringLiteral("loginRequest(%1,%2)").arg(challenge, parts.join(u'|'));
  };
  h.reportChange = pair("reportChange");
  return h;
}

TEST(PushNotificationCoordinatorTest, EachEventReachesItsSlotOnceInStreamOrder) {
  PushNotificationService service;
  PushNotificationCoordinator coordinator(&service);
  QStringList calls;
  coordinator.handlers() = recorders(calls);
  // Were this event kept and delivered on attach, gameUpdate(1) would stand first in the list and
  // the comparison at the end would fail.
  service.emitEvent(GameUpdatePushEvent{1});  // not attached yet: nobody listens
  coordinator.attach();
  // A second subscription would write every call down twice, which the comparison of whole lists
  // would catch.
  coordinator.attach();
  EXPECT_TRUE(coordinator.isAttached());

  // The values differ from case to case, so an event that reached a wrong slot or lost its value
  // gives a text that matches no other case.
  const std::pair<PushNotificationEvent, const char*> cases[] = {
      {GameUpdatePushEvent{5}, "gameUpdate(5)"},
      {GameChatPushEvent{6}, "gameChatMessage(6)"},
      {GameTapPushEvent{7}, "gameTapped(7)"},
      {CreativeGameUpdatePushEvent{8}, "creativeGameUpdate(8)"},
      {CreativeGameTapPushEvent{9}, "creativeGameTapped(9)"},
      {ChatMessagePushEvent{QStringLiteral("r1")}, "chatMessage(r1)"},
      {ChatTapPushEvent{QStringLiteral("r2")}, "chatTapped(r2)"},
      {ContentChangePushEvent{QStringLiteral("event"), 11}, "contentChange(event,11)"},
      {SoundLibraryPushEvent{QStringLiteral("sound_proposed")},
       "soundLibraryChange(sound_proposed)"},
      {SoundLibraryTapPushEvent{QStringLiteral("sound_approved")},
       "soundLibraryTapped(sound_approved)"},
      {LoginRequestPushEvent{QStringLiteral("c"), {7, 18}}, "loginRequest(c,7|18)"},
      {ReportChangePushEvent{QStringLiteral("report"), 12}, "reportChange(report,12)"},
  };
  QStringList expected;
  for (const auto& [event, call] : cases) {
    service.emitEvent(event);
    expected << QString::fromLatin1(call);
  }
  // Nothing waits between the last emit and this check, so the handlers have to run inside
  // emitEvent. Comparing whole lists covers order, missing calls and repeated calls at once.
  EXPECT_EQ(calls, expected);
}

// Runs the application signed in as jana against a server in this process, with the coordinator's
// handlers left as the application set them. Tests push events in and judge the result by the
// requests the server recorded, the holders' state or the current location.
class PushHandlersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    serveAppFrom(server, app);
    // Written before the start so that the application never runs with content sync on; the
    // content push test relies on it.
    app.preferences->values()[QStringLiteral("fcm_content_sync_enabled")] = false;
    app.start();
    ASSERT_TRUE(runTask(
        app.context->authProvider()->login(QStringLiteral("jana"), QStringLiteral("jana-heslo"))));
    // The page changes separately from the login's own result, so tests begin only once the home
    // page is reached. A fatal failure here keeps the test body from running.
    ASSERT_TRUE(app.waitForLocation(QStringLiteral("/home"))) << app.location().toStdString();
  }

  void TearDown() override {
    app.stop();
    ApiConfig::resetForTests();
  }

  void push(const PushNotificationEvent& event) {
    app.context->pushNotifications()->emitEvent(event);
  }
  template <class T>
  T* holder() {
    return app.registry->read<T>();
  }

  // Members are destroyed in reverse order, so the application goes before the server it talks to.
  devserver::DevServer server;
  AppHarness app;
};

TEST_F(PushHandlersTest, RefreshPushesReachTheirHolders) {
  GameProvider* games = app.context->gameProvider();
  // Two different sessions show that the pushed id is the one asked for. Each push also asks for
  // the invitations, hence one request per session but two for the invitations.
  push(GameUpdatePushEvent{5});
  push(GameUpdatePushEvent{8});
  // Each session is asked for again, then the invitations.
  EXPECT_TRUE(waitUntil([&] {
    return server.countRequests(QStringLiteral("GET"), QStringLiteral("/api/v2/game/sessions/5")) ==
               1 &&
           server.countRequests(QStringLiteral("GET"), QStringLiteral("/api/v2/game/sessions/8")) ==
               1 &&
           server.countRequests(QStringLiteral("GET"),
                                QStringLiteral("/api/v2/game/invitations")) == 2;
  }));
  push(GameChatPushEvent{5});
  push(GameChatPushEvent{5});
  // Read without waiting: the unread count rises while the push is being handled, and only for the
  // session named in it.
  EXPECT_EQ(games->chatUnreadFor(5), 2);
  EXPECT_EQ(games->chatUnreadFor(8), 0);

  push(CreativeGameUpdatePushEvent{9});
  EXPECT_TRUE(waitUntil([&] {
    return server.countRequests(QStringLiteral("GET"),
                                QStringLiteral("/api/v2/creative-games/summary")) == 1;
  }));

  // The chat asks the server for its unread counts again (once more than the sign-in's poll).
  const auto unreadPolls = [&] {
    return server.countRequests(QStringLiteral("GET"), QStringLiteral("/api/v2/chat/unread"));
  };
  // The sign-in's poll must have arrived before the baseline is read. With a baseline of 0, that
  // late poll alone would make the count 1 and pass for the push's own request.
  ASSERT_TRUE(waitUntil([&] { return unreadPolls() >= 1; }));
  const int polled = unreadPolls();
  push(ChatMessagePushEvent{QStringLiteral("r1")});
  EXPECT_TRUE(waitUntil([&] { return unreadPolls() == polled + 1; }));

  // A proposal reloads the pending list; a review reloads the gallery past its cache.
  const auto asked = [&](const char* path) {
    return server.countRequests(QStringLiteral("GET"), QString::fromLatin1(path));
  };
  const char* gallery = "/api/v2/sounds";
  const char* pending = "/api/v2/admin/sounds/pending";
  push(SoundLibraryPushEvent{QStringLiteral("sound_proposed")});
  EXPECT_TRUE(waitUntil([&] { return asked(pending) == 1; }));
  EXPECT_EQ(asked(gallery), 0);
  push(SoundLibraryPushEvent{QStringLiteral("sound_approved")});
  EXPECT_TRUE(waitUntil([&] { return asked(gallery) == 1; }));
  // The first approval cannot show that the cache is passed over, as an empty cache would cause a
  // request too. A gallery served from the cache would leave the count at 1 here.
  push(SoundLibraryPushEvent{QStringLiteral("sound_approved")});
  EXPECT_TRUE(waitUntil([&] { return asked(gallery) == 2; }));
  EXPECT_EQ(asked(pending), 1);
}

TEST_F(PushHandlersTest, AContentPushWithSyncOffRefreshesOnlyTheUnreadCount) {
  const QString count = QStringLiteral("/data/notifications/count");
  // Let the start's own requests (the notification poll, the update check, ...) pass before
  // counting: on a busy machine they come later than any fixed wait.
  for (qsizetype seen = -1, round = 0; seen != server.requests().size() && round < 20; ++round) {
    seen = server.requests().size();
    QTest::qWait(300);
  }
  server.clearRequests();
  push(ContentChangePushEvent{QStringLiteral("event"), 3});
  EXPECT_TRUE(waitUntil([&] { return server.countRequests(QStringLiteral("GET"), count) == 1; }));
  // The wait above returns as soon as the unread count is asked for, so this leaves time for an
  // unwanted request to show up before the paths are checked.
  QTest::qWait(200);
  for (const auto& request : server.requests()) {
    EXPECT_EQ(request.path, count) << "only the unread count is asked for";
  }
}

TEST_F(PushHandlersTest, ASoundTapOpensTheLibraryOnItsTab) {
  const std::pair<const char*, const char*> cases[] = {
      {"sound_proposed", "/home/sound-library?tab=moderation"},
      {"sound_approved", "/home/sound-library"},
  };
  for (const auto& [type, location] : cases) {
    push(SoundLibraryTapPushEvent{QString::fromLatin1(type)});
    EXPECT_TRUE(app.waitForLocation(QString::fromLatin1(location)))
        << type << " " << app.location().toStdString();
    // Each tap starts from the home page, so a location left by the previous case cannot satisfy
    // the next one.
    app.window->router()->go(QStringLiteral("/home"));
    ASSERT_TRUE(app.waitForLocation(QStringLiteral("/home")));
  }
}

}  // namespace

namespace push_game_tap_test {

// Adds nothing to the fixture; it only gives these tests a suite name of their own with the same
// sign-in and teardown.
class GameTapTest : public PushHandlersTest {};

TEST_F(GameTapTest, AGameTapRefreshesTheSessionAndOpensItsPage) {
  GameProvider* games = app.context->gameProvider();
  const GameSession created = runTask(games->createSession(
      Json::object(), QStringLiteral("piskvorky"), QStringLiteral("random"), {0}));
  push(GameTapPushEvent{created.nId});
  const QString location = QStringLiteral("/home/games/multiplayer/%1").arg(created.nId);
  EXPECT_TRUE(app.waitForLocation(location)) << app.location().toStdString();
  // A lower bound, so further requests for the same session do not fail the test.
  EXPECT_GE(server.countRequests(QStringLiteral("GET"),
                                 QStringLiteral("/api/v2/game/sessions/%1").arg(created.nId)),
            1);

  // A session the user does not play opens nothing.
  app.window->router()->go(QStringLiteral("/home"));
  ASSERT_TRUE(app.waitForLocation(QStringLiteral("/home")));
  push(GameTapPushEvent{999});
  // The location is checked only after the session was asked for. Checked right after the push, it
  // would still be the home page even if the tap were about to open something.
  EXPECT_TRUE(waitUntil([&] {
    return server.countRequests(QStringLiteral("GET"),
                                QStringLiteral("/api/v2/game/sessions/999")) == 1;
  }));
  QTest::qWait(100);
  EXPECT_EQ(app.location(), QStringLiteral("/home"));
}

}  // namespace push_game_tap_test
