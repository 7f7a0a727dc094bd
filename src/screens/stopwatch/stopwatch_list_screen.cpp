/*
 * Shows the provider's timing events and lets the user open, create and delete them. The
 * constructor builds the widgets once; _rebuild() then fills texts, the unsynced counter and the
 * rows from the provider, and runs again on a provider, theme or language change. User actions
 * don't touch the rows: they call the provider, and its change notice leads back to _rebuild().
 * Creating and deleting are coroutines that wait for a dialog, check that the screen still exists,
 * and start the provider's task without waiting for it.
 */
#include "screens/stopwatch/stopwatch_list_screen.h"

#include <QCheckBox>
#include <QDebug>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <stdexcept>

#include "l10n/app_localizations.h"
#include "navigation/app_navigator.h"
#include "navigation/router.h"
#include "providers/stopwatch/stopwatch_provider.h"
#include "registry/app_provider_registry.h"
#include "utils/spawn.h"
#include "widgets/common/dialogs.h"
#include "widgets/common/icons.h"
#include "widgets/common/page_title_bar.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/theme.h"
#include "widgets/stopwatch/stopwatch_views.h"

namespace {

// noquote() prints the line as it is, without the quotes and escapes QDebug puts around a QString.
void stopkyLog(const QString& line) { qInfo().noquote() << QStringLiteral("[Stopky] ") + line; }

// Serves the log and also carries the race switch through the create dialog's answer, where the
// reader compares it with "true". Change the words in both places together.
QString stopkyBool(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

// Takes Enter in the name field.
class StopwatchEnterFilter : public QObject {
 public:
  // The parent owns the filter, so it lives as long as the field it is given to.
  StopwatchEnterFilter(std::function<void()> submit, QObject* parent)
      : QObject(parent), _submit(std::move(submit)) {}

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() != QEvent::KeyPress) return false;
    const int key = static_cast<QKeyEvent*>(e)->key();
    // Qt has two codes for Enter: Key_Return on the main keyboard and Key_Enter on the keypad.
    // Other keys go on to the field.
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
    _submit();
    // The key counts as handled even when the submit function refuses the name, so neither the
    // field nor the dialog around it acts on it as well.
    return true;
  }

 private:
  std::function<void()> _submit;
};

// A label that toggles the switch it belongs to when clicked.
class StopwatchToggleLabel : public QLabel {
 public:
  // Created without a parent; the layout it is added to gives it one. The box is held weakly, so a
  // click after its destruction does nothing.
  StopwatchToggleLabel(const QString& text, QCheckBox* box) : QLabel(text), _box(box) {
    setWordWrap(true);
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void mouseReleaseEvent(QMouseEvent*) override {
    // toggle() emits toggled like a click on the box itself, so whatever listens to the box also
    // notices clicks on the label.
    if (_box) _box->toggle();
  }

 private:
  QPointer<QCheckBox> _box;
};

}  // namespace

