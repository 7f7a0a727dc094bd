#pragma once
// The scrolling list of people with a tick box each, from which the create-room and invite dialogs
// take whom to invite. The ticked ids keep the order in which they were ticked.

#include <QList>
#include <QScrollArea>
#include <memory>

#include "models/chat/chat_records.h"

class QCheckBox;

struct ChatPersonChecklist {
  QScrollArea* view = nullptr;  // unparented: the caller places it
  std::shared_ptr<QList<qint64>> ticked;
  QList<QCheckBox*> boxes;
};

ChatPersonChecklist makeChatPersonChecklist(const QList<ChatPerson>& people, int maxHeight);
