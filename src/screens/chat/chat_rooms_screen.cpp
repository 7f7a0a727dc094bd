/*
 * Shows the chat's start page, with direct messages above and rooms below, and provides the
 * dialogs for a new conversation and a new room. The page keeps no list of its own: _rebuild()
 * reads contacts, rooms and unread counts from the chat holder and draws all the rows anew
 * whenever the holder emits changed, or the theme or language changes. The polls and loads started
 * here therefore only ask the holder for fresh data, and their results come back through that
 * signal. Clicks on rows push a location on the router, while the buttons start coroutines that
 * wait for a dialog and then act through the holder.
 */
#include "screens/chat/chat_rooms_screen.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "l10n/app_localizations_context.h"
#include "navigation/router.h"
#include "providers/chat_provider.h"
#include "registry/app_provider_registry.h"
#include "screens/chat/chat_room_members_screen.h"
#include "utils/error_kind.h"
#include "utils/spawn.h"
#include "widgets/chat/chat_avatar.h"
#include "widgets/chat/chat_person_checklist.h"
#include "widgets/common/adaptive_page.h"
#include "widgets/common/back_button.h"
#include "widgets/common/button_kind.h"
#include "widgets/common/dialogs.h"
#include "widgets/common/icons.h"
#include "widgets/common/network_snack_bar.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/pull_to_refresh.h"
#include "widgets/common/theme.h"

namespace {

using L = AppLocalizations;

// Used both for an empty contact list and for a new conversation dialog with nobody to pick. It is
// a function and not a constant because the language can change while the page is open.
QString noMessagesText() {
  return L::pair(QStringLiteral("Zatím žádné zprávy.\nZahajte konverzaci!"),
                 QStringLiteral("No messages yet.\nStart the conversation!"));
}

// A row that runs `onTap` when clicked.
class ChatTapRow : public QWidget {
 public:
  // An empty `onTap` is allowed and gives a plain row with no hand cursor and no reaction;
  // _rebuild() uses this for contacts while one's own id is unknown.
  ChatTapRow(std::function<void()> onTap, QWidget* parent)
      : QWidget(parent), _onTap(std::move(onTap)) {
    if (_onTap) setCursor(Qt::PointingHandCursor);
  }

 protected:
  // Clicks on the plain labels in a row arrive here too, because Qt passes mouse events that a
  // child ignores on to its parent. A tool button in the row takes its own clicks, so inviting
  // does not also open the room. Nothing may follow the call to _onTap, as it can close the dialog
  // or page that holds the row.
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (_onTap && event->button() == Qt::LeftButton) _onTap();
  }

 private:
  std::function<void()> _onTap;
};

// A small round badge, 20 high and as wide as its figures need (a circle for one figure); it never
// takes the row's spare width.
QLabel* chatBadge(qint64 count, QWidget* parent) {
  constexpr int kBadgeHeight = 20;
  // Example: 7 shows as "7", 99 as "99" and 100 as "99+". Callers leave the badge out altogether
  // for a count of zero.
  auto* badge = new QLabel(count > 99 ? QStringLiteral("99+") : QString::number(count), parent);
  badge->setObjectName(QStringLiteral("badge"));
  badge->setAlignment(Qt::AlignCenter);
  badge->setFont(Theme::font(TextStyle::LabelSmall));
  badge->setFixedHeight(kBadgeHeight);
  badge->setMinimumWidth(kBadgeHeight);
  badge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  const ColorScheme& colors = Theme::instance().colors();
  // The radius is half of kBadgeHeight, which is what makes the ends round; change the two
  // together.
  badge->setStyleSheet(
      QStringLiteral("border-radius: 10px; padding: 0px 6px; background: %1; color: %2;")
          .arg(Theme::css(colors.error), Theme::css(colors.onError)));
  return badge;
}

