// The chat holder against the stand-in server: the queue of unsent messages (written offline,
// sent at the join, replaced by its echo, never twice), the rooms it tracks from the socket's
// events, the polls that stop while paused, and the stack of open conversations.

#include <gtest/gtest.h>

#include "models/qorm_for_qt.h"
#include "platform/lifecycle/app_lifecycle.h"
#include "platform/lifecycle/fake_app_lifecycle.h"
#include "providers/chat_provider.h"
#include "services/storage/box_catalog.h"
#include "support/chat_env.h"
#include "utils/clock.h"

using namespace std::chrono_literals;
using testing_support::ChatEnv;
using testing_support::Peer;
using testing_support::runTask;
using testing_support::waitUntil;

namespace {

auto chatBox() { return openedBox<PendingChatMessage>(DatabaseService::kPendingChatMessagesBox); }

class ChatProviderTest : public ::testing::Test {
 protected:
  ChatProviderTest() {
    socket.setReconnectDelay(30ms);
    QObject::connect(&chat, &ChangeNotifier::changed, [this] { ++notifications; });
  }
  ~ChatProviderTest() override {
    chat.disconnect();
    // Lets the waits under way (a token read, a poll) end before the fixture goes.
    QTest::qWait(30);
  }

  // Connected, with `room` open and joined.
  void start(const QString& room = QStringLiteral("general")) {
    runTask(chat.connect());
    ASSERT_TRUE(waitUntil([&] { return chat.status() == ChatSocketStatus::connected; }));
    chat.openRoom(room);
    ASSERT_TRUE(waitUntil([&] { return chat.roomState(room).joined; }));
  }
  void post(const ChatSocketEvent& e) { emit socket.event(e); }
  QStringList serverTexts(const QString& room) {
    QStringList out;
    if (const auto* r = env.hub().room(room)) {
      for (const auto& m : r->messages) out << m.text;
    }
    return out;
  }
  int unreadRequests() {
    return env.server.countRequests(QStringLiteral("GET"), QStringLiteral("/api/v2/chat/unread"));
  }

