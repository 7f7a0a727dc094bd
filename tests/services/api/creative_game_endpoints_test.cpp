// The drawing-game endpoints on scripted answers of the stand-in server: the bodies they send,
// "not found" as an empty answer for the list and the summary only, failures passed on, a drawing
// that cannot be read sending nothing, and base images downloaded into files of their own in the
// private folder, with the token only towards the current server.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "models/creative_game_records.h"
#include "models/record_fields.h"
#include "platform/files/private_dirs.h"
#include "platform/secure_store/fake_secure_store.h"
#include "support/served_client.h"

namespace {

using devserver::Method;
using devserver::ScriptedAnswer;
using testing_support::runTask;

// Scripted answers are queued on the loopback server with scriptNext, an ApiService coroutine is
// run to its end with runTask or outcome, and then both the result and the request the server
// recorded are checked. An answer therefore has to be queued before its call, and the request log
// read before the next call adds to it. Both paths below are shared by the table of failures and
// the body checks, while game-specific routes are spelled out where they are used.
const QString kCreativeGames = QStringLiteral("/api/v2/creative-games");
const QString kCreativeSummary = QStringLiteral("/api/v2/creative-games/summary");

// Turns a call's ending into a short string, so that success, a badly shaped answer and an HTTP
// failure can stand side by side in one table column.
class CreativeGameEndpointsTest : public ::testing::Test {
 protected:
  // "value", "type" (a RecordTypeError), "status <n>" or "fails".
  template <class T>
  std::string outcome(QCoro::Task<T> task) {
    // Handlers are tried from top to bottom, so the two specific types stand before
    // std::exception; placed first, it would also take whatever derives from it and blur the
    // outcomes into "fails".
    try {
      runTask(std::move(task));
      return "value";
    } catch (const RecordTypeError&) {
      return "type";
    } catch (const http::RequestFailure& failure) {
      // A request failure that carries no status code comes out as "status 0".
      return "status " + std::to_string(failure.statusCode().value_or(0));
    } catch (const std::exception&) {
      return "fails";
    }
  }
  ScriptedAnswer answer(int status, const char* body) {
    return ScriptedAnswer{.status = status, .body = body};
  }
  // Parses the newest request on each call, whatever its route. At least one request must have
  // been recorded, and a body that is not JSON gives a null Json instead of an error.
  Json lastBody() { return client.server.requests().last().json().value_or(Json()); }