// Empties the layout completely, including any spacers. takeAt hands the layout item over to the
// caller, hence the delete, but the item does not own its widget, which has to be removed
// separately.
void clearChatRows(QVBoxLayout* layout) {
  while (layout->count() > 0) {
    QLayoutItem* item = layout->takeAt(0);
    if (QWidget* w = item->widget()) {
      w->hide();  // gone from the page now, deleted once its events are done
      w->deleteLater();
    }
    delete item;
  }
}

}  // namespace

// Waits for one person to be picked; none when cancelled or dismissed. The dialog answers with a
// row index, which is looked up in `people` afterwards. That works because the list is this
// coroutine's own copy and cannot change during the wait.
QCoro::Task<std::optional<ChatPerson>> showChatNewDmDialog(QWidget* context,
                                                           QList<ChatPerson> people) {
  auto* dialog = new DialogOverlay(context);
  dialog->setObjectName(QStringLiteral("chatNewDmDialog"));
  dialog->setTitle(L::pair(QStringLiteral("Nová konverzace"), QStringLiteral("New conversation")));
  QPointer<DialogOverlay> guard(dialog);
  // With nobody to pick the dialog still opens, showing a text and the Cancel button.
  if (people.isEmpty()) {
    auto* empty = new QLabel(noMessagesText());
    empty->setObjectName(QStringLiteral("emptyText"));
    dialog->body()->addWidget(empty);
  } else {
    auto* scroll = new QScrollArea;
    scroll->setMaximumHeight(350);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* list = new QWidget;
    auto* rows = new QVBoxLayout(list);
    for (qsizetype i = 0; i < people.size(); ++i) {
      auto* row = new ChatTapRow(
          [guard, i] {
            // The index is captured by value, one for each row. A choice of the first row sends 0,
            // which is still a valid QVariant, so the test after the wait does not mistake it for
            // no answer.
            if (guard) guard->finish(QVariant(static_cast<int>(i)));
          },
          list);
      row->setObjectName(QStringLiteral("person_%1").arg(people[i].nId));
      auto* line = new QHBoxLayout(row);
      line->addWidget(makeChatAvatar(people[i].sNickname, row));
      auto* name = new QLabel(people[i].sNickname, row);
      name->setTextFormat(Qt::PlainText);
      line->addWidget(name, 1);
      rows->addWidget(row);
    }
    // Takes up the spare height, so that a few rows stay together at the top.
    rows->addStretch(1);
    scroll->setWidget(list);
    dialog->body()->addWidget(scroll);
  }
  dialog->addButton(L::pair(QStringLiteral("Zrušit"), QStringLiteral("Cancel")),
                    QStringLiteral("text"), [guard] {
                      if (guard) guard->finish(std::nullopt);
                    });
  dialog->open();
  const std::optional<QVariant> answer = co_await dialog->result();
  if (!answer || !answer->isValid()) co_return std::nullopt;
  co_return people.value(answer->toInt());
}