  ChatEnv env;
  ChatSocketService socket{&env.auth, env.api.get()};
  FakeAppLifecycle lifecycle;
  ChatProvider chat{env.api.get(), &env.auth, &socket, nullptr, &lifecycle};
  int notifications = 0;
};

TEST_F(ChatProviderTest,
       WrittenWhileReconnectingItShowsQueuedGoesOutAtTheJoinAndItsEchoReplacesIt) {
  start();
  socket.setReconnectDelay(200ms);
  env.hub().dropAll();
  ASSERT_TRUE(waitUntil([&] { return chat.status() == ChatSocketStatus::reconnecting; }));
  runTask(chat.sendMessage(QStringLiteral("general"), QStringLiteral("offline")));
  const QList<ChatMessage2> shown = chat.displayMessages(QStringLiteral("general"));
  ASSERT_EQ(shown.size(), 1);
  EXPECT_EQ(shown[0].id, -1);
  EXPECT_EQ(shown[0].personId, 1);
  EXPECT_EQ(shown[0].name, u"vedouci");
  ASSERT_EQ(chatBox()->values().size(), 1u);
  EXPECT_EQ(chatBox()->values()[0]->personId, 1);
  EXPECT_EQ(env.messageFramesReceived(), 0);

  ASSERT_TRUE(waitUntil([&] {
    const auto m = chat.displayMessages(QStringLiteral("general"));
    return m.size() == 1 && m[0].id > 0;
  }));
  EXPECT_EQ(serverTexts(QStringLiteral("general")), QStringList{"offline"});
  EXPECT_TRUE(chatBox()->values().empty());
  EXPECT_EQ(chat.queuedCount(QStringLiteral("general")), 0);
}

TEST_F(ChatProviderTest, EchoesRemoveOneQueuedMessageEachAndAKnownIdIsNotShownAgain) {
  runTask(chat.connect());  // no room joined: the messages only wait
  const QString room = QStringLiteral("r");
  runTask(chat.sendMessage(room, QStringLiteral("x")));
  runTask(chat.sendMessage(room, QStringLiteral("x")));
  runTask(chat.sendMessage(room, QStringLiteral("y")));
  const QString firstId = chat.queued(room)[0].localId;
  post(ChatMessageEvent{{room, 10, 1, "vedouci", "x", std::nullopt, std::nullopt, 5}});
  ASSERT_EQ(chat.queuedCount(room), 2);
  EXPECT_NE(chat.queued(room)[0].localId, firstId) << "the first of the two goes";
  EXPECT_EQ(chat.queued(room)[0].text, u"x");
  EXPECT_EQ(chat.confirmedCount(room), 1);

  const int before = notifications;
  post(ChatMessageEvent{{room, 10, 1, "vedouci", "x", std::nullopt, std::nullopt, 5}});
  EXPECT_EQ(chat.queuedCount(room), 1) << "a known id still clears its queued message";
  EXPECT_EQ(chat.confirmedCount(room), 1);
  EXPECT_EQ(notifications, before) << "and nothing is notified";
  ASSERT_TRUE(waitUntil([&] { return chatBox()->values().size() == 1; }));

  // Someone else's message with the same text clears nothing.
  post(ChatMessageEvent{{room, 11, 2, "eva", "y", std::nullopt, std::nullopt, 6}});
  EXPECT_EQ(chat.queuedCount(room), 1);
  EXPECT_EQ(chat.displayMessages(room).size(), 3);
}

TEST_F(ChatProviderTest, RoomsFollowJoinedPresenceAndReceiptEvents) {
  runTask(chat.connect());
  const QString room = QStringLiteral("r");
  post(ChatReceiptEvent{{room, 2, 5, "read"}});
  post(ChatPresenceEventWrapper{{room, 2, "eva", "join"}});
  EXPECT_FALSE(chat.roomState(room).joined) << "no state yet: both are dropped";
  EXPECT_TRUE(chat.roomState(room).members.isEmpty());

  ChatJoinedPayload payload;
  payload.room = room;
  payload.members = {{1, "vedouci"}, {2, "eva"}};
  payload.history = {{room, 4, 1, "vedouci", "a", std::nullopt, std::nullopt, 1}};
  payload.receipts = {{room, 2, 4, "delivered"}};
  post(ChatJoinedEvent{payload});
  EXPECT_EQ(chat.roomState(room).checkmarkFor(4, 1), u"delivered");
  post(ChatReceiptEvent{{room, 2, 4, "read"}});
  EXPECT_EQ(chat.roomState(room).checkmarkFor(4, 1), u"read");
  const int before = notifications;
  post(ChatPresenceEventWrapper{{room, 2, "eva", "join"}});
  EXPECT_EQ(chat.roomState(room).members.size(), 2);
  EXPECT_EQ(notifications, before + 1);
  post(ChatPresenceEventWrapper{{room, 2, "eva", "leave"}});
  EXPECT_EQ(chat.roomState(room).members.size(), 1);
  EXPECT_EQ(chat.roomState(room).checkmarkFor(4, 1), u"sent");

  payload.history.clear();
  payload.receipts.clear();
  post(ChatJoinedEvent{payload});
  EXPECT_TRUE(chat.roomState(room).messages.isEmpty()) << "a second join replaces the history";
  EXPECT_TRUE(chat.roomState(room).receipts.isEmpty());
}

TEST_F(ChatProviderTest, AtAJoinAQueuedMessageTheHistoryHoldsCountsAsDelivered) {
  // A message whose echo a drop lost: the server has it, the queue still does.
  start();
  env.hub().dropAfterFrame(3, true);  // join, read, then the message
  socket.setReconnectDelay(150ms);
  env.hub().dropAll();
  ASSERT_TRUE(waitUntil([&] { return chat.status() == ChatSocketStatus::connected; }));
  ASSERT_TRUE(waitUntil([&] { return chat.roomState(QStringLiteral("general")).joined; }));
  // This connection drops right after the first message is stored, before its echo.
  runTask(chat.sendMessage(QStringLiteral("general"), QStringLiteral("once")));
  ASSERT_TRUE(waitUntil([&] { return chat.status() != ChatSocketStatus::connected; }));
  ASSERT_TRUE(waitUntil([&] {
    return chat.status() == ChatSocketStatus::connected &&
           chat.roomState(QStringLiteral("general")).joined;
  }));
  ASSERT_TRUE(waitUntil([&] { return chat.queuedCount(QStringLiteral("general")) == 0; }));
  QTest::qWait(50);
  EXPECT_EQ(serverTexts(QStringLiteral("general")), QStringList{"once"});
  EXPECT_TRUE(chatBox()->values().empty());
}

TEST_F(ChatProviderTest, ConnectingTwiceSubscribesOnceAndLoadsTheQueueOnce) {
  PendingChatMessage mine;
  mine.localId = QStringLiteral("b");
  mine.room = QStringLiteral("general");
  mine.text = QStringLiteral("second");
  mine.createdAt = QDateTime::currentDateTime();
  mine.personId = 1;
  PendingChatMessage older = mine;
  older.localId = QStringLiteral("c");
  older.text = QStringLiteral("first");
  older.createdAt = mine.createdAt.addSecs(-5);
  PendingChatMessage theirs = mine;
  theirs.localId = QStringLiteral("a");
  theirs.text = QStringLiteral("not mine");
  theirs.personId = 2;
  PendingChatMessage unknownWriter = mine;
  unknownWriter.localId = QStringLiteral("d");
  unknownWriter.personId.reset();
  for (const auto& m : {mine, older, theirs, unknownWriter}) runTask(chat.savePendingMessage(m));

  runTask(chat.connect());
  runTask(chat.connect());
  const QList<PendingChatMessage> queued = chat.queued(QStringLiteral("general"));
  ASSERT_EQ(queued.size(), 2) << "only the signed-in writer's, once";
  EXPECT_EQ(queued[0].text, u"first") << "in the order of writing, not of the keys";
  ASSERT_TRUE(waitUntil([&] { return chat.status() == ChatSocketStatus::connected; }));
  chat.openRoom(QStringLiteral("general"));
  ASSERT_TRUE(waitUntil([&] { return serverTexts(QStringLiteral("general")).size() == 2; }));
  ASSERT_TRUE(waitUntil([&] { return chat.queuedCount(QStringLiteral("general")) == 0; }));
  QTest::qWait(50);
  EXPECT_EQ(serverTexts(QStringLiteral("general")), (QStringList{"first", "second"}));
  EXPECT_EQ(chat.confirmedCount(QStringLiteral("general")), 2) << "each shown once";
  EXPECT_EQ(chatBox()->values().size(), 2u) << "the others' stay in the box";
}

TEST_F(ChatProviderTest, AMessageGoesAtOnceOnlyIntoTheJoinedRoom) {
  start();
  const int frames = env.messageFramesReceived();
  // Another conversation is opening: its join is on the way, nothing is sent into the old room.
  chat.openRoom(QStringLiteral("dm-1-2"));
  runTask(chat.sendMessage(QStringLiteral("general"), QStringLiteral("for general")));
  EXPECT_EQ(env.messageFramesReceived(), frames);
  ASSERT_TRUE(waitUntil([&] { return chat.roomState(QStringLiteral("dm-1-2")).joined; }));
  EXPECT_TRUE(serverTexts(QStringLiteral("dm-1-2")).isEmpty());

  // Closing the top conversation joins the one below, and its queue goes there.
  chat.closeRoom(QStringLiteral("dm-1-2"));
  EXPECT_EQ(socket.room(), QStringLiteral("general"));
  ASSERT_TRUE(waitUntil([&] { return serverTexts(QStringLiteral("general")).size() == 1; }));
  chat.closeRoom(QStringLiteral("general"));
  EXPECT_EQ(socket.room(), std::nullopt);
}

TEST_F(ChatProviderTest, AFailedBoxWriteFailsTheSendAndQueuesNothing) {
  runTask(chat.connect());
  chatBox()->close();
  EXPECT_ANY_THROW(runTask(chat.sendMessage(QStringLiteral("r"), QStringLiteral("lost?"))));
  EXPECT_EQ(chat.queuedCount(QStringLiteral("r")), 0);
}

TEST_F(ChatProviderTest, PollsStopWhilePausedAndDisconnectForgetsTheUsersChat) {
  chat.setPollIntervals(40ms, 40ms);
  Peer eva(env.server, 2);
  ASSERT_TRUE(eva.join(QStringLiteral("general")));
  eva.send(chatMessageFrame(QStringLiteral("hi"), std::nullopt));
  runTask(chat.connect());
  ASSERT_TRUE(waitUntil([&] { return chat.totalUnread() == 1 && !chat.people().isEmpty(); }));
  EXPECT_EQ(chat.unreadFor(QStringLiteral("general")), 1);

  lifecycle.set(AppLifecycleState::paused);
  EXPECT_EQ(chat.status(), ChatSocketStatus::disconnected);
  // A poll sent just before the pause may still reach the server; none starts after it.
  const int beforePause = unreadRequests();
  QTest::qWait(200);
  const int polled = unreadRequests();
  EXPECT_LE(polled, beforePause + 1);
  lifecycle.set(AppLifecycleState::inactive);
  QTest::qWait(100);
  EXPECT_EQ(unreadRequests(), polled) << "losing focus is no resume";
  lifecycle.set(AppLifecycleState::resumed);
  ASSERT_TRUE(waitUntil([&] { return unreadRequests() > polled + 1; }));
  ASSERT_TRUE(waitUntil([&] { return chat.status() == ChatSocketStatus::connected; }));

  runTask(chat.loadRooms());
  ASSERT_FALSE(chat.roomSummaries().isEmpty());
  chat.disconnect();
  EXPECT_EQ(chat.totalUnread(), 0);
  EXPECT_TRUE(chat.people().isEmpty());
  EXPECT_FALSE(chat.roomSummaries().isEmpty());
  EXPECT_EQ(chat.status(), ChatSocketStatus::disconnected);
  // A poll sent just before may still reach the server (its answer is dropped); none starts after.
  const int after = unreadRequests();
  QTest::qWait(150);
  EXPECT_LE(unreadRequests(), after + 1);
}

TEST_F(ChatProviderTest, DirectContactsAreThePeopleWithALastMessageNewestFirst) {
  Peer eva(env.server, 2);
  Peer jan(env.server, 3);
  ASSERT_TRUE(eva.join(QStringLiteral("dm-1-2")));
  eva.send(chatMessageFrame(QStringLiteral("a"), std::nullopt));
  // Eva's message stored, and the server's millisecond clock past it, before Jan's is sent.
  ASSERT_TRUE(waitUntil([&] {
    const auto* room = env.hub().room(QStringLiteral("dm-1-2"));
    return room && !room->messages.isEmpty() &&
           QDateTime::currentMSecsSinceEpoch() > room->messages.last().ts;
  }));
  ASSERT_TRUE(jan.join(QStringLiteral("dm-1-3")));
  jan.send(chatMessageFrame(QStringLiteral("b"), std::nullopt));
  ASSERT_TRUE(waitUntil([&] {
    return env.hub().room(QStringLiteral("dm-1-3")) &&
           !env.hub().room(QStringLiteral("dm-1-3"))->messages.isEmpty();
  }));
  runTask(chat.pollPeople());
  ASSERT_EQ(chat.people().size(), 2);
  QList<qint64> ids;
  for (const ChatPerson& p : chat.dmContacts()) ids << p.nId;
  EXPECT_EQ(ids, (QList<qint64>{3, 2}));
}

TEST_F(ChatProviderTest, AFailedRoomLoadKeepsTheListAndSetsTheError) {
  runTask(chat.loadRooms());
  ASSERT_EQ(chat.roomSummaries().size(), 1);
  env.store.values().clear();
  runTask(chat.loadRooms());
  EXPECT_TRUE(chat.roomsError().has_value());
  EXPECT_EQ(chat.roomSummaries().size(), 1);
  EXPECT_FALSE(chat.isLoadingRooms());
}

}  // namespace

