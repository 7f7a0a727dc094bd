#pragma once
// "Schránka přání a stížností": anyone signed in sends an anonymous wish or complaint; managers
// also read and delete the messages on a second tab.
//
// The messages and the server work belong to WishBoxProvider; the screen keeps the text being
// written and the chosen type.

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>
#include <functional>
#include <optional>

#include "models/wish_box/wish.h"

class ProgressRing;
class PullToRefresh;
class QAbstractListModel;
class QListView;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class WishBoxProvider;
struct ConfirmDialogOptions;

// "3.7.2024 11:05" for an ISO-8601 time in local time; the text unchanged when it does not read.
QString wishCreatedText(const QString& iso);

class WishBoxScreen : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kMaxLength = 500;

  struct Services {
    WishBoxProvider* wishes = nullptr;
    std::function<bool()> isManager;
    std::function<QCoro::Task<std::optional<bool>>(QWidget* screen, ConfirmDialogOptions)> confirm;
    static Services fromRegistry();
  };

  explicit WishBoxScreen(Services services, QWidget* parent = nullptr);

  WishType type() const { return _type; }
  void setType(WishType type);
  QPlainTextEdit* textField() const { return _text; }
  QPushButton* sendButton() const { return _send; }
  // The ring shown in place of the send icon while sending; null before the first send.
  ProgressRing* sendingRing() const { return _sendRing; }
  QPushButton* wishChoice() const { return _wishChoice; }
  QPushButton* complaintChoice() const { return _complaintChoice; }
  // Null for non-managers, who get the write tab alone.
  QTabWidget* tabs() const { return _tabs; }
  // The messages tab's page: "loading", "error", "empty" or "list".
  QString messagesState() const;
  // The cards' subtitles ("" without a creation time), in list order.
  QStringList cardSubtitles() const;
  // The managers' list of messages (a card per message); null for non-managers.
  QListView* messageList() const { return _listView; }

  QCoro::Task<void> send();
  QCoro::Task<void> deleteWish(qint64 id);

 protected:
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* _buildWriteTab();
  QWidget* _buildMessagesTab();
  void _retranslate();
  void _rebuildMessages();
  void _showSending();
  void _placeSendRing();

  Services _services;
  bool _manager = false;
  WishType _type = WishType::wish;

  QLabel* _title = nullptr;
  QTabWidget* _tabs = nullptr;
  QLabel* _note = nullptr;
  QPushButton* _wishChoice = nullptr;
  QPushButton* _complaintChoice = nullptr;
  QPlainTextEdit* _text = nullptr;
  QLabel* _counter = nullptr;
  QPushButton* _send = nullptr;
  ProgressRing* _sendRing = nullptr;

  QStackedWidget* _messages = nullptr;
  QWidget* _loadingPage = nullptr;
  QWidget* _errorPage = nullptr;
  QLabel* _errorText = nullptr;
  QPushButton* _retry = nullptr;
  QLabel* _emptyText = nullptr;
  PullToRefresh* _list = nullptr;
  QListView* _listView = nullptr;
  QAbstractListModel* _model = nullptr;
};
