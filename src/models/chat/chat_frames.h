#pragma once
// The chat socket's frames: every frame, both ways, is one text frame holding one JSON object whose
// "type" names it. The client writes join, leave, read and message; the server's joined, message,
// presence, receipt, left and error frames become the events below.

#include <QByteArray>
#include <QString>
#include <optional>
#include <variant>

#include "models/chat/chat_records.h"
#include "models/record_fields.h"

struct ChatStatusChangedEvent {};  // listeners read the socket's status
struct ChatErrorEvent {
  QString error;
};
struct ChatLeftEvent {};
struct ChatReceiptEvent {
  ChatReceipt receipt;
};
struct ChatPresenceEventWrapper {
  ChatPresenceEvent event;
};
struct ChatMessageEvent {
  ChatMessage2 message;
};
struct ChatJoinedEvent {
  ChatJoinedPayload payload;
};

using ChatSocketEvent =
    std::variant<ChatStatusChangedEvent, ChatErrorEvent, ChatLeftEvent, ChatReceiptEvent,
                 ChatPresenceEventWrapper, ChatMessageEvent, ChatJoinedEvent>;

// A frame longer than a chat frame's bound (outside_bounds::kChatFrameBytes), refused unread.
class ChatFrameTooLong : public RecordTypeError {
 public:
  explicit ChatFrameTooLong(qint64 bytes);
};

// The event of one text frame; none for a frame that is not a JSON object or whose "type" is none
// of the six (compared exactly). A known frame whose fields have the wrong kinds, or a frame past
// its bound, throws RecordTypeError: that frame alone is lost. A joined frame's lists are read
// line by line: a bad line is skipped alone (and logged), the rest of the frame is kept.
std::optional<ChatSocketEvent> readChatFrame(const QString& text);

// Outgoing frames, keys in this order.
QByteArray chatJoinFrame(const QString& room);
QByteArray chatLeaveFrame();
QByteArray chatReadFrame();
// "attachmentId" only when one is given.
QByteArray chatMessageFrame(const QString& text, std::optional<qint64> attachmentId);