  // Declared before the client, which is built from it: members are destroyed in reverse order, so
  // the store outlives its user.
  FakeSecureStore tokens;
  testing_support::ServedClient client{tokens};
};

TEST_F(CreativeGameEndpointsTest, NotFoundIsEmptyForTheListAndSummaryAndEveryOtherFailurePassesOn) {
  struct Case {
    const char* label;
    QString path;
    int status;
    const char* body;
    const char* expected;
    // Compared only when the outcome is "value"; in the failing rows the 0 is a filler.
    qint64 count;  // games listed, or active games
  };
  // A missing "games" inside "data" is an empty list, but a missing "data" is a type error, even
  // when "games" stands at the top level.
  for (const Case& c : {
           Case{"games 404", kCreativeGames, 404, R"({"error":"x"})", "value", 0},
           Case{"games in data", kCreativeGames, 200, R"({"data":[{"id":1},{"id":2}]})", "value",
                2},
           Case{"games in data.games", kCreativeGames, 200, R"({"data":{"games":[{"id":1}]}})",
                "value", 1},
           Case{"games absent in data", kCreativeGames, 200, R"({"data":{}})", "value", 0},
           Case{"games without data", kCreativeGames, 200, R"({"games":[]})", "type", 0},
           Case{"games 500", kCreativeGames, 500, R"({})", "status 500", 0},
           Case{"games 403", kCreativeGames, 403, R"({})", "status 403", 0},
           Case{"summary 404", kCreativeSummary, 404, R"({})", "value", 0},
           Case{"summary", kCreativeSummary, 200, R"({"data":{"active_games":3}})", "value", 3},
           Case{"summary not an object", kCreativeSummary, 200, R"([1])", "type", 0},
           Case{"summary 502", kCreativeSummary, 502, R"({})", "status 502", 0},
       }) {
    SCOPED_TRACE(c.label);
    client.server.scriptNext(Method::Get, c.path, answer(c.status, c.body));
    // No row expects -1, so a call that succeeds without delivering a count cannot pass for an
    // empty list.
    qint64 count = -1;
    std::string got;
    if (c.path == kCreativeGames) {
      // The lambda captures nothing: its parameters are copied into the coroutine frame, so the
      // coroutine does not depend on the closure's lifetime. The pointer to the local count stays
      // valid because outcome runs the task to its end before returning.
      got = outcome([](ApiService* api, qint64* count) -> QCoro::Task<void> {
        const QList<CreativeGame> games = co_await api->fetchCreativeGames();
        *count = games.size();
      }(client.api.get(), &count));
      // This includes the 404 row, which also ends as "value", so the scope is checked there too.
      if (got == "value") {
        EXPECT_EQ(client.server.requests().last().query, u"scope=my");
      }
    } else {
      got = outcome([](ApiService* api, qint64* count) -> QCoro::Task<void> {
        const CreativeGameSummary summary = co_await api->fetchCreativeGameSummary();
        *count = summary.activeGames;
      }(client.api.get(), &count));
    }
    EXPECT_EQ(got, c.expected);
    if (got == "value") {
      EXPECT_EQ(count, c.count);
    }
  }
  // The other calls take "not found" as the failure it is.
  client.server.scriptNext(Method::Post, QStringLiteral("/api/v2/creative-games/5/join"),
                           answer(404, "{}"));
  EXPECT_EQ(outcome(client.api->joinCreativeGame(5)), "status 404");
  client.server.scriptNext(Method::Get, QStringLiteral("/api/v2/creative-games/5/turns"),
                           answer(200, "[]"));
  // Here the status is fine and the shape is not: turns in a bare array are refused.
  EXPECT_EQ(outcome(client.api->fetchCreativeGameTurns(5)), "type");
}

TEST_F(CreativeGameEndpointsTest, GamesAndTurnsGoOutWithTheirKeysInOrder) {
  // The trailing 2 lets one scripted answer serve both create calls in this test.
  client.server.scriptNext(Method::Post, kCreativeGames,
                           answer(201, R"({"data":{"game":{"id":31}}})"), 2);
  const CreativeGame game = runTask(client.api->createCreativeGame(
      CreativeGameMode::sharedCanvas, QStringLiteral("Les"), {4, 9},
      _defaultSettingsFor(CreativeGameMode::sharedCanvas, 3), QString()));
  EXPECT_EQ(game.id, 31);
  // Comparing the raw bytes pins the key order as well as the values. The empty prompt passed
  // above leaves no "prompt" key at all.
  EXPECT_EQ(client.server.requests().last().body,
            QByteArray(R"({"type":"drawing","mode":"shared_canvas","title":"Les",)"
                       R"("participantPersonIds":[4,9],"settings":{"sequence":["draw"],)"
                       R"("visibility":"full_history","maxTurns":3,"canvas":{"width":1024,)"
                       R"("height":768,"background":"#FFFFFF"}}})"));
  runTask(client.api->createCreativeGame(CreativeGameMode::pictionary, QStringLiteral("P"), {},
                                         _defaultSettingsFor(CreativeGameMode::pictionary, 12),
                                         QStringLiteral("pes")));
  EXPECT_EQ(lastBody()["prompt"], "pes");
  // Twelve turns were asked for, yet pictionary settings go out with one.
  EXPECT_EQ(lastBody()["settings"]["maxTurns"], 1);

  const QString turns = QStringLiteral("/api/v2/creative-games/31/turns");
  // Three uses: two votes and one guess.
  client.server.scriptNext(Method::Post, turns, answer(201, R"({"data":{"turn":{"id":5}}})"), 3);
  EXPECT_EQ(runTask(client.api->submitCreativeGameVote(31, 77)).id, 5);
  EXPECT_EQ(
      json::dump(lastBody()),
      QByteArray(R"({"actionType":"vote","payloadType":"vote_v1","payload":{"votedTurnId":77}})"));
  // The optional third argument adds "votedPersonId"; the vote before it shows that the key is
  // otherwise absent.
  runTask(client.api->submitCreativeGameVote(31, 77, 8));
  EXPECT_EQ(json::dump(lastBody()["payload"]),
            QByteArray(R"({"votedTurnId":77,"votedPersonId":8})"));
  runTask(client.api->submitCreativeGameGuess(31, QStringLiteral("kočka")));
  EXPECT_EQ(
      json::dump(lastBody()),
      QByteArray(R"({"actionType":"guess","payloadType":"guess_v1","payload":{"text":"kočka"}})"));

  QTemporaryDir dir;
  const QString jpeg = dir.filePath(QStringLiteral("d.jpg"));
  QFile file(jpeg);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // The explicit length counts four escaped bytes and four letters, 8 in all. The last escape ends
  // at "j", which is not a hex digit.
  file.write(QByteArray("\xFF\xD8\xFF\xE0jpeg", 8));
  // Closing flushes the buffered bytes, so the upload that opens the path next finds the whole
  // file.
  file.close();
  // This turn comes without the "data" and "turn" wrappers used above, and its id must be found
  // all the same.
  client.server.scriptNext(Method::Post, turns, answer(201, R"({"id":6})"));
  EXPECT_EQ(
      runTask(client.api->submitCreativeGameDrawing(31, jpeg, QStringLiteral("d.jpg"), 1024, 768))
          .id,
      6);
  const Json payload = lastBody()["payload"];
  const std::string base64 = QByteArray("\xFF\xD8\xFF\xE0jpeg", 8).toBase64().toStdString();
  EXPECT_EQ(lastBody()["actionType"], "draw");
  EXPECT_EQ(lastBody()["payloadType"], "drawing_v1");
  // The image travels twice, as plain base64 and inside a data URL. Its 8 bytes become 12
  // characters, the last one padding.
  EXPECT_EQ(json::dump(payload),
            QByteArray::fromStdString(
                R"({"fileName":"d.jpg","mimeType":"image/jpeg","canvasWidth":1024,)"
                R"("canvasHeight":768,"imageBase64":")" +
                base64 + R"(","imageDataUrl":"data:image/jpeg;base64,)" + base64 + R"("})"));

  // A drawing that cannot be read fails before anything is sent.
  const int before = static_cast<int>(client.server.requests().size());
  EXPECT_EQ(outcome(client.api->submitCreativeGameDrawing(
                31, dir.filePath(QStringLiteral("none.jpg")), QStringLiteral("none.jpg"), 1, 1)),
            "fails");
  EXPECT_EQ(client.server.requests().size(), before);
}

TEST_F(CreativeGameEndpointsTest, ImageLinksAndExtensionsResolveByTheirRules) {
  struct Case {
    const char* path;
    const char* extension;
  };
  // The extension is lowercased and kept only if it is an accepted one; otherwise ".jpg" stands
  // in, as for ".gif", a missing dot or nothing after the dot. A name that is just ".png" counts
  // as having no extension.
  for (const Case& c : {Case{"/a/b.PNG", ".png"}, Case{"/a/b.gif", ".jpg"}, Case{"/a/b", ".jpg"},
                        Case{"/a/b.", ".jpg"}, Case{".png", ".jpg"}, Case{"x.WebP", ".webp"},
                        Case{"x.jpeg", ".jpeg"}}) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ApiService::_imageExtensionFrom(QString::fromUtf8(c.path)),
              QString::fromUtf8(c.extension));
  }
  const QString base = client.api->baseUrl();
  EXPECT_EQ(client.api->_absoluteCreativeImageUrl(QStringLiteral("https://cdn.example/x.png")),
            u"https://cdn.example/x.png");
  EXPECT_EQ(client.api->_absoluteCreativeImageUrl(QStringLiteral("/media/x.png")),
            base + QStringLiteral("/media/x.png"));
  // With or without its leading slash, a relative path ends in the same address, joined by a
  // single slash.
  EXPECT_EQ(client.api->_absoluteCreativeImageUrl(QStringLiteral("media/x.png")),
            base + QStringLiteral("/media/x.png"));
}