// Builds the dialog, opens it and suspends until it finishes. The answer travels as a list of two
// strings: "Sprint" with the switch on becomes {"Sprint", "true"} and is returned as an event
// named "Sprint" with isRaceMode true.
QCoro::Task<std::optional<StopwatchNewEvent>> showStopwatchCreateDialog(QWidget* context) {
  stopkyLog(QStringLiteral("_showCreateDialog: otevírám dialog"));
  auto* dialog = new DialogOverlay(context);
  dialog->setObjectName(QStringLiteral("stopwatchCreateDialog"));
  dialog->setTitle(tr2("Nová disciplína", "New event"));
  auto* name = new QLineEdit;
  name->setObjectName(QStringLiteral("eventName"));
  name->setPlaceholderText(
      tr2("Název (např. Překážkový běh 2026)", "Name (e.g. Obstacle race 2026)"));
  // The placeholder disappears once something is typed; the accessible name keeps the field
  // identified for screen readers.
  name->setAccessibleName(name->placeholderText());
  dialog->body()->addWidget(name);

  auto* race = new QCheckBox;
  race->setObjectName(QStringLiteral("raceMode"));
  race->setAccessibleName(tr2("Závodní režim", "Race mode"));
  auto* raceRow = new QHBoxLayout;
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  auto* label = new StopwatchToggleLabel(tr2("Závodní režim", "Race mode"), race);
  auto* line = new StopwatchToggleLabel(tr2("Startují všichni najednou, zaznamenáváš doběhy",
                                            "Everyone starts at once, you record finishes"),
                                        race);
  line->setProperty("role", "secondary");
  texts->addWidget(label);
  texts->addWidget(line);
  raceRow->addLayout(texts, 1);
  raceRow->addWidget(race, 0, Qt::AlignVCenter);
  dialog->body()->addLayout(raceRow);
  QObject::connect(race, &QCheckBox::toggled, race,
                   [](bool on) { stopkyLog(QStringLiteral("isRaceMode=") + stopkyBool(on)); });

  // The handlers hold the dialog weakly, because it can be destroyed while they still exist.
  QPointer<DialogOverlay> guard(dialog);
  const auto finishWith = [guard, race](const QString& typed) {
    // This check also covers the switch, which sits in the dialog's body and is read only
    // afterwards.
    if (!guard) return;
    guard->finish(QVariant::fromValue(QStringList{typed, stopkyBool(race->isChecked())}));
  };
  dialog->addButton(tr2("Zrušit", "Cancel"), QStringLiteral("text"), [guard] {
    // Finishing with no value makes the function return none, so the caller creates nothing.
    if (guard) guard->finish(std::nullopt);
  });
  dialog->addButton(tr2("Vytvořit", "Create"), QStringLiteral("text"), [name, race, finishWith] {
    const QString trimmed = name->text().trimmed();
    stopkyLog(QStringLiteral("Vytvořit: name=\"%1\" isRaceMode=%2 isEmpty=%3")
                  .arg(trimmed, stopkyBool(race->isChecked()), stopkyBool(trimmed.isEmpty())));
    // Returning without finish() leaves the coroutine waiting, and the user can go on typing.
    if (trimmed.isEmpty()) return;
    finishWith(trimmed);
  });
  // The field is the filter's parent as well as its target, so both go together.
  name->installEventFilter(new StopwatchEnterFilter(
      [name, race, finishWith] {
        const QString trimmed = name->text().trimmed();
        stopkyLog(QStringLiteral("onSubmitted: name=\"%1\" isRaceMode=%2")
                      .arg(trimmed, stopkyBool(race->isChecked())));
        if (!trimmed.isEmpty()) finishWith(name->text());
      },
      name));
  dialog->setInitialFocus(name);
  dialog->open();
  const auto answer = co_await dialog->result();
  if (!answer) co_return std::nullopt;
  const QStringList parts = answer->toStringList();
  // Guards the two at() calls below, which require both elements to exist.
  if (parts.size() != 2) co_return std::nullopt;
  co_return StopwatchNewEvent{parts.at(0), parts.at(1) == u"true"};
}

// Fills in only the provider; the constructor supplies open and confirm. A missing registry throws
// here, before a screen is built.
StopwatchListScreen::Services StopwatchListScreen::Services::fromRegistry() {
  AppProviderRegistry* registry = AppProviderRegistry::instance();
  if (!registry) throw std::logic_error("StopwatchListScreen: no registry");
  Services s;
  s.stopwatch = registry->read<StopwatchProvider>();
  return s;
}

