/*
 * Saves, lists and removes unsent chat messages in an opened box. Each call looks the box up anew
 * and finishes without suspending.
 */
#include "services/chat/chat_queue_store.h"

#include "models/diary/pending_changes.h"
#include "models/qorm_for_qt.h"
#include "services/storage/box_catalog.h"
#include "services/storage/database_service.h"

namespace {
auto chatQueueBox() {
  return openedBox<PendingChatMessage>(DatabaseService::kPendingChatMessagesBox);
}
}  // namespace

QCoro::Task<void> ChatQueueStore::save(PendingChatMessage message) {
  // The key is copied out first, because the next line moves the message and its localId away.
  const std::string key = message.localId.toStdString();
  chatQueueBox()->put(qorm::Key(key), std::make_shared<PendingChatMessage>(std::move(message)));
  co_return;
}

QCoro::Task<QList<PendingChatMessage>> ChatQueueStore::loadAll() {
  QList<PendingChatMessage> out;
  for (const auto& value : chatQueueBox()->values()) {
    // Empty entries are skipped, since there is no message to copy.
    if (value) out.append(*value);
  }
  co_return out;
}

QCoro::Task<void> ChatQueueStore::remove(QString localId) {
  chatQueueBox()->deleteKey(qorm::Key(localId.toStdString()));
  co_return;
}