// Waits for a name, a visibility and the ticked people; none when cancelled or dismissed. The name
// in the result is trimmed and never empty.
QCoro::Task<std::optional<ChatCreateRoomResult>> showChatCreateRoomDialog(
    QWidget* context, QList<ChatPerson> people) {
  auto* dialog = new DialogOverlay(context);
  dialog->setObjectName(QStringLiteral("chatCreateRoomDialog"));
  dialog->setTitle(L::pair(QStringLiteral("Nová místnost"), QStringLiteral("New room")));
  QPointer<DialogOverlay> guard(dialog);
  auto* name = new QLineEdit;
  name->setObjectName(QStringLiteral("roomName"));
  // The limit of 50 is written again in the counter's first text and in its update below; all
  // three have to change together.
  name->setMaxLength(50);
  name->setPlaceholderText(L::pair(QStringLiteral("Název místnosti"), QStringLiteral("Room name")));
  name->setAccessibleName(name->placeholderText());
  auto* counter = new QLabel(QStringLiteral("0/50"));
  counter->setAlignment(Qt::AlignRight);
  dialog->body()->addWidget(name);
  dialog->body()->addWidget(counter);
  auto* segments = new QHBoxLayout;
  auto* publicChoice =
      new QRadioButton(L::pair(QStringLiteral("Veřejná"), QStringLiteral("Public")));
  publicChoice->setObjectName(QStringLiteral("public"));
  auto* privateChoice =
      new QRadioButton(L::pair(QStringLiteral("Soukromá"), QStringLiteral("Private")));
  privateChoice->setObjectName(QStringLiteral("private"));
  // Icons are pixels of one scheme: drawn again when the scheme changes under the open dialog.
  const auto paintChoiceIcons = [publicChoice, privateChoice] {
    const QColor ink = Theme::instance().colors().onSurface;
    publicChoice->setIcon(makeMaterialIcon(u"public", ink));
    privateChoice->setIcon(makeMaterialIcon(u"lock", ink));
  };
  paintChoiceIcons();
  // The public button is the connection's context object, so the connection ends with the dialog
  // and the callback never runs on deleted buttons.
  QObject::connect(&Theme::instance(), &Theme::changed, publicChoice, paintChoiceIcons);
  publicChoice->setChecked(true);
  // The group makes the two choices exclude each other and, having the dialog as its parent, is
  // deleted with it.
  auto* group = new QButtonGroup(dialog);
  group->addButton(publicChoice);
  group->addButton(privateChoice);
  segments->addWidget(publicChoice);
  segments->addWidget(privateChoice);
  dialog->body()->addLayout(segments);
  auto* invitees = new QWidget;
  auto* inviteColumn = new QVBoxLayout(invitees);
  inviteColumn->setContentsMargins(0, 0, 0, 0);
  inviteColumn->addWidget(new QLabel(L::pair(QStringLiteral("Pozvat"), QStringLiteral("Invite"))));
  const ChatPersonChecklist checklist = makeChatPersonChecklist(people, 220);
  auto ticked = checklist.ticked;
  inviteColumn->addWidget(checklist.view);
  // Matches the start state, in which public is checked. The connection below reports only later
  // changes, so without this line the people would show until the first switch.
  invitees->setVisible(false);
  dialog->body()->addWidget(invitees);
  QObject::connect(privateChoice, &QRadioButton::toggled, invitees, &QWidget::setVisible);

  // The dialog's answer only says that Create was pressed. The data travels in this record, which
  // the button's callback and this coroutine share, so it stays alive for whichever of them ends
  // last.
  auto result = std::make_shared<ChatCreateRoomResult>();
  dialog->addButton(L::pair(QStringLiteral("Zrušit"), QStringLiteral("Cancel")),
                    QStringLiteral("text"), [guard] {
                      if (guard) guard->finish(std::nullopt);
                    });
  QPushButton* create =
      dialog->addButton(L::pair(QStringLiteral("Vytvořit"), QStringLiteral("Create")), QString(),
                        [guard, name, privateChoice, ticked, result] {
                          // The name is checked here as well as through the button's enabled
                          // state, so the rule does not depend on the button alone.
                          if (!guard || name->text().trimmed().isEmpty()) return;
                          *result = {name->text().trimmed(),
                                     privateChoice->isChecked() ? QStringLiteral("private")
                                                                : QStringLiteral("public"),
                                     *ticked};
                          // Comes after the record is filled, because finishing the dialog lets
                          // the waiting coroutine go on and read it.
                          guard->finish(QVariant(true));
                        });
  create->setObjectName(QStringLiteral("createButton"));
  create->setEnabled(false);
  // The counter shows the raw length, which is what the field's limit applies to, while the button
  // looks at the trimmed text. Example: three spaces give 3/50 and a disabled button; "Ab" with a
  // space on each side gives 4/50 and an enabled one, and the room is named "Ab".
  QObject::connect(name, &QLineEdit::textChanged, create, [create, counter](const QString& text) {
    create->setEnabled(!text.trimmed().isEmpty());
    counter->setText(QStringLiteral("%1/50").arg(text.size()));
  });
  dialog->setInitialFocus(name);
  dialog->open();
  const std::optional<QVariant> answer = co_await dialog->result();
  if (!answer || !answer->isValid()) co_return std::nullopt;
  co_return *result;
}