namespace {

// Five messages written offline; the server drops the connection right after one frame of the
// rejoin (join, five messages, read), before or after applying it. After the next rejoin each
// message is on the server once and nothing is left queued.
TEST_F(ChatProviderTest, FiveOfflineMessagesArriveOnceWhereverTheFlushIsCut) {
  const QString room = QStringLiteral("general");
  start(room);
  int run = 0;
  for (int frame = 1; frame <= 7; ++frame) {
    for (const bool stored : {false, true}) {
      SCOPED_TRACE(QStringLiteral("cut after frame %1, %2")
                       .arg(frame)
                       .arg(stored ? "applied" : "not applied")
                       .toStdString());
      ++run;
      socket.setReconnectDelay(400ms);
      env.hub().dropAll();
      ASSERT_TRUE(waitUntil([&] { return chat.status() == ChatSocketStatus::reconnecting; }));
      QStringList texts;
      for (int i = 1; i <= 5; ++i) {
        texts << QStringLiteral("r%1-m%2").arg(run).arg(i);
        runTask(chat.sendMessage(room, texts.last()));
      }
      socket.setReconnectDelay(30ms);
      env.hub().dropAfterFrame(frame, stored);
      ASSERT_TRUE(waitUntil([&] { return chat.queuedCount(room) == 0; }, 15000));
      QTest::qWait(60);
      QStringList onServer;
      for (const QString& t : serverTexts(room)) {
        if (t.startsWith(QStringLiteral("r%1-").arg(run))) onServer << t;
      }
      EXPECT_EQ(onServer, texts);
      EXPECT_TRUE(chatBox()->values().empty());
    }
  }
}

}  // namespace

