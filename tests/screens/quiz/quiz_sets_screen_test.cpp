// The sets and history tabs and the topics screen over the real holder and the stand-in server:
// each tab's own error view, the attempt dates in local time, the topic count's fixed word, and a
// failed set's topics asked for again by "Try again".

#include "screens/quiz/quiz_sets_screen.h"

#include <gtest/gtest.h>

#include <QTabWidget>

#include "screens/quiz/quiz_screen_env.h"
#include "support/prague_time_zone.h"

namespace {

using namespace quiz_test;

const QString kSets = QStringLiteral("/api/v2/quiz/sets");
const QString kAttempts = QStringLiteral("/api/v2/quiz/attempts");

// The rows differ only in id, time and verdict; set, mode and score are the same.
Json attemptRow(qint64 id, const char* created, bool passed) {
  return {{"nId", id},   {"nSetId", 1},    {"sSetName", "Zdravověda"}, {"sMode", "exam"},
          {"nScore", 3}, {"nMaxScore", 5}, {"bPassed", passed},        {"dCreated", created}};
}

// The screen's navigation is replaced by a recording, so a test can check where a button leads
// without opening that page.
class QuizSetsScreenTest : public QuizScreenTest {
 protected:
  QuizSetsScreen* openSets() {
    QuizSetsScreen::Services services;
    services.quiz = &quiz;
    // Both lists grow together, so pushedExtras[i] belongs to pushed[i].
    services.push = [this](const QString& location, std::any extra) {
      pushed << location;
      pushedExtras << extra;
    };
    return show(new QuizSetsScreen(services));
  }
  QStringList pushed;
  QList<std::any> pushedExtras;
};

TEST_F(QuizSetsScreenTest, EachTabHasItsOwnErrorViewAndTheDatesAreLocal) {
  // Sets the time zone for the whole test, and before the screen exists, so the dates below do not
  // depend on the machine's own zone.
  const testing_support::PragueTimeZone prague;
  client.server.scriptNext(Method::Get, kSets, ScriptedAnswer{.status = 500, .body = "{}"});
  client.server.scriptNext(Method::Get, kAttempts,
                           ok(Json::array({attemptRow(2, "2025-07-05T07:05:00Z", true),
                                           attemptRow(1, "2025-03-03T14:07:00", false)})));
  QuizSetsScreen* screen = openSets();
  // The two requests are answered separately, so the test waits for both tabs; the failed sets
  // must not take the history with them.
  ASSERT_TRUE(waitFor(
      [&] { return screen->setsState() == u"error" && screen->historyState() == u"list"; }));
  // The first time ends in Z and is UTC: 07:05 is 09:05 in Prague's summer time. The second has no
  // zone and is taken as local already, so 14:07 stays.
  EXPECT_EQ(screen->attemptDates(),
            (QStringList{QStringLiteral("5.7.2025  09:05"), QStringLiteral("3.3.2025  14:07")}));

  // "Try again" of the sets asks again; the history stays.
  QAbstractButton* retry = button(screen, QStringLiteral("Zkusit znovu"));
  ASSERT_NE(retry, nullptr);
  retry->click();
  ASSERT_TRUE(waitFor([&] { return screen->setsState() == u"list"; }));
  // The failed request and the retry, and no more.
  EXPECT_EQ(requests("GET", kSets), 2);

  client.server.scriptNext(Method::Get, kAttempts, ScriptedAnswer{.status = 503, .body = "{}"});
  // Loaded through the holder and not by the screen: the history tab follows the holder's state,
  // while the sets tab keeps its list.
  testing_support::runTask(quiz.loadAttempts());
  EXPECT_EQ(screen->historyState(), u"error");
  EXPECT_EQ(screen->setsState(), u"list");

  // A set card's two ways in carry the set's name.
  ASSERT_NE(button(screen, QStringLiteral("Ostrý test")), nullptr);
  button(screen, QStringLiteral("Ostrý test"))->click();
  ASSERT_EQ(pushed.size(), 1);
  EXPECT_EQ(pushed[0], u"/home/quiz/1/exam");
  // The location carries only the set's id; the name travels in the extra map under "setName".
  EXPECT_EQ(std::any_cast<QVariantMap>(pushedExtras[0]).value(QStringLiteral("setName")),
            QStringLiteral("Zdravověda"));
}

TEST_F(QuizSetsScreenTest, NoAttemptsShowTheEmptyHistoryBesideTheSets) {
  QuizSetsScreen* screen = openSets();
  ASSERT_TRUE(waitFor([&] { return screen->setsState() == u"list"; }));
  ASSERT_TRUE(waitFor([&] { return screen->historyState() == u"empty"; }));
}

TEST_F(QuizSetsScreenTest, ATopicReadsItsCountWithTheFixedWordInBothLanguages) {
  const QString topics = QStringLiteral("/api/v2/quiz/set/1/topics");
  // A count of 1 on purpose: the word is not inflected, so it reads "1 otázek" and "1 questions".
  client.server.scriptNext(
      Method::Get, topics,
      ok(Json::array({Json{{"nId", 5}, {"sName", "Obvazy"}, {"nQuestions", 1}}})), 2);
  QuizTopicsScreen::Services services;
  services.quiz = &quiz;
  auto* screen = show(new QuizTopicsScreen(services, 1, QStringLiteral("Zdravověda")));
  ASSERT_TRUE(waitFor([&] { return screen->state() == u"list"; }));
  EXPECT_EQ(screen->topicLines(), QStringList{QStringLiteral("1 otázek")});
  // The language changes while the screen is open, and the lines must follow without opening it
  // again.
  AppLocalizations::setLocale(QStringLiteral("en"));
  ASSERT_TRUE(
      waitFor([&] { return screen->topicLines() == QStringList{QStringLiteral("1 questions")}; }));
}

TEST_F(QuizSetsScreenTest, TryAgainAfterAFailedSetAsksForItsTopicsAgain) {
  const QString topics = QStringLiteral("/api/v2/quiz/set/2/topics");
  // Leaves set 1's topics in the shared holder before the screen for set 2 is made.
  testing_support::runTask(quiz.loadTopics(1));
  client.server.scriptNext(Method::Get, topics, ScriptedAnswer{.status = 500, .body = "{}"});
  QuizTopicsScreen::Services services;
  services.quiz = &quiz;
  auto* screen = show(new QuizTopicsScreen(services, 2, QStringLiteral("Uzly a lana")));
  // Set 1's topics are held: this screen shows none of them, only its own state.
  EXPECT_EQ(screen->state(), u"loading");
  ASSERT_TRUE(waitFor([&] { return screen->state() == u"error"; }));
  button(screen, QStringLiteral("Zkusit znovu"))->click();
  ASSERT_TRUE(waitFor([&] { return screen->state() == u"list"; }));
  // Both requests are for set 2: the failed one and the retry. The topics held for set 1 did not
  // stand in for either.
  EXPECT_EQ(requests("GET", topics), 2);
}

}  // namespace