// _stopwatch is read from _services, not from the moved parameter, which relies on _services being
// declared first in the class.
StopwatchListScreen::StopwatchListScreen(Services services, QWidget* parent)
    : QWidget(parent), _services(std::move(services)), _stopwatch(_services.stopwatch) {
  setObjectName(QStringLiteral("StopwatchListScreen"));
  // Defaults replace only functions the caller left empty, so the methods below can call open and
  // confirm without checking them.
  if (!_services.open) _services.open = [](const QString& location) { pushTo(location); };
  if (!_services.confirm) {
    _services.confirm = [](QWidget* screen, ConfirmDialogOptions options) {
      return showConfirmDialog(screen, std::move(options));
    };
  }
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  const PageTitleBar top = makePageTitleBar(this, {16, 12, 16, 4});
  auto* bar = top.bar;
  _title = top.title;
  // The ring and the counter button share this place in the bar; _rebuild() shows at most one of
  // them.
  _syncing = new ProgressRing(20, this);
  bar->addWidget(_syncing);
  _unsynced = new QToolButton(this);
  _unsynced->setObjectName(QStringLiteral("unsynced"));
  _unsynced->setAutoRaise(true);
  _unsynced->setFocusPolicy(Qt::NoFocus);
  bar->addWidget(_unsynced);
  layout->addLayout(bar);

  _body = new QStackedWidget(this);
  _empty = new QWidget(_body);
  {
    auto* column = new QVBoxLayout(_empty);
    auto* icon = new QLabel(_empty);
    icon->setObjectName(QStringLiteral("emptyIcon"));
    icon->setAlignment(Qt::AlignCenter);
    _emptyTitle = new QLabel(_empty);
    _emptyTitle->setFont(Theme::font(TextStyle::TitleMedium));
    _emptyTitle->setAlignment(Qt::AlignCenter);
    _emptyHint = new QLabel(_empty);
    _emptyHint->setProperty("role", "secondary");
    _emptyHint->setAlignment(Qt::AlignCenter);
    _emptyHint->setWordWrap(true);
    column->addStretch();
    column->addWidget(icon);
    column->addWidget(_emptyTitle);
    column->addWidget(_emptyHint);
    column->addStretch();
    // A pixmap has its colour baked in, so it must be drawn again whenever the theme changes. With
    // the label as context, the connection ends when the label is destroyed.
    const auto paintIcon = [icon] {
      icon->setPixmap(materialIconPixmap(QStringLiteral("timer"), 64,
                                         Theme::instance().colors().onSurfaceVariant,
                                         icon->devicePixelRatioF()));
    };
    paintIcon();
    connect(&Theme::instance(), &Theme::changed, icon, paintIcon);
  }
  _list = new StopwatchEventListView(_body);
  _model = new StopwatchEventModel(_list);
  _list->setModel(_model);
  connect(_list, &StopwatchEventListView::started, this, &StopwatchListScreen::start);
  // A plain slot can't await, so spawn() runs the coroutine. confirmDelete() takes the id by
  // value, so it keeps its own copy after the signal's string is gone.
  connect(_list, &StopwatchEventListView::deleteRequested, this, [this](const QString& id) {
    spawn(confirmDelete(id), QStringLiteral("StopwatchListScreen.delete"), ErrorKind::caught);
  });
  _body->addWidget(_empty);
  _body->addWidget(_list);
  layout->addWidget(_body, 1);

  _add = new QPushButton(this);
  _add->setObjectName(QStringLiteral("addEvent"));
  _add->setProperty("variant", QStringLiteral("fab"));
  _add->setMinimumSize(56, 56);
  const auto addIcon = [add = _add] {
    add->setIcon(
        makeMaterialIcon(QStringLiteral("add"), Theme::instance().colors().onPrimaryContainer));
  };
  addIcon();
  connect(&Theme::instance(), &Theme::changed, _add, addIcon);
  connect(_add, &QPushButton::clicked, this, [this] {
    spawn(showCreateDialog(), QStringLiteral("StopwatchListScreen.create"), ErrorKind::caught);
  });
  auto* fabRow = new QHBoxLayout;
  fabRow->setContentsMargins(16, 8, 16, 16);
  fabRow->addStretch(1);
  fabRow->addWidget(_add);
  layout->addLayout(fabRow);

  // The timing screen above ticks at every frame; the list changes only with the revision.
  onStopwatchChanges(_stopwatch, this, [this] { _rebuild(); });
  connect(&Theme::instance(), &Theme::changed, this, [this] { _rebuild(); });
  // The first fill comes last because it writes to nearly every widget created above.
  _rebuild();
}

QString StopwatchListScreen::bodyState() const {
  return _body->currentWidget() == _empty ? QStringLiteral("empty") : QStringLiteral("list");
}

// Looks the id up in the provider's current list, so a row whose event has since disappeared opens
// nothing.
void StopwatchListScreen::start(const QString& id) {
  if (!_stopwatch) return;
  std::shared_ptr<StopwatchEvent> found;
  for (const auto& event : _stopwatch->events()) {
    if (event->id == id) found = event;
  }
  if (!found) return;
  // The active discipline keeps what runs in it.
  const auto& active = _stopwatch->activeEvent();
  // With "a" active, start("a") only opens the page, while start("b") selects "b" first. Selection
  // comes before opening so that the new page meets the right active event.
  if (!active || active->id != id) _stopwatch->selectEvent(found);
  _services.open(QStringLiteral("/home/stopwatch/") + id);
}

