/*
 * Runs a polls page from three pieces of state: the polls last read, a loading flag and an error
 * text. load() and the close and delete coroutines change that state and then call _rebuild(),
 * which fills the model and picks the visible page. A row's button or a context menu request goes
 * through tileMenu() and _onMenu() and ends in a spawned coroutine. Those coroutines hold a
 * QPointer to the screen and check it after waiting, because the page can be destroyed meanwhile.
 */
#include "screens/polls/polls_screen.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <stdexcept>

#include "l10n/app_localizations.h"
#include "navigation/app_navigator.h"
#include "navigation/page_result.h"
#include "providers/auth/auth_provider.h"
#include "registry/app_provider_registry.h"
#include "screens/polls/poll_form_screen.h"
#include "services/api/api_service.h"
#include "utils/spawn.h"
#include "widgets/common/dialogs.h"
#include "widgets/common/icons.h"
#include "widgets/common/page_title_bar.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/pull_to_refresh.h"
#include "widgets/common/theme.h"
#include "widgets/polls/poll_list.h"

namespace {

QString pollsText(const char* cs, const char* en) {
  return AppLocalizations::pair(QString::fromUtf8(cs), QString::fromUtf8(en));
}

// Walks up from the widget itself to the nearest AppNavigator, so a nested navigator wins over the
// one from appNavigatorKey(), which is used when no ancestor is a navigator.
AppNavigator* pollsNavigatorOf(QWidget* widget) {
  for (QWidget* w = widget; w; w = w->parentWidget()) {
    if (auto* navigator = qobject_cast<AppNavigator*>(w)) return navigator;
  }
  return appNavigatorKey();
}

// The refresh button's icon in the current scheme's colour (icons are pixmaps: a switch of scheme
// needs a new one).
QIcon pollsRefreshIcon() {
  return makeMaterialIcon(QStringLiteral("refresh"), Theme::instance().colors().onSurfaceVariant);
}

}  // namespace

// The role is kept as a function, not as a value, so each _rebuild() asks again and follows a
// change of account. The lambda holds a plain pointer: the AuthProvider has to outlive the screen.
PollsScreen::Services PollsScreen::Services::fromRegistry() {
  AppProviderRegistry* registry = AppProviderRegistry::instance();
  if (!registry) throw std::logic_error("PollsScreen: no registry");
  Services s;
  s.api = registry->read<ApiService>();
  AuthProvider* auth = registry->read<AuthProvider>();
  s.isManager = [auth] { return auth->isManager(); };
  return s;
}

// An open poll with 0 votes gives edit, close, delete; an open one with 3 votes gives close,
// delete; a closed one gives delete alone, whatever its votes.
QStringList PollsScreen::menuValuesFor(const Poll& poll) {
  QStringList values;
  if (!poll.bClosed && poll.totalVotes() == 0) values << QStringLiteral("edit");
  if (!poll.bClosed) values << QStringLiteral("close");
  values << QStringLiteral("delete");
  return values;
}

