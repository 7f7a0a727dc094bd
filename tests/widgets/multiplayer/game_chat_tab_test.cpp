// The game chat tab against the stand-in server: the first load, polls that show each line once
// and move "since" only forward, read marks only while the chat tab is shown (else the badge
// rises by the new lines, once each), a line the reader refuses skipped, the keys of the field, a
// failed send that keeps the line, the rows' notices, own lines and local times, the end of the
// tab, and the rules tab.

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <memory>

#include "config/api_config.h"
#include "devserver/dev_server.h"
#include "l10n/app_localizations.h"
#include "providers/game_provider.h"
#include "services/api/api_service.h"
#include "support/prague_time_zone.h"
#include "support/run_task.h"
#include "support/stand_in_player.h"
#include "support/wait_until.h"
#include "widgets/arcade/game_help_view.h"
#include "widgets/common/snack_bar.h"
#include "widgets/multiplayer/game_chat_tab.h"

namespace game_chat_tab_test {

using testing_support::runTask;
using testing_support::waitUntil;

using ChatUser = testing_support::StandInPlayer;

class GameChatTabTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.start());
    ApiConfig::setCurrentBaseUrl(server.url().toString());
    me = std::make_unique<ChatUser>(server, 7, "jana");
    eva = std::make_unique<ChatUser>(server, 8, "eva");
    games = std::make_unique<GameProvider>(me->api.get(), nullptr);
    session = GameSession::fromJson(
                  runTask(me->api->createGameSession(QStringLiteral("piskvorky"), Json::object(),
                                                     QStringLiteral("random"), {8}, {})))
                  .nId;
    chatPath = QStringLiteral("/api/v2/game/session/%1/chat").arg(session);
  }
  void TearDown() override {
    tab.reset();
    games.reset();
    me.reset();
    eva.reset();
    ApiConfig::resetForTests();
  }
  void open() {
    tab = std::make_unique<GameChatTab>(me->api.get(), games.get(), session, 7,
                                        [this] { return chatShown; });
    tab->resize(480, 600);
    tab->show();
    ASSERT_TRUE(waitUntil([this] { return !tab->isLoading(); }));
  }
  void evaSays(const char* text) {
    runTask(eva->api->sendChatMessage(session, QString::fromUtf8(text)));
  }
  // Polls once and waits until that poll has ended.
  void pollOnce() {
    bool ended = false;
    QObject::connect(
        tab.get(), &GameChatTab::applied, tab.get(), [&ended] { ended = true; },
        Qt::SingleShotConnection);
    tab->poll();
    ASSERT_TRUE(waitUntil([&] { return ended; }));
  }
  int readMarks() const {
    return server.countRequests(QStringLiteral("PATCH"), chatPath + "/read");
  }
  int unreadOnServer() {
    return static_cast<int>(runTask(me->api->fetchChatMessages(session)).nUnread);
  }
  QStringList shown() const {
    QStringList out;
    for (const ChatMessage& line : tab->model()->lines()) out << line.sMessage;
    return out;
  }

  devserver::DevServer server;
  std::unique_ptr<ChatUser> me, eva;
  std::unique_ptr<GameProvider> games;
  qint64 session = 0;
  QString chatPath;
  bool chatShown = true;
  std::unique_ptr<GameChatTab> tab;
};

TEST_F(GameChatTabTest, WhileTheChatIsShownNewLinesAreMarkedReadAndTheBadgeStays) {
  evaSays("Ahoj");
  open();
  EXPECT_EQ(shown(), QStringList{QStringLiteral("Ahoj")});
  ASSERT_TRUE(waitUntil([&] { return readMarks() == 1; }));
  EXPECT_EQ(unreadOnServer(), 0);
  EXPECT_TRUE(tab->isPollTimerActive());

  evaSays("Hraješ?");
  pollOnce();
  EXPECT_EQ(shown(), (QStringList{QStringLiteral("Ahoj"), QStringLiteral("Hraješ?")}));
  ASSERT_TRUE(waitUntil([&] { return readMarks() == 2; }));
  EXPECT_EQ(unreadOnServer(), 0);
  EXPECT_EQ(games->chatUnreadFor(session), 0);
  EXPECT_EQ(server.requests().last().method, QStringLiteral("GET"));
}

