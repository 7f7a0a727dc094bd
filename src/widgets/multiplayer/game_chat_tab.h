#pragma once
// The chat of one game session, the game screen's second tab: a plain REST chat. It loads the
// session's lines once, then asks for the lines after the last one it holds every 5 s and at
// every chat push for the session, sends the user's lines and tells the server how far the user
// has read. Read marks go only while the chat tab is shown; lines that arrive while another tab is
// shown raise the session's unread count in the games holder (the tab's and the button's badge).
//
// Every line is shown once (by its id) whatever the order of overlapping answers, and "since"
// only moves forward. A line the reader refuses is skipped (and logged), never a reason to stop:
// one bad line must not freeze the chat. Failures keep what is shown; a failed send puts the
// typed line back and says why.

#include <QAbstractListModel>
#include <QCoro/QCoroTask>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

#include "models/multiplayer/multiplayer_records.h"
#include "widgets/chat/chat_bubble_delegate.h"

class ApiService;
class GameProvider;
class QLabel;
class QListView;
class QStackedWidget;
class QToolButton;

class GameChatModel : public QAbstractListModel, public ChatBubbleRows {
  Q_OBJECT
 public:
  explicit GameChatModel(std::optional<qint64> myPersonId, QObject* parent = nullptr);
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  ChatBubbleRow bubbleRow(int row) const override;
  // Appends the lines not shown yet; returns how many were new.
  int append(const QList<ChatMessage>& lines);
  const QList<ChatMessage>& lines() const { return _lines; }
  bool contains(qint64 id) const { return _seen.contains(id); }

 private:
  std::optional<qint64> _me;
  QList<ChatMessage> _lines;
  QSet<qint64> _seen;
};

// The text field: Enter (the main key, without Shift) sends; Shift+Enter and the keypad's Enter
// break the line.
class GameChatInput : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit GameChatInput(QWidget* parent = nullptr);
  static constexpr int kMaxLength = 1000;

 signals:
  void sendRequested();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void _limit();
};

class GameChatTab : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kPollIntervalMs = 5000;

  // `chatTabShown` says whether the chat is the selected tab of the game screen.
  GameChatTab(ApiService* api, GameProvider* games, qint64 sessionId,
              std::optional<qint64> myPersonId, std::function<bool()> chatTabShown,
              QWidget* parent = nullptr);
  ~GameChatTab() override;

  GameChatModel* model() const { return _model; }
  GameChatInput* input() const { return _input; }
  QListView* list() const { return _list; }
  bool isLoading() const { return _loading; }
  bool isSending() const { return _sending; }
  std::optional<qint64> lastId() const { return _lastId; }
  bool isPollTimerActive() const { return _timer.isActive(); }
  // "loading", "empty" or "list".
  QString state() const;

  void poll();
  void send();
  void scrollToBottom();

 signals:
  // A load, a poll or a send has ended, whatever it brought.
  void applied();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  QCoro::Task<void> _load();
  QCoro::Task<void> _poll();
  QCoro::Task<void> _send(QString text);
  QCoro::Task<void> _markRead();
  // Reads each line, skipping (and logging) those the reader refuses.
  QList<ChatMessage> _readLines(const QList<Json>& raw) const;
  void _applyLines(const QList<ChatMessage>& lines, int* fresh);
  void _refreshView();
  void _retranslate();

  QPointer<ApiService> _api;
  QPointer<GameProvider> _games;
  qint64 _sessionId;
  std::optional<qint64> _me;
  std::function<bool()> _chatTabShown;
  GameChatModel* _model;
  std::optional<qint64> _lastId;
  bool _loading = true;
  bool _sending = false;
  bool _countingOwnLines = false;
  int _listenerHandle = 0;
  QTimer _timer;
  QStackedWidget* _pages = nullptr;
  QLabel* _empty = nullptr;
  QListView* _list = nullptr;
  GameChatInput* _input = nullptr;
  QToolButton* _sendButton = nullptr;
  QWidget* _sendRing = nullptr;
};

// The rules tab: the game's help record, or the text that there is none.
class GameRulesTab : public QWidget {
  Q_OBJECT
 public:
  explicit GameRulesTab(const QString& gameType, QWidget* parent = nullptr);
  bool hasRules() const { return _hasRules; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void _retranslate();
  bool _hasRules = false;
  QLabel* _none = nullptr;
};