namespace {

// The device's clock, minutes off the server's (which keeps the true time).
class ChatSkewedClock : public Clock {
 public:
  explicit ChatSkewedClock(qint64 offsetSeconds) : _offset(offsetSeconds) {}
  QDateTime now() const override { return QDateTime::currentDateTime().addSecs(_offset); }

 private:
  qint64 _offset;
};

// Whether a queued message counts as delivered at a join must not hang on the device's clock.
class ChatClockOffTest : public ChatProviderTest, public ::testing::WithParamInterface<qint64> {
 protected:
  ChatClockOffTest() : clock(GetParam()) { Clock::install(&clock); }
  ~ChatClockOffTest() override { Clock::install(nullptr); }

  int framesOfType(const char* type) const {
    return static_cast<int>(env.framesReceived()
                                .filter(QStringLiteral("\"type\":\"%1\"").arg(QLatin1String(type)))
                                .size());
  }
  // Drops the connection and waits for the next one to have joined `room` and read it, so that a
  // message now goes out at once on it.
  void dropAndRejoin(const QString& room) {
    const int reads = framesOfType("read");
    env.hub().dropAll();
    ASSERT_TRUE(waitUntil([&] { return framesOfType("read") > reads; }));
    ASSERT_TRUE(waitUntil([&] { return chat.status() == ChatSocketStatus::connected; }));
    ASSERT_EQ(chat.roomState(room).joined, true);
  }
  // Posts a marker and waits for the server to have it: whatever the connection sent before it
  // (a flush at the join) has arrived by then.
  void settle(const QString& room) {
    const QString marker = QStringLiteral("marker-%1").arg(++markers);
    runTask(chat.sendMessage(room, marker));
    ASSERT_TRUE(waitUntil([&] { return serverTexts(room).contains(marker); }));
    ASSERT_TRUE(waitUntil([&] { return chat.queuedCount(room) == 0; }));
  }
  QStringList serverTextsWithout(const QString& room, const QString& prefix) {
    QStringList out = serverTexts(room);
    out.removeIf([&](const QString& t) { return t.startsWith(prefix); });
    return out;
  }