TEST_F(GameChatTabTest, WithTheGameTabShownNewLinesRaiseTheBadgeOnceEachAndAreNotMarkedRead) {
  chatShown = false;
  open();
  EXPECT_EQ(tab->state(), QStringLiteral("empty"));
  evaSays("Jedna");
  evaSays("Dvě");
  pollOnce();
  ASSERT_EQ(shown().size(), 2);
  EXPECT_EQ(games->chatUnreadFor(session), 2);
  EXPECT_EQ(readMarks(), 0);
  EXPECT_EQ(unreadOnServer(), 2);

  // A push about the chat: the tab fetches the line and counts it; the push adds nothing itself.
  evaSays("Tři");
  games->incrementChatUnread(session);
  ASSERT_TRUE(waitUntil([&] { return shown().size() == 3; }));
  EXPECT_EQ(games->chatUnreadFor(session), 3);

  // Overlapping polls may bring lines already shown: nothing new, and no read mark while the
  // game tab is shown.
  const qint64 last = *tab->lastId();
  const QList<Json> again = runTask(me->api->fetchChatMessages(session)).messages;
  devserver::ScriptedAnswer overlap;
  overlap.body =
      QByteArray::fromStdString(Json{{"data", {{"messages", again}, {"nUnread", 3}}}}.dump());
  server.scriptNext(devserver::Method::Get, chatPath, overlap);
  pollOnce();
  EXPECT_EQ(shown().size(), 3);
  EXPECT_EQ(tab->lastId(), last);
  EXPECT_EQ(readMarks(), 0);
  EXPECT_EQ(games->chatUnreadFor(session), 3);

  // The chat tab shown: the next lines are marked read up to the last one.
  chatShown = true;
  evaSays("Čtyři");
  pollOnce();
  ASSERT_TRUE(waitUntil([&] { return readMarks() == 1; }));
  EXPECT_EQ(unreadOnServer(), 0);
  EXPECT_EQ(games->chatUnreadFor(session), 3);  // the screen clears it when the tab opens
}

TEST_F(GameChatTabTest, LinesComeOnceWhateverTheOrderAndSinceOnlyMovesForward) {
  open();
  auto line = [](qint64 id, const char* text) {
    return Json{{"nId", id},
                {"nPersonId", 8},
                {"sDisplayName", "eva"},
                {"sMessage", text},
                {"dtCreated", "2026-07-01T09:05:00Z"}};
  };
  auto answer = [](Json lines) {
    devserver::ScriptedAnswer a;
    a.body = QByteArray::fromStdString(Json{{"data", {{"messages", lines}}}}.dump());
    return a;
  };
  server.scriptNext(devserver::Method::Get, chatPath,
                    answer(Json::array({line(11, "b"), line(12, "c")})));
  pollOnce();
  // A late answer to an older poll: its lines are there already, "since" stays.
  server.scriptNext(devserver::Method::Get, chatPath,
                    answer(Json::array({line(10, "a"), line(11, "b")})));
  pollOnce();
  EXPECT_EQ(shown(), (QStringList{QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("a")}));
  EXPECT_EQ(tab->lastId(), 12);
  pollOnce();
  EXPECT_EQ(server.requests().last().query, QStringLiteral("since=12"));

  // A line the strict reader refuses is skipped: the rest shows and "since" moves past it.
  server.scriptNext(devserver::Method::Get, chatPath,
                    answer(Json::array({Json{{"nId", 13}, {"sMessage", 5}}, line(14, "d")})));
  pollOnce();
  EXPECT_EQ(shown().last(), QStringLiteral("d"));
  EXPECT_EQ(tab->lastId(), 14);
  pollOnce();
  EXPECT_EQ(server.requests().last().query, QStringLiteral("since=14"));
}

TEST_F(GameChatTabTest, EnterSendsShiftOrKeypadEnterBreakTheLineAndAFailedSendKeepsIt) {
  open();
  const auto posts = [&] { return server.countRequests(QStringLiteral("POST"), chatPath); };
  tab->input()->setFocus();
  QTest::keyClicks(tab->input(), QStringLiteral("Ahoj"));
  QTest::keyClick(tab->input(), Qt::Key_Return, Qt::ShiftModifier);
  QTest::keyClick(tab->input(), Qt::Key_Enter, Qt::KeypadModifier);
  QTest::keyClicks(tab->input(), QStringLiteral("Evo"));
  EXPECT_EQ(tab->input()->toPlainText(), QStringLiteral("Ahoj\n\nEvo"));
  EXPECT_EQ(posts(), 0);
  QTest::keyClick(tab->input(), Qt::Key_Return);
  EXPECT_TRUE(tab->input()->toPlainText().isEmpty());
  ASSERT_TRUE(waitUntil([&] { return !tab->isSending() && tab->model()->rowCount() == 1; }));
  EXPECT_EQ(shown(), QStringList{QStringLiteral("Ahoj\n\nEvo")});
  EXPECT_TRUE(tab->model()->bubbleRow(0).mine);

  tab->input()->setPlainText(QStringLiteral("   \n "));
  QTest::keyClick(tab->input(), Qt::Key_Return);
  EXPECT_EQ(posts(), 1);
  EXPECT_EQ(tab->input()->toPlainText(), QStringLiteral("   \n "));

  devserver::ScriptedAnswer failure;
  failure.status = 500;
  failure.body = R"({"error":"Chyba serveru"})";
  server.scriptNext(devserver::Method::Post, chatPath, failure);
  tab->input()->setPlainText(QStringLiteral("Neztrať se"));
  tab->send();
  ASSERT_TRUE(waitUntil([&] { return !tab->isSending(); }));
  EXPECT_EQ(tab->input()->toPlainText(), QStringLiteral("Neztrať se"));
  SnackBar* bar = SnackBarHost::of(tab.get())->current();
  ASSERT_TRUE(bar);
  EXPECT_FALSE(bar->text().isEmpty());
  EXPECT_EQ(tab->model()->rowCount(), 1);
}

