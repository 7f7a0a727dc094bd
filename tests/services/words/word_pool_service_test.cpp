// The word pools and daily words against a scripted server, the local database and an in-memory
// preference store.

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include "models/qorm_for_qt.h"
#include "platform/preferences/fake_preference_store.h"
#include "services/api/endpoint_fixture.h"
#include "services/storage/box_catalog.h"
#include "services/storage/database_service.h"
#include "services/word_pool_service.h"
#include "support/box_support.h"
#include "utils/clock.h"

namespace {

using namespace endpoint_test;
using testing_support::runTask;

const QString kPoolPath = QStringLiteral("/api/v2/words/pool");
const QString kDailyPath = QStringLiteral("/api/v2/words/daily");
const QString kPoolKey = QStringLiteral("words_pool_hangman_4_6_noun");
const QString kDateKey = QStringLiteral("words_daily_wordle_noun_5_5_date");
const QString kWordKey = QStringLiteral("words_daily_wordle_noun_5_5_word");

QStringList numbered(int count) {
  QStringList words;
  for (int i = 0; i < count; ++i) words << QStringLiteral("slov") + QChar(u'a' + i);
  return words;
}

QString poolText(const QStringList& words) {
  return QString::fromUtf8(
      QJsonDocument(QJsonArray::fromStringList(words)).toJson(QJsonDocument::Compact));
}

Json jsonWords(const QStringList& words) {
  Json list = Json::array();
  for (const QString& word : words) list.push_back(word.toStdString());
  return {{"words", list}};
}

class WordPoolServiceTest : public EndpointTest {
 protected:
  void SetUp() override {
    EndpointTest::SetUp();
    SecureStore::install(&store);
    runTask(database.init());
    Clock::install(&clock);
    service = std::make_unique<WordPoolService>(api.get(), preferences);
  }
  void TearDown() override {
    service.reset();
    Clock::install(nullptr);
    testing_support::closeAllBoxes();
    SecureStore::install(nullptr);
    EndpointTest::TearDown();
  }

  static auto poolsBox() { return openedBox<qorm::Value>(DatabaseService::kWordPoolsBox); }
  // The pool's text in its box; none without one.
  static std::optional<QString> poolEntry(const QString& key = kPoolKey) {
    const auto stored = poolsBox()->get(qorm::Key(key.toStdString()));
    const std::string* text = stored ? stored->getIf<std::string>() : nullptr;
    if (!text) return std::nullopt;
    return QString::fromStdString(*text);
  }
  static void putPool(const QString& text, const QString& key = kPoolKey) {
    poolsBox()->put(qorm::Key(key.toStdString()), qorm::Value(text.toStdString()));
  }
  QStringList storedPool(const QString& key = kPoolKey) {
    QStringList words;
    const QJsonDocument document =
        QJsonDocument::fromJson(poolEntry(key).value_or(QString()).toUtf8());
    for (const QJsonValue& value : document.array()) words << value.toString();
    return words;
  }
  int poolRequests() const { return server.count("GET", kPoolPath); }
  // Lets a background refill arrive and save.
  bool waitForPoolRequests(int count) {
    return QTest::qWaitFor(
        [&] { return poolRequests() >= count && preferences->pendingWrites() == 0; }, 10000);
  }
  std::optional<QString> poolWord(QStringList fallback = {}) {
    return runTask(service->getPoolWord(QStringLiteral("hangman"), 4, 6, fallback));
  }
  std::optional<QString> dailyWord() {
    return runTask(service->getDailyWord(QStringLiteral("wordle"), 5, 5));
  }

