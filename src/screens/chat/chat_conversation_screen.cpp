/*
 * Shows one chat room: a title bar, a connection banner, the message list or an empty text, and
 * the input row. The constructor opens the room on the chat provider and the destructor closes it.
 * Provider changes and inserted or removed rows lead to _rebuild, which picks the banner and the
 * visible page. Text and pictures go out through two coroutines that share the _sending flag, so
 * that each refuses to start while the flag is up. After every wait they check that the screen
 * still exists before they use its members.
 */
#include "screens/chat/chat_conversation_screen.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "config/media_request.h"
#include "config/outside_address.h"
#include "l10n/app_localizations.h"
#include "navigation/app_navigator.h"
#include "providers/chat_provider.h"
#include "registry/app_provider_registry.h"
#include "screens/chat/chat_room_members_screen.h"
#include "services/auth/auth_service.h"
#include "utils/error_kind.h"
#include "utils/spawn.h"
#include "widgets/chat/chat_bubble_delegate.h"
#include "widgets/chat/chat_message_model.h"
#include "widgets/common/adaptive_page.h"
#include "widgets/common/bottom_sheet.h"
#include "widgets/common/button_kind.h"
#include "widgets/common/file_chooser.h"
#include "widgets/common/growing_list_view.h"
#include "widgets/common/icons.h"
#include "widgets/common/page_title_bar.h"
#include "widgets/common/plain_text_growth.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/theme.h"

namespace {

// Compared with QString::size, so it counts UTF-16 units: an emoji outside the basic plane takes
// two of the 1000.
constexpr int kChatInputMaxLength = 1000;

// Resolves in two steps: the sheet closes with a value when the entry is clicked, and then the
// file chooser opens. A sheet that ends without a value gives nullopt and no chooser is shown.
QCoro::Task<std::optional<QString>> pickFromGallery(QWidget* context) {
  // The desktop picker cannot take photos: only the gallery entry is offered.
  auto* sheet = new QWidget;
  auto* column = new QVBoxLayout(sheet);
  auto* gallery = new QToolButton(sheet);
  gallery->setObjectName(QStringLiteral("galleryEntry"));
  gallery->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  gallery->setIcon(makeMaterialIcon(u"photo_library", Theme::instance().colors().onSurface));
  gallery->setText(AppLocalizations::pair(QStringLiteral("Vybrat z galerie"),
                                          QStringLiteral("Choose from gallery")));
  column->addWidget(gallery);
  QObject::connect(gallery, &QToolButton::clicked, sheet,
                   [gallery] { BottomSheet::close(gallery, QVariant(true)); });
  const std::optional<QVariant> chosen = co_await showModalBottomSheet(context, sheet);
  if (!chosen) co_return std::nullopt;
  // The context widget is not used after the wait, since it may have been deleted while the sheet
  // was open.
  co_return chooseFileToOpen(nullptr, QStringLiteral("Images (*.png *.jpg *.jpeg *.gif *.webp)"),
                             FileChooserPlace::pictures);
}

}  // namespace

ChatConversationScreen::Services ChatConversationScreen::Services::fromRegistry() {
  AppProviderRegistry* registry = AppProviderRegistry::instance();
  // A missing registry is an error here, unlike a null chat or auth, which the screen tolerates.
  // The two callbacks stay empty for the constructor to fill.
  if (!registry) throw std::logic_error("ChatConversationScreen: no registry");
  Services s;
  s.chat = registry->read<ChatProvider>();
  s.auth = registry->read<AuthService>();
  return s;
}

