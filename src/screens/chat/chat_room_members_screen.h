#pragma once
// The members of one chat room, where membership changes: the room's creator adds people and
// removes other members, every other member can leave. The page keeps its own copy of the last
// list it loaded and does not follow the chat holder.
//
// Removal rules: a creator is never removable (not even by themself); otherwise the creator may
// remove anyone, and a member only themself. Leaving closes this page and the conversation below.
//
// Also `showChatInviteDialog`, the people picker shared with the rooms page.

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "models/chat/chat_records.h"

class ChatProvider;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

// Ticked ids in ticking order; none when cancelled or dismissed.
QCoro::Task<std::optional<QList<qint64>>> showChatInviteDialog(QWidget* context,
                                                               QList<ChatPerson> people);

class ChatRoomMembersScreen : public QWidget {
  Q_OBJECT
 public:
  struct Services {
    ChatProvider* chat = nullptr;
    // Closes `count` pages; by default the application's navigator.
    std::function<void(int count)> popPages;
    std::function<QCoro::Task<std::optional<QList<qint64>>>(QWidget*, QList<ChatPerson>)> invite;
    std::function<QCoro::Task<std::optional<bool>>(QWidget*, bool self, QString nickname)> confirm;
  };

  ChatRoomMembersScreen(Services services, QString room, std::optional<QString> title,
                        QWidget* parent = nullptr);

  QLabel* titleLabel() const { return _title; }
  QToolButton* addAction() const { return _add; }
  const std::optional<QList<ChatRoomMember>>& members() const { return _members; }
  std::optional<QString> errorText() const { return _error; }
  bool isLoading() const { return _loading; }
  // The remove or leave button of a member's row, if it has one.
  QToolButton* removeButton(qint64 personId) const;
  QString subtitleOf(qint64 personId) const;

  bool amCreator() const;
  bool canRemove(const ChatRoomMember& member) const;

  QCoro::Task<void> load();
  QCoro::Task<void> removeMember(ChatRoomMember member);
  QCoro::Task<void> addMember();

 private:
  void _rebuild();

  Services _services;
  QPointer<ChatProvider> _chat;
  QString _room;
  std::optional<QString> _titleText;
  std::optional<QList<ChatRoomMember>> _members;
  std::optional<QString> _error;
  bool _loading = true;
  QLabel* _title = nullptr;
  QToolButton* _add = nullptr;
  QStackedWidget* _body = nullptr;
  QWidget* _progress = nullptr;
  QLabel* _errorLabel = nullptr;
  QWidget* _rows = nullptr;
  QVBoxLayout* _rowsLayout = nullptr;
};