  FixedClock clock{QDateTime(QDate(2025, 3, 7), QTime(9, 30))};
  std::shared_ptr<FakePreferenceStore> preferences = std::make_shared<FakePreferenceStore>();
  DatabaseService database;
  std::unique_ptr<WordPoolService> service;
};

TEST_F(WordPoolServiceTest, TenWordsLeftStartARefillElevenDoNot) {
  for (const int held : {11, 10}) {
    SCOPED_TRACE(held);
    const int before = poolRequests();
    const QStringList words = numbered(held);
    putPool(poolText(words));
    // The refill brings a word the pool holds, a new one twice, one of another length and a
    // decomposed, blank-padded one.
    server.on("GET", kPoolPath,
              reply(200, jsonWords({words[0], QStringLiteral("kůzle"), QStringLiteral("kůzle"),
                                    QStringLiteral("dlouhéslovo"),
                                    QStringLiteral(" z\u030Ce\u030Cna "), QString()})));
    const std::optional<QString> word = poolWord();
    ASSERT_TRUE(word);
    EXPECT_TRUE(words.contains(*word));
    QStringList expected = words;
    expected.removeOne(*word);
    if (held == 10) {
      ASSERT_TRUE(waitForPoolRequests(before + 1));
      ASSERT_TRUE(QTest::qWaitFor([&] { return storedPool().size() > 9; }, 10000));
      // Words absent from the pool as the refill read it, in the server's order: a word the
      // answer repeats is appended each time.
      if (*word == words[0]) expected << words[0];
      expected << QStringLiteral("kůzle") << QStringLiteral("kůzle") << QStringLiteral("žěna");
    } else {
      // A call that does ask the server, for another range: its two requests are all that come.
      server.on("GET", kPoolPath, reply(200, jsonWords({QStringLiteral("letadlo")})));
      EXPECT_EQ(runTask(service->getPoolWord(QStringLiteral("hangman"), 6, 9)),
                QStringLiteral("letadlo"));
      ASSERT_TRUE(waitForPoolRequests(before + 2));
      const auto requests = server.requestsTo("GET", kPoolPath);
      EXPECT_EQ(requests.size(), before + 2);
      for (qsizetype i = before; i < requests.size(); ++i)
        EXPECT_TRUE(requests[i].target.contains(QStringLiteral("min_length=6")))
            << requests[i].target.toStdString();
    }
    EXPECT_EQ(storedPool(), expected);
  }
}

// A server that answers a million words once froze a game for half a minute and filled the
// settings file: a pool keeps what a game can use up, and an overgrown entry reads as empty.
TEST_F(WordPoolServiceTest, AHugeAnswerFillsThePoolOnlyToItsCap) {
  QStringList flood;
  for (int i = 0; i < 20000; ++i) flood << QStringLiteral("w%1").arg(i, 5, 10, QChar(u'0'));
  server.on("GET", kPoolPath, reply(200, jsonWords(flood)));
  const std::optional<QString> word =
      runTask(service->getPoolWord(QStringLiteral("hangman"), 6, 6));
  ASSERT_TRUE(word);
  const QString key = WordPoolService::poolKey(QStringLiteral("hangman"), 6, 6);
  ASSERT_TRUE(QTest::qWaitFor([&] { return preferences->pendingWrites() == 0; }, 10000));
  EXPECT_LE(storedPool(key).size(), WordPoolService::kMaxPoolWords);
  EXPECT_GE(storedPool(key).size(), WordPoolService::kMaxPoolWords - 1);

  EXPECT_EQ(WordPoolService::usableWords(flood, 6, 6).size(), WordPoolService::kMaxPoolWords);
  // An entry far longer than a full pool is no pool.
  putPool(poolText(flood));
  server.on("GET", kPoolPath, reply(200, jsonWords({QStringLiteral("hrad")})));
  EXPECT_EQ(poolWord(), QStringLiteral("hrad"));
}

// A pool kept in the settings file by an earlier build is read there once and moved into the box;
// the settings never hold a pool again, an overgrown one of a hostile server included.
TEST_F(WordPoolServiceTest, APoolOfTheSettingsFileIsMovedIntoTheBoxOnce) {
  const QStringList words = numbered(12);
  preferences->values().insert(kPoolKey, poolText(words));
  QStringList flood;
  for (int i = 0; i < 20000; ++i) flood << QStringLiteral("w%1").arg(i, 5, 10, QChar(u'0'));
  const QString floodKey = WordPoolService::poolKey(QStringLiteral("hangman"), 6, 6);
  preferences->values().insert(floodKey, poolText(flood));
  server.on("GET", kPoolPath, reply(500, {{"error", "down"}}));

  const std::optional<QString> word = poolWord();
  ASSERT_TRUE(word);
  EXPECT_TRUE(words.contains(*word));
  QStringList left = words;
  left.removeOne(*word);
  EXPECT_EQ(storedPool(), left);
  EXPECT_FALSE(preferences->values().contains(kPoolKey));
  // Put back in the settings (as a build that knows no box would): the box's pool is the one read.
  preferences->values().insert(kPoolKey, poolText({QStringLiteral("cizí")}));
  EXPECT_NE(poolWord(), QStringLiteral("cizí"));
  EXPECT_EQ(storedPool().size(), left.size() - 1);

  EXPECT_EQ(poolWord({QStringLiteral("HORA")}).has_value(), true);
  EXPECT_EQ(runTask(service->getPoolWord(QStringLiteral("hangman"), 6, 6)), std::nullopt);
  // The two refills and the foreground request, all refused.
  ASSERT_TRUE(waitForPoolRequests(3));
  EXPECT_FALSE(preferences->values().contains(floodKey));
  EXPECT_EQ(poolEntry(floodKey), QStringLiteral("[]"));
  for (const QString& key : preferences->writeLog())
    EXPECT_FALSE(key.startsWith(QLatin1String("words_pool_")));
}

TEST_F(WordPoolServiceTest, AnEmptyPoolOnlineTakesTheForegroundBatchSavedBeforeThePick) {
  const QStringList batch = {QStringLiteral("hrad"), QStringLiteral("most"),
                             QStringLiteral("koza")};
  server.on("GET", kPoolPath, reply(200, jsonWords(batch)));
  const std::optional<QString> word = poolWord({QStringLiteral("HORA")});
  ASSERT_TRUE(word);
  EXPECT_TRUE(batch.contains(*word));
  ASSERT_TRUE(waitForPoolRequests(2));
  EXPECT_EQ(poolRequests(), 2);  // the foreground request and the refill, each of 50
  // Saved in the box, never in the settings.
  EXPECT_TRUE(preferences->writeLog().isEmpty());
  const QStringList pool = storedPool();
  EXPECT_FALSE(pool.isEmpty());
  for (const QString& left : pool) EXPECT_TRUE(batch.contains(left));
}

TEST_F(WordPoolServiceTest, OfflineGivesAFallbackWordOrNoneAndLeavesTheEntry) {
  server.on("GET", kPoolPath, reply(500, {{"error", "down"}}));
  const QStringList fallback = {QStringLiteral("HORA"), QStringLiteral("ŘEKA")};
  for (int i = 0; i < 5; ++i) {
    const std::optional<QString> word = poolWord(fallback);
    ASSERT_TRUE(word);
    EXPECT_TRUE(fallback.contains(*word));
  }
  EXPECT_EQ(poolWord(), std::nullopt);
  ASSERT_TRUE(waitForPoolRequests(12));
  EXPECT_EQ(poolEntry(), std::nullopt);
  EXPECT_TRUE(preferences->writeLog().isEmpty());

  // A store that cannot be read or written throws nothing either.
  preferences->setFailingReads({kPoolKey});
  preferences->setFailWrites(true);
  server.on("GET", kPoolPath, reply(200, jsonWords({QStringLiteral("hrad")})));
  EXPECT_EQ(poolWord(fallback).has_value(), true);
  ASSERT_TRUE(waitForPoolRequests(14));
}

TEST_F(WordPoolServiceTest, AnEmptyServerListIsSavedAndCorruptEntriesReadAsEmpty) {
  server.on("GET", kPoolPath, reply(200, jsonWords({})));
  EXPECT_EQ(poolWord({QStringLiteral("HORA")}), QStringLiteral("HORA"));
  EXPECT_EQ(poolWord(), std::nullopt);
  ASSERT_TRUE(waitForPoolRequests(4));
  EXPECT_EQ(poolEntry(), QStringLiteral("[]"));

  for (const char* corrupt : {"not json", "{\"a\":1}", "[\"hrad\",3]", "\"hrad\""}) {
    SCOPED_TRACE(corrupt);
    const int before = poolRequests();
    putPool(QString::fromUtf8(corrupt));
    server.on("GET", kPoolPath, reply(200, jsonWords({QStringLiteral("vítr")})));
    EXPECT_EQ(poolWord(), QStringLiteral("vítr"));
    ASSERT_TRUE(waitForPoolRequests(before + 2));
    EXPECT_TRUE(storedPool().size() <= 1);
    EXPECT_TRUE(QJsonDocument::fromJson(poolEntry().value_or(QString()).toUtf8()).isArray());
  }
}

TEST_F(WordPoolServiceTest, TheDailyWordIsCachedForTheLocalDayOnly) {
  server.on("GET", kDailyPath, reply(200, {{"date", "2025-03-07"}, {"word", "balon"}}));
  EXPECT_EQ(dailyWord(), QStringLiteral("balon"));
  EXPECT_EQ(dailyWord(), QStringLiteral("balon"));
  EXPECT_EQ(server.count("GET", kDailyPath), 1);
  EXPECT_EQ(preferences->values().value(kDateKey).toString(), QStringLiteral("2025-03-07"));
  EXPECT_EQ(preferences->values().value(kWordKey).toString(), QStringLiteral("balon"));

  // The next local day, offline: yesterday's word is never given.
  clock.set(QDateTime(QDate(2025, 3, 8), QTime(0, 5)));
  server.on("GET", kDailyPath, reply(500, {{"error", "down"}}));
  EXPECT_EQ(dailyWord(), std::nullopt);
  EXPECT_EQ(server.count("GET", kDailyPath), 2);

  // A server date of another form never hits the cache: every call asks again.
  server.on("GET", kDailyPath, reply(200, {{"date", "8. 3. 2025"}, {"word", "koník"}}));
  EXPECT_EQ(dailyWord(), QStringLiteral("koník"));
  EXPECT_EQ(dailyWord(), QStringLiteral("koník"));
  EXPECT_EQ(server.count("GET", kDailyPath), 4);
}

// Whatever fails below the service (a store that cannot read or write, a server that is down)
// ends in an answer the game can go on with, never in an error the game would have to catch.
TEST_F(WordPoolServiceTest, NoFailureOfTheStoreOrTheServerLeavesTheService) {
  using Store = FakePreferenceStore;
  const QStringList eleven = numbered(11);
  struct Row {
    const char* name;
    bool daily;
    bool withFallback;  // the pool request offers the fallback word "hrad"
    int dailyStatus;    // the server's answer to the daily word (the pool's is always 500)
    std::function<void(Store&, const QString& game)> arrange;
    std::function<bool(const std::optional<QString>&)> good;
  };
  const auto is = [](std::optional<QString> wanted) {
    return [wanted](const std::optional<QString>& got) { return got == wanted; };
  };
  const Row rows[] = {
      {"the store cannot read the pool moved from it, the server is down", false, true, 200,
       [](Store& store, const QString& game) {
         store.setFailingReads({WordPoolService::poolKey(game, 4, 6)});
       },
       is(QStringLiteral("hrad"))},
      {"the server is down and there is no fallback word", false, false, 200,
       [](Store&, const QString&) {}, is(std::nullopt)},
      {"the store cannot remove the pool it moves into the box", false, true, 200,
       [&eleven](Store& store, const QString& game) {
         store.values().insert(WordPoolService::poolKey(game, 4, 6), poolText(eleven));
         store.setFailWrites(true);
       },
       [&eleven](const std::optional<QString>& got) { return got && eleven.contains(*got); }},
      {"the store cannot read the cached date", true, false, 200,
       [](Store& store, const QString& game) {
         store.setFailingReads({WordPoolService::dailyDateKey(game, 5, 5)});
       },
       is(QStringLiteral("balon"))},
      {"the store cannot keep the new daily word", true, false, 200,
       [](Store& store, const QString&) { store.setFailWrites(true); }, is(std::nullopt)},
      {"the server is down for the daily word", true, false, 500, [](Store&, const QString&) {},
       is(std::nullopt)},
  };
  int index = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A game of its own per row: its pool and daily entries start empty.
    const QString game = QStringLiteral("game%1").arg(index++);
    server.on("GET", kPoolPath, reply(500, {{"error", "down"}}));
    server.on("GET", kDailyPath,
              row.dailyStatus == 200 ? reply(200, {{"date", "2025-03-07"}, {"word", "balon"}})
                                     : reply(row.dailyStatus, {{"error", "down"}}));
    auto store = std::make_shared<Store>();
    row.arrange(*store, game);
    WordPoolService words(api.get(), store);
    const QStringList fallback =
        row.withFallback ? QStringList{QStringLiteral("hrad")} : QStringList();
    std::optional<QString> got;
    EXPECT_NO_THROW(got = row.daily ? runTask(words.getDailyWord(game, 5, 5))
                                    : runTask(words.getPoolWord(game, 4, 6, fallback)));
    EXPECT_TRUE(row.good(got)) << (got ? got->toStdString() : "none");
    if (row.daily && !got) {
      EXPECT_FALSE(store->values().contains(WordPoolService::dailyWordKey(game, 5, 5)));
    }
  }
  // The two empty pools asked in the foreground and in the background; the one of eleven words did
  // not ask.
  ASSERT_TRUE(waitForPoolRequests(4));
  // The pool that could not be removed from the store still moved into its box, one word short.
  EXPECT_EQ(storedPool(WordPoolService::poolKey(QStringLiteral("game2"), 4, 6)).size(), 10);
}