ChatConversationScreen::ChatConversationScreen(Services services, QString room,
                                               std::optional<QString> title, QWidget* parent)
    : QWidget(parent),
      _services(std::move(services)),
      _chat(_services.chat),
      _room(std::move(room)),
      _titleText(std::move(title)) {
  setObjectName(QStringLiteral("ChatConversationScreen"));
  // A callback given by the caller wins; the default is set only for an empty one. After this
  // point both can be called without a check.
  if (!_services.pushPage) {
    _services.pushPage = [](QWidget* page) {
      if (AppNavigator* navigator = appNavigatorKey()) navigator->push(page);
    };
  }
  if (!_services.pickImage) _services.pickImage = pickFromGallery;
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  const PageTitleBar top = makePageTitleBar(this);
  auto* bar = top.bar;
  _title = top.title;
  _title->setObjectName(QStringLiteral("title"));
  _title->setText(_titleText.value_or(_room));
  // A direct message room gets no members button. There _members stays null, which is why
  // _retranslate and _recolour test it.
  if (!isDmRoom(_room)) {
    _members = new QToolButton(this);
    _members->setObjectName(QStringLiteral("membersAction"));
    connect(_members, &QToolButton::clicked, this, [this] { _openMembers(); });
    bar->addWidget(_members);
  }
  column->addLayout(bar);

  _banner = new QLabel(this);
  _banner->setObjectName(QStringLiteral("connectionBanner"));
  _banner->setAlignment(Qt::AlignCenter);
  _banner->setFont(Theme::font(TextStyle::LabelSmall));
  _banner->setAutoFillBackground(true);
  _banner->setContentsMargins(8, 6, 8, 6);
  column->addWidget(_banner);

  _body = new QStackedWidget(this);
  _empty = new QLabel(this);
  _empty->setObjectName(QStringLiteral("emptyText"));
  _empty->setAlignment(Qt::AlignCenter);
  _empty->setProperty("role", "secondary");
  _list = new GrowingListView(this);
  _list->setObjectName(QStringLiteral("messages"));
  _list->setFrameShape(QFrame::NoFrame);
  _list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  _list->setSelectionMode(QAbstractItemView::NoSelection);
  // A read receipt changes the ticks of many rows and the height of none.
  _list->setRolesKeepingHeight({ChatMessageModel::CheckmarkRole});
  _model = new ChatMessageModel(_chat, _room, this);
  _delegate = new ChatBubbleDelegate(_list);
  _list->setModel(_model);
  _list->setItemDelegate(_delegate);
  // Mouse events of an item view arrive at its viewport, so the filter has to sit there and not on
  // the list.
  _list->viewport()->installEventFilter(this);
  _body->addWidget(_empty);
  _body->addWidget(_list);
  column->addWidget(_body, 1);

  auto* divider = new QFrame(this);
  divider->setFrameShape(QFrame::HLine);
  column->addWidget(divider);

  auto* inputRow = new QHBoxLayout;
  inputRow->setContentsMargins(8, 6, 8, 8);
  _attach = new QToolButton(this);
  _attach->setObjectName(QStringLiteral("attachButton"));
  connect(_attach, &QToolButton::clicked, this, [this] {
    spawn(attachImage(), QStringLiteral("ChatConversationScreen.attach"), ErrorKind::caught);
  });
  inputRow->addWidget(_attach);
  _input = new QPlainTextEdit(this);
  _input->setObjectName(QStringLiteral("messageInput"));
  // Tab moves on to the send button instead of being typed into the message.
  _input->setTabChangesFocus(true);
  // One line high when empty, growing with the text up to 140 px.
  growWithText(_input, 140);
  _input->installEventFilter(this);
  connect(_input, &QPlainTextEdit::textChanged, this, [this] {
    // At most 1000 characters; what goes beyond is cut off.
    const QString text = _input->toPlainText();
    // setPlainText fires textChanged again from inside this handler. The nested call finds exactly
    // 1000 units, fails this test and ends the recursion. A paste that makes 1200 is cut to the
    // first 1000, wherever in the text it was inserted.
    if (text.size() > kChatInputMaxLength) {
      QTextCursor cursor = _input->textCursor();
      _input->setPlainText(text.left(kChatInputMaxLength));
      // Replacing the whole text loses the typing position, so the cursor is put at the end of
      // what was kept.
      cursor.movePosition(QTextCursor::End);
      _input->setTextCursor(cursor);
    }
  });
  inputRow->addWidget(_input, 1);
  _sendButton = new QToolButton(this);
  _sendButton->setObjectName(QStringLiteral("sendButton"));
  connect(_sendButton, &QToolButton::clicked, this, [this] {
    spawn(send(), QStringLiteral("ChatConversationScreen.send"), ErrorKind::caught);
  });
  inputRow->addWidget(_sendButton);
  column->addLayout(inputRow);

  auto* page = new AdaptivePage(content, AdaptivePage::kListWidth, this);
  page->setSafeArea(true);
  page->setPadding(QMargins());
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(page);

  // The signal is connected before the room is opened, so a change raised by openRoom already
  // reaches _rebuild. The banner, the model and the body it uses must therefore exist by now.
  if (_chat) {
    connect(_chat, &ChangeNotifier::changed, this, &ChatConversationScreen::_rebuild);
    _chat->openRoom(_room);
  }
  // The choice between the list and the empty text depends on the model's row count, so it is made
  // again when rows come or go.
  connect(_model, &QAbstractItemModel::rowsInserted, this, &ChatConversationScreen::_rebuild);
  connect(_model, &QAbstractItemModel::rowsRemoved, this, &ChatConversationScreen::_rebuild);
  spawn(_loadToken(), QStringLiteral("ChatConversationScreen.token"), ErrorKind::caught);
  connect(&Theme::instance(), &Theme::changed, this, [this] { _recolour(); });
  _recolour();
  _retranslate();
  _rebuild();
}