// Sets only the chat holder; the empty callbacks get their defaults in the constructor. Throws
// std::logic_error when there is no registry.
ChatRoomsScreen::Services ChatRoomsScreen::Services::fromRegistry() {
  AppProviderRegistry* registry = AppProviderRegistry::instance();
  if (!registry) throw std::logic_error("ChatRoomsScreen: no registry");
  Services s;
  s.chat = registry->read<ChatProvider>();
  return s;
}

// The name is percent-encoded so that it stays a single path segment. Example: "a/b" becomes
// /home/chat/a%2Fb, where a bare slash would split it in two. The encoded bytes are plain ASCII,
// so reading them as Latin-1 loses nothing.
QString ChatRoomsScreen::roomLocation(const QString& room) {
  return QStringLiteral("/home/chat/") + QString::fromLatin1(QUrl::toPercentEncoding(room));
}

ChatRoomsScreen::ChatRoomsScreen(Services services, QWidget* parent)
    : QWidget(parent), _services(std::move(services)), _chat(_services.chat) {
  setObjectName(QStringLiteral("ChatRoomsScreen"));
  // Callbacks given by the caller are kept and only the empty ones are filled, because the methods
  // call them without a test.
  if (!_services.push) {
    _services.push = [](const QString& location, std::any extra) {
      pushTo(location, std::move(extra));
    };
  }
  if (!_services.pickPerson) _services.pickPerson = showChatNewDmDialog;
  if (!_services.createRoomDialog) _services.createRoomDialog = showChatCreateRoomDialog;
  if (!_services.invite) _services.invite = showChatInviteDialog;
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  auto* bar = new QHBoxLayout;
  bar->addWidget(new BackButton(this));
  auto* title = new QLabel(QStringLiteral("Chat"), this);
  title->setFont(Theme::font(TextStyle::TitleLarge));
  bar->addWidget(title, 1);
  _newRoom = new QToolButton(this);
  _newRoom->setObjectName(QStringLiteral("newRoomButton"));
  connect(_newRoom, &QToolButton::clicked, this, [this] {
    spawn(createRoom(), QStringLiteral("ChatRoomsScreen.createRoom"), ErrorKind::caught);
  });
  bar->addWidget(_newRoom);
  column->addLayout(bar);

  auto* dmHeader = new QHBoxLayout;
  _dmHeading = new QLabel(this);
  dmHeader->addWidget(_dmHeading, 1);
  _newDm = new QToolButton(this);
  _newDm->setObjectName(QStringLiteral("newConversationButton"));
  connect(_newDm, &QToolButton::clicked, this, [this] {
    spawn(startNewConversation(), QStringLiteral("ChatRoomsScreen.newConversation"),
          ErrorKind::caught);
  });
  dmHeader->addWidget(_newDm);
  column->addLayout(dmHeader);
  _dmRows = new QWidget(this);
  _dmLayout = new QVBoxLayout(_dmRows);
  column->addWidget(_dmRows);
  auto* divider = new QFrame(this);
  divider->setFrameShape(QFrame::HLine);
  column->addWidget(divider);
  _roomsHeading = new QLabel(this);
  column->addWidget(_roomsHeading);
  _roomRows = new QWidget(this);
  _roomLayout = new QVBoxLayout(_roomRows);
  column->addWidget(_roomRows);
  column->addStretch(1);

  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* page = new AdaptivePage(content, AdaptivePage::kListWidth);
  page->setSafeArea(true);
  scroll->setWidget(page);
  // Pulling down reloads the room list only.
  auto* refresh = new PullToRefresh(scroll, this);
  // The refresh callback captures a guarded pointer to the holder and not the page, so it needs
  // nothing from the page and does nothing once the holder is gone.
  QPointer<ChatProvider> chat = _chat;
  refresh->setOnRefresh([chat]() -> QCoro::Task<void> {
    if (chat) co_await chat->loadRooms();
  });
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(refresh);

  // The signal is connected before the requests start, so that no change they announce is missed.
  // The layouts and buttons must all exist by this point, since a change announced at once would
  // run _rebuild() straight away.
  if (_chat) {
    connect(_chat, &ChangeNotifier::changed, this, &ChatRoomsScreen::_rebuild);
    spawn(_chat->pollPeople(), QStringLiteral("ChatProvider.pollPeople"), ErrorKind::caught);
    spawn(_chat->pollUnread(), QStringLiteral("ChatProvider.pollUnread"), ErrorKind::caught);
    spawn(_chat->loadRooms(), QStringLiteral("ChatProvider.loadRooms"), ErrorKind::caught);
  }
  // The rows draw their icons in the scheme's colours too.
  connect(&Theme::instance(), &Theme::changed, this, [this] {
    _recolour();
    _rebuild();
  });
  // The headings and buttons were made without texts or icons; these calls fill them in for the
  // first time, using the same code as later theme and language changes.
  _recolour();
  _retranslate();
  _rebuild();
}

