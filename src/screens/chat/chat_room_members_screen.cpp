/*
 * Draws the members of one chat room and carries out the changes to them, and also holds the
 * invite dialog. load() fetches the list into _members, and _rebuild() draws the page from
 * _members, _error and _loading, so new state shows only after a _rebuild(). removeMember() and
 * addMember() take the same path: ask in a dialog, send the request through the chat holder, then
 * show a snack bar on failure or load() again on success. Leaving the room oneself ends by closing
 * pages instead. These coroutines can outlast the page, so after a wait they check that it is
 * still there before touching it.
 */
#include "screens/chat/chat_room_members_screen.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "navigation/app_navigator.h"
#include "providers/chat_provider.h"
#include "utils/error_kind.h"
#include "utils/error_utils.h"
#include "utils/spawn.h"
#include "widgets/chat/chat_avatar.h"
#include "widgets/chat/chat_person_checklist.h"
#include "widgets/common/adaptive_page.h"
#include "widgets/common/dialogs.h"
#include "widgets/common/icons.h"
#include "widgets/common/network_snack_bar.h"
#include "widgets/common/page_title_bar.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/theme.h"

namespace {

// The default for Services::confirm. `self` picks the leaving texts, which do not use the
// nickname; otherwise the nickname goes into the question. The strings are taken by value because
// a coroutine may run on after its caller's arguments are gone.
QCoro::Task<std::optional<bool>> confirmRemoval(QWidget* context, bool self, QString nickname) {
  using L = AppLocalizations;
  ConfirmDialogOptions options;
  options.title =
      self ? L::pair(QStringLiteral("Opustit místnost?"), QStringLiteral("Leave this room?"))
           : L::pair(QStringLiteral("Odebrat z místnosti?"), QStringLiteral("Remove from room?"));
  options.message =
      self ? L::pair(QStringLiteral("Opravdu chceš opustit tuhle místnost?"),
                     QStringLiteral("Are you sure you want to leave this room?"))
           : L::pair(QStringLiteral("Opravdu chceš odebrat ") + nickname +
                         QStringLiteral(" z téhle místnosti?"),
                     QStringLiteral("Remove ") + nickname + QStringLiteral(" from this room?"));
  options.confirmLabel =
      self ? L::pair(QStringLiteral("Opustit místnost"), QStringLiteral("Leave room"))
           : L::pair(QStringLiteral("Odebrat"), QStringLiteral("Remove"));
  co_return co_await showConfirmDialog(context, std::move(options));
}

}  // namespace

QCoro::Task<std::optional<QList<qint64>>> showChatInviteDialog(QWidget* context,
                                                               QList<ChatPerson> people) {
  using L = AppLocalizations;
  auto* dialog = new DialogOverlay(context);
  dialog->setObjectName(QStringLiteral("chatInviteDialog"));
  dialog->setTitle(L::pair(QStringLiteral("Pozvat"), QStringLiteral("Invite")));
  const ChatPersonChecklist checklist = makeChatPersonChecklist(people, 300);
  // A shared handle, not a copy of the ids: the callbacks below read through it what is ticked at
  // the time they run.
  auto ticked = checklist.ticked;
  // The button callbacks hold the dialog through this guard, so a click that comes after the
  // dialog is gone does nothing.
  QPointer<DialogOverlay> guard(dialog);
  dialog->body()->addWidget(checklist.view);
  dialog->addButton(L::pair(QStringLiteral("Zrušit"), QStringLiteral("Cancel")),
                    QStringLiteral("text"), [guard] {
                      if (guard) guard->finish(std::nullopt);
                    });
  QPushButton* inviteButton = dialog->addButton(
      L::pair(QStringLiteral("Pozvat"), QStringLiteral("Invite")), QString(), [guard, ticked] {
        // An empty choice never leaves the dialog as an answer; the button is disabled then too,
        // so this is a second check of the same rule.
        if (guard && !ticked->isEmpty()) {
          guard->finish(QVariant::fromValue(*ticked));
        }
      });
  inviteButton->setObjectName(QStringLiteral("inviteButton"));
  // Nothing is ticked at the start, and the toggles below only report changes, so the first state
  // has to be set by hand.
  inviteButton->setEnabled(false);
  for (QCheckBox* box : checklist.boxes) {
    // Qt calls slots in the order they were connected, so this reads the right state only if the
    // checklist's own update of the ticked list was connected earlier, inside
    // makeChatPersonChecklist.
    QObject::connect(box, &QCheckBox::toggled, inviteButton,
                     [inviteButton, ticked] { inviteButton->setEnabled(!ticked->isEmpty()); });
  }
  dialog->open();
  const std::optional<QVariant> answer = co_await dialog->result();
  // Cancel finishes with no value, which ends here. The type read below must stay the one stored
  // by the Invite button, QList<qint64>, or the conversion gives an empty list.
  if (!answer || !answer->isValid()) co_return std::nullopt;
  co_return answer->value<QList<qint64>>();
}