ChatConversationScreen::~ChatConversationScreen() {
  // Pairs with openRoom in the constructor, under the same null check.
  if (_chat) _chat->closeRoom(_room);
}

QCoro::Task<void> ChatConversationScreen::_loadToken() {
  QPointer<ChatConversationScreen> self(this);
  if (!_services.auth) co_return;
  const std::optional<QString> token = co_await _services.auth->getAccessToken();
  if (!isMounted(self)) co_return;
  // The token is kept twice: the delegate gets it for the list, and _token is handed to the image
  // viewer when a thumbnail is opened. Until it arrives both work without one.
  _token = token;
  _delegate->setToken(token);
  // Setting a value on the delegate does not tell the view, so the visible rows are repainted by
  // hand.
  _list->viewport()->update();
}

void ChatConversationScreen::_retranslate() {
  if (_members)
    _members->setToolTip(
        AppLocalizations::pair(QStringLiteral("Účastníci"), QStringLiteral("Members")));
  if (_members) _members->setAccessibleName(_members->toolTip());
  _empty->setText(
      AppLocalizations::pair(QStringLiteral("Zatím žádné zprávy.\nZahajte konverzaci!"),
                             QStringLiteral("No messages yet.\nStart the conversation!")));
  _attach->setToolTip(
      AppLocalizations::pair(QStringLiteral("Přidat obrázek"), QStringLiteral("Add image")));
  _attach->setAccessibleName(_attach->toolTip());
  _sendButton->setToolTip(
      AppLocalizations::pair(QStringLiteral("Odeslat"), QStringLiteral("Send")));
  _sendButton->setAccessibleName(_sendButton->toolTip());
  _input->setAccessibleName(
      AppLocalizations::pair(QStringLiteral("Zpráva"), QStringLiteral("Message")));
  // The banner's text is chosen in _rebuild, so a change of language has to run it too.
  _rebuild();
}

void ChatConversationScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Focus is given on the first show only. When the screen is shown again later, focus is left as
  // it is.
  if (_focusGiven) return;
  _focusGiven = true;
  // The room opens for typing: a first space typed elsewhere would press the members button.
  _input->setFocus(Qt::OtherFocusReason);
}

void ChatConversationScreen::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) _retranslate();
  QWidget::changeEvent(event);
}

void ChatConversationScreen::_rebuild() {
  // Without a provider the screen counts as disconnected and shows the offline text, as does any
  // status other than connected and reconnecting.
  const ChatSocketStatus status = _chat ? _chat->status() : ChatSocketStatus::disconnected;
  _banner->setVisible(status != ChatSocketStatus::connected);
  _banner->setText(status == ChatSocketStatus::reconnecting
                       ? AppLocalizations::pair(QStringLiteral("Připojování k chatu…"),
                                                QStringLiteral("Connecting to chat…"))
                       : AppLocalizations::pair(
                             QStringLiteral("Offline — zprávy se odeslou po připojení"),
                             QStringLiteral("Offline — messages will send once reconnected")));
  _body->setCurrentWidget(_model->rowCount() > 0 ? static_cast<QWidget*>(_list) : _empty);
}

// Locks both buttons for a text or a picture on its way. The input field stays enabled, so the
// next message can be typed meanwhile. _recolour is called because the send icon depends on the
// flag: an hourglass while sending, the arrow otherwise.
void ChatConversationScreen::_setSending(bool sending) {
  _sending = sending;
  _attach->setEnabled(!sending);
  _sendButton->setEnabled(!sending);
  _recolour();
}

void ChatConversationScreen::_recolour() {
  const ColorScheme& colors = Theme::instance().colors();
  const QColor icon = buttonContentColor(ButtonKind::icon, colors);
  if (_members) _members->setIcon(makeMaterialIcon(u"people", icon));
  _attach->setIcon(makeMaterialIcon(u"attach_file", icon));
  // Sending is the bar's main action: its arrow in primary.
  _sendButton->setIcon(makeMaterialIcon(_sending ? u"hourglass_empty" : u"send", colors.primary));
}

