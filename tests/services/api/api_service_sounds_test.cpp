// The sound library endpoints against a scripted server: paths, bodies and the answers they
// accept.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "services/api/endpoint_fixture.h"
#include "support/test_home.h"

using namespace endpoint_test;
using testing_support::runTask;

namespace {

class SoundEndpoints : public EndpointTest {};

// A complete entry of the library with only the id left to the caller, so that two entries in one
// list can differ.
Json soundJson(const char* id) {
  return Json{{"id", id},
              {"nameCs", "Buch"},
              {"emoji", "🥁"},
              {"url", "/media/sounds/buch.m4a"},
              {"category", "fun"}};
}

}  // namespace

TEST_F(SoundEndpoints, ListsReadTheirMemberOfData) {
  // Reports only how many sounds were read. A failed read throws at the co_await and never reaches
  // the count.
  const Call sounds = [](ApiService& api) -> QCoro::Task<std::string> {
    const QList<Json> list = co_await api.getSounds();
    co_return "value: " + std::to_string(list.size());
  };
  const QString path = QStringLiteral("/api/v2/sounds");
  // The list must stand under "sounds" within data. If it is missing or data has another shape,
  // the call fails instead of reporting an empty library.
  runTable(sounds,
           {
               {"two", "GET", path,
                reply(200, {{"data", {{"sounds", {soundJson("a"), soundJson("b")}}}}}), "value: 2"},
               {"data not an object", "GET", path, reply(200, {{"data", Json::array()}}), "fails"},
               {"no list", "GET", path, reply(200, {{"data", Json::object()}}), "fails"},
               {"server error", "GET", path, empty(500), "fails"},
           });
  const Call pending = [](ApiService& api) -> QCoro::Task<std::string> {
    const QList<Json> list = co_await api.getPendingSounds();
    co_return "value: " + std::to_string(list.size());
  };
  // The sounds waiting for approval come from the admin path and stand under "pending", not
  // "sounds".
  runTable(pending, {{"one", "GET", QStringLiteral("/api/v2/admin/sounds/pending"),
                      reply(200, {{"data", {{"pending", {soundJson("p")}}}}}), "value: 1"}});
}

TEST_F(SoundEndpoints, AProposalAnsweredWithANumericIdFails) {
  // The proposal takes a file path, so a real file is needed; it lives in the test's home
  // directory.
  const QString file = QDir(testing_support::testHome()).filePath(QStringLiteral("a.mp3"));
  QFile out(file);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write("ID3");
  // Closing flushes QFile's buffer, so the bytes are on disk before the proposal reads the file.
  out.close();
  // The status is the one for a created sound, so the number in place of a text id is the only
  // thing left to fail on.
  server.on("POST", QStringLiteral("/api/v2/sounds/propose"), reply(201, {{"data", {{"id", 12}}}}));
  // Any exception derived from std::exception will do; the test does not fix which one.
  EXPECT_THROW(runTask(api->proposeSound(file, QStringLiteral("A"), QStringLiteral("🙂"),
                                         QStringLiteral("fun"))),
               std::exception);
}

TEST_F(SoundEndpoints, ModerationCallsSendTheirBodiesToTheIdsPath) {
  // Answers every path with success, so a call to a wrong address shows up in the comparisons
  // below and not as a failed request.
  server.fallback([](const RecordedRequest&) { return reply(200, {{"success", true}}); });
  runTask(api->approveSound(QStringLiteral("buch")));
  // Rejecting works with and without a reason: without one the body is an empty object, with one
  // it holds the single key "reason".
  runTask(api->rejectSound(QStringLiteral("buch")));
  runTask(api->rejectSound(QStringLiteral("buch"), QStringLiteral("Příliš hlasité")));
  runTask(api->deleteSound(QStringLiteral("buch")));
  const auto& sent = server.requests();
  ASSERT_EQ(sent.size(), 4);
  EXPECT_EQ(sent[0].method, "POST");
  EXPECT_EQ(sent[0].path, QStringLiteral("/api/v2/admin/sounds/buch/approve"));
  // Approving sends no body at all, unlike rejecting, which sends JSON even when there is nothing
  // to say.
  EXPECT_TRUE(sent[0].body.isEmpty());
  EXPECT_EQ(sent[1].path, QStringLiteral("/api/v2/admin/sounds/buch/reject"));
  EXPECT_EQ(sent[1].body, "{}");
  EXPECT_EQ(sent[2].json(), (Json{{"reason", "Příliš hlasité"}}));
  EXPECT_EQ(sent[3].method, "DELETE");
  EXPECT_EQ(sent[3].path, QStringLiteral("/api/v2/admin/sounds/buch"));
}

// An id from outside stays one path segment; ids that would name the collection or a step up are
// refused before anything is sent.
TEST_F(SoundEndpoints, AHostileIdStaysInItsOwnPathSegment) {
  server.fallback([](const RecordedRequest&) { return reply(200, {{"success", true}}); });
  // Holds the characters that would change an address if sent as they are: slashes with steps up,
  // a question mark that opens a query and a hash that opens a fragment.
  const QString hostile = QStringLiteral("x/../../users?id=1#f");
  runTask(api->approveSound(hostile));
  runTask(api->deleteSound(hostile));
  const auto& sent = server.requests();
  ASSERT_EQ(sent.size(), 2);
  // Each of those characters is percent-encoded: / as %2F, ? as %3F, = as %3D and # as %23. The
  // dots may stay, since between encoded slashes they no longer form a segment of their own.
  EXPECT_EQ(sent[0].target,
            QStringLiteral("/api/v2/admin/sounds/x%2F..%2F..%2Fusers%3Fid%3D1%23f/approve"));
  EXPECT_EQ(sent[1].method, "DELETE");
  EXPECT_EQ(sent[1].target,
            QStringLiteral("/api/v2/admin/sounds/x%2F..%2F..%2Fusers%3Fid%3D1%23f"));

  // Encoding cannot help with these three: an empty id has nothing to encode, and dots are
  // characters that URLs leave as they are. Hence the exception.
  for (const char* id : {"", ".", ".."}) {
    EXPECT_THROW(runTask(api->deleteSound(QString::fromLatin1(id))), std::invalid_argument) << id;
    EXPECT_THROW(runTask(api->rejectSound(QString::fromLatin1(id))), std::invalid_argument) << id;
  }
  // Still the two requests from above, so the refused ids never reached the server.
  EXPECT_EQ(server.requests().size(), 2);
}