PollsScreen::PollsScreen(Services services, QWidget* parent)
    : QWidget(parent), _services(std::move(services)) {
  setObjectName(QStringLiteral("PollsScreen"));
  // Defaults fill only the functions left empty, so a caller's own openForm or confirm stays in
  // place.
  if (!_services.openForm) {
    _services.openForm = [](QWidget* screen, std::optional<Poll> poll) -> QCoro::Task<bool> {
      PollFormScreen::Services formServices;
      formServices.api = AppProviderRegistry::lookup<ApiService>();
      // The cast gives both branches one type: the two form classes are different pointer types,
      // and the conditional operator needs a common one.
      QWidget* form = poll ? static_cast<QWidget*>(new PollEditScreen(*poll, formServices))
                           : new PollCreateScreen(formServices);
      AppNavigator* navigator = pollsNavigatorOf(screen);
      // The form has no parent yet, so without a navigator to take it, it must be deleted here.
      if (!navigator) {
        delete form;
        co_return false;
      }
      // A form left without a result gives no value, which counts as not saved, so openForm()
      // skips the reload.
      const std::optional<bool> saved = co_await pushForResult<bool>(navigator, form);
      co_return saved.value_or(false);
    };
  }
  if (!_services.confirm) {
    _services.confirm = [](QWidget* screen, ConfirmDialogOptions options) {
      return showConfirmDialog(screen, std::move(options));
    };
  }

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  const PageTitleBar top = makePageTitleBar(this);
  auto* bar = top.bar;
  _title = top.title;
  _refresh = new QToolButton(this);
  _refresh->setObjectName(QStringLiteral("refresh"));
  _refresh->setAutoRaise(true);
  connect(_refresh, &QToolButton::clicked, this,
          [this] { spawn(load(), QStringLiteral("PollsScreen.load"), ErrorKind::caught); });
  bar->addWidget(_refresh);
  layout->addLayout(bar);
  // The button is the connection's context, so the connection ends with it and the captured
  // pointer is not used after its deletion.
  connect(&Theme::instance(), &Theme::changed, _refresh,
          [refresh = _refresh] { refresh->setIcon(pollsRefreshIcon()); });

  _body = new QStackedWidget(this);
  _loadingPage = new QWidget(_body);
  {
    auto* column = new QVBoxLayout(_loadingPage);
    auto* progress = new ProgressRing(40, _loadingPage);
    column->addStretch();
    column->addWidget(progress, 0, Qt::AlignCenter);
    column->addStretch();
  }
  _errorPage = new QWidget(_body);
  {
    auto* column = new QVBoxLayout(_errorPage);
    _errorText = new QLabel(_errorPage);
    _errorText->setAlignment(Qt::AlignCenter);
    _retry = new QPushButton(_errorPage);
    _retry->setProperty("variant", QStringLiteral("filled"));
    connect(_retry, &QPushButton::clicked, this,
            [this] { spawn(load(), QStringLiteral("PollsScreen.load"), ErrorKind::caught); });
    column->addStretch();
    column->addWidget(_errorText);
    column->addWidget(_retry, 0, Qt::AlignCenter);
    column->addStretch();
  }
  _emptyText = new QLabel(_body);
  _emptyText->setAlignment(Qt::AlignCenter);
  _listView = new QListView;
  _listView->setObjectName(QStringLiteral("pollList"));
  _listView->setFrameShape(QFrame::NoFrame);
  // The view measures one row and uses that size for the rest, so the delegate must keep all rows
  // equally high.
  _listView->setUniformItemSizes(true);
  _listView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  _listView->setMouseTracking(true);
  _listView->setContextMenuPolicy(Qt::CustomContextMenu);
  _model = new PollListModel(_listView);
  _listView->setModel(_model);
  // The delegate reports its button's rectangle in viewport coordinates; the guarded pointer is
  // needed to map it to the screen, and the menu opens at the button's lower left corner.
  QPointer<QListView> view(_listView);
  _listView->setItemDelegate(new PollRowDelegate(
      [this, view](int row, const QRect& button) {
        if (view) _popupMenu(row, view->viewport()->mapToGlobal(button.bottomLeft()));
      },
      _listView));
  // A request may hit no row, as below the last one. The current row then stands in, and with no
  // current row nothing opens. The menu appears at the row's centre, not at the requested
  // position.
  connect(_listView, &QListView::customContextMenuRequested, this, [this](const QPoint& pos) {
    QModelIndex index = _listView->indexAt(pos);
    if (!index.isValid()) index = _listView->currentIndex();
    if (!index.isValid()) return;
    _popupMenu(index.row(),
               _listView->viewport()->mapToGlobal(_listView->visualRect(index).center()));
  });
  _list = new PullToRefresh(_listView, _body);
  // The stored callback may be called after the screen is gone; the guard then yields an empty
  // task that ends at once instead of calling load().
  QPointer<PollsScreen> guard(this);
  _list->setOnRefresh([guard]() -> QCoro::Task<void> {
    // Not a coroutine itself: its captures would die with the stored function.
    return guard ? guard->load() : []() -> QCoro::Task<void> { co_return; }();
  });
  _body->addWidget(_loadingPage);
  _body->addWidget(_errorPage);
  _body->addWidget(_emptyText);
  _body->addWidget(_list);
  layout->addWidget(_body, 1);

  _add = new QPushButton(this);
  _add->setObjectName(QStringLiteral("addPoll"));
  _add->setProperty("variant", QStringLiteral("filled"));
  _add->setIcon(makeMaterialIcon(QStringLiteral("add"), Theme::instance().colors().onPrimary));
  connect(&Theme::instance(), &Theme::changed, _add, [add = _add] {
    add->setIcon(makeMaterialIcon(QStringLiteral("add"), Theme::instance().colors().onPrimary));
  });
  connect(_add, &QPushButton::clicked, this, [this] {
    spawn(openForm(std::nullopt), QStringLiteral("PollsScreen.create"), ErrorKind::caught);
  });
  auto* fabRow = new QHBoxLayout;
  fabRow->setContentsMargins(16, 0, 16, 16);
  fabRow->addStretch(1);
  fabRow->addWidget(_add);
  layout->addLayout(fabRow);

  // _rebuild() uses nearly every widget made above, so it must come after them; it also sets their
  // first texts. load() calls it again to show the progress ring.
  _rebuild();
  spawn(load(), QStringLiteral("PollsScreen.load"), ErrorKind::caught);
}

