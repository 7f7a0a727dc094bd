/*
 * Keeps a session's chat on screen by merging three sources of lines, the first load, repeated
 * polls and the answers to sent messages, into one list model. All three go through _readLines or
 * a single parse, then _applyLines, which drops lines already held and moves the "since" id, and
 * then _refreshView. The network steps are coroutines on the widget's own thread, so another step
 * can run at every co_await, and each checks that the tab still exists before touching it again. A
 * separate small tab shows the game's help text or a note that there is none.
 */
#include "widgets/multiplayer/game_chat_tab.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "models/arcade/game_help_data.h"
#include "providers/game_provider.h"
#include "services/api/api_service.h"
#include "utils/error_utils.h"
#include "utils/spawn.h"
#include "widgets/arcade/game_help_view.h"
#include "widgets/common/icons.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/text_role.h"
#include "widgets/common/theme.h"

GameChatModel::GameChatModel(std::optional<qint64> myPersonId, QObject* parent)
    : QAbstractListModel(parent), _me(myPersonId) {}

// The list is flat: a valid parent asks for the children of a row, and no row has any.
int GameChatModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(_lines.size());
}

// Gives the plain text only; name, time and ownership go through bubbleRow.
QVariant GameChatModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= _lines.size()) return {};
  if (role == Qt::DisplayRole) return _lines.at(index.row()).sMessage;
  return {};
}

// Does no range check, unlike data(): the row must lie between 0 and rowCount() - 1.
ChatBubbleRow GameChatModel::bubbleRow(int row) const {
  const ChatMessage& line = _lines.at(row);
  ChatBubbleRow out;
  out.id = line.nId;
  out.name = line.sDisplayName;
  out.text = line.sMessage;
  // The server writes UTC ("Z"): the bubble shows the user's own clock.
  out.localTime = line.dtCreated.at.toLocalTime();
  // Two absent ids are nobody's own line.
  out.mine = _me && line.nPersonId == _me;
  // A line without a person, or with person id 0, is shown as a notice rather than as someone's
  // message.
  out.notice = !line.nPersonId || *line.nPersonId == 0;
  return out;
}

// Filters first and inserts afterwards, because the view must be told the exact row range before
// the list grows. New lines go to the end in the order given; nothing is sorted by id.
int GameChatModel::append(const QList<ChatMessage>& lines) {
  QList<ChatMessage> fresh;
  for (const ChatMessage& line : lines) {
    if (_seen.contains(line.nId)) continue;
    // Marking the id inside the loop also drops a line that occurs twice within the same batch.
    _seen.insert(line.nId);
    fresh << line;
  }
  // An insert of zero rows would give a last row before the first, which Qt's model contract does
  // not allow.
  if (fresh.isEmpty()) return 0;
  const int first = static_cast<int>(_lines.size());
  // The last row is inclusive: with 10 lines held and 3 fresh ones, the rows announced are 10 to
  // 12.
  beginInsertRows({}, first, first + static_cast<int>(fresh.size()) - 1);
  _lines << fresh;
  endInsertRows();
  return static_cast<int>(fresh.size());
}

GameChatInput::GameChatInput(QWidget* parent) : QPlainTextEdit(parent) {
  setObjectName(QStringLiteral("gameChatInput"));
  // Tab moves on to the send button instead of typing a tab character.
  setTabChangesFocus(true);
  connect(this, &QPlainTextEdit::textChanged, this, [this] { _limit(); });
}

// Sorts Enter presses into "send" and "new line"; every other key keeps the editor's own handling.
// The field only emits the request, and the tab decides whether there is anything to send.
void GameChatInput::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return ||
                     (event->key() == Qt::Key_Enter && !(event->modifiers() & Qt::KeypadModifier));
  if (enter && !(event->modifiers() & Qt::ShiftModifier)) {
    event->accept();
    emit sendRequested();
    return;
  }
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    // Shift+Enter and the keypad's Enter: a new line, whatever the modifiers.
    insertPlainText(QStringLiteral("\n"));
    event->accept();
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

// Runs after every change, so pasted and programmatically set text is cut as well as typed text.
// The length counts UTF-16 units: 1005 of them become the first 1000.
void GameChatInput::_limit() {
  const QString text = toPlainText();
  if (text.size() <= kMaxLength) return;
  // setPlainText would emit textChanged and enter this method again.
  QSignalBlocker quiet(this);
  setPlainText(text.left(kMaxLength));
  // setPlainText leaves the cursor at the start, so it is moved back to where typing goes on.
  moveCursor(QTextCursor::End);
}