TEST(GameChatModelTest, NoticesOwnLinesAndLocalTimes) {
  const testing_support::PragueTimeZone prague;
  auto line = [](qint64 id, std::optional<qint64> person, const char* time) {
    ChatMessage m;
    m.nId = id;
    m.nPersonId = person;
    m.sMessage = QStringLiteral("x");
    m.dtCreated = *MultiplayerTime::parse(QString::fromLatin1(time));
    return m;
  };
  GameChatModel mine(7);
  mine.append({line(1, 7, "2026-07-01T09:05:00Z"), line(2, 8, "2026-07-01T09:05:00"),
               line(3, 0, "2026-07-01T09:05:00Z"), line(4, std::nullopt, "2026-07-01T09:05:00Z"),
               line(2, 8, "2026-07-01T09:05:00")});
  ASSERT_EQ(mine.rowCount(), 4);
  EXPECT_TRUE(mine.bubbleRow(0).mine);
  EXPECT_FALSE(mine.bubbleRow(1).mine);
  EXPECT_FALSE(mine.bubbleRow(0).notice);
  EXPECT_TRUE(mine.bubbleRow(2).notice);
  EXPECT_TRUE(mine.bubbleRow(3).notice);
  // 09:05 UTC is 11:05 in a Prague summer; a time without a zone is local already.
  EXPECT_EQ(mine.bubbleRow(0).localTime.toString(QStringLiteral("HH:mm")), QStringLiteral("11:05"));
  EXPECT_EQ(mine.bubbleRow(1).localTime.toString(QStringLiteral("HH:mm")), QStringLiteral("09:05"));

  // Somebody who does not play: no line is theirs, not even one without a person.
  GameChatModel nobody(std::nullopt);
  nobody.append(
      {line(1, std::nullopt, "2026-07-01T09:05:00Z"), line(2, 8, "2026-07-01T09:05:00Z")});
  EXPECT_FALSE(nobody.bubbleRow(0).mine);
  EXPECT_FALSE(nobody.bubbleRow(1).mine);
}

TEST_F(GameChatTabTest, AfterTheTabClosesNoTimerRunsAndAPushReachesNothing) {
  open();
  QPointer<GameChatTab> guard(tab.get());
  tab.reset();
  EXPECT_FALSE(guard);
  const int gets = server.countRequests(QStringLiteral("GET"), chatPath);
  games->incrementChatUnread(session);
  EXPECT_EQ(games->chatUnreadFor(session), 1);  // nobody listens: the push counts itself
  EXPECT_EQ(server.countRequests(QStringLiteral("GET"), chatPath), gets);
}

TEST(GameRulesTabTest, AGameWithoutRulesSaysSoAndOneWithRulesShowsThem) {
  GameRulesTab none(QStringLiteral("x"));
  EXPECT_FALSE(none.hasRules());
  auto* text = none.findChild<QLabel*>(QStringLiteral("gameRulesNone"));
  ASSERT_TRUE(text);
  EXPECT_EQ(text->text(), QStringLiteral("Pro tuto hru nejsou dostupná pravidla."));
  AppLocalizations::setLocale(QStringLiteral("en"));
  GameRulesTab english(QStringLiteral("x"));
  auto* englishText = english.findChild<QLabel*>(QStringLiteral("gameRulesNone"));
  ASSERT_TRUE(englishText);
  EXPECT_EQ(englishText->text(), QStringLiteral("No rules available for this game."));
  AppLocalizations::setLocale(QStringLiteral("cs"));

  GameRulesTab rules(QStringLiteral("piskvorky"));
  EXPECT_TRUE(rules.hasRules());
  EXPECT_TRUE(rules.findChild<GameHelpContent*>());
}

}  // namespace game_chat_tab_test
