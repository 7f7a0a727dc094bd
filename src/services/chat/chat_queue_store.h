#pragma once
// The chat's queue of unsent messages on disk: the box "pending_chat_messages", keyed by each
// message's local id. Failures (a closed box, a failed write) pass on as the engine's errors.

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

struct PendingChatMessage;

class ChatQueueStore {
 public:
  QCoro::Task<void> save(PendingChatMessage message);
  // Every message in the box's key order.
  QCoro::Task<QList<PendingChatMessage>> loadAll();
  QCoro::Task<void> remove(QString localId);
};