TEST_F(CreativeGameEndpointsTest, DownloadsMakeTwoFilesAndTheTokenStaysWithItsServer) {
  const QString image = QStringLiteral("/media/base/a.png");
  // Scripted for two uses, because the same link is fetched twice.
  client.server.scriptNext(
      Method::Get, image,
      ScriptedAnswer{.status = 200, .body = "png-1", .contentType = "image/png"}, 2);
  const QString first = runTask(client.api->downloadCreativeGameImage(image));
  const QString second = runTask(client.api->downloadCreativeGameImage(image));
  // Equal names would let the second download overwrite the first.
  EXPECT_NE(first, second);
  const QString folder = privateScratchPath(QStringLiteral("creative_game_base_images"));
  for (const QString& path : {first, second}) {
    const QFileInfo info(path);
    EXPECT_EQ(info.absolutePath(), QDir(folder).absolutePath());
    EXPECT_TRUE(info.fileName().startsWith(u"creative_base_"));
    EXPECT_TRUE(info.fileName().endsWith(u".png"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("png-1"));
  }
  // An exact match, so one permission bit for the group or others would fail it. Qt reports the
  // current user's rights beside the owner's, hence both sets of flags.
  EXPECT_EQ(QFileInfo(folder).permissions(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                 QFileDevice::ExeOwner | QFileDevice::ReadUser |
                                                 QFileDevice::WriteUser | QFileDevice::ExeUser);
  EXPECT_TRUE(client.server.requests().last().header("Authorization").startsWith("Bearer "));

  // A second server has an address of its own, which makes it foreign to the client although both
  // run on this machine.
  devserver::DevServer other;
  ASSERT_TRUE(other.start());
  other.scriptNext(Method::Get, QStringLiteral("/b.webp"),
                   ScriptedAnswer{.status = 200, .body = "webp", .contentType = "image/webp"});
  const QString foreign = runTask(
      client.api->downloadCreativeGameImage(other.url().toString() + QStringLiteral("/b.webp")));
  EXPECT_TRUE(foreign.endsWith(u".webp"));
  // Stops the test here if nothing arrived, since last() needs an entry.
  ASSERT_EQ(other.requests().size(), 1);
  EXPECT_TRUE(other.requests().last().header("Authorization").isEmpty());

  // The same link now answers 404: unlike the list and the summary, a download has no empty result
  // to fall back on.
  client.server.scriptNext(Method::Get, image, ScriptedAnswer{.status = 404, .body = "{}"});
  EXPECT_EQ(outcome(client.api->downloadCreativeGameImage(image)), "status 404");
}

}  // namespace
