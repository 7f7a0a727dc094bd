#pragma once
// One room of the live chat: its messages as bubbles (oldest at the top), a banner while the chat
// is not connected, and an input row for text and images. A thin view over ChatProvider: it opens
// the room when made, closes it when it goes, and sends through the holder.
//
// Enter sends (and never types a line break); Shift+Enter and the keypad's Enter break the line.
// A failed send puts the text back into an empty field and says so in a snack bar. The list
// scrolls to its end only after one's own sends.

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "widgets/common/fullscreen_image_page.h"

class AuthService;
class ChatBubbleDelegate;
class ChatMessageModel;
class ChatProvider;
class QLabel;
class GrowingListView;
class QPlainTextEdit;
class QStackedWidget;
class QToolButton;

class ChatConversationScreen : public QWidget {
  Q_OBJECT
 public:
  struct Services {
    ChatProvider* chat = nullptr;
    AuthService* auth = nullptr;
    // Puts a page on the navigator; by default the application's navigator.
    std::function<void(QWidget* page)> pushPage;
    // Picks an image file (gallery only on the desktop); none when cancelled.
    std::function<QCoro::Task<std::optional<QString>>(QWidget* context)> pickImage;
    static Services fromRegistry();
  };

  ChatConversationScreen(Services services, QString room, std::optional<QString> title,
                         QWidget* parent = nullptr);
  ~ChatConversationScreen() override;

  const QString& room() const { return _room; }
  QLabel* titleLabel() const { return _title; }
  QLabel* banner() const { return _banner; }
  QToolButton* membersAction() const { return _members; }
  QPlainTextEdit* input() const { return _input; }
  QToolButton* sendButton() const { return _sendButton; }
  QToolButton* attachButton() const { return _attach; }
  GrowingListView* messageList() const { return _list; }
  ChatMessageModel* model() const { return _model; }
  QLabel* emptyText() const { return _empty; }
  bool isSending() const { return _sending; }

  QCoro::Task<void> send();
  QCoro::Task<void> attachImage();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void _rebuild();
  void _retranslate();
  // The bar's icons, in the current scheme's colours.
  void _recolour();
  void _setSending(bool sending);
  void _scrollToBottom();
  void _openMembers();
  QCoro::Task<void> _loadToken();

  Services _services;
  QPointer<ChatProvider> _chat;
  QString _room;
  std::optional<QString> _titleText;
  QLabel* _title = nullptr;
  QToolButton* _members = nullptr;
  QLabel* _banner = nullptr;
  QStackedWidget* _body = nullptr;
  QLabel* _empty = nullptr;
  GrowingListView* _list = nullptr;
  ChatMessageModel* _model = nullptr;
  ChatBubbleDelegate* _delegate = nullptr;
  QToolButton* _attach = nullptr;
  QPlainTextEdit* _input = nullptr;
  QToolButton* _sendButton = nullptr;
  bool _sending = false;
  bool _focusGiven = false;
  std::optional<QString> _token;  // for the full image's request
};

// An attached image in full size on a black page, zoomable (0.5 to 5 times) and pannable. The
// bearer header goes with the request only when `imageUrl` is on the current server.
class ChatAttachmentViewerScreen : public FullScreenImagePage {
  Q_OBJECT
 public:
  explicit ChatAttachmentViewerScreen(QString imageUrl, std::optional<QString> token = {},
                                      QWidget* parent = nullptr);
  const QString& imageUrl() const { return _imageUrl; }

 private:
  QString _imageUrl;
};