namespace game_chat_detail {

QString chatPair(const char* cs, const char* en) {
  return AppLocalizations::pair(QString::fromUtf8(cs), QString::fromUtf8(en));
}

}  // namespace game_chat_detail
using namespace game_chat_detail;

// Builds the whole view before anything can call back into it: the push listener, the timer and
// the load all end in _refreshView, which uses every widget made here. Both api and games are held
// weakly and may be null.
GameChatTab::GameChatTab(ApiService* api, GameProvider* games, qint64 sessionId,
                         std::optional<qint64> myPersonId, std::function<bool()> chatTabShown,
                         QWidget* parent)
    : QWidget(parent),
      _api(api),
      _games(games),
      _sessionId(sessionId),
      _me(myPersonId),
      _chatTabShown(std::move(chatTabShown)),
      _model(new GameChatModel(myPersonId, this)) {
  setObjectName(QStringLiteral("gameChatTab"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  _pages = new QStackedWidget(this);
  auto* loading = new QWidget(_pages);
  auto* loadingLayout = new QVBoxLayout(loading);
  loadingLayout->addWidget(new ProgressRing(40, loading), 0, Qt::AlignCenter);
  // The order of adding matters: _refreshView picks page 0 for loading and page 1 for the body.
  _pages->addWidget(loading);

  auto* body = new QWidget(_pages);
  auto* bodyLayout = new QVBoxLayout(body);
  bodyLayout->setContentsMargins(0, 0, 0, 0);
  bodyLayout->setSpacing(0);
  _empty = new QLabel(QStringLiteral("Zatím žádné zprávy.\nZahajte konverzaci!"), body);
  _empty->setObjectName(QStringLiteral("gameChatEmpty"));
  _empty->setAlignment(Qt::AlignCenter);
  _empty->setProperty("keepsLanguage", true);
  // The empty text and the list share the same stretch in the column, and _refreshView shows
  // exactly one of them.
  bodyLayout->addWidget(_empty, 1);
  _list = new QListView(body);
  _list->setObjectName(QStringLiteral("gameChatList"));
  _list->setModel(_model);
  _list->setItemDelegate(new ChatBubbleDelegate(_list));
  _list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  _list->setSelectionMode(QAbstractItemView::NoSelection);
  // Keeps the keyboard focus away from the list, which has nothing to select.
  _list->setFocusPolicy(Qt::NoFocus);
  _list->setFrameShape(QFrame::NoFrame);
  _list->setWordWrap(true);
  _list->setResizeMode(QListView::Adjust);
  bodyLayout->addWidget(_list, 1);
  auto* divider = new QFrame(body);
  divider->setFrameShape(QFrame::HLine);
  divider->setObjectName(QStringLiteral("gameChatDivider"));
  bodyLayout->addWidget(divider);
  auto* row = new QHBoxLayout;
  row->setContentsMargins(8, 6, 8, 6);
  _input = new GameChatInput(body);
  _input->setPlaceholderText(
      QStringLiteral("Napište zprávu… (Enter = odeslat, Shift+Enter = nový řádek)"));
  _input->setProperty("keepsLanguage", true);
  _input->setAccessibleName(QStringLiteral("Zpráva"));
  _input->setFixedHeight(72);
  row->addWidget(_input, 1);
  _sendButton = new QToolButton(body);
  _sendButton->setObjectName(QStringLiteral("gameChatSend"));
  _sendButton->setAutoRaise(true);
  _sendButton->setIconSize(QSize(24, 24));
  _sendButton->setFixedSize(48, 48);
  _sendButton->setToolTip(QStringLiteral("Odeslat"));
  _sendButton->setAccessibleName(QStringLiteral("Odeslat"));
  _sendButton->setProperty("keepsLanguage", true);
  row->addWidget(_sendButton);
  // Takes the button's place in the row while a message is on its way.
  _sendRing = new ProgressRing(20, body);
  _sendRing->hide();
  row->addWidget(_sendRing);
  bodyLayout->addLayout(row);
  _pages->addWidget(body);
  column->addWidget(_pages);

  connect(_sendButton, &QToolButton::clicked, this, [this] { send(); });
  connect(_input, &GameChatInput::sendRequested, this, [this] { send(); });
  // The send icon is drawn in a theme colour, so it has to be made again when the theme changes.
  connect(&Theme::instance(), &Theme::changed, this, [this] { _refreshView(); });

  if (_games) {
    QPointer<GameChatTab> self(this);
    // The tab's own count runs the session's listeners too: that round is not a new push.
    _listenerHandle = _games->addChatPushListener(_sessionId, [self] {
      if (self && !self->_countingOwnLines) self->poll();
    });
  }
  _timer.setInterval(kPollIntervalMs);
  connect(&_timer, &QTimer::timeout, this, [this] { poll(); });
  _timer.start();
  _refreshView();
  spawn(_load(), QStringLiteral("GameChatTab.load"), ErrorKind::caught);
}

// The listener is removed by the handle it was registered with. The games holder may already be
// gone, in which case the weak pointer is null and nothing is left to remove.
GameChatTab::~GameChatTab() {
  _timer.stop();
  if (_games) _games->removeChatPushListener(_sessionId, _listenerHandle);
}

// Loading is tested first, so a model that is still empty before the first answer does not read as
// "empty".
QString GameChatTab::state() const {
  if (_loading) return QStringLiteral("loading");
  return _model->rowCount() == 0 ? QStringLiteral("empty") : QStringLiteral("list");
}

// Derives everything visible from _loading, _sending and the row count, so it can be called any
// number of times. Call it after changing any of these, as nothing else updates the view.
void GameChatTab::_refreshView() {
  _pages->setCurrentIndex(_loading ? 0 : 1);
  const bool empty = _model->rowCount() == 0;
  _empty->setVisible(empty);
  _list->setVisible(!empty);
  const ColorScheme& colors = Theme::instance().colors();
  setTextRole(_empty, TextRole::grey);
  _sendButton->setIcon(makeMaterialIcon(u"send", colors.primary));
  _sendButton->setVisible(!_sending);
  _sendRing->setVisible(_sending);
}

void GameChatTab::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) _refreshView();
}