// Reads the state back from the page the stack shows, so it tells what the last _rebuild() chose;
// a page that is none of the first three counts as the list.
QString PollsScreen::bodyState() const {
  QWidget* current = _body->currentWidget();
  if (current == _loadingPage) return QStringLiteral("loading");
  if (current == _errorPage) return QStringLiteral("error");
  if (current == _emptyText) return QStringLiteral("empty");
  return QStringLiteral("list");
}

QStringList PollsScreen::subtitles() const {
  QStringList texts;
  for (int row = 0; row < _model->rowCount(); ++row) {
    texts << _model->index(row).data(PollListModel::SubtitleRole).toString();
  }
  return texts;
}

// Gives null for a row out of range as well, so a position that went stale after a reload opens
// nothing.
QMenu* PollsScreen::tileMenu(int row) {
  if (row < 0 || row >= _model->rowCount()) return nullptr;
  if (!_model->index(row).data(PollListModel::HasMenuRole).toBool()) return nullptr;
  // The actions keep this copy, so a reload while the menu is open cannot redirect them to another
  // poll that has moved into the same row.
  const Poll poll = _model->pollAt(row);
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  for (const QString& value : menuValuesFor(poll)) {
    const QString text = value == u"edit"    ? pollsText("Upravit", "Edit")
                         : value == u"close" ? pollsText("Uzavřít", "Close poll")
                                             : pollsText("Vymazat", "Delete");
    QAction* action = menu->addAction(text);
    // The data holds the fixed value, while the label changes with the language.
    action->setData(value);
    connect(action, &QAction::triggered, this, [this, value, poll] { _onMenu(value, poll); });
  }
  return menu;
}

void PollsScreen::_popupMenu(int row, const QPoint& globalPos) {
  if (QMenu* menu = tileMenu(row)) menu->popup(globalPos);
}

// Without an ApiService it returns before touching any state, so a new screen stays on its empty
// page and never shows the ring.
QCoro::Task<void> PollsScreen::load() {
  if (!_services.api) co_return;
  QPointer<PollsScreen> self(this);
  _loading = true;
  _error.reset();
  _rebuild();
  // Keeps a failed read apart from an empty answer: no value leads to the error page, an empty
  // list to the "no polls" page.
  std::optional<QList<Poll>> read;
  try {
    const QList<Json> list = co_await _services.api->fetchPolls();
    // Collected in a local list first, so an exception at the third of five elements leaves _polls
    // as it was instead of half replaced.
    QList<Poll> polls;
    for (const Json& element : list) polls << Poll::fromJson(element);
    read = std::move(polls);
  } catch (const std::exception&) {
    read.reset();
  }
  // The screen may have been destroyed during the wait; no member may be touched before this
  // check.
  if (!isMounted(self)) co_return;
  if (read) {
    _polls = std::move(*read);
  } else {
    // The polls of the last good read stay in _polls behind the error page.
    _error = pollsText("Nepodařilo se načíst ankety.", "Could not load polls.");
  }
  _loading = false;
  _rebuild();
}

// No poll means a new one. After a save the whole list is read again, since the form answers only
// yes or no and not with the changed poll.
QCoro::Task<void> PollsScreen::openForm(std::optional<Poll> poll) {
  QPointer<PollsScreen> self(this);
  const bool saved = co_await _services.openForm(this, std::move(poll));
  if (!isMounted(self) || !saved) co_return;
  co_await load();
}

