// The notification holder against a scripted server and a fake toast facility: the poll and its
// pause, toasting each notification once, marking read, and the preferences.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QRegularExpression>
#include <QUuid>

#include "platform/notifications/fake_desktop_notifier.h"
#include "providers/notification_provider.h"
#include "services/api/endpoint_fixture.h"
#include "services/notifications/local_notification_service.h"

namespace {

using namespace endpoint_test;
using testing_support::runTask;
using testing_support::waitUntil;

const QString kCount = QStringLiteral("/data/notifications/count");
// Requests match this path without their query: the toast pass asks with unreadOnly=1 and is still
// answered and counted here, while requests for the count are not.
const QString kList = QStringLiteral("/data/notifications");

// Title and body are derived from the id, so item(2) carries "Title 2" and "Body 2" and a toast
// can be traced back to its entry. Without a read time, dtRead is left out altogether rather than
// sent as null.
Json item(qint64 id, bool read = false, std::optional<QString> readAt = {}) {
  Json n{{"nId", id},
         {"sType", "event_new"},
         {"sTitle", "Title " + std::to_string(id)},
         {"sBody", "Body " + std::to_string(id)},
         {"bRead", read}};
  if (readAt) n["dtRead"] = json::str(*readAt);
  return n;
}

// The unread count is given separately and not derived from the items, so a test can send a list
// and a count that disagree, such as one unread item with a count of 0.
Json listOf(std::initializer_list<Json> items, qint64 unread) {
  return Json{{"data", {{"notifications", Json(items)}, {"unreadCount", unread}}}};
}

class NotificationHolder : public EndpointTest {
 protected:
  void SetUp() override {
    EndpointTest::SetUp();
    // The service drops toasts until its set-up has succeeded, so this has to run before a test
    // expects any.
    runTask(toastService.init());
    holder = std::make_unique<NotificationProvider>(api.get());
    holder->setLocalNotificationService(&toastService);
    QObject::connect(holder.get(), &ChangeNotifier::changed, [this] { ++notified; });
    // The handler reads serverUp and serverCount when a request arrives, so a test changes the
    // next answer by assigning them, without registering the path again.
    server.on("GET", kCount, [this](const RecordedRequest&) {
      if (!serverUp) return empty(500);
      return reply(200, Json{{"data", {{"unreadCount", serverCount}}}});
    });
  }
  void TearDown() override {
    // The holder works with the raw pointer taken from api, so it goes before the base class tears
    // its side down.
    holder.reset();
    EndpointTest::TearDown();
  }

  // Runs one poll to its end without the timer. A toast pass it starts goes on by itself, so call
  // settle() before looking at the toasts.
  void poll() { runTask(holder->loadUnreadCount()); }
  QStringList toastTitles() const {
    QStringList titles;
    for (const DesktopToast& toast : toasts.toasts) titles << toast.title;
    return titles;
  }
  // The answer stays registered after the load, so a later request for the list gets the same
  // items until a test replaces it.
  void load(std::initializer_list<Json> items, qint64 unread) {
    server.on("GET", kList, reply(200, listOf(items, unread)));
    runTask(holder->loadNotifications());
  }
  // Lets spawned toast passes finish.
  void settle() {
    // A fatal assertion leaves only this helper: after a time-out the calling test still goes on
    // to its own expectations.
    ASSERT_TRUE(waitUntil([this] { return !holder->isToasting(); }));
  }
  // Time for a poll that must not come, or for one already sent to land.
  static void quietFor(int ms) {
    // The condition is never true, so the wait uses up its whole time and its false result means
    // nothing.
    waitUntil([] { return false; }, ms);
  }