// _chat is read from the member _services, not from the parameter, which has been moved from by
// then. This works because _services is declared before _chat and so is initialised first.
ChatRoomMembersScreen::ChatRoomMembersScreen(Services services, QString room,
                                             std::optional<QString> title, QWidget* parent)
    : QWidget(parent),
      _services(std::move(services)),
      _chat(_services.chat),
      _room(std::move(room)),
      _titleText(std::move(title)) {
  setObjectName(QStringLiteral("ChatRoomMembersScreen"));
  // The three callbacks are filled in when the caller left them empty, since the methods below
  // call them without a test and an empty std::function throws when called.
  if (!_services.popPages) {
    _services.popPages = [](int count) {
      AppNavigator* navigator = appNavigatorKey();
      // The navigator can be null, in which case no page is closed.
      for (int i = 0; navigator && i < count; ++i) navigator->maybePop();
    };
  }
  if (!_services.invite) _services.invite = showChatInviteDialog;
  if (!_services.confirm) _services.confirm = confirmRemoval;
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  const PageTitleBar top = makePageTitleBar(this);
  auto* bar = top.bar;
  _title = top.title;
  _title->setObjectName(QStringLiteral("title"));
  _title->setText(_titleText.value_or(
      AppLocalizations::pair(QStringLiteral("Účastníci"), QStringLiteral("Members"))));
  _add = new QToolButton(this);
  _add->setObjectName(QStringLiteral("addMemberAction"));
  _add->setIcon(makeMaterialIcon(u"person_add", Theme::instance().colors().onSurface));
  _add->setToolTip(
      AppLocalizations::pair(QStringLiteral("Přidat účastníka"), QStringLiteral("Add member")));
  _add->setAccessibleName(_add->toolTip());
  connect(_add, &QToolButton::clicked, this, [this] {
    spawn(addMember(), QStringLiteral("ChatRoomMembersScreen.add"), ErrorKind::caught);
  });
  bar->addWidget(_add);
  column->addLayout(bar);

  _body = new QStackedWidget(this);
  _progress = new QWidget(this);
  auto* progressLayout = new QVBoxLayout(_progress);
  progressLayout->addWidget(new ProgressRing(40, _progress), 0, Qt::AlignCenter);
  _errorLabel = new QLabel(this);
  _errorLabel->setObjectName(QStringLiteral("errorText"));
  // Plain text, so that characters such as < in a message are shown as they are and not read as
  // markup.
  _errorLabel->setTextFormat(Qt::PlainText);
  _errorLabel->setWordWrap(true);
  _errorLabel->setStyleSheet(
      QStringLiteral("color: %1;").arg(Theme::css(Theme::instance().colors().error)));
  _errorLabel->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  _rows = new QWidget;
  _rowsLayout = new QVBoxLayout(_rows);
  // This stretch stays the last item for the life of the page: it keeps a short list at the top,
  // and _rebuild() counts on it when it clears and inserts rows.
  _rowsLayout->addStretch(1);
  scroll->setWidget(_rows);
  // The order matters: _rebuild() picks the list by its index, 2, because the scroll area is not
  // kept in a field.
  _body->addWidget(_progress);
  _body->addWidget(_errorLabel);
  _body->addWidget(scroll);
  column->addWidget(_body, 1);
  auto* page = new AdaptivePage(content, AdaptivePage::kListWidth, this);
  page->setSafeArea(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(page);
  // Draws the progress ring at once, since _loading starts as true and there is no list yet.
  _rebuild();
  spawn(load(), QStringLiteral("ChatRoomMembersScreen.load"), ErrorKind::caught);
}

// The answer comes from the loaded list, so it is false until the first load succeeds and while
// one's own id is unknown.
bool ChatRoomMembersScreen::amCreator() const {
  const std::optional<qint64> me = _chat ? _chat->myPersonId() : std::nullopt;
  if (!me || !_members) return false;
  return std::any_of(_members->begin(), _members->end(),
                     [&](const ChatRoomMember& m) { return m.nId == *me && m.bCreator; });
}

// The creator test comes first and so wins over all else. Example: with creator 5 and members 7
// and 8, person 5 may remove 7 and 8 but not 5, while person 7 may remove only 7.
bool ChatRoomMembersScreen::canRemove(const ChatRoomMember& member) const {
  if (member.bCreator) return false;
  const std::optional<qint64> me = _chat ? _chat->myPersonId() : std::nullopt;
  return amCreator() || (me && member.nId == *me);
}

// Runs once from the constructor and again after each successful change. The old list stays in
// _members during a reload, so its rows remain on screen and the ring shows only on the first
// load.
QCoro::Task<void> ChatRoomMembersScreen::load() {
  QPointer<ChatRoomMembersScreen> self(this);
  if (!_chat) co_return;
  _loading = true;
  _error.reset();
  _rebuild();
  std::optional<QString> failure;
  std::optional<QList<ChatRoomMember>> loaded;
  try {
    loaded = co_await _chat->fetchRoomMembers(_room);
  } catch (const std::exception&) {
    failure = describeError(std::current_exception());
  }
  if (!isMounted(self)) co_return;
  // A failed reload leaves the earlier list in place; only a successful one replaces it.
  if (loaded) _members = std::move(loaded);
  _error = failure;
  _loading = false;
  _rebuild();
}

// Takes the member by value, because load() replaces the list it came from while this coroutine
// may still be waiting.
QCoro::Task<void> ChatRoomMembersScreen::removeMember(ChatRoomMember member) {
  QPointer<ChatRoomMembersScreen> self(this);
  if (!_chat) co_return;
  // An unknown own id compares as unequal, so the action is then treated as removing someone else.
  const bool isSelf = _chat->myPersonId() == member.nId;
  const std::optional<bool> yes = co_await _services.confirm(this, isSelf, member.sNickname);
  // A dismissed dialog gives no answer and a refusal gives false; both stop here, before any
  // request is sent.
  if (!isMounted(self) || !yes || !*yes) co_return;
  std::exception_ptr failure;
  try {
    co_await _chat->kickFromRoom(member.nId, _room);
  } catch (const std::exception&) {
    failure = std::current_exception();
  }
  if (!isMounted(self)) co_return;
  if (failure) {
    showNetworkSnackBar(this, failure);
    co_return;
  }
  if (isSelf) {
    // Two pages: this one and the conversation under it, whose room has just been left. The method
    // returns straight after, with no reload, as this page may be on its way out.
    _services.popPages(2);
    co_return;
  }
  co_await load();
}

// Offers the people who are not yet in the room. Example: with people 3, 5 and 8 and member 5 the
// dialog gets 3 and 8. Before a list has loaded nobody is left out.
QCoro::Task<void> ChatRoomMembersScreen::addMember() {
  QPointer<ChatRoomMembersScreen> self(this);
  if (!_chat) co_return;
  QSet<qint64> present;
  if (_members) {
    for (const ChatRoomMember& m : *_members) present.insert(m.nId);
  }
  QList<ChatPerson> candidates;
  for (const ChatPerson& p : _chat->people()) {
    if (!present.contains(p.nId)) candidates << p;
  }
  const std::optional<QList<qint64>> ids = co_await _services.invite(this, candidates);
  if (!isMounted(self) || !ids || ids->isEmpty()) co_return;
  std::exception_ptr failure;
  try {
    co_await _chat->inviteToRoom(*ids, _room);
  } catch (const std::exception&) {
    failure = std::current_exception();
  }
  if (!isMounted(self)) co_return;
  if (failure) {
    showNetworkSnackBar(this, failure);
    co_return;
  }
  co_await load();
}

// Finds the button by the object name that _rebuild() gives it, so the two name patterns must stay
// the same. Returns null when the row has no button.
QToolButton* ChatRoomMembersScreen::removeButton(qint64 personId) const {
  return _rows->findChild<QToolButton*>(QStringLiteral("remove_%1").arg(personId));
}

QString ChatRoomMembersScreen::subtitleOf(qint64 personId) const {
  const auto* label = _rows->findChild<QLabel*>(QStringLiteral("subtitle_%1").arg(personId));
  return label ? label->text() : QString();
}

// Redraws the whole page from its state. The ring and the error text take the page over only while
// there is no list; once one has loaded, the list stays visible through reloads and failed
// reloads.
void ChatRoomMembersScreen::_rebuild() {
  _add->setVisible(amCreator());
  if (_loading && !_members) {
    _body->setCurrentWidget(_progress);
    return;
  }
  if (!_members && _error) {
    _errorLabel->setText(*_error);
    _body->setCurrentWidget(_errorLabel);
    return;
  }
  _body->setCurrentIndex(2);
  // Stops at one item to spare the trailing stretch. Widgets go through deleteLater because a
  // rebuild may come from a click on a button in one of these rows; the layout item itself belongs
  // to the caller after takeAt.
  while (_rowsLayout->count() > 1) {
    QLayoutItem* item = _rowsLayout->takeAt(0);
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  const std::optional<qint64> me = _chat ? _chat->myPersonId() : std::nullopt;
  int at = 0;
  for (const ChatRoomMember& member : _members.value_or(QList<ChatRoomMember>())) {
    auto* row = new QWidget(_rows);
    auto* line = new QHBoxLayout(row);
    line->addWidget(makeChatAvatar(member.sNickname, row));
    auto* texts = new QVBoxLayout;
    auto* name = new QLabel(member.sNickname, row);
    name->setTextFormat(Qt::PlainText);
    texts->addWidget(name);
    QStringList parts;
    if (member.bCreator)
      parts << AppLocalizations::pair(QStringLiteral("Zakladatel"), QStringLiteral("Creator"));
    // The parts are joined with a dot, as in "Creator · Online"; with neither the subtitle is
    // empty.
    if (member.online()) parts << QStringLiteral("Online");
    auto* subtitle = new QLabel(parts.join(QStringLiteral(" · ")), row);
    subtitle->setObjectName(QStringLiteral("subtitle_%1").arg(member.nId));
    subtitle->setProperty("role", "secondary");
    texts->addWidget(subtitle);
    line->addLayout(texts, 1);
    if (canRemove(member)) {
      const bool mine = me && member.nId == *me;
      auto* remove = new QToolButton(row);
      remove->setObjectName(QStringLiteral("remove_%1").arg(member.nId));
      remove->setIcon(makeMaterialIcon(mine ? u"logout" : u"person_remove",
                                       Theme::instance().colors().onSurface));
      remove->setToolTip(
          mine ? AppLocalizations::pair(QStringLiteral("Opustit místnost"),
                                        QStringLiteral("Leave room"))
               : AppLocalizations::pair(QStringLiteral("Odebrat"), QStringLiteral("Remove")));
      remove->setAccessibleName(remove->toolTip());
      // The member is captured by value, since the loop runs over a temporary copy of the list
      // that is gone when the button is clicked.
      connect(remove, &QToolButton::clicked, this, [this, member] {
        spawn(removeMember(member), QStringLiteral("ChatRoomMembersScreen.remove"),
              ErrorKind::caught);
      });
      line->addWidget(remove);
    }
    // Counting up from 0 keeps the members in the order of the list, with each row placed before
    // the stretch.
    _rowsLayout->insertWidget(at++, row);
  }
}