// Asks, tells the server, then changes the local copy without reading the list again. The screen
// is checked after each of the two waits.
QCoro::Task<void> PollsScreen::closePoll(qint64 id) {
  QPointer<PollsScreen> self(this);
  ConfirmDialogOptions options;
  options.title = pollsText("Uzavřít anketu?", "Close poll?");
  options.message = pollsText("Po uzavření nelze hlasovat. Výsledky zůstanou viditelné.",
                              "Voting will be disabled. Results will remain visible.");
  options.confirmLabel = pollsText("Uzavřít", "Close poll");
  options.cancelLabel = pollsText("Zrušit", "Cancel");
  const std::optional<bool> answer = co_await _services.confirm(this, options);
  // Only a plain yes goes on: both "no" and a dismissed dialog, which has no value, differ from
  // true.
  if (!isMounted(self) || answer != true) co_return;
  bool closed = false;
  try {
    co_await _services.api->closePoll(id);
    closed = true;
  } catch (const std::exception&) {
    closed = false;  // the list stays as it was
  }
  if (!isMounted(self) || !closed) co_return;
  // The poll is looked up by id only now, because a load may have replaced _polls during the
  // waits. If it is no longer there, nothing changes.
  for (Poll& poll : _polls) {
    if (poll.nId == id) {
      poll = poll.copyWithClosed();
      break;
    }
  }
  _rebuild();
}

// Follows the same steps as closePoll(), but takes the poll out of the local list. Removing the
// last one makes _rebuild() switch to the empty page.
QCoro::Task<void> PollsScreen::deletePoll(qint64 id) {
  QPointer<PollsScreen> self(this);
  ConfirmDialogOptions options;
  options.title = pollsText("Smazat anketu?", "Delete poll?");
  options.message = pollsText("Tato akce je nevratná.", "This action cannot be undone.");
  options.confirmLabel = pollsText("Vymazat", "Delete");
  options.cancelLabel = pollsText("Zrušit", "Cancel");
  options.destructive = true;
  const std::optional<bool> answer = co_await _services.confirm(this, options);
  if (!isMounted(self) || answer != true) co_return;
  bool deleted = false;
  try {
    co_await _services.api->deletePoll(id);
    deleted = true;
  } catch (const std::exception&) {
    deleted = false;
  }
  if (!isMounted(self) || !deleted) co_return;
  _polls.removeIf([id](const Poll& poll) { return poll.nId == id; });
  _rebuild();
}

// The values are those of menuValuesFor(); a new one needs a branch here too, or its action does
// nothing. openForm() takes its poll by value, so the coroutine has its own copy once the menu is
// deleted.
void PollsScreen::_onMenu(const QString& value, const Poll& poll) {
  if (value == u"edit") {
    spawn(openForm(poll), QStringLiteral("PollsScreen.edit"), ErrorKind::caught);
  } else if (value == u"close") {
    spawn(closePoll(poll.nId), QStringLiteral("PollsScreen.close"), ErrorKind::caught);
  } else if (value == u"delete") {
    spawn(deletePoll(poll.nId), QStringLiteral("PollsScreen.delete"), ErrorKind::caught);
  }
}

void PollsScreen::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The widgets' texts are set in _rebuild(), so running it again is enough to translate them;
  // nothing is fetched.
  if (event->type() == QEvent::LanguageChange) _rebuild();
}

// Safe to repeat at any time after construction, as it derives the widgets from the state and
// changes none of it. A missing isManager function counts as "not a manager", which hides the add
// button.
void PollsScreen::_rebuild() {
  const bool manager = _services.isManager && _services.isManager();
  _title->setText(pollsText("Ankety", "Polls"));
  _refresh->setIcon(pollsRefreshIcon());
  _refresh->setAccessibleName(pollsText("Obnovit", "Refresh"));
  _refresh->setEnabled(!_loading);
  _retry->setText(pollsText("Zkusit znovu", "Try again"));
  _emptyText->setText(pollsText("Žádné ankety", "No polls"));
  _add->setVisible(manager);
  _add->setText(pollsText("Nová anketa", "New poll"));
  _add->setAccessibleName(_add->text());

  // The model is filled whichever page shows, so its rows match _polls and the current role even
  // behind the ring.
  _model->setPolls(_polls, manager);
  // The order decides: loading hides an earlier result, and the error must come before the empty
  // check, because a failed first read leaves _polls empty too and would otherwise show "No
  // polls".
  if (_loading) {
    _body->setCurrentWidget(_loadingPage);
    return;
  }
  if (_error) {
    _errorText->setText(*_error);
    _body->setCurrentWidget(_errorPage);
    return;
  }
  if (_polls.isEmpty()) {
    _body->setCurrentWidget(_emptyText);
    return;
  }
  _body->setCurrentWidget(_list);
}