// The try block sits inside the loop so that a refused line costs only itself: of 5 lines with one
// bad, 4 are returned in their order.
QList<ChatMessage> GameChatTab::_readLines(const QList<Json>& raw) const {
  QList<ChatMessage> out;
  for (const Json& line : raw) {
    try {
      out << ChatMessage::fromJson(line);
    } catch (const std::exception& error) {
      qWarning().noquote() << QStringLiteral("Game chat %1: a line skipped: %2")
                                  .arg(_sessionId)
                                  .arg(QString::fromUtf8(error.what()));
    }
  }
  return out;
}

void GameChatTab::_applyLines(const QList<ChatMessage>& lines, int* fresh) {
  *fresh = _model->append(lines);
  if (!_model->lines().isEmpty()) {
    const qint64 last = _model->lines().last().nId;
    // Answers may come in any order: "since" never goes back.
    if (!_lastId || last > *_lastId) _lastId = last;
  }
}

// Fetches without a "since". If it fails, the tab leaves the loading page with _lastId still
// unset, so the next poll asks without a "since" too and can fill the chat.
QCoro::Task<void> GameChatTab::_load() {
  QPointer<GameChatTab> self(this);
  if (!_api) co_return;
  try {
    const GameChatPage page = co_await _api->fetchChatMessages(_sessionId);
    // The tab may have been closed during the wait; from here on, members may be used only after
    // this check.
    if (!self) co_return;
    int fresh = 0;
    _applyLines(_readLines(page.messages), &fresh);
    _loading = false;
    _refreshView();
    scrollToBottom();
    if (!_model->lines().isEmpty() && _chatTabShown && _chatTabShown()) {
      co_await _markRead();
      if (!self) co_return;
    }
    emit applied();
  } catch (const std::exception&) {
    if (!self) co_return;
    _loading = false;
    _refreshView();
    emit applied();
  }
}

// Starts a poll without waiting for it. The timer and a push may therefore have polls running side
// by side, which the id check in append makes harmless.
void GameChatTab::poll() { spawn(_poll(), QStringLiteral("GameChatTab.poll"), ErrorKind::caught); }

QCoro::Task<void> GameChatTab::_poll() {
  QPointer<GameChatTab> self(this);
  if (!_api) co_return;
  try {
    const std::optional<qint64> since = _lastId;
    const GameChatPage page = co_await _api->fetchChatMessages(_sessionId, since);
    if (!self) co_return;
    if (!page.messages.isEmpty()) {
      int fresh = 0;
      _applyLines(_readLines(page.messages), &fresh);
      // A poll can bring lines before the first load has answered, and they should be seen at
      // once.
      _loading = false;
      _refreshView();
      if (_chatTabShown && _chatTabShown()) {
        scrollToBottom();
        co_await _markRead();
        if (!self) co_return;
      } else if (fresh > 0 && _games) {
        _countingOwnLines = true;
        _games->incrementChatUnreadBy(_sessionId, fresh);
        // The count runs listeners synchronously, and one of them could have destroyed the tab.
        if (!self) co_return;
        _countingOwnLines = false;
      }
    }
  } catch (const std::exception&) {
    // The next tick tries again with the same "since".
    if (!self) co_return;
  }
  emit applied();
}

