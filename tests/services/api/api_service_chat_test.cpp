// The chat endpoints of the server client: the four lists' two shapes, the bodies of create,
// invite and kick, the members path of an encoded room name, and the image upload's answer.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "models/chat/chat_records.h"
#include "services/api/endpoint_fixture.h"
#include "support/test_home.h"

using namespace endpoint_test;
using testing_support::runTask;

namespace {

// Adds nothing to the base fixture; it only groups these tests under a suite name of their own.
class ChatEndpointsTest : public EndpointTest {};

// Tells only how many entries were read, so the table can check the shape of an answer without its
// fields: two entries give "value: 2".
template <class T>
std::string chatListOutcome(const QList<T>& list) {
  return list.isEmpty() ? "empty" : "value: " + std::to_string(list.size());
}

TEST_F(ChatEndpointsTest, ListsReadDataOrItsNamedMember) {
  const Call unread = [](ApiService& api) -> QCoro::Task<std::string> {
    co_return chatListOutcome(co_await api.fetchChatUnread());
  };
  const QString path = QStringLiteral("/api/v2/chat/unread");
  // Absent or null data counts as an empty list, but a value of the wrong kind fails the call,
  // even when it is a single field of one entry. Empty objects are entries too, so [{},{}] gives
  // two.
  runTable(
      unread,
      {
          {"data null", "GET", path, reply(200, Json::parse(R"({"data":null})")), "empty"},
          {"no data", "GET", path, reply(200, Json::object()), "empty"},
          {"data.rooms", "GET", path,
           reply(200, Json::parse(R"({"data":{"rooms":[{"sRoom":"a","cUnread":2}]}})")),
           "value: 1"},
          {"data list", "GET", path, reply(200, Json::parse(R"({"data":[{},{}]})")), "value: 2"},
          {"data without rooms", "GET", path, reply(200, Json::parse(R"({"data":{}})")), "empty"},
          {"element not an object", "GET", path, reply(200, Json::parse(R"({"data":[1]})")),
           "fails"},
          {"data a text", "GET", path, reply(200, Json::parse(R"({"data":"x"})")), "fails"},
          {"rooms a text", "GET", path, reply(200, Json::parse(R"({"data":{"rooms":"x"}})")),
           "fails"},
          {"mistyped count", "GET", path, reply(200, Json::parse(R"({"data":[{"cUnread":"2"}]})")),
           "fails"},
          {"server error", "GET", path, reply(500, Json::object()), "fails"},
      });
  // The table saw only the count, so the same answer is read once more to check the fields.
  server.on("GET", "/api/v2/chat/unread",
            reply(200, Json::parse(R"({"data":{"rooms":[{"sRoom":"a","cUnread":2}]}})")));
  const QList<ChatUnreadEntry> entries = runTask(api->fetchChatUnread());
  ASSERT_EQ(entries.size(), 1);
  EXPECT_EQ(entries[0].sRoom, u"a");
  EXPECT_EQ(entries[0].cUnread, 2);

  server.on("GET", "/api/v2/chat/people",
            reply(200, Json::parse(R"({"data":{"people":[{"nId":4,"sNickname":"Eva"}]}})")));
  // On an empty list value(0) gives a default entry instead of reading past the end, so a failed
  // read shows up as a failed comparison.
  EXPECT_EQ(runTask(api->fetchChatPeople()).value(0).sNickname, u"Eva");
  // Here "data" is the list itself, the other shape beside the named member used for people.
  server.on("GET", "/api/v2/chat/rooms",
            reply(200, Json::parse(R"({"data":[{"sRoom":"r","sVisibility":"private"}]})")));
  EXPECT_TRUE(runTask(api->fetchChatRooms()).value(0).isPrivate());
}

TEST_F(ChatEndpointsTest, MembersPathEncodesTheRoomAsOneSegment) {
  // The á becomes its two UTF-8 bytes, %C3%A1, the space %20 and the slash %2F. An unencoded slash
  // would split the room name into two path segments and miss this endpoint.
  server.on("GET", "/api/v2/chat/rooms/T%C3%A1bor%20a%2Fb/members",
            reply(200, Json::parse(R"({"data":{"members":[{"nId":1,"bCreator":true}]}})")));
  const QList<ChatRoomMember> members =
      runTask(api->fetchChatRoomMembers(QStringLiteral("Tábor a/b")));
  ASSERT_EQ(members.size(), 1);
  EXPECT_TRUE(members[0].bCreator);
  EXPECT_EQ(server.requests().last().target,
            QStringLiteral("/api/v2/chat/rooms/T%C3%A1bor%20a%2Fb/members"));
}

TEST_F(ChatEndpointsTest, RoomBodiesCarryTheNameUnencodedAndInviteesOnlyWhenPrivate) {
  // An answer of 204 without a body must satisfy all three calls.
  for (const char* p :
       {"/api/v2/chat/rooms/create", "/api/v2/chat/rooms/invite", "/api/v2/chat/rooms/kick"}) {
    server.on("POST", QString::fromLatin1(p), empty(204));
  }
  const QString room = QStringLiteral("Tábor a/b");
  // Invitees are passed for a public room on purpose: the first body below must not contain them.
  runTask(api->createChatRoom({4, 5}, room, QStringLiteral("public")));
  // A private room sends its invitee list even when it is empty, so the key is present with [].
  runTask(api->createChatRoom({}, room, QStringLiteral("private")));
  runTask(api->inviteToChatRoom({7}, room));
  runTask(api->kickFromChatRoom(9, room));
  const auto& r = server.requests();
  ASSERT_EQ(r.size(), 4);
  // Percent encoding belongs to the URL only; in the JSON body the same name stands with its plain
  // slash, space and accent.
  EXPECT_EQ(r[0].body, QByteArray(R"({"room":"Tábor a/b","visibility":"public"})"));
  EXPECT_EQ(r[1].body,
            QByteArray(R"({"room":"Tábor a/b","visibility":"private","inviteeIds":[]})"));
  EXPECT_EQ(r[2].body, QByteArray(R"({"room":"Tábor a/b","inviteeIds":[7]})"));
  EXPECT_EQ(r[3].body, QByteArray(R"({"room":"Tábor a/b","personId":9})"));

  // The new reply replaces the 204 for this path, and the refused kick must reach the caller as an
  // exception.
  server.on("POST", "/api/v2/chat/rooms/kick", reply(403, Json::object()));
  EXPECT_ANY_THROW(runTask(api->kickFromChatRoom(9, room)));
}

TEST_F(ChatEndpointsTest, UploadReadsTheIdAndFallsBackToTheFileSent) {
  const QString file = QDir(testing_support::testHome()).filePath(QStringLiteral("photo.jpg"));
  {
    // The inner block closes the file, and so writes it out, before the upload reads it.
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("\xff\xd8\xff-jpeg");
  }
  const QString path = QStringLiteral("/api/v2/chat/attachment");
  // The id 12.0 is a whole number written as a decimal and reads as 12. The answer names no file,
  // so the name of the file sent is used.
  server.on("POST", path, reply(200, Json::parse(R"({"data":{"attachmentId":12.0}})")));
  const ChatAttachmentUpload first = runTask(api->uploadChatAttachment(QStringLiteral("r"), file));
  EXPECT_EQ(first.attachmentId, 12);
  EXPECT_EQ(first.fileName, u"photo.jpg");
  const QByteArray body = server.requests().last().body;
  // In a multipart body a blank line parts a field's headers from its value, so this checks the
  // room's value as well as its name.
  EXPECT_TRUE(body.contains("name=\"room\"\r\n\r\nr\r\n"));
  EXPECT_TRUE(body.contains("name=\"file\"; filename=\"photo.jpg\""));

  // When the server gives a name of its own, that name wins over the local one.
  server.on("POST", path,
            reply(200, Json::parse(R"({"data":{"attachmentId":3,"fileName":"s_3.jpg"}})")));
  EXPECT_EQ(runTask(api->uploadChatAttachment(QStringLiteral("r"), file)).fileName, u"s_3.jpg");

  // Without an id the upload is of no use to the caller, so an absent id, an id sent as text and
  // an answer with no data all throw. The trace names the answer that broke.
  for (const char* answer : {R"({"data":{}})", R"({"data":{"attachmentId":"3"}})", R"({})"}) {
    SCOPED_TRACE(answer);
    server.on("POST", path, reply(200, Json::parse(answer)));
    EXPECT_ANY_THROW(runTask(api->uploadChatAttachment(QStringLiteral("r"), file)));
  }
}

}  // namespace