// The first show asks for nothing, because the constructor has already started these requests;
// _shownBefore tells the two cases apart. The people list is not polled again here.
void ChatRoomsScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Shown again, as when a conversation opened from here is closed: what was read there and what
  // came meanwhile changes the rows, so the list and the unread counts are asked again.
  if (_shownBefore && _chat) {
    spawn(_chat->pollUnread(), QStringLiteral("ChatProvider.pollUnread"), ErrorKind::caught);
    spawn(_chat->loadRooms(), QStringLiteral("ChatProvider.loadRooms"), ErrorKind::caught);
  }
  _shownBefore = true;
}

// The rows hold translated texts of their own, such as the message counts, so they are rebuilt
// along with the headings.
void ChatRoomsScreen::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) {
    _retranslate();
    _rebuild();
  }
  QWidget::changeEvent(event);
}

// Covers only the texts that outlive a rebuild; those inside the rows are set in _rebuild(). The
// accessible names are copied from the tooltips and so must be set after them.
void ChatRoomsScreen::_retranslate() {
  _dmHeading->setText(L::pair(QStringLiteral("Přímé zprávy"), QStringLiteral("Direct messages")));
  _roomsHeading->setText(L::pair(QStringLiteral("Místnosti"), QStringLiteral("Rooms")));
  _newRoom->setToolTip(L::pair(QStringLiteral("Nová místnost"), QStringLiteral("New room")));
  _newRoom->setAccessibleName(_newRoom->toolTip());
  _newDm->setToolTip(
      L::pair(QStringLiteral("Nová konverzace"), QStringLiteral("New conversation")));
  _newDm->setAccessibleName(_newDm->toolTip());
}

// Draws just the two fixed add buttons. An icon is a finished picture in one colour, so a new
// scheme needs new icons.
void ChatRoomsScreen::_recolour() {
  const QColor icon = buttonContentColor(ButtonKind::icon, Theme::instance().colors());
  _newRoom->setIcon(makeMaterialIcon(u"add", icon));
  _newDm->setIcon(makeMaterialIcon(u"add", icon));
}

// A direct conversation is a room whose id is made from both persons' ids, so nothing opens while
// one's own id is unknown. The nickname goes along as the title, because the location carries only
// the room id.
void ChatRoomsScreen::openPerson(const ChatPerson& person) {
  if (!_chat || !_chat->myPersonId()) return;
  const QString room = dmRoomId(*_chat->myPersonId(), person.nId);
  _services.push(roomLocation(room), QVariantMap{{QStringLiteral("title"), person.sNickname}});
}

QCoro::Task<void> ChatRoomsScreen::startNewConversation() {
  QPointer<ChatRoomsScreen> self(this);
  // Checked before the dialog opens, so that nobody is asked to pick a person who could not be
  // opened. openPerson() checks again, as the id may have changed during the wait.
  if (!_chat || !_chat->myPersonId()) co_return;
  const std::optional<ChatPerson> person = co_await _services.pickPerson(this, _chat->people());
  // The page may have been closed while the dialog was open, so this test has to come before any
  // use of its members.
  if (!isMounted(self) || !person) co_return;
  openPerson(*person);
}