// Takes the trimmed text, empties the field and waits for the provider. The flag goes up before
// the first wait, so a second call returns at once. Enter reaches this method without the button,
// so the disabled button alone would not prevent a double send.
QCoro::Task<void> ChatConversationScreen::send() {
  QPointer<ChatConversationScreen> self(this);
  const QString text = _input->toPlainText().trimmed();
  if (text.isEmpty() || _sending || !_chat) co_return;
  _setSending(true);
  _input->clear();
  bool failed = false;
  try {
    co_await _chat->sendMessage(_room, text);
  } catch (const std::exception&) {
    // The failure is only noted here, so that the check of the screen and the release of the flag
    // below run on both paths.
    failed = true;
  }
  if (!isMounted(self)) co_return;
  _setSending(false);
  if (failed) {
    // The text is not lost: back into the field, unless something new was typed meanwhile.
    if (_input->toPlainText().isEmpty()) _input->setPlainText(text);
    SnackBarHost::of(this)->show(
        {AppLocalizations::pair(QStringLiteral("Zprávu se nepodařilo odeslat."),
                                QStringLiteral("Failed to send the message.")),
         SnackBarVariant::Error});
    co_return;
  }
  _scrollToBottom();
}

// The flag goes up only once a file is chosen, so a cancelled choice returns with nothing to undo.
// The screen is checked twice, after the picker and after the upload, because it may be closed
// during either.
QCoro::Task<void> ChatConversationScreen::attachImage() {
  QPointer<ChatConversationScreen> self(this);
  if (_sending || !_chat) co_return;
  const std::optional<QString> file = co_await _services.pickImage(this);
  if (!file || !isMounted(self)) co_return;
  _setSending(true);
  bool failed = false;
  try {
    co_await _chat->uploadAndSendAttachment(_room, *file);
  } catch (const std::exception&) {
    failed = true;
  }
  if (!isMounted(self)) co_return;
  if (failed) {
    SnackBarHost::of(this)->show(
        {AppLocalizations::pair(QStringLiteral("Nepodařilo se odeslat přílohu."),
                                QStringLiteral("Failed to send the attachment."))});
  } else {
    _scrollToBottom();
  }
  _setSending(false);
}

void ChatConversationScreen::_scrollToBottom() {
  QPointer<ChatConversationScreen> self(this);
  // Scrolling waits for the next turn of the event loop, so the list can first take in the new
  // row; scrolling at once could stop at the old end.
  QTimer::singleShot(0, this, [self] {
    if (!isMounted(self)) return;
    self->_list->scrollToBottom();
  });
}

void ChatConversationScreen::_openMembers() {
  ChatRoomMembersScreen::Services services;
  services.chat = _chat;
  // The optional title is passed on as it is, without the fallback to the room that the title bar
  // uses.
  _services.pushPage(new ChatRoomMembersScreen(services, _room, _titleText));
}

// Handles two things: the sending key in the input field and a click on a picture in the list.
// Returning true keeps the event from the watched widget; everything else goes on to it.
bool ChatConversationScreen::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _input && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // The main Enter sends; the keypad's Enter (Key_Enter) and Shift+Enter break the line.
    if (key->key() == Qt::Key_Return && !(key->modifiers() & Qt::ShiftModifier) &&
        !(key->modifiers() & Qt::KeypadModifier) && !key->isAutoRepeat()) {
      spawn(send(), QStringLiteral("ChatConversationScreen.send"), ErrorKind::caught);
      // Swallowing the key keeps the editor from adding a line break to the field that send() has
      // just cleared.
      return true;
    }
  }
  if (watched == _list->viewport() && event->type() == QEvent::MouseButtonRelease) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QModelIndex index = _list->indexAt(mouse->position().toPoint());
    if (index.isValid()) {
      // Only the rectangle of the option is filled in, so thumbnailRect has to work from that and
      // the index. The rectangle and the mouse position are both in viewport coordinates and can
      // be compared directly.
      QStyleOptionViewItem option;
      option.rect = _list->visualRect(index);
      const std::optional<QRect> thumb = _delegate->thumbnailRect(option, index);
      const QString file = _model->data(index, ChatMessageModel::AttachmentFileRole).toString();
      // A click opens the viewer only if the row has a thumbnail, the point lies inside it and the
      // file name is not empty. A click elsewhere on the bubble falls through to the list.
      if (thumb && thumb->contains(mouse->position().toPoint()) && !file.isEmpty()) {
        _services.pushPage(
            new ChatAttachmentViewerScreen(ChatBubbleDelegate::fullImageUrl(file), _token));
        return true;
      }
    }
  }
  return QWidget::eventFilter(watched, event);
}

// ---- the image viewer ----

ChatAttachmentViewerScreen::ChatAttachmentViewerScreen(QString imageUrl,
                                                       std::optional<QString> token,
                                                       QWidget* parent)
    : FullScreenImagePage(outside_address::chatViewerPicture.read(imageUrl, token), parent),
      _imageUrl(std::move(imageUrl)) {
  // The base class is initialised before the member, so the picture's request is read from
  // imageUrl before the string is moved into _imageUrl. Reading imageUrl in this body would find
  // it moved from.
  setObjectName(QStringLiteral("ChatAttachmentViewerScreen"));
}
