/*
 * Shows a short block of recent diary events on the dashboard, or a card in their place when there
 * are none. Everything flows through setState: it stores the events, feeds the model, switches
 * between list and card, refreshes the texts and fits the height, then reports the events back on
 * a later turn of the event loop. The list view is created on the first call that brings events
 * and kept from then on, so code touching it has to allow for its absence.
 */
#include "widgets/diary/dashboard_recent_events.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/theme.h"
#include "widgets/diary/event_row_delegate.h"
#include "widgets/diary/events_list_model.h"

DashboardRecentEvents::DashboardRecentEvents(EventAvatarSources sources, Shown onShown, Open onOpen,
                                             QWidget* parent)
    : QWidget(parent),
      _sources(std::move(sources)),
      _onShown(std::move(onShown)),
      _onOpen(std::move(onOpen)) {
  setObjectName(QStringLiteral("DashboardRecentEvents"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  _title = new QLabel(this);
  _title->setFont(Theme::font(TextStyle::TitleLarge));
  layout->addWidget(_title);

  // The list of rows is made with the first events: the first frame, and a camp without events,
  // show only the card below.
  _model = new EventRowsModel(this);

  _emptyCard = new QFrame(this);
  _emptyCard->setObjectName(QStringLiteral("recentEventsEmpty"));
  auto* empty = new QHBoxLayout(_emptyCard);
  empty->setContentsMargins(16, 16, 16, 16);
  empty->setSpacing(12);
  _spinner = new ProgressRing(16, _emptyCard);
  empty->addWidget(_spinner);
  _emptyLabel = new QLabel(_emptyCard);
  empty->addWidget(_emptyLabel, 1);
  layout->addWidget(_emptyCard);
  // Has to come last, because setState uses the model, card, spinner and label made above. It also
  // schedules a first shown callback with no events.
  setState({}, false, {});
}

void DashboardRecentEvents::_makeList() {
  _list = new QListView(this);
  _list->setObjectName(QStringLiteral("recentEventsList"));
  _list->setFrameShape(QFrame::NoFrame);
  _list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _list->setSelectionMode(QAbstractItemView::NoSelection);
  // Makes the view receive mouse moves with no button pressed, which hover effects on rows need.
  _list->setMouseTracking(true);
  _list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
  _delegate = new EventRowDelegate(_sources, true, this);
  _list->setItemDelegate(_delegate);
  _list->setModel(_model);
  connect(_list, &QListView::clicked, this, [this](const QModelIndex& index) {
    const auto event = index.data(event_rows::EventRole).value<std::shared_ptr<Event>>();
    // A row without an event gives a null pointer here and the click is ignored.
    if (event && _onOpen) _onOpen(event);
  });
  // The image source is optional. When it reports a change, repainting the viewport is enough, as
  // the rows themselves stay the same. The empty qOverload picks the update() without arguments.
  if (_sources.images) {
    connect(_sources.images, &AvatarImages::changed, _list->viewport(),
            qOverload<>(&QWidget::update));
  }
  // Between the title and the empty card, on the page and in the focus order.
  static_cast<QVBoxLayout*>(layout())->insertWidget(1, _list);
  QWidget::setTabOrder(_title, _list);
}

void DashboardRecentEvents::setState(QList<std::shared_ptr<Event>> events, bool loading,
                                     QHash<qint64, ReactionCounts> reactionCounts) {
  _events = std::move(events);
  _loading = loading;
  // The rows go in before the list is created or measured, so that _fitList below adds up the new
  // rows and not the old ones.
  _model->setRows(_events);
  _model->setReactionCounts(std::move(reactionCounts));
  if (!_events.isEmpty() && !_list) _makeList();
  // The list and the card take opposite visibility, so one of them shows at a time.
  if (_list) _list->setVisible(!_events.isEmpty());
  _emptyCard->setVisible(_events.isEmpty());
  _spinner->setVisible(_events.isEmpty() && _loading);
  _retranslate();
  _fitList();
  // After the frame: the dashboard learns which events are shown, also when there are none.
  QTimer::singleShot(0, this, [self = QPointer<DashboardRecentEvents>(this)] {
    // Passes the events held when the timer fires, not those of the call that started it: two
    // quick setState calls give two callbacks, both with the later events.
    if (self && self->_onShown) self->_onShown(self->_events);
  });
}

QString DashboardRecentEvents::emptyText() const {
  // isHidden tells whether the card itself was hidden, so the answer is right even before the
  // window is on screen, when isVisible would still be false.
  return _emptyCard->isHidden() ? QString() : _emptyLabel->text();
}

bool DashboardRecentEvents::showsSpinner() const { return !_spinner->isHidden(); }

void DashboardRecentEvents::_fitList() {
  if (!_list) return;
  // The list never scrolls by itself: it is as tall as its rows.
  int height = 0;
  // Three rows of 72 give 216, and the list is fixed at 218. No rows leave it at 2, but setState
  // hides it then.
  for (int row = 0; row < _model->rowCount(); ++row) height += _list->sizeHintForRow(row);
  _list->setFixedHeight(height + 2);
}

void DashboardRecentEvents::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Measures again because a row's height may depend on the width it gets.
  _fitList();
}

void DashboardRecentEvents::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) {
    _retranslate();
    // Rows take their texts while painting, so a repaint is all they need.
    if (_list) _list->viewport()->update();
  }
  QWidget::changeEvent(event);
}

void DashboardRecentEvents::_retranslate() {
  _title->setText(
      AppLocalizations::pair(QStringLiteral("Nedávné události"), QStringLiteral("Recent events")));
  // Reads _loading, so setState must store the flag before calling this.
  _emptyLabel->setText(_loading ? AppLocalizations::pair(QStringLiteral("Načítají se události..."),
                                                         QStringLiteral("Loading events..."))
                                : AppLocalizations::pair(QStringLiteral("Žádné události"),
                                                         QStringLiteral("No events")));
}