TEST_F(WordPoolServiceTest, ACachedDailyWordThatDoesNotPassIsAskedForAgain) {
  preferences->values().insert(kDateKey, QStringLiteral("2025-03-07"));
  preferences->values().insert(kWordKey, QStringLiteral("lask"));
  server.on("GET", kDailyPath, reply(200, {{"date", "2025-03-07"}, {"word", "balon"}}));
  EXPECT_EQ(dailyWord(), QStringLiteral("balon"));
  EXPECT_EQ(server.count("GET", kDailyPath), 1);
  EXPECT_EQ(preferences->values().value(kWordKey).toString(), QStringLiteral("balon"));
  EXPECT_EQ(dailyWord(), QStringLiteral("balon"));
  EXPECT_EQ(server.count("GET", kDailyPath), 1) << "the good word is cached";
}

TEST_F(WordPoolServiceTest, ADailyAnswerThatIsNoUsableWordGivesNoneAndStoresNothing) {
  struct Case {
    const char* label;
    Json body;
    std::optional<QString> expected;
  };
  const Case cases[] = {
      {"no word", {{"date", "2025-03-07"}}, std::nullopt},
      {"a number as date", {{"date", 7}, {"word", "balon"}}, std::nullopt},
      {"four letters", {{"date", "2025-03-07"}, {"word", "lask"}}, std::nullopt},
      {"blanks only", {{"date", "2025-03-07"}, {"word", "     "}}, std::nullopt},
      // Decomposed accents and blanks around: composed and trimmed.
      {"decomposed", {{"date", "2025-03-07"}, {"word", " la\u0301ska "}}, QStringLiteral("láska")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    preferences->values().clear();
    server.on("GET", kDailyPath, reply(200, c.body));
    EXPECT_EQ(dailyWord(), c.expected);
    EXPECT_EQ(preferences->values().value(kWordKey).toString(), c.expected.value_or(QString()));
  }
  // Separate ranges keep separate entries.
  EXPECT_EQ(WordPoolService::dailyWordKey(QStringLiteral("hangman"), 4, 10),
            QStringLiteral("words_daily_hangman_noun_4_10_word"));
  EXPECT_EQ(WordPoolService::poolKey(QStringLiteral("hangman"), 6, 9),
            QStringLiteral("words_pool_hangman_6_9_noun"));
}

}  // namespace
