// The organisers' QR login codes over a scripted server: the two list forms, merging answers into
// the list, disabling, and what failures keep.

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "providers/auth/qr_login_codes_provider.h"
#include "services/api/endpoint_fixture.h"

using namespace endpoint_test;
using testing_support::runTask;

namespace {

class QrLoginCodesProviderTest : public EndpointTest {
 protected:
  // The base comes first because the provider is built on the api it sets up.
  void SetUp() override {
    EndpointTest::SetUp();
    provider = std::make_unique<QrLoginCodesProvider>(api.get());
  }
  // The reverse order of SetUp: the provider holds a plain pointer to the api, so it goes before
  // the base tears down.
  void TearDown() override {
    provider.reset();
    EndpointTest::TearDown();
  }

  // Scripts the list answer and fetches it, so a test starts from a known list without an error.
  // The ASSERT leaves only this helper, not the test that called it.
  void serveList(const Json& list) {
    server.on("GET", QStringLiteral("/api/v2/qr/login-codes"), reply(200, {{"data", list}}));
    runTask(provider->fetch());
    ASSERT_EQ(provider->error(), std::nullopt);
  }

  // One entry as the server sends it. Without a code the "sCode" key is still there, as null. The
  // nickname follows from the id, so id 1 gives "n1", which the merge test relies on.
  static Json code(qint64 id, std::optional<const char*> sCode, const char* name, bool enabled) {
    return {{"nPersonId", id},
            {"sName", name},
            {"sNickname", "n" + std::to_string(id)},
            {"sCode", sCode ? Json(*sCode) : Json(nullptr)},
            {"bEnabled", enabled},
            {"dtLastUsed", "2024-07-01T08:30:00Z"}};
  }

  // Keeps the order of the list, so comparing the ids checks the order too.
  static std::vector<qint64> ids(const QList<QrLoginCode>& codes) {
    std::vector<qint64> out;
    for (const QrLoginCode& c : codes) out.push_back(c.nPersonId);
    return out;
  }

  std::unique_ptr<QrLoginCodesProvider> provider;
};

}  // namespace

TEST_F(QrLoginCodesProviderTest, BothListFormsGiveTheSameListAndAnEmptyObjectNone) {
  const Json list = Json::array({code(1, "AAA", "Eva", true), code(2, std::nullopt, "Jan", false),
                                 code(3, "CCC", "Ota", false)});
  // The entries come either directly as the array in "data" or under "codes" in an object.
  for (const Json& data : {list, Json{{"codes", list}}}) {
    SCOPED_TRACE(data.dump());
    serveList(data);
    EXPECT_EQ(ids(provider->codes()), (std::vector<qint64>{1, 2, 3}));
    // Person 3 is disabled but has a code and is listed here: the split goes by the code, not by
    // the enabled flag.
    EXPECT_EQ(ids(provider->withCode()), (std::vector<qint64>{1, 3}));
    EXPECT_EQ(ids(provider->withoutCode()), (std::vector<qint64>{2}));
  }
  // The list still holds three people from the loop, so an empty result shows that a successful
  // fetch replaces it.
  serveList(Json::object());
  EXPECT_TRUE(provider->codes().isEmpty());
}

TEST_F(QrLoginCodesProviderTest, FetchFlagsLoadingAndAFailureKeepsTheList) {
  serveList(Json::array({code(1, "AAA", "Eva", true)}));
  QList<bool> loading;
  // Connected after the first fetch, so only the failing one is recorded. It must notify exactly
  // twice, with the flag already changed each time.
  QObject::connect(provider.get(), &ChangeNotifier::changed,
                   [&] { loading << provider->isLoading(); });
  server.on("GET", QStringLiteral("/api/v2/qr/login-codes"), reply(500, {{"error", "down"}}));
  runTask(provider->fetch());
  EXPECT_EQ(loading, (QList<bool>{true, false}));
  EXPECT_EQ(ids(provider->codes()), (std::vector<qint64>{1}));
  ASSERT_TRUE(provider->error());
  EXPECT_TRUE(provider->error()->contains(QStringLiteral("500")))
      << provider->error()->toStdString();

  // A body that does not read is a failure too, not an empty list.
  server.on("GET", QStringLiteral("/api/v2/qr/login-codes"),
            reply(200, {{"data", {{"codes", Json::array({{{"sName", "x"}}})}}}}));
  // The single entry has nothing but a name, not even a person id. The list from the first fetch
  // has to survive this as well.
  runTask(provider->fetch());
  EXPECT_TRUE(provider->error());
  EXPECT_EQ(ids(provider->codes()), (std::vector<qint64>{1}));
}