// Handles its own failures, so a mark that does not get through never turns a successful load or
// poll into a failed one. Callers still have to check the tab after awaiting it.
QCoro::Task<void> GameChatTab::_markRead() {
  QPointer<GameChatTab> self(this);
  if (!_api || _model->lines().isEmpty()) co_return;
  const qint64 last = _model->lines().last().nId;
  try {
    co_await _api->markChatRead(_sessionId, last);
  } catch (const std::exception&) {
    // Not repeated on its own: the next lines shown mark again.
  }
}

// _sending admits one message at a time, so a second Enter during a send does nothing and leaves
// the typed text alone. The field is cleared before the request starts, so what is typed meanwhile
// is a separate draft.
void GameChatTab::send() {
  const QString text = _input->toPlainText().trimmed();
  if (text.isEmpty() || _sending) return;
  _sending = true;
  _input->clear();
  _refreshView();
  spawn(_send(text), QStringLiteral("GameChatTab.send"), ErrorKind::caught);
}

// Takes the text by value because the coroutine outlives the caller's local string.
QCoro::Task<void> GameChatTab::_send(QString text) {
  QPointer<GameChatTab> self(this);
  try {
    // Thrown so that a missing client takes the same path as a failed request, with the text
    // restored and the error shown.
    if (!_api) throw std::runtime_error("no server client");
    const Json stored = co_await _api->sendChatMessage(_sessionId, text);
    if (!self) co_return;
    const ChatMessage line = ChatMessage::fromJson(stored);
    int fresh = 0;
    // The stored line is shown at once with its server id; a later poll that returns the same id
    // adds nothing. The new-line count is not used, since a line sent from here is not unread.
    _applyLines({line}, &fresh);
    _sending = false;
    _refreshView();
    scrollToBottom();
    emit applied();
  } catch (const std::exception& error) {
    if (!self) co_return;
    _sending = false;
    // The line is the user's: it comes back into the field (before what was typed meanwhile).
    const QString typed = _input->toPlainText();
    // With "Ahoj" failed and "Jak" typed since, the field holds "Ahoj", a line break and "Jak".
    // The length limit applies to the joined text.
    _input->setPlainText(typed.isEmpty() ? text : text + QStringLiteral("\n") + typed);
    _input->moveCursor(QTextCursor::End);
    _refreshView();
    showSnackBar(this, describeError(error), SnackBarVariant::Error);
    emit applied();
  }
}

// Waits for the next pass of the event loop, so that the list can lay out freshly inserted rows
// before the end position is taken.
void GameChatTab::scrollToBottom() {
  QPointer<GameChatTab> self(this);
  QTimer::singleShot(0, this, [self] {
    if (self && self->_model->rowCount() > 0) self->_list->scrollToBottom();
  });
}

// Looks the help up once, for a game type that stays fixed. Without a help record only the label
// is built, and _none stays null otherwise.
GameRulesTab::GameRulesTab(const QString& gameType, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("gameRulesTab"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  const GameHelpData* help = GameHelpData::forGame(gameType);
  _hasRules = help != nullptr;
  if (!help) {
    _none = new QLabel(this);
    _none->setObjectName(QStringLiteral("gameRulesNone"));
    _none->setAlignment(Qt::AlignCenter);
    _none->setWordWrap(true);
    column->addWidget(_none);
    _retranslate();
    return;
  }
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* inner = new QWidget(scroll);
  auto* margins = new QVBoxLayout(inner);
  margins->setContentsMargins(16, 16, 16, 16);
  margins->addWidget(new GameHelpContent(*help, inner));
  scroll->setWidget(inner);
  column->addWidget(scroll);
}

void GameRulesTab::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) _retranslate();
}

// Does nothing when help is shown, as the label exists only for games without rules.
void GameRulesTab::_retranslate() {
  if (!_none) return;
  _none->setText(
      chatPair("Pro tuto hru nejsou dostupná pravidla.", "No rules available for this game."));
  setTextRole(_none, TextRole::grey);
}