QCoro::Task<bool> StopwatchListScreen::confirmDelete(QString id) {
  QPointer<StopwatchListScreen> self(this);
  // Looked up before the question because the message shows it; an id not in the list leaves it
  // empty.
  QString name;
  if (_stopwatch) {
    for (const auto& event : _stopwatch->events()) {
      if (event->id == id) name = event->name;
    }
  }
  ConfirmDialogOptions options;
  options.title = tr2("Smazat disciplínu?", "Delete event?");
  options.message = tr2("Smazat \"%1\" a všechny naměřené časy? Tuto akci nelze vrátit.",
                        "Delete \"%1\" and all recorded times? This action cannot be undone.")
                        .arg(name);
  options.confirmLabel = tr2("Smazat", "Delete");
  options.cancelLabel = tr2("Zrušit", "Cancel");
  options.destructive = true;
  const std::optional<bool> answer = co_await _services.confirm(this, options);
  // The screen may have been destroyed while the question was open, so this must come before any
  // member is used.
  if (!isMounted(self)) co_return false;
  // Runs for every answer, so a row that was swiped aside comes back after a refusal too.
  _list->restoreSwipe();
  // A dismissed question (none) and a "no" both differ from true and stop here. The provider is
  // checked again since it can vanish during the wait.
  if (answer != true || !_stopwatch) co_return false;
  spawn(_stopwatch->deleteEvent(id), QStringLiteral("StopwatchProvider.deleteEvent"),
        ErrorKind::caught);
  // True means that the deletion was started; it may still be running or fail later.
  co_return true;
}

QCoro::Task<void> StopwatchListScreen::showCreateDialog() {
  QPointer<StopwatchListScreen> self(this);
  const std::optional<StopwatchNewEvent> made = co_await showStopwatchCreateDialog(this);
  // The order matters: made is local, but _stopwatch is a member and may be read only once the
  // screen is known to exist.
  if (!isMounted(self) || !made || !_stopwatch) co_return;
  stopkyLog(QStringLiteral("dialog pop → volám createEvent"));
  spawn(_stopwatch->createEvent(made->name, made->isRaceMode),
        QStringLiteral("StopwatchProvider.createEvent"), ErrorKind::caught);
  stopkyLog(QStringLiteral("createEvent zavolán (async běží)"));
}

void StopwatchListScreen::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) _rebuild();
}

// Sets everything from the current state and keeps nothing from the previous run, so it can be
// called repeatedly after construction.
void StopwatchListScreen::_rebuild() {
  _title->setText(tr2("Stopky", "Stopwatch"));
  _emptyTitle->setText(tr2("Žádné disciplíny", "No events"));
  _emptyHint->setText(
      tr2("Klepnutím na + vytvoříte novou disciplínu", "Tap + to create a new event"));
  _add->setToolTip(tr2("Nová disciplína", "New event"));
  _add->setAccessibleName(_add->toolTip());
  // Without a provider the screen behaves as if there were no events and nothing to send.
  const int unsynced = _stopwatch ? _stopwatch->pendingCount() : 0;
  const bool syncing = _stopwatch && _stopwatch->isSyncing();
  // With 3 waiting, the button shows "3" while idle and the ring replaces it during a sync. With 0
  // waiting both are hidden, even if a sync is running.
  _unsynced->setVisible(unsynced > 0 && !syncing);
  _syncing->setVisible(unsynced > 0 && syncing);
  _unsynced->setText(QString::number(unsynced));
  // A tool button shows only its icon by default, which would hide the number.
  _unsynced->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  _unsynced->setIcon(makeMaterialIcon(QStringLiteral("sync"), Theme::instance().colors().error));
  const QString tip = tr2("%1 nesynchronizováno", "%1 unsynced").arg(unsynced);
  _unsynced->setToolTip(tip);
  _unsynced->setAccessibleName(tip);
  // The ring has no number of its own, so the tooltip keeps the count available during a sync.
  _syncing->setToolTip(tip);
  const auto events = _stopwatch ? _stopwatch->events() : QList<std::shared_ptr<StopwatchEvent>>();
  _model->setRows(events);
  _body->setCurrentWidget(events.isEmpty() ? _empty : static_cast<QWidget*>(_list));
}