TEST_F(QrLoginCodesProviderTest, AnswersMergeIntoThePersonsEntry) {
  serveList(Json::array({code(1, "AAA", "Eva", true), code(2, std::nullopt, "Jan", false)}));

  // A regenerate answer without a name keeps the one known; no "bEnabled" stores it disabled.
  server.on("POST", QStringLiteral("/api/v2/qr/login-code/1/regenerate"),
            reply(200, {{"data", {{"code", {{"nPersonId", 1}, {"sCode", "NEW"}}}}}}));
  // The name, nickname and last use are taken over from the entry in the list. The enabled flag is
  // not: Eva was enabled before, and the answer leaves it out.
  const std::optional<QrLoginCode> regenerated = runTask(provider->regenerate(1));
  ASSERT_TRUE(regenerated);
  EXPECT_EQ(regenerated->sCode, QStringLiteral("NEW"));
  EXPECT_EQ(regenerated->sName, QStringLiteral("Eva"));
  EXPECT_EQ(regenerated->sNickname, QStringLiteral("n1"));
  EXPECT_TRUE(regenerated->dtLastUsed);
  EXPECT_FALSE(regenerated->bEnabled);
  // The request carries an empty object as its body; value(0) avoids an index out of range if no
  // request arrived.
  EXPECT_EQ(server.requestsTo("POST", QStringLiteral("/api/v2/qr/login-code/1/regenerate"))
                .value(0)
                .json(),
            Json::object());

  // Generating for someone the list does not hold appends them; an answer's own name wins.
  server.on("POST", QStringLiteral("/api/v2/qr/login-code/9"),
            reply(200, {{"data", {{"code", code(9, "NINE", "Iva", true)}}}}));
  // Person 9 is new to the list and lands after 1 and 2.
  const std::optional<QrLoginCode> generated = runTask(provider->generate(9));
  ASSERT_TRUE(generated);
  EXPECT_EQ(generated->sName, QStringLiteral("Iva"));
  EXPECT_EQ(ids(provider->codes()), (std::vector<qint64>{1, 2, 9}));
  EXPECT_EQ(ids(provider->withCode()), (std::vector<qint64>{1, 9}));

  // An answer without a code is stored as such.
  server.on("POST", QStringLiteral("/api/v2/qr/login-code/1"),
            reply(200, {{"data", {{"code", {{"nPersonId", 1}, {"bEnabled", true}}}}}}));
  // Unlike the name, the earlier code "NEW" is not carried over when the answer has none, so
  // person 1 moves to those without a code but keeps the first place.
  const std::optional<QrLoginCode> codeless = runTask(provider->generate(1));
  ASSERT_TRUE(codeless);
  EXPECT_EQ(codeless->sCode, std::nullopt);
  EXPECT_EQ(ids(provider->withoutCode()), (std::vector<qint64>{1, 2}));
}

TEST_F(QrLoginCodesProviderTest, DisableMarksTheEntryAndAnUnknownPersonStillSucceeds) {
  serveList(Json::array({code(1, "AAA", "Eva", true)}));
  // The answers hold no entry, so the changed flag checked below can only be set by the provider
  // itself.
  for (const qint64 id : {1, 5}) {
    server.on("DELETE", QStringLiteral("/api/v2/qr/login-code/%1").arg(id),
              reply(200, {{"data", Json::object()}}));
  }
  EXPECT_TRUE(runTask(provider->disable(1)));
  EXPECT_FALSE(provider->codes().value(0).bEnabled);
  // Disabling changes the flag and leaves the code in place.
  EXPECT_EQ(provider->codes().value(0).sCode, QStringLiteral("AAA"));
  // Success follows the server's answer, not the list. Nobody is appended for the unknown id,
  // unlike when generating.
  EXPECT_TRUE(runTask(provider->disable(5)));
  EXPECT_EQ(ids(provider->codes()), (std::vector<qint64>{1}));
}

TEST_F(QrLoginCodesProviderTest, FailuresKeepTheListAndOnlyFetchClearsTheError) {
  serveList(Json::array({code(1, "AAA", "Eva", true)}));
  // Three kinds of failure: a refusal without a body, a 200 whose data has no "code", and a server
  // error.
  server.on("POST", QStringLiteral("/api/v2/qr/login-code/1/regenerate"), empty(403));
  server.on("POST", QStringLiteral("/api/v2/qr/login-code/1"),
            reply(200, {{"data", {{"nothing", 1}}}}));
  server.on("DELETE", QStringLiteral("/api/v2/qr/login-code/1"), empty(500));

  // Created after the list is loaded, so it counts only the calls below: one notification for each
  // of the three failures, where a fetch sends two.
  QSignalSpy notified(provider.get(), &ChangeNotifier::changed);
  EXPECT_EQ(runTask(provider->regenerate(1)), std::nullopt);
  EXPECT_EQ(runTask(provider->generate(1)), std::nullopt);
  EXPECT_FALSE(runTask(provider->disable(1)));
  EXPECT_EQ(notified.count(), 3);
  EXPECT_FALSE(provider->isLoading());
  ASSERT_TRUE(provider->error());
  EXPECT_EQ(provider->codes().value(0).sCode, QStringLiteral("AAA"));
  // The failed disable must not have marked the entry in advance.
  EXPECT_TRUE(provider->codes().value(0).bEnabled);

  // A later success leaves the older error in place.
  server.on("DELETE", QStringLiteral("/api/v2/qr/login-code/1"),
            reply(200, {{"data", Json::object()}}));
  EXPECT_TRUE(runTask(provider->disable(1)));
  // An error being set therefore does not mean that the latest call failed; the return value tells
  // that.
  EXPECT_TRUE(provider->error());
}