  // Members are destroyed in reverse order, so the fake outlives the service that points to it,
  // and both outlive the holder.
  FakeDesktopNotifier toasts;
  LocalNotificationService toastService{&toasts};
  std::unique_ptr<NotificationProvider> holder;
  int notified = 0;
  qint64 serverCount = 0;
  bool serverUp = true;
};

// The steps share one holder and build on each other: each answer is compared with the count the
// step before left, so their order matters.
TEST_F(NotificationHolder, CountChangesNotifyAndOnlyAGrowthToasts) {
  server.on("GET", kList, reply(200, listOf({item(1), item(2)}, 2)));
  struct Step {
    const char* label;
    qint64 answer;
    int notifications;
    QStringList toasted;
  };
  const std::vector<Step> steps = {
      {"0 to 2 toasts the unread page",
       2,
       1,
       {QStringLiteral("Title 1"), QStringLiteral("Title 2")}},
      {"same count: nothing", 2, 0, {}},
      {"a fall only updates the badge", 1, 1, {}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.label);
    serverCount = step.answer;
    // Both records are cleared before the poll, so each step is checked only for what it caused
    // itself.
    notified = 0;
    toasts.toasts.clear();
    poll();
    settle();
    EXPECT_EQ(holder->unreadCount(), step.answer);
    EXPECT_EQ(notified, step.notifications);
    EXPECT_EQ(toastTitles(), step.toasted);
  }
  const auto toastRequests = server.requestsTo("GET", kList);
  // Three polls led to one request for the list: neither the unchanged count nor the fall from 2
  // to 1 asks for it.
  ASSERT_EQ(toastRequests.size(), 1);
  EXPECT_TRUE(toastRequests[0].target.contains(QStringLiteral("unreadOnly=1")));
}

TEST_F(NotificationHolder, FailedPollShowsZeroAndNothingIsToastedTwice) {
  server.on("GET", kList, reply(200, listOf({item(1), item(2)}, 2)));
  serverCount = 2;
  poll();
  settle();
  ASSERT_EQ(toasts.toasts.size(), 2);
  EXPECT_EQ(toasts.toasts[0].body, QStringLiteral("Body 1"));
  // Text that is not a UUID parses to a null one, whose version is VerUnknown, so this checks that
  // the toast id is well formed.
  EXPECT_NE(QUuid::fromString(toasts.toasts[0].id).version(), QUuid::VerUnknown);
  EXPECT_NE(toasts.toasts[0].id, toasts.toasts[1].id);

  // The failed poll puts the count at 0, so the next good answer is a growth from 0 and starts a
  // new toast pass. Only the remembered ids then keep 1 and 2 from being shown again.
  serverUp = false;
  poll();
  EXPECT_EQ(holder->unreadCount(), 0);

  // Back again with one more; a sign-out and a new sign-in in between keep the toasted ids.
  holder->stopPolling();
  serverUp = true;
  serverCount = 3;
  server.on("GET", kList, reply(200, listOf({item(3), item(1), item(2)}, 3)));
  poll();
  settle();
  EXPECT_EQ(holder->unreadCount(), 3);
  // The fake's list was not cleared, so it holds both passes: 1 and 2 from the first, and just 3
  // from the second, although 3 came first in that answer.
  EXPECT_EQ(toastTitles(), (QStringList{QStringLiteral("Title 1"), QStringLiteral("Title 2"),
                                        QStringLiteral("Title 3")}));
}

TEST_F(NotificationHolder, FailingToastEndsThePassAndKeepsEarlierIds) {
  server.on("GET", kList, reply(200, listOf({item(1), item(2)}, 2)));
  toasts.showError = QStringLiteral("refused");
  serverCount = 2;
  poll();
  settle();
  toasts.showError.reset();
  // The count has to fall before it can grow: a second answer of 2 straight after the first would
  // be no change and would start no pass.
  serverCount = 0;
  poll();
  serverCount = 2;
  poll();
  settle();
  // 1 was taken before its toast failed; 2 was never reached.
  EXPECT_EQ(toastTitles(), QStringList{QStringLiteral("Title 2")});
}

TEST_F(NotificationHolder, PollsEveryIntervalPausesWhileHiddenAndPollsOnReturn) {
  holder->setPollInterval(std::chrono::milliseconds(40));
  holder->startPolling();
  // The timer keeps running while the test looks, so the check is for at least three polls, not
  // exactly three.
  EXPECT_TRUE(waitUntil([this] { return server.count("GET", kCount) >= 3; }));
  EXPECT_TRUE(holder->isPollTimerActive());

  emit qGuiApp->applicationStateChanged(Qt::ApplicationHidden);
  EXPECT_FALSE(holder->isPollTimerActive());
  quietFor(150);
  const int whileHidden = server.count("GET", kCount);
  // At 40 ms a running timer would fit about five polls into this pause, so an unchanged count
  // shows that it really stopped.
  quietFor(200);
  EXPECT_EQ(server.count("GET", kCount), whileHidden);

  // A long period from here on: only the poll on return can reach the server.
  holder->setPollInterval(std::chrono::minutes(10));
  // Inactive after hidden is already a return: the window is visible again, and polling does not
  // wait for it to get the focus.
  emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
  EXPECT_TRUE(holder->isPollTimerActive());
  EXPECT_TRUE(waitUntil([&] { return server.count("GET", kCount) == whileHidden + 1; }));

  // After a stop the application's visibility no longer restarts anything.
  holder->stopPolling();
  emit qGuiApp->applicationStateChanged(Qt::ApplicationHidden);
  emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
  EXPECT_FALSE(holder->isPollTimerActive());
}

TEST_F(NotificationHolder, FocusChangesAloneDoNotPoll) {
  holder->startPolling();  // 60 s timer: only the first poll happens here
  EXPECT_TRUE(waitUntil([this] { return server.count("GET", kCount) == 1; }));
  // The application was never hidden here, so neither change is a return and neither may add a
  // poll to the first one.
  holder->didChangeAppLifecycleState(Qt::ApplicationInactive);
  holder->didChangeAppLifecycleState(Qt::ApplicationActive);
  quietFor(150);
  EXPECT_EQ(server.count("GET", kCount), 1);
  EXPECT_TRUE(holder->isPollTimerActive());
}

TEST_F(NotificationHolder, StopEmptiesListAndCountButKeepsPreferences) {
  server.on("GET", QStringLiteral("/data/notification-preferences"),
            reply(200, Json{{"data", {{"email", false}, {"push", true}, {"inapp", true}}}}));
  runTask(holder->loadPreferences());
  load({item(1)}, 1);
  holder->startPolling();
  holder->stopPolling();
  EXPECT_TRUE(holder->notifications().isEmpty());
  EXPECT_EQ(holder->unreadCount(), 0);
  EXPECT_FALSE(holder->preferences().value(QStringLiteral("email")));
  holder->startPolling();
  // The first start sent one poll and the second start sends another, so a total of two shows that
  // a stopped holder can be started again.
  EXPECT_TRUE(waitUntil([this] { return server.count("GET", kCount) == 2; }));
}

TEST_F(NotificationHolder, MarkManyCallsOncePerIdAndChangesOnlyWhenAllSucceed) {
  load({item(4), item(5), item(6)}, 3);
  server.on("PATCH", QStringLiteral("/data/notifications/5"), empty(500));
  server.on("PATCH", QStringLiteral("/data/notifications/4"), empty(204));
  // Id 4 succeeds and 5 fails. The entry for 4 stays unread in the list even though the server
  // accepted it, because the list changes only when the whole batch went through.
  runTask(holder->markManyAsRead({4, 4, 5}));
  EXPECT_EQ(server.count("PATCH", QStringLiteral("/data/notifications/4")), 1);
  EXPECT_EQ(server.count("PATCH", QStringLiteral("/data/notifications/5")), 1);
  EXPECT_FALSE(holder->notifications()[0].bRead);
  EXPECT_EQ(holder->unreadCount(), 3);

  server.on("PATCH", QStringLiteral("/data/notifications/5"), empty(204));
  // The repeated 4 counts once: of 3 unread, two distinct ids are marked and 1 is left, not 0.
  runTask(holder->markManyAsRead({4, 4, 5}));
  EXPECT_TRUE(holder->notifications()[0].bRead && holder->notifications()[1].bRead);
  EXPECT_TRUE(holder->notifications()[0].dtRead.has_value());
  EXPECT_FALSE(holder->notifications()[2].bRead);
  EXPECT_EQ(holder->unreadCount(), 1);

  const int before = static_cast<int>(server.requests().size());
  notified = 0;
  // An empty batch ends before any request and tells nobody.
  runTask(holder->markManyAsRead({}));
  EXPECT_EQ(server.requests().size(), before);
  EXPECT_EQ(notified, 0);
}

TEST_F(NotificationHolder, MarkOneTouchesOnlyAnUnreadEntryInTheList) {
  load({item(4), item(5, true)}, 0);
  // Answers the PATCH requests, for which this test registers no path of their own.
  server.fallback([](const RecordedRequest&) { return empty(200); });
  notified = 0;
  // 9 is not in the list and 5 is already read, so neither changes anything to announce. The
  // request for 9 is sent all the same.
  for (qint64 id : {9, 5}) runTask(holder->markAsRead(id));
  EXPECT_EQ(notified, 0);
  EXPECT_EQ(server.count("PATCH", QStringLiteral("/data/notifications/9")), 1);
  runTask(holder->markAsRead(4));
  EXPECT_EQ(notified, 1);
  EXPECT_TRUE(holder->notifications()[0].bRead);
  EXPECT_EQ(holder->unreadCount(), 0);  // already 0: stays 0
}

TEST_F(NotificationHolder, MarkAllKeepsEarlierReadTimesAndFailureChangesNothing) {
  const QString readAt = QStringLiteral("2024-05-05T10:00:00");
  load({item(1), item(2, true, readAt)}, 1);
  const QString path = QStringLiteral("/data/notifications/read-all");
  server.on("PATCH", path, empty(500));
  runTask(holder->markAllAsRead());
  EXPECT_FALSE(holder->notifications()[0].bRead);
  EXPECT_EQ(holder->unreadCount(), 1);
  server.on("PATCH", path, empty(204));
  runTask(holder->markAllAsRead());
  EXPECT_TRUE(holder->notifications()[0].bRead);
  // The entry was read before, so marking all must not replace its time with the present one.
  EXPECT_EQ(holder->notifications()[1].dtRead, readAt);
  EXPECT_EQ(holder->unreadCount(), 0);
}

TEST_F(NotificationHolder, PreferencesAreHeldOnlyAfterTheServerTookThem) {
  const QString path = QStringLiteral("/data/notification-preferences");
  const QMap<QString, bool> pushOff = {{QStringLiteral("email"), true},
                                       {QStringLiteral("push"), false},
                                       {QStringLiteral("inapp"), true}};
  server.on("PUT", path, empty(500));
  // Unlike a failed mark, which ends quietly, a refused save is thrown to the caller.
  EXPECT_ANY_THROW(runTask(holder->updatePreferences(pushOff)));
  // Nothing was loaded, so this is the holder's starting value: push is on until a save succeeds,
  // and the refused one left no trace.
  EXPECT_TRUE(holder->preferences().value(QStringLiteral("push")));
  server.on("PUT", path, empty(200));
  runTask(holder->updatePreferences(pushOff));
  EXPECT_EQ(holder->preferences(), pushOff);
}

TEST_F(NotificationHolder, FailedListLoadKeepsWhatWasLoaded) {
  load({item(1)}, 1);
  server.on("GET", kList, empty(500));
  // The failure does not reach the caller. The list and count stay, and the loading flag must
  // still be cleared.
  runTask(holder->loadNotifications());
  EXPECT_EQ(holder->notifications().size(), 1);
  EXPECT_EQ(holder->unreadCount(), 1);
  EXPECT_FALSE(holder->isLoading());
}

TEST(LocalNotificationService, ShowsNothingUntilSetUpAndAFailedSetUpKeepsItOff) {
  FakeDesktopNotifier toasts;
  LocalNotificationService service(&toasts);
  // Showing before set-up is not an error: the call ends normally and the toast is dropped, not
  // kept for later.
  runTask(service.show(QStringLiteral("a"), QString()));
  EXPECT_TRUE(toasts.toasts.isEmpty());

  toasts.setUpError = QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown");
  EXPECT_ANY_THROW(runTask(service.init()));
  EXPECT_FALSE(service.isInitialized());
  runTask(service.show(QStringLiteral("a"), QString()));
  EXPECT_TRUE(toasts.toasts.isEmpty());

  toasts.setUpError.reset();
  runTask(service.init());
  runTask(service.show(QStringLiteral("Title"), QString()));
  // init ran twice, but only the successful set-up left a name with the fake.
  EXPECT_EQ(toasts.setUpNames, QStringList{QStringLiteral("Orvik")});
  ASSERT_EQ(toasts.toasts.size(), 1);
  EXPECT_EQ(toasts.toasts[0].title, QStringLiteral("Title"));
  EXPECT_TRUE(toasts.toasts[0].body.isEmpty());
  EXPECT_FALSE(toasts.toasts[0].silent);
}

}  // namespace
