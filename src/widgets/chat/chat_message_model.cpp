/*
 * Keeps one room's messages as rows in step with ChatProvider: the first _confirmed rows are
 * confirmed, those behind them queued. Appends and removals touch one row each; an append that
 * does not fit the rows held, and a changed room, go to _resync, which compares the room's keys
 * with the old ones. _rows and _keys run in parallel, so both change together inside the begin and
 * end calls that tell the view.
 */
#include "widgets/chat/chat_message_model.h"

#include "providers/chat_provider.h"

ChatMessageModel::ChatMessageModel(ChatProvider* chat, QString room, QObject* parent)
    : QAbstractListModel(parent), _chat(chat), _room(std::move(room)) {
  connect(chat, &ChatProvider::confirmedAppended, this, &ChatMessageModel::_onConfirmedAppended);
  connect(chat, &ChatProvider::queuedAppended, this, &ChatMessageModel::_onQueuedAppended);
  connect(chat, &ChatProvider::queuedRemoved, this, &ChatMessageModel::_onQueuedRemoved);
  connect(chat, &ChatProvider::roomChanged, this, &ChatMessageModel::_resync);
  // Ticks are computed on request and not stored in the rows, so announcing the role is enough for
  // views to ask again.
  connect(chat, &ChatProvider::ticksChanged, this, [this](const QString& room) {
    if (room == _room && !_rows.isEmpty()) {
      emit dataChanged(index(0), index(static_cast<int>(_rows.size()) - 1), {CheckmarkRole});
    }
  });
  _resync(_room);
}

int ChatMessageModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(_rows.size());
}

QVariant ChatMessageModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= _rows.size()) return {};
  const ChatMessage2& m = _rows.at(index.row());
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
      return m.text;
    case MineRole:
      return isMine(index.row());
    case CheckmarkRole:
      return checkmark(index.row());
    case AttachmentFileRole:
      return m.attachmentFile.value_or(QString());
    default:
      return {};
  }
}

ChatBubbleRow ChatMessageModel::bubbleRow(int row) const {
  const ChatMessage2& m = _rows.at(row);
  const bool mine = isMine(row);
  return ChatBubbleRow{m.id,
                       m.name,
                       m.text,
                       m.attachmentFile,
                       m.createdAt().toLocalTime(),
                       mine,
                       mine ? checkmark(row) : QString(),
                       false};
}

bool ChatMessageModel::isMine(int row) const {
  const std::optional<qint64> me = _chat ? _chat->myPersonId() : std::nullopt;
  return me && _rows.at(row).personId == *me;
}

QString ChatMessageModel::checkmark(int row) const {
  // isMine is true only with a live _chat, so the call on it below needs no check of its own.
  if (!isMine(row)) return {};
  const ChatMessage2& m = _rows.at(row);
  if (m.id == -1) return QStringLiteral("sending");
  return _chat->checkmarkFor(_room, m.id);
}

// The prefix keeps a local id from matching a server id: local id 17 gives "q:17", message 17
// gives "17".
QString ChatMessageModel::keyOf(const ChatMessage2& message, const QString& localId) {
  return localId.isEmpty() ? QString::number(message.id) : QStringLiteral("q:") + localId;
}

void ChatMessageModel::_onConfirmedAppended(const QString& room, int index) {
  if (room != _room || !_chat) return;
  const ChatMessage2* m = _chat->confirmedAt(room, index);
  // A new message must land right behind the confirmed rows. With 5 confirmed and 2 queued, index
  // 5 is inserted before the queued ones; another index means the rows are out of step.
  if (!m || index != _confirmed) {
    _resync(room);
    return;
  }
  beginInsertRows({}, index, index);
  _rows.insert(index, *m);
  _keys.insert(index, keyOf(*m, {}));
  ++_confirmed;
  endInsertRows();
}

void ChatMessageModel::_onQueuedAppended(const QString& room) {
  if (room != _room || !_chat) return;
  const QList<PendingChatMessage> queued = _chat->queued(room);
  // The provider's queue must already hold the new message: 2 queued rows here go with 3 there.
  // Any other difference is settled by a resync.
  if (queued.isEmpty() || _rows.size() - _confirmed != queued.size() - 1) {
    _resync(room);
    return;
  }
  const int row = static_cast<int>(_rows.size());
  beginInsertRows({}, row, row);
  _rows.append(_chat->queuedAsMessage(queued.last()));
  _keys.append(keyOf({}, queued.last().localId));
  endInsertRows();
}

void ChatMessageModel::_onQueuedRemoved(const QString& room, int index) {
  if (room != _room) return;
  // The index counts within the queue, so with 5 confirmed rows queue entry 1 is row 6.
  const int row = _confirmed + index;
  if (index < 0 || row >= _rows.size()) return;
  beginRemoveRows({}, row, row);
  _rows.removeAt(row);
  _keys.removeAt(row);
  endRemoveRows();
}

void ChatMessageModel::_resync(const QString& room) {
  if (room != _room || !_chat) return;
  QList<ChatMessage2> rows;
  QStringList keys;
  const ChatRoomState state = _chat->roomState(room);
  for (const ChatMessage2& m : state.messages) {
    rows << m;
    keys << keyOf(m, {});
  }
  const int confirmed = static_cast<int>(rows.size());
  for (const PendingChatMessage& q : _chat->queued(room)) {
    rows << _chat->queuedAsMessage(q);
    keys << keyOf({}, q.localId);
  }
  // The rows both lists share at the front and at the back stay; the middle is replaced.
  const qsizetype oldSize = _keys.size();
  const qsizetype newSize = keys.size();
  qsizetype front = 0;
  while (front < oldSize && front < newSize && _keys[front] == keys[front]) ++front;
  // Stopping at front keeps a row from being counted at both ends. For old keys 1, 2, q:a and new
  // keys 1, 2, 3, q:a, front is 2 and back is 1: nothing is removed and row 2 is inserted.
  qsizetype back = 0;
  while (back < oldSize - front && back < newSize - front &&
         _keys[oldSize - 1 - back] == keys[newSize - 1 - back]) {
    ++back;
  }
  const int removeEnd = static_cast<int>(oldSize - back);
  if (removeEnd > front) {
    beginRemoveRows({}, static_cast<int>(front), removeEnd - 1);
    _rows.remove(front, removeEnd - front);
    _keys.remove(front, removeEnd - front);
    endRemoveRows();
  }
  const int insertEnd = static_cast<int>(newSize - back);
  if (insertEnd > front) {
    beginInsertRows({}, static_cast<int>(front), insertEnd - 1);
    for (qsizetype i = front; i < insertEnd; ++i) {
      _rows.insert(i, rows[i]);
      _keys.insert(i, keys[i]);
    }
    endInsertRows();
  }
  // Both lists now hold the same keys in the same order, so the loop below can copy by position.
  _confirmed = confirmed;
  // Kept rows may have new ticks or content.
  for (qsizetype i = 0; i < _rows.size(); ++i) _rows[i] = rows[i];
  if (!_rows.isEmpty()) emit dataChanged(index(0), index(static_cast<int>(_rows.size()) - 1));
}
