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
      // Words absent from the pool as the refill read it, in the server's order, each once: the
      // server's repeat is not a second word.
      if (*word == words[0]) expected << words[0];
      expected << QStringLiteral("kůzle") << QStringLiteral("žěna");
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

// A store whose reads run into a fault of our own (not an error a store reports).
class FaultyPreferenceStore : public FakePreferenceStore {
 public:
  struct Fault {};
  QCoro::Task<std::optional<QString>> getString(QString) override {
    throw Fault{};
    co_return std::nullopt;
  }
};

// A store that says it failed gives the fallback; a fault of our own is not swallowed with it.
TEST_F(WordPoolServiceTest, AStoreErrorGivesTheFallbackButAFaultReachesTheCaller) {
  preferences->setFailingReads({kPoolKey});
  server.on("GET", kPoolPath, reply(500, {{"error", "down"}}));
  EXPECT_EQ(poolWord({QStringLiteral("hrad")}), QStringLiteral("hrad"));

  auto faulty = std::make_shared<FaultyPreferenceStore>();
  WordPoolService words(api.get(), faulty);
  EXPECT_THROW(
      runTask(words.getPoolWord(QStringLiteral("hangman"), 4, 6, {QStringLiteral("hrad")})),
      FaultyPreferenceStore::Fault);
  EXPECT_THROW(runTask(words.getDailyWord(QStringLiteral("wordle"), 5, 5)),
               FaultyPreferenceStore::Fault);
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