// Asks for the new room's details and has the holder create it. On success the page does nothing
// itself; its rows change when the holder next emits changed.
QCoro::Task<void> ChatRoomsScreen::createRoom() {
  QPointer<ChatRoomsScreen> self(this);
  if (!_chat) co_return;
  const std::optional<ChatCreateRoomResult> result =
      co_await _services.createRoomDialog(this, _chat->people());
  if (!isMounted(self) || !result) co_return;
  std::exception_ptr failure;
  try {
    co_await _chat->createRoom(result->inviteeIds, result->name, result->visibility);
  } catch (const std::exception&) {
    // The exception is kept and shown only after the mounted check, since the snack bar needs a
    // living page. Anything not derived from std::exception is not caught and leaves the
    // coroutine.
    failure = std::current_exception();
  }
  if (isMounted(self) && failure) showNetworkSnackBar(this, failure);
}

// The room name is taken by value, because the row it came from can be rebuilt while the dialog or
// the request is pending. Unlike addMember() on the members page, this offers everyone the holder
// knows, without filtering out present members.
QCoro::Task<void> ChatRoomsScreen::inviteToRoom(QString room) {
  QPointer<ChatRoomsScreen> self(this);
  if (!_chat) co_return;
  const std::optional<QList<qint64>> ids = co_await _services.invite(this, _chat->people());
  // Dismissing the dialog and choosing nobody are treated alike: no request is sent.
  if (!isMounted(self) || !ids || ids->isEmpty()) co_return;
  std::exception_ptr failure;
  try {
    co_await _chat->inviteToRoom(*ids, room);
  } catch (const std::exception&) {
    failure = std::current_exception();
  }
  if (isMounted(self) && failure) showNetworkSnackBar(this, failure);
}