  ChatSkewedClock clock;
  int markers = 0;
};

TEST_P(ChatClockOffTest, ASecondIdenticalMessageWrittenOfflineIsSent) {
  const QString room = QStringLiteral("general");
  start(room);
  runTask(chat.sendMessage(room, QStringLiteral("ok")));
  ASSERT_TRUE(waitUntil([&] { return chat.queuedCount(room) == 0; }));

  socket.setReconnectDelay(300ms);
  env.hub().dropAll();
  ASSERT_TRUE(waitUntil([&] { return chat.status() == ChatSocketStatus::reconnecting; }));
  runTask(chat.sendMessage(room, QStringLiteral("ok")));
  ASSERT_TRUE(waitUntil([&] { return chat.status() == ChatSocketStatus::connected; }));
  settle(room);
  EXPECT_EQ(serverTextsWithout(room, QStringLiteral("marker")), (QStringList{"ok", "ok"}));
  EXPECT_TRUE(chatBox()->values().empty());
}

// The connection drops right after the server stored the message, before its echo came back;
// the next join (on a reconnect, or after a sign-out and sign-in that read the queue from the box)
// finds it in the history and sends it no more.
TEST_P(ChatClockOffTest, AMessageWhoseEchoADropLostIsPostedOnce) {
  const QString room = QStringLiteral("general");
  start(room);
  for (const bool signedOutBetween : {false, true}) {
    SCOPED_TRACE(signedOutBetween ? "sign-out between" : "reconnect");
    const QString text = signedOutBetween ? QStringLiteral("twice?") : QStringLiteral("once?");
    socket.setReconnectDelay(30ms);
    env.hub().dropAfterFrame(3, true);  // join, read, then the message
    dropAndRejoin(room);
    if (signedOutBetween) socket.setReconnectDelay(1h);
    runTask(chat.sendMessage(room, text));
    ASSERT_TRUE(waitUntil([&] { return serverTexts(room).contains(text); }));
    if (signedOutBetween) {
      ASSERT_TRUE(waitUntil([&] { return chat.status() != ChatSocketStatus::connected; }));
      chat.disconnect();
      ASSERT_EQ(chatBox()->values().size(), 1u) << "the echo never came";
      start(room);
    }
    ASSERT_TRUE(waitUntil([&] { return chat.queuedCount(room) == 0; }));
    settle(room);
    EXPECT_EQ(serverTexts(room).count(text), 1);
    EXPECT_TRUE(chatBox()->values().empty());
  }
}

// Two alike messages went out on one connection; the server stored the first and dropped the
// connection, so the second never arrived, and the first one's echo came (handed over as the socket
// would). After a sign-out and sign-in the first one in the history is not taken for the second:
// that one is sent.
TEST_P(ChatClockOffTest, AConfirmedMessageStandsForOneQueuedMessageOnly) {
  const QString room = QStringLiteral("general");
  start(room);
  socket.setReconnectDelay(30ms);
  env.hub().dropAfterFrame(3, true);  // join, read, the first; nothing more is read
  dropAndRejoin(room);
  socket.setReconnectDelay(1h);
  runTask(chat.sendMessage(room, QStringLiteral("ok")));
  runTask(chat.sendMessage(room, QStringLiteral("ok")));
  ASSERT_TRUE(waitUntil([&] { return chat.status() != ChatSocketStatus::connected; }));
  ASSERT_EQ(serverTexts(room).count(QStringLiteral("ok")), 1);
  const qint64 first = env.hub().room(room)->messages.last().id;
  post(ChatMessageEvent{{room, first, 1, "vedouci", "ok", std::nullopt, std::nullopt, 5}});
  ASSERT_EQ(chat.queuedCount(room), 1);
  chat.disconnect();
  ASSERT_EQ(chatBox()->values().size(), 1u);
  start(room);
  settle(room);
  EXPECT_EQ(serverTextsWithout(room, QStringLiteral("marker")), (QStringList{"ok", "ok"}));
  EXPECT_TRUE(chatBox()->values().empty());
}

INSTANTIATE_TEST_SUITE_P(MinutesOff, ChatClockOffTest, ::testing::Values(-300, 300),
                         [](const ::testing::TestParamInfo<qint64>& info) {
                           return info.param < 0 ? std::string("Behind") : std::string("Ahead");
                         });

}  // namespace
