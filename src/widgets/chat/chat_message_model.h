#pragma once
// The messages of one room as a list model: the room's confirmed messages, then its queued ones,
// as ChatProvider::displayMessages gives them. Rows follow the holder's events one by one (a
// message appended, a queued one added or gone); a join's new history, receipts and presence
// are matched against the rows so that only what changed is removed, inserted or repainted. The
// model never resets.

#include <QAbstractListModel>
#include <QPointer>

#include "models/chat/chat_records.h"
#include "widgets/chat/chat_bubble_delegate.h"

class ChatProvider;

class ChatMessageModel : public QAbstractListModel, public ChatBubbleRows {
  Q_OBJECT
 public:
  enum Role { MineRole = Qt::UserRole + 1, CheckmarkRole, AttachmentFileRole };

  ChatMessageModel(ChatProvider* chat, QString room, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

  const ChatMessage2& messageAt(int row) const { return _rows.at(row); }
  ChatBubbleRow bubbleRow(int row) const override;
  bool isMine(int row) const;
  // "sending", "sent", "delivered", "read" for one's own messages, "" for the others'.
  QString checkmark(int row) const;

 private:
  void _onConfirmedAppended(const QString& room, int index);
  void _onQueuedAppended(const QString& room);
  void _onQueuedRemoved(const QString& room, int index);
  void _resync(const QString& room);
  static QString keyOf(const ChatMessage2& message, const QString& localId);

  QPointer<ChatProvider> _chat;
  QString _room;
  QList<ChatMessage2> _rows;
  QStringList _keys;  // the server id, or "q:<local id>" for a queued message
  int _confirmed = 0;
};
