/*
 * Translates between the chat socket's text frames and the program's own values. Incoming text
 * passes the size bound, then the JSON parse, then a look at "type", which picks the record parser
 * that reads the same object. Outgoing frames are built as JSON objects and dumped to bytes.
 */
#include "models/chat/chat_frames.h"

#include "models/record_fields.h"
#include "utils/outside_bounds.h"

ChatFrameTooLong::ChatFrameTooLong(qint64 bytes)
    : RecordTypeError(QStringLiteral("chat frame: %1 bytes, at most %2")
                          .arg(bytes)
                          .arg(outside_bounds::kChatFrameBytes)
                          .toStdString()) {}

std::optional<ChatSocketEvent> readChatFrame(const QString& text) {
  // Refused before it is parsed: reading a longer one would hold the window (the socket refuses
  // such a frame before this; a frame handed over otherwise meets the same bound).
  if (text.size() > outside_bounds::kChatFrameBytes) throw ChatFrameTooLong(text.size());
  const QByteArray bytes = text.toUtf8();
  // Text outside ASCII grows when converted, for instance "é" is one unit but two bytes, so the
  // real byte count is tested again.
  if (bytes.size() > outside_bounds::kChatFrameBytes) throw ChatFrameTooLong(bytes.size());
  const std::optional<Json> parsed = json::parse(bytes);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const Json& frame = *parsed;
  const auto type = frame.find("type");
  if (type == frame.end() || !type->is_string()) return std::nullopt;
  const std::string& name = type->get_ref<const std::string&>();
  if (name == "joined") return ChatJoinedEvent{ChatJoinedPayload::fromJson(frame)};
  if (name == "message") return ChatMessageEvent{ChatMessage2::fromJson(frame)};
  if (name == "presence") return ChatPresenceEventWrapper{ChatPresenceEvent::fromJson(frame)};
  if (name == "receipt") return ChatReceiptEvent{ChatReceipt::fromJson(frame)};
  if (name == "left") return ChatLeftEvent{};
  if (name == "error") {
    return ChatErrorEvent{
        record_json::optionalString(frame, "error", "ChatErrorEvent").value_or(QString())};
  }
  return std::nullopt;
}

QByteArray chatJoinFrame(const QString& room) {
  return json::dump(Json{{"type", "join"}, {"room", json::str(room)}});
}

QByteArray chatLeaveFrame() { return json::dump(Json{{"type", "leave"}}); }

QByteArray chatReadFrame() { return json::dump(Json{{"type", "read"}}); }

QByteArray chatMessageFrame(const QString& text, std::optional<qint64> attachmentId) {
  Json frame{{"type", "message"}, {"text", json::str(text)}};
  // The test is for presence, so an id of 0 would still be written.
  if (attachmentId) frame["attachmentId"] = *attachmentId;
  return json::dump(frame);
}