// Redraws both lists from the holder's present state. The contacts are drawn in any case, while
// the rooms part shows exactly one of four states, recorded in _roomsState. Without a holder the
// page keeps what it has.
void ChatRoomsScreen::_rebuild() {
  if (!_chat) return;
  const ColorScheme& colors = Theme::instance().colors();
  const std::optional<qint64> me = _chat->myPersonId();
  clearChatRows(_dmLayout);
  const QList<ChatPerson> contacts = _chat->dmContacts();
  for (const ChatPerson& person : contacts) {
    // The room id needs both persons' ids. While one's own is unknown the contact is still listed,
    // but its row gets no tap action and no unread badge.
    const std::optional<QString> room =
        me ? std::optional<QString>(dmRoomId(*me, person.nId)) : std::nullopt;
    std::function<void()> tap;
    // The person is captured by value, as the contact list is local to this method and the tap
    // comes later.
    if (room) tap = [this, person] { openPerson(person); };
    auto* row = new ChatTapRow(tap, _dmRows);
    row->setObjectName(QStringLiteral("dm_%1").arg(person.nId));
    auto* line = new QHBoxLayout(row);
    line->addWidget(makeChatAvatar(person.sNickname, row));
    auto* texts = new QVBoxLayout;
    auto* name = new QLabel(person.sNickname, row);
    name->setTextFormat(Qt::PlainText);
    texts->addWidget(name);
    if (person.online()) texts->addWidget(new QLabel(QStringLiteral("Online"), row));
    line->addLayout(texts, 1);
    const qint64 unread = room ? _chat->unreadFor(*room) : 0;
    if (unread >= 1) line->addWidget(chatBadge(unread, row));
    _dmLayout->addWidget(row);
  }
  if (contacts.isEmpty()) {
    auto* empty = new QLabel(noMessagesText(), _dmRows);
    empty->setObjectName(QStringLiteral("dmEmpty"));
    empty->setProperty("role", "secondary");
    _dmLayout->addWidget(empty);
  }

  clearChatRows(_roomLayout);
  const QList<ChatRoomSummary> rooms = _chat->roomSummaries();
  // The order of these branches sets what wins. The ring shows only while there are no rooms to
  // show, so a refresh over four rooms keeps their rows. An error comes before the rooms, so with
  // four rooms and an error only the error text is drawn.
  if (_chat->isLoadingRooms() && rooms.isEmpty()) {
    _roomsState = QStringLiteral("loading");
    _roomLayout->addWidget(new ProgressRing(40, _roomRows), 0, Qt::AlignCenter);
  } else if (_chat->roomsError()) {
    _roomsState = QStringLiteral("error");
    auto* error = new QLabel(*_chat->roomsError(), _roomRows);
    error->setObjectName(QStringLiteral("roomsError"));
    // Plain text here, and for the names in the rows, keeps characters such as < from being read
    // as markup.
    error->setTextFormat(Qt::PlainText);
    error->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(colors.error)));
    _roomLayout->addWidget(error);
  } else if (!rooms.isEmpty()) {
    _roomsState = QStringLiteral("rooms");
    for (const ChatRoomSummary& summary : rooms) {
      // A copy for the callbacks below, which run after the local list of rooms is gone.
      const QString roomName = summary.sRoom;
      // No title is sent along, unlike for a direct conversation: here the location already holds
      // the room's name.
      auto* row = new ChatTapRow([this, roomName] { _services.push(roomLocation(roomName), {}); },
                                 _roomRows);
      row->setObjectName(QStringLiteral("room_") + roomName);
      auto* line = new QHBoxLayout(row);
      auto* icon = new QLabel(row);
      icon->setPixmap(
          materialIconPixmap(summary.isPrivate() ? u"lock" : u"tag", 24, colors.onSurface));
      line->addWidget(icon);
      auto* texts = new QVBoxLayout;
      auto* name = new QLabel(roomName, row);
      name->setTextFormat(Qt::PlainText);
      texts->addWidget(name);
      auto* count = new QLabel(l10n().chatRoomMessageCount(static_cast<int>(summary.cCount)), row);
      count->setObjectName(QStringLiteral("count"));
      texts->addWidget(count);
      line->addLayout(texts, 1);
      const qint64 unread = _chat->unreadFor(roomName);
      if (unread > 0) line->addWidget(chatBadge(unread, row));
      line->addSpacing(4);
      // The invite button appears only in private rooms that one created oneself. Both ids are
      // tested for presence before they are compared, so an unknown creator or an unknown own id
      // gives no button. Example: creator 5 and own id 5 in a private room show it; the same ids
      // in a public room do not.
      if (summary.isPrivate() && summary.nCreatorId && me && *summary.nCreatorId == *me) {
        auto* invite = new QToolButton(row);
        invite->setObjectName(QStringLiteral("inviteButton"));
        invite->setIcon(
            makeMaterialIcon(u"person_add", buttonContentColor(ButtonKind::icon, colors)));
        invite->setToolTip(L::pair(QStringLiteral("Pozvat"), QStringLiteral("Invite")));
        invite->setAccessibleName(invite->toolTip());
        connect(invite, &QToolButton::clicked, this, [this, roomName] {
          spawn(inviteToRoom(roomName), QStringLiteral("ChatRoomsScreen.invite"),
                ErrorKind::caught);
        });
        line->addWidget(invite);
      }
      _roomLayout->addWidget(row);
    }
  } else {
    // Reached only when there are no rooms, no error and no load under way, so the hint does not
    // flash up during the first load.
    _roomsState = QStringLiteral("empty");
    auto* empty =
        new QLabel(L::pair(QStringLiteral("Zatím žádné místnosti. Založte novou tlačítkem +."),
                           QStringLiteral("No rooms yet. Create one with the + button.")),
                   _roomRows);
    empty->setObjectName(QStringLiteral("roomsEmpty"));
    empty->setProperty("role", "secondary");
    _roomLayout->addWidget(empty);
  }
}
