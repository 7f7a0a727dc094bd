// The word endpoints: their requests byte for byte, what each answer shape gives the caller, and
// the stand-in server's answers from its Czech dictionary.

#include <QDate>

#include "devserver/words/czech_words.h"
#include "endpoint_fixture.h"
#include "support/served_client.h"

namespace {

using namespace endpoint_test;
using namespace std::chrono_literals;

QCoro::Task<std::string> dailyOf(ApiService& api) {
  const DailyWord daily = co_await api.fetchDailyWord(QStringLiteral("wordle"), 5, 5);
  co_return "value: " + daily.date.toStdString() + " " + daily.word.toStdString();
}

// An empty pool joins to nothing and gives the bare "value: ", which keeps it apart from the
// "fails" lines.
QCoro::Task<std::string> poolOf(ApiService& api) {
  const QStringList words = co_await api.fetchWordPool(QStringLiteral("hangman"), 4, 6);
  co_return "value: " + words.join(u',').toStdString();
}

// The letters L and E cannot spell LES, yet the first row of the table expects the scripted
// verdict back: the client passes on what the server says and does not judge the words itself.
QCoro::Task<std::string> validationOf(ApiService& api) {
  const QStringList letters = {QStringLiteral("L"), QStringLiteral("E")};
  const QStringList words = {QStringLiteral("LES")};
  const QString variant = QStringLiteral("7_2min");
  const std::optional<Json> answer = co_await api.validateWords(letters, variant, words);
  co_return answer ? "value: " + answer->dump() : std::string("empty");
}

// Both date and word must be texts: the number 5 as word ends in "fails: word" and is not
// converted to "5".
TEST_F(EndpointTest, DailyWordAndPoolAskInTheirOwnQueryOrderAndNeedTheirMembers) {
  const QString daily = QStringLiteral("/api/v2/words/daily");
  runTable(dailyOf,
           {{"both texts", "GET", daily, reply(200, {{"date", "2025-03-07"}, {"word", "bábka"}}),
             "value: 2025-03-07 bábka"},
            {"no date", "GET", daily, reply(200, {{"word", "balon"}}), "fails: date"},
            {"a number as word", "GET", daily, reply(200, {{"date", "2025-03-07"}, {"word", 5}}),
             "fails: word"},
            {"not an object", "GET", daily, reply(200, Json::array()), "fails"},
            {"a server error", "GET", daily, reply(500, {{"error", "down"}}), "fails: 500"}});
  // Each row sends the same request, so the last one stands for them all. The target is compared
  // as text, so the order of the parameters counts too. The caller passes no pos; the service adds
  // it, here before the lengths.
  EXPECT_EQ(server.requests().last().target,
            QStringLiteral("/api/v2/words/daily?game=wordle&pos=noun&min_length=5&max_length=5"));

  const QString pool = QStringLiteral("/api/v2/words/pool");
  // Order and duplicates survive, as the second "hrad" shows. One element that is no text fails
  // the whole answer; the good words before it are not returned.
  runTable(
      poolOf,
      {{"words in order", "GET", pool, reply(200, {{"words", {"hrad", "žena", "hrad"}}}),
        "value: hrad,žena,hrad"},
       {"an empty list", "GET", pool, reply(200, {{"words", Json::array()}}), "value: "},
       {"no words", "GET", pool, reply(200, Json::object()), "fails: words"},
       {"a list as words", "GET", pool, reply(200, {{"words", "hrad"}}), "fails: words"},
       {"a word that is no text", "GET", pool, reply(200, {{"words", {"hrad", 3}}}), "fails: text"},
       {"404", "GET", pool, reply(404, Json::object()), "fails: 404"}});
  // The caller gives only the game and the lengths 4 and 6; count=50 and pos=noun come from the
  // service. Here pos stands last, unlike in the daily request.
  EXPECT_EQ(server.requests().last().target,
            QStringLiteral(
                "/api/v2/words/pool?game=hangman&count=50&min_length=4&max_length=6&pos=noun"));
}

// An optional that holds an empty QString does have a value, so testing the optional alone would
// send an empty note. Both no notes and empty notes must leave the key out.
TEST_F(EndpointTest, ReportWordSendsNotesOnlyWhenThereAreAny) {
  const QString path = QStringLiteral("/api/v2/words/report");
  server.on("POST", path, reply(200, Json::object()));
  struct Case {
    std::optional<QString> notes;
    Json expected;
  };
  const Json bare = {{"game", "hangman"}, {"word", "ŘEKA"}, {"reason", "invalid"}};
  Json noted = bare;
  noted["notes"] = "není to slovo";
  for (const Case& c : {Case{std::nullopt, bare}, Case{QString(), bare},
                        Case{QStringLiteral("není to slovo"), noted}}) {
    testing_support::runTask(api->reportWord(QStringLiteral("hangman"), QStringLiteral("ŘEKA"),
                                             QStringLiteral("invalid"), c.notes));
    // The whole body is compared, so a "notes" member sent as null or as "" would fail the two
    // bare cases.
    EXPECT_EQ(server.requests().last().json(), c.expected);
  }
  // The same path now answers 500. A failed report reaches the caller as an exception, whereas
  // validateWords below turns its failures into an empty result.
  server.on("POST", path, reply(500, {{"error", "down"}}));
  EXPECT_ANY_THROW(testing_support::runTask(
      api->reportWord(QStringLiteral("hangman"), QStringLiteral("ŘEKA"), QStringLiteral("other"))));
}

// Only status 200 with a JSON object gives a value. A 201 with a good object and a 200 with a list
// both end as nullopt, just like a server error.
TEST_F(EndpointTest, ValidateWordsYieldsTheObjectOrNoneAndNeverFails) {
  const QString path = QStringLiteral("/api/v2/arcade/validate-words");
  ScriptedReply silent;
  silent.never = true;
  // Shortens the wait for each request of this client, so the row whose reply never comes ends
  // after about 200 ms and not after the client's usual limit.
  api->client().addRequestInterceptor([](http::RequestOptions& options) -> QCoro::Task<void> {
    options.receiveTimeout = 200ms;
    co_return;
  });
  runTable(validationOf,
           {{"an object", "POST", path, reply(200, {{"score", 1}, {"valid_words", {"LES"}}}),
             "value: {\"score\":1,\"valid_words\":[\"LES\"]}"},
            {"another 2xx", "POST", path, reply(201, {{"score", 1}}), "empty"},
            {"a list", "POST", path, reply(200, Json::array({1})), "empty"},
            {"a server error", "POST", path, reply(500, {{"error", "down"}}), "empty"},
            {"404", "POST", path, reply(404, Json::object()), "empty"},
            {"a time-out", "POST", path, silent, "empty"}});
  // The last row timed out, but its request had arrived and was recorded, so its body can still be
  // checked.
  EXPECT_EQ(server.requests().last().json(),
            (Json{{"letters", {"L", "E"}}, {"words", {"LES"}}, {"variant", "7_2min"}}));

  // A failure that is no request failure: the expired session's hook fails on the way back.
  bool hookRan = false;
  // Throws a plain std::runtime_error, so a handler in validateWords that caught only the client's
  // own request errors would let it through. The lambda refers to a local of this test, so it must
  // not be called after the body ends.
  api->onUnauthorized = [&hookRan] {
    hookRan = true;
    throw std::runtime_error("the sign-out hook failed");
  };
  runTable(validationOf, {{"a 401 whose sign-out hook fails", "POST", path,
                           reply(401, {{"error", "expired"}}), "empty"}});
  // Without this check the row would also pass if the 401 gave an empty result and the hook was
  // never called.
  EXPECT_TRUE(hookRan);
}

// The stand-in server's answers, from the installed dictionary.
class StandInWordsTest : public ::testing::Test {
 protected:
  // Skipping in SetUp keeps the test body from running, but the members below are constructed
  // before SetUp and so exist even for a skipped test.
  void SetUp() override {
    if (!devserver::CzechWords::instance().available())
      GTEST_SKIP() << "hunspell-cs is not installed (scripts/install-deps)";
  }
  // The order of these members matters: served is built with store, and api refers to what served
  // holds. Destruction runs the other way round, so store goes last.
  FakeSecureStore store;
  testing_support::ServedClient served{store};
  ApiService& api = *served.api;
};

TEST_F(StandInWordsTest, PoolsHoldDeclinedNounsOfTheAskedLength) {
  // The filter itself, on lines of the word list.
  struct Line {
    const char* line;
    bool noun;
  };
  // Aarhus/H and abakus/H carry the same flag, yet only the lower-case word counts as a noun. The
  // filter does not catch every noun: kůň is one in Czech, but its line is expected to be left
  // out.
  for (const Line& l :
       {Line{"hrad/HR", true}, Line{"žena/ZQ", true}, Line{"muž/UV", true}, Line{"Aachen", false},
        Line{"Aarhus/H", false}, Line{"abakový/YRN", false}, Line{"abandonování/SN", false},
        Line{"abakus/H", true}, Line{"abandonovat/ATN", false}, Line{"kůň/q", false}}) {
    SCOPED_TRACE(l.line);
    EXPECT_EQ(devserver::czechNounOf(QString::fromUtf8(l.line)).has_value(), l.noun);
  }
  // The total depends on the installed dictionary, so the test accepts a band and not one exact
  // number.
  const int all = static_cast<int>(devserver::CzechWords::instance().nouns(1, 100).size());
  EXPECT_GT(all, 30000);
  EXPECT_LT(all, 40000);

  const QStringList words =
      testing_support::runTask(api.fetchWordPool(QStringLiteral("hangman"), 4, 6));
  ASSERT_EQ(words.size(), 50);
  for (const QString& word : words) {
    // Counts code points, not bytes: "žena" has length 4, though it takes 5 bytes in UTF-8. Both
    // ends of the range are allowed.
    const auto length = word.toUcs4().size();
    EXPECT_TRUE(length >= 4 && length <= 6) << word.toStdString();
    EXPECT_EQ(word, word.toLower());
  }
  // No noun is that long: an empty pool, yet an answer.
  EXPECT_TRUE(testing_support::runTask(api.fetchWordPool(QStringLiteral("x"), 40, 50)).isEmpty());
}

// The same game and range asked twice on one day must give the same word.
TEST_F(StandInWordsTest, DailyWordIsOnePickPerGameRangeAndDay) {
  const DailyWord first =
      testing_support::runTask(api.fetchDailyWord(QStringLiteral("wordle"), 5, 5));
  const DailyWord again =
      testing_support::runTask(api.fetchDailyWord(QStringLiteral("wordle"), 5, 5));
  EXPECT_EQ(first.date, QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
  EXPECT_EQ(first.word, again.word);
  EXPECT_EQ(first.word.toUcs4().size(), 5);
  // Only the length is checked. The range 4 to 10 includes five-letter words, so this pick may
  // equal the one for wordle, and a test that they differ could fail by chance.
  const DailyWord hangman =
      testing_support::runTask(api.fetchDailyWord(QStringLiteral("hangman"), 4, 10));
  const auto length = hangman.word.toUcs4().size();
  EXPECT_TRUE(length >= 4 && length <= 10);
}

TEST_F(StandInWordsTest, ValidationChecksTheDictionaryThenTheDrawnLetters) {
  const QStringList letters = {QStringLiteral("L"), QStringLiteral("E"), QStringLiteral("S"),
                               QStringLiteral("K"), QStringLiteral("O"), QStringLiteral("T")};
  // Each letter is drawn once. STOLEK uses all six; SKLOTE uses the same six but is no word; LESS
  // needs a second S; "les" repeats LES in lower case and must not count again.
  const std::optional<Json> answer = testing_support::runTask(
      api.validateWords(letters, QStringLiteral("7_2min"),
                        {QStringLiteral("LES"), QStringLiteral("LESK"), QStringLiteral("STOLEK"),
                         QStringLiteral("SKLOTE"),  // drawn letters, no word
                         QStringLiteral("LESS"),    // one S drawn
                         QStringLiteral("les")}));  // the same word again
  ASSERT_TRUE(answer);
  const Json valid = (*answer)["valid_words"];
  EXPECT_TRUE(std::find(valid.begin(), valid.end(), Json("LES")) != valid.end());
  EXPECT_TRUE(std::find(valid.begin(), valid.end(), Json("LESK")) != valid.end());
  EXPECT_TRUE(std::find(valid.begin(), valid.end(), Json("STOLEK")) != valid.end());
  EXPECT_TRUE(std::find(valid.begin(), valid.end(), Json("SKLOTE")) == valid.end());
  EXPECT_TRUE(std::find(valid.begin(), valid.end(), Json("LESS")) == valid.end());
  EXPECT_TRUE(std::find(valid.begin(), valid.end(), Json("les")) == valid.end());
  // The lookups above leave the order open; the size rules out any further entry, such as a second
  // LES.
  EXPECT_EQ(valid.size(), 3u);
  // LES, LESK and STOLEK bring 1, 2 and 4 points, 7 together. Counting "les" as well would raise
  // the sum.
  EXPECT_EQ((*answer)["score"], 1 + 2 + 4);

  // The stand-in's hooks fail and hold the next word request.
  served.server.scriptNext(devserver::Method::Get, QStringLiteral("/api/v2/words/pool"),
                           {500, R"({"error":"down"})"});
  // The scripted 500 is used up by this one call; the same call right after it gets its 50 words
  // from the dictionary again.
  EXPECT_ANY_THROW(testing_support::runTask(api.fetchWordPool(QStringLiteral("hangman"), 4, 6)));
  EXPECT_EQ(testing_support::runTask(api.fetchWordPool(QStringLiteral("hangman"), 4, 6)).size(),
            50);
}

}  // namespace
