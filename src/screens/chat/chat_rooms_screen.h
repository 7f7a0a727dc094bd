#pragma once
// The chat's home page: the direct conversations (newest first) and the named rooms with their
// unread counts, who is online, and where a direct conversation is started, a room created and
// people invited to a private room of one's own. Everything shown comes from ChatProvider, whose
// notifications rebuild the page.
//
// Also the two dialogs of the page: `showChatNewDmDialog` (pick a person) and
// `showChatCreateRoomDialog` (name, visibility, invitees).

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <any>
#include <functional>
#include <optional>

#include "models/chat/chat_records.h"

class ChatProvider;
class QLabel;
class QToolButton;
class QVBoxLayout;

struct ChatCreateRoomResult {
  QString name;              // trimmed, never empty
  QString visibility;        // "public" or "private"
  QList<qint64> inviteeIds;  // in ticking order
};

QCoro::Task<std::optional<ChatPerson>> showChatNewDmDialog(QWidget* context,
                                                           QList<ChatPerson> people);
QCoro::Task<std::optional<ChatCreateRoomResult>> showChatCreateRoomDialog(QWidget* context,
                                                                          QList<ChatPerson> people);

class ChatRoomsScreen : public QWidget {
  Q_OBJECT
 public:
  struct Services {
    ChatProvider* chat = nullptr;
    // Navigation; by default the router's push.
    std::function<void(const QString& location, std::any extra)> push;
    std::function<QCoro::Task<std::optional<ChatPerson>>(QWidget*, QList<ChatPerson>)> pickPerson;
    std::function<QCoro::Task<std::optional<ChatCreateRoomResult>>(QWidget*, QList<ChatPerson>)>
        createRoomDialog;
    std::function<QCoro::Task<std::optional<QList<qint64>>>(QWidget*, QList<ChatPerson>)> invite;
    static Services fromRegistry();
  };

  explicit ChatRoomsScreen(Services services, QWidget* parent = nullptr);

  // The route of a room: "/home/chat/" + the name as one encoded segment.
  static QString roomLocation(const QString& room);

  QWidget* dmRows() const { return _dmRows; }
  QWidget* roomRows() const { return _roomRows; }
  // The rooms part: "loading", "error", "rooms" or "empty".
  QString roomsState() const { return _roomsState; }
  QToolButton* newConversationButton() const { return _newDm; }
  QToolButton* newRoomButton() const { return _newRoom; }

  void openPerson(const ChatPerson& person);
  QCoro::Task<void> startNewConversation();
  QCoro::Task<void> createRoom();
  QCoro::Task<void> inviteToRoom(QString room);

 protected:
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void _rebuild();
  void _retranslate();
  // The header buttons' icons, in the current scheme's colours.
  void _recolour();

  Services _services;
  QPointer<ChatProvider> _chat;
  bool _shownBefore = false;
  QWidget* _dmRows = nullptr;
  QVBoxLayout* _dmLayout = nullptr;
  QWidget* _roomRows = nullptr;
  QVBoxLayout* _roomLayout = nullptr;
  QToolButton* _newDm = nullptr;
  QToolButton* _newRoom = nullptr;
  QLabel* _dmHeading = nullptr;
  QLabel* _roomsHeading = nullptr;
  QString _roomsState;
};
