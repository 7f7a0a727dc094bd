// Chat endpoints of ApiService: the room list, unread counts, people, the members of a room,
// creating rooms, invitations and removals, and image uploads for a room. Messages themselves go
// over the chat socket.

#include "config/api_config.h"
#include "models/chat/chat_records.h"
#include "models/record_fields.h"
#include "services/api/api_endpoint_helpers.h"
#include "services/api/api_service.h"

using namespace api_endpoints;

namespace {

// "data" when it is a list, else "data".<member>; none of them gives an empty list.
template <class T>
QList<T> chatListOf(const http::HttpResponse& response, const char* memberName) {
  // {"data":[x]} and {"data":{"rooms":[x]}} both give one entry when the member name is "rooms";
  // {"data":{}} gives an empty list and {"data":5} throws.
  QList<T> out;
  const Json* data = record_json::member(response.data, "data");
  if (!data) return out;
  const Json* list = data;
  if (!data->is_array()) {
    if (!data->is_object())
      throw RecordTypeError("chat answer: \"data\" must be a list or an object.");
    list = record_json::member(*data, memberName);
    if (!list) return out;
    if (!list->is_array()) {
      throw RecordTypeError(std::string("chat answer: \"") + memberName + "\" must be a list.");
    }
  }
  out.reserve(static_cast<qsizetype>(list->size()));
  // One entry that T::fromJson refuses fails the whole call; no shortened list is returned.
  for (const Json& entry : *list) out.append(T::fromJson(entry));
  return out;
}

// Starting from Json::array() makes an empty id list go out as [], where a default Json would go
// out as null.
Json idArray(const QList<qint64>& ids) {
  Json out = Json::array();
  for (const qint64 id : ids) out.push_back(id);
  return out;
}

}  // namespace

// Like the other chat calls, this one neither logs nor checks the status itself: what send throws
// goes straight to the caller, and an answer without "data" reads as no rooms.
QCoro::Task<QList<ChatRoomSummary>> ApiService::fetchChatRooms() {
  const http::HttpResponse response =
      co_await send(request("GET", QStringLiteral("/api/v2/chat/rooms")));
  co_return chatListOf<ChatRoomSummary>(response, "rooms");
}

QCoro::Task<QList<ChatUnreadEntry>> ApiService::fetchChatUnread() {
  const http::HttpResponse response =
      co_await send(request("GET", QStringLiteral("/api/v2/chat/unread")));
  // The unread entries are looked up under "rooms" as well, although the path ends in "unread".
  co_return chatListOf<ChatUnreadEntry>(response, "rooms");
}

QCoro::Task<QList<ChatPerson>> ApiService::fetchChatPeople() {
  const http::HttpResponse response =
      co_await send(request("GET", QStringLiteral("/api/v2/chat/people")));
  co_return chatListOf<ChatPerson>(response, "people");
}

QCoro::Task<QList<ChatRoomMember>> ApiService::fetchChatRoomMembers(QString room) {
  const http::HttpResponse response =
      co_await send(request("GET", ApiConfig::chatRoomMembersEndpoint(room)));
  co_return chatListOf<ChatRoomMember>(response, "members");
}

QCoro::Task<void> ApiService::createChatRoom(QList<qint64> inviteeIds, QString room,
                                             QString visibility) {
  Json body{{"room", json::str(room)}, {"visibility", json::str(visibility)}};
  // Invitees are sent only when the visibility is exactly "private"; for any other value
  // `inviteeIds` is ignored. A private room without invitees still sends an empty list.
  if (visibility == u"private") body["inviteeIds"] = idArray(inviteeIds);
  // The body of the answer is not read. Completion without an exception is the caller's only sign
  // of success, and the same holds for inviting and removing.
  co_await send(jsonRequest("POST", QStringLiteral("/api/v2/chat/rooms/create"), std::move(body)));
}

QCoro::Task<void> ApiService::inviteToChatRoom(QList<qint64> personIds, QString room) {
  Json body{{"room", json::str(room)}, {"inviteeIds", idArray(personIds)}};
  co_await send(jsonRequest("POST", QStringLiteral("/api/v2/chat/rooms/invite"), std::move(body)));
}

QCoro::Task<void> ApiService::kickFromChatRoom(qint64 personId, QString room) {
  Json body{{"room", json::str(room)}, {"personId", personId}};
  co_await send(jsonRequest("POST", QStringLiteral("/api/v2/chat/rooms/kick"), std::move(body)));
}

QCoro::Task<ChatAttachmentUpload> ApiService::uploadChatAttachment(QString room, QString filePath) {
  // The part is named after the text behind the path's last "/" (the whole path without one).
  const QString sentName = filePath.mid(filePath.lastIndexOf(u'/') + 1);
  http::FormData form;
  // The room goes along as a form field beside the file, since a multipart request has no JSON
  // body to hold it.
  form.fields = {{QStringLiteral("room"), room}};
  form.files = {{QStringLiteral("file"), http::FormFile::fromPath(filePath, sentName)}};
  http::RequestOptions options = request("POST", QStringLiteral("/api/v2/chat/attachment"));
  options.body = std::move(form);
  const http::HttpResponse response = co_await send(std::move(options));
  // Unlike the list calls, an upload needs its "data": without it there is no attachment id to
  // give back, so a missing object is an error.
  const Json* data = record_json::member(response.data, "data");
  if (!data || !data->is_object())
    throw RecordTypeError("chat upload: \"data\" must be an object.");
  ChatAttachmentUpload upload;
  upload.attachmentId = record_json::requiredNumberAsInt(*data, "attachmentId", "chat upload");
  // The id is required but the name is not: when the server leaves "fileName" out, the name that
  // was sent stands in for it.
  upload.fileName =
      record_json::optionalString(*data, "fileName", "chat upload").value_or(sentName);
  co_return upload;
}
