/*
 * Turns the records still waiting to be sent into sections of cards, from which a record can be
 * discarded or a sync started. A change in a watched provider calls
 * PendingChangesScreen::_rebuild, where _sections takes a snapshot of the queues and hands it to
 * PendingChangesContent; that drops the empty sections and calls the child function only of those
 * it shows. Nothing is patched in place: the whole body is made again, and only the selected
 * position is carried over. Discards run as spawned coroutines that redraw the page themselves
 * only on failure; after a success the redraw comes from the provider's change signal.
 */
#include "screens/diary/pending_changes_screen.h"

#include <QEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <stdexcept>

#include "l10n/app_localizations.h"
#include "providers/arcade_score_provider.h"
#include "providers/diary/data_provider.h"
#include "providers/explorer/world_explorer_provider.h"
#include "providers/settings_provider.h"
#include "providers/stopwatch/stopwatch_provider.h"
#include "providers/sync_provider.h"
#include "registry/app_provider_registry.h"
#include "services/diary/pending_changes_service.h"
#include "utils/error_utils.h"
#include "utils/spawn.h"
#include "widgets/common/adaptive_breakpoints.h"
#include "widgets/common/adaptive_page.h"
#include "widgets/common/back_button.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/theme.h"
#include "widgets/diary/pending_change_cards.h"
#include "widgets/explorer/explorer_pending_rows.h"

// A mode that is neither run nor vehicle, an empty one included, is shown as walking.
QString explorerModeLabel(const QString& mode) {
  if (mode == QStringLiteral("run"))
    return AppLocalizations::pair(QStringLiteral("běh"), QStringLiteral("run"));
  if (mode == QStringLiteral("vehicle")) {
    return AppLocalizations::pair(QStringLiteral("vozidlo"), QStringLiteral("vehicle"));
  }
  return AppLocalizations::pair(QStringLiteral("chůze"), QStringLiteral("walk"));
}

// The recording goes first and the record last: if the file cannot be deleted, the record that
// names it stays, and the discard can be tried again. A file that is already missing is no error,
// so a second attempt gets through after one that removed the file but not the record. A comment
// without a recording goes straight to the record.
QCoro::Task<void> discardPendingComment(DataProvider* data,
                                        std::shared_ptr<PendingComment> comment) {
  if (comment->audioFilePath && !comment->audioFilePath->isEmpty() &&
      QFile::exists(*comment->audioFilePath)) {
    // QFile reports a failure only by its return value; the exception carries it to _discard,
    // which shows it to the user.
    if (!QFile::remove(*comment->audioFilePath)) {
      throw std::runtime_error("Cannot delete " + comment->audioFilePath->toStdString());
    }
  }
  co_await data->deletePendingComment(comment->localId);
}

QCoro::Task<void> discardPendingAttachment(DataProvider* data,
                                           std::shared_ptr<PendingAttachment> attachment) {
  // The same order as for a comment: an exception from the file's deletion leaves before the
  // record is touched.
  co_await deletePendingAttachmentFile(attachment->filePath);
  co_await data->deletePendingAttachment(attachment->localId);
}

// Brings three kinds of record into one row type and leaves their order in the list to
// explorer_pending_rows::ordered. The leading flag of a row tells a revisit (true) from a first
// exploration (false).
QList<ExplorerPendingRow> explorerPendingRowsOf(const WorldExplorerProvider& explorer) {
  QList<ExplorerPendingRow> cells;
  for (const auto& cell : explorer.unsyncedCells()) {
    cells << ExplorerPendingRow{false, cell->h3Index, cell->exploredAt, cell->travelMode,
                                cell->steps};
  }
  QList<ExplorerPendingRow> revisits;
  for (const auto& revisit : explorer.unsyncedRevisits()) {
    revisits << ExplorerPendingRow{true, revisit->h3Index, revisit->visitedAt, revisit->travelMode,
                                   revisit->steps};
  }
  QList<ExplorerPendingRow> trails;
  for (const auto& trail : explorer.unsyncedTrails()) {
    // Filled field by field, since a trail has no cell index, travel mode or steps to give; those
    // keep their defaults.
    ExplorerPendingRow row;
    row.trail = true;
    // A trail that has not ended has no end time and is placed by its start.
    row.at = trail->endedAt.value_or(trail->startedAt);
    row.points = trail->pointCount();
    trails << row;
  }
  return explorer_pending_rows::ordered(cells, revisits, trails);
}

// ---- Content ----

PendingChangesContent::PendingChangesContent(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("PendingChangesContent"));
  _layout = new QVBoxLayout(this);
  _layout->setContentsMargins(0, 0, 0, 0);
}

void PendingChangesContent::setSections(QList<PendingChangesContentSection> sections, bool split) {
  _visible.clear();
  for (auto& section : sections) {
    // The sections left out here never have their child function called, which the functions made
    // in _sections rely on.
    if (section.count > 0) _visible << std::move(section);
  }
  _split = split;
  // The selection is a position among the visible sections. With position 3 selected out of four,
  // a queue that empties leaves three, and the selection moves to 2. The empty case is separate
  // because std::clamp with an upper bound of -1 below its lower bound is undefined.
  _selected = _visible.isEmpty() ? 0 : std::clamp(_selected, 0, int(_visible.size()) - 1);
  _rebuild();
}

void PendingChangesContent::selectSection(int index) {
  // The range check also covers the -1 that a list widget reports when no row is current, and a
  // row picked just before the sections became fewer, as the call from the picker is delayed.
  // Selecting the same row again builds nothing.
  if (index < 0 || index >= _visible.size() || index == _selected) return;
  _selected = index;
  _rebuild();
}

void PendingChangesContent::_rebuild() {
  // The rebuild may have been started by a button inside the old body, so that body must outlive
  // the current event and is deleted later. It is hidden at once, or it would stand beside the new
  // one until then.
  if (_body) {
    _body->hide();
    _body->deleteLater();
  }
  // The picker was a child of the old body and goes with it; only the split layout makes a new
  // one.
  _picker = nullptr;
  _body = new QWidget(this);
  auto* bodyLayout = new QHBoxLayout(_body);
  bodyLayout->setContentsMargins(0, 0, 0, 0);
  _layout->addWidget(_body);
  if (_visible.isEmpty()) {
    bodyLayout->addWidget(new PendingChangesEmptyState(_body));
    _body->show();
    return;
  }
  auto* list = new QWidget;
  auto* listLayout = new QVBoxLayout(list);
  listLayout->setContentsMargins(0, 8, 0, 8);
  if (_split) {
    _picker = new QListWidget(_body);
    _picker->setObjectName(QStringLiteral("sectionPicker"));
    _picker->setFixedWidth(248);
    for (const auto& section : _visible) {
      auto* item = new QListWidgetItem(section.label + QStringLiteral("\t") +
                                       QString::number(section.count));
      if (!section.icon.isEmpty())
        item->setIcon(makeMaterialIcon(section.icon, Theme::instance().colors().onSurfaceVariant));
      // The visible text joins label and count with a tab, such as "Události", tab, 3. The count
      // is also kept as a number under its own role, and the accessible text is the label alone,
      // so a screen reader does not read the joined form.
      item->setData(Qt::UserRole, section.count);
      item->setData(Qt::AccessibleTextRole, section.label);
      _picker->addItem(item);
    }
    // Set before the signal is connected, so restoring the selection does not count as a choice by
    // the user.
    _picker->setCurrentRow(_selected);
    // selectSection replaces the body that holds this very picker, so it waits for the next event
    // loop pass, when the picker has finished handling the click or key. With the content as
    // context, a call still waiting is dropped when the content is destroyed.
    connect(_picker, &QListWidget::currentRowChanged, this,
            [this](int row) { QTimer::singleShot(0, this, [this, row] { selectSection(row); }); });
    bodyLayout->addWidget(_picker);
    auto* divider = new QFrame(_body);
    divider->setFixedWidth(1);
    divider->setStyleSheet(QStringLiteral("background: %1;")
                               .arg(Theme::css(Theme::instance().colors().outlineVariant)));
    bodyLayout->addWidget(divider);
    // Only the selected section's widgets are made here; setSections has already brought the index
    // into range.
    if (QWidget* child = _visible[_selected].child()) listLayout->addWidget(child);
  } else {
    for (const auto& section : _visible) {
      if (QWidget* child = section.child()) listLayout->addWidget(child);
    }
  }
  // Takes up the spare height, so that a few cards stay at the top instead of spreading over the
  // page.
  listLayout->addStretch(1);
  auto* scroll = new QScrollArea(_body);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* page = new AdaptivePage(list, AdaptivePage::kFormWidth);
  scroll->setWidget(page);
  page->show();
  bodyLayout->addWidget(scroll, 1);
  // Shown now rather than after the next event-loop pass, so no frame lacks the rows.
  _body->show();
}

// ---- Screen ----

PendingChangesScreen::Services PendingChangesScreen::Services::fromRegistry() {
  // requestSync is left unset; the constructor then makes one from the sync provider.
  AppProviderRegistry* registry = AppProviderRegistry::instance();
  if (!registry) throw std::logic_error("PendingChangesScreen: no registry");
  Services s;
  s.data = registry->read<DataProvider>();
  // Asks the registry at each call, so a sync started later uses the year selected at that time,
  // or no year once the registry is gone.
  s.selectedYear = [] {
    AppProviderRegistry* r = AppProviderRegistry::instance();
    return r ? r->read<SettingsProvider>()->selectedYear() : std::optional<int>();
  };
  s.sync = registry->read<SyncProvider>();
  s.arcade = registry->read<ArcadeScoreProvider>();
  s.stopwatch = registry->read<StopwatchProvider>();
  s.explorer = registry->read<WorldExplorerProvider>();
  return s;
}

PendingChangesScreen::PendingChangesScreen(Services services, QWidget* parent)
    : QWidget(parent), _services(std::move(services)) {
  setObjectName(QStringLiteral("PendingChangesScreen"));
  // A requestSync given by the opener takes precedence. With neither that nor a sync provider it
  // stays empty, and _retryPendingChanges does nothing.
  if (!_services.requestSync && _services.sync) {
    QPointer<SyncProvider> sync(_services.sync);
    // What escapes a run the user asked for (a box that cannot be read) is a report, never a
    // crash: the run's outcome shows on the cards again.
    _services.requestSync = [sync](std::optional<int> year) {
      if (sync) {
        spawn(sync->sync(false, year), QStringLiteral("PendingChangesScreen.sync"),
              ErrorKind::caught);
      }
    };
  }
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(8, 12, 8, 4);
  bar->addWidget(new BackButton(this));
  auto* title = new QLabel(this);
  title->setObjectName(QStringLiteral("title"));
  title->setFont(Theme::font(TextStyle::TitleLarge));
  _title = title;
  bar->addWidget(title, 1);
  _syncAll = new QToolButton(this);
  _syncAll->setObjectName(QStringLiteral("syncAllButton"));
  connect(_syncAll, &QToolButton::clicked, this, [this] { _retryPendingChanges(); });
  bar->addWidget(_syncAll);
  layout->addLayout(bar);
  _content = new PendingChangesContent(this);
  layout->addWidget(_content, 1);

  // Providers are optional, and an absent one is skipped. The screen is the connection's context,
  // so no notice reaches it after its destruction.
  const auto watch = [this](ChangeNotifier* holder) {
    if (holder) connect(holder, &ChangeNotifier::changed, this, [this] { _rebuild(); });
  };
  watch(_services.data);
  watch(_services.arcade);
  watch(_services.explorer);
  // A running timing ticks at every frame; the queue changes only with the revision.
  onStopwatchChanges(_services.stopwatch, this, [this] { _rebuild(); });
  // The run's state changes only the button, so the cards are not made again for it; records that
  // leave a queue are announced by the provider that keeps them.
  if (_services.sync) {
    connect(_services.sync, &ChangeNotifier::changed, this, [this] { _updateSyncAction(); });
  }
  // The sync icon and the section icons are drawn in the scheme's colours: a theme switch draws
  // them again.
  connect(&Theme::instance(), &Theme::changed, this, [this] {
    _updateSyncAction();
    _rebuild();
  });
  // The null event stands for the first setting of the texts: it fills the title and the button
  // without a rebuild and without a call to the base class, which needs a real event.
  changeEvent(nullptr);
  _rebuild();
}

void PendingChangesScreen::changeEvent(QEvent* event) {
  if (!event || event->type() == QEvent::LanguageChange) {
    static_cast<QLabel*>(_title)->setText(AppLocalizations::pair(
        QStringLiteral("Čekající změny"), QStringLiteral("Pending changes")));
    _updateSyncAction();
    // The section labels are resolved when the sections are made, so a new language needs them
    // made again. For the null event the constructor does this itself right afterwards.
    if (event) _rebuild();
  }
  if (event) QWidget::changeEvent(event);
}

void PendingChangesScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const AdaptiveBreakpoints breakpoints = AdaptiveBreakpoints::of(this);
  const bool split = breakpoints.isLandscape() && breakpoints.isTabletOrLarger();
  // _rebuild stores the new value, so a resize within one layout keeps the cards and only a switch
  // between the layouts makes them again. The condition above has to stay the same as the one in
  // _rebuild; if they differed, resizes could rebuild over and over.
  if (split != _split) _rebuild();
}

void PendingChangesScreen::_updateSyncAction() {
  const QString tip =
      AppLocalizations::pair(QStringLiteral("Synchronizovat vše"), QStringLiteral("Sync all"));
  _syncAll->setToolTip(tip);
  _syncAll->setAccessibleName(tip);
  const bool syncing = _services.sync && _services.sync->status() == SyncStatus::syncing;
  _syncAll->setEnabled(!syncing);
  _syncAll->setIcon(
      syncing ? QIcon()
              : makeMaterialIcon(QStringLiteral("sync"), Theme::instance().colors().onSurface));
  // A spinner in place of the icon while the run goes on.
  auto* ring = _syncAll->findChild<ProgressRing*>(QStringLiteral("syncAllBusy"));
  // This method runs at every notice of the sync provider; finding the ring by its name keeps it
  // to one ring, which is then only shown or hidden.
  if (!ring) {
    ring = new ProgressRing(20, _syncAll);
    ring->setObjectName(QStringLiteral("syncAllBusy"));
    // Centres the ring of 20 in a square of 48: (48 - 20) / 2 = 14 from the left and from the top.
    ring->move((48 - 20) / 2, (48 - 20) / 2);
  }
  ring->setVisible(syncing);
}

void PendingChangesScreen::_retryPendingChanges() {
  if (!_services.requestSync) return;
  // The retry on a single card also ends up here: it asks for a whole sync run of the selected
  // year, not for that one record.
  _services.requestSync(_services.selectedYear ? _services.selectedYear() : std::nullopt);
}

// QCoro tasks start when they are created, so the deletion is already under way when it is handed
// over; an exception from it is kept in the task until it is awaited here.
void PendingChangesScreen::_discard(QCoro::Task<void> task) {
  // A file that could not be deleted keeps its record: the card comes back and says why.
  QPointer<PendingChangesScreen> self(this);
  // The lambda captures nothing and gets the screen and the task as parameters: a coroutine's
  // parameters are moved into its frame, while captures would be gone with the temporary lambda at
  // its first suspension.
  spawn(
      [](QPointer<PendingChangesScreen> screen, QCoro::Task<void> work) -> QCoro::Task<void> {
        try {
          co_await std::move(work);
        } catch (...) {
          const QString text = describeError(std::current_exception());
          // The deletion goes on to its end even if the screen is closed meanwhile; there is then
          // no view left to show the message in.
          if (!screen) co_return;
          screen->_rebuild();
          showSnackBar(screen, text, SnackBarVariant::Error);
        }
      }(self, std::move(task)),
      QStringLiteral("PendingChangesScreen.discard"));
}

// The sections stand here in the order they are shown, empty ones included. Records and counts are
// read now, and the child functions hold their own copies, so a card list and the count in the
// picker come from the same moment.
QList<PendingChangesContentSection> PendingChangesScreen::_sections() {
  DataProvider* data = _services.data;
  QList<PendingChangesContentSection> sections;
  const auto retry = [this] { _retryPendingChanges(); };

  // Without a data provider the list is empty and the count 0, so setSections drops the section
  // and its function, which uses data without a check, is not called. The three sections after
  // this one depend on the same rule.
  const auto events = data ? data->pendingEvents() : RecordList<PendingEvent>();
  sections << PendingChangesContentSection{
      AppLocalizations::pair(QStringLiteral("Události"), QStringLiteral("Events")),
      QStringLiteral("event_note"), int(events.size()), [this, data, events, retry]() -> QWidget* {
        QList<QWidget*> rows;
        for (const auto& event : events) {
          QStringList names;
          for (qint64 id : event->personIds) {
            const auto camper = data->getCamper(id);
            // A person who is not in the local data still gets an entry: id 17 is shown as "ID:
            // 17".
            names << (camper ? camper->fullName() : QStringLiteral("ID: %1").arg(id));
          }
          // The deletion has to be created inside the callback: a QCoro task made while the card
          // is built would delete the record without a click.
          rows << makePendingEventCard(
              event, names,
              [this, data, event] { _discard(data->deletePendingEvent(event->localId)); }, retry);
        }
        return new PendingChangeSection(
            AppLocalizations::pair(QStringLiteral("Události"), QStringLiteral("Events")),
            QStringLiteral("event_note"), rows);
      }};

  const auto campers = data ? data->pendingCampers() : RecordList<PendingCamper>();
  sections << PendingChangesContentSection{
      AppLocalizations::pair(QStringLiteral("Táborníci"), QStringLiteral("Campers")),
      QStringLiteral("person_add"), int(campers.size()),
      [this, data, campers, retry]() -> QWidget* {
        QList<QWidget*> rows;
        for (const auto& camper : campers) {
          // The first group with the camper's id gives the name. When none matches, or its name is
          // empty, group 4 is shown as "Skupina #4".
          QString group;
          for (const auto& g : data->groups()) {
            if (g->nId == camper->nGroupId) {
              group = g->sName;
              break;
            }
          }
          if (group.isEmpty()) group = QStringLiteral("Skupina #%1").arg(camper->nGroupId);
          rows << makePendingCamperCard(
              camper, group,
              [this, data, camper] { _discard(data->deletePendingCamper(camper->localId)); },
              retry);
        }
        return new PendingChangeSection(
            AppLocalizations::pair(QStringLiteral("Táborníci"), QStringLiteral("Campers")),
            QStringLiteral("person_add"), rows);
      }};

  const auto comments = data ? data->pendingComments() : RecordList<PendingComment>();
  sections << PendingChangesContentSection{
      AppLocalizations::pair(QStringLiteral("Komentáře"), QStringLiteral("Comments")),
      QStringLiteral("comment"), int(comments.size()), [this, data, comments, retry]() -> QWidget* {
        QList<QWidget*> rows;
        for (const auto& comment : comments) {
          // Goes through discardPendingComment rather than straight to the provider, as a voice
          // comment also has a recording to delete.
          rows << makePendingCommentCard(
              comment, [this, data, comment] { _discard(discardPendingComment(data, comment)); },
              retry);
        }
        return new PendingChangeSection(
            AppLocalizations::pair(QStringLiteral("Komentáře"), QStringLiteral("Comments")),
            QStringLiteral("comment"), rows);
      }};

  const auto attachments = data ? data->pendingAttachments() : RecordList<PendingAttachment>();
  sections << PendingChangesContentSection{
      AppLocalizations::pair(QStringLiteral("Přílohy"), QStringLiteral("Attachments")),
      QStringLiteral("photo_library"), int(attachments.size()),
      [this, data, attachments, retry]() -> QWidget* {
        QList<QWidget*> rows;
        for (const auto& attachment : attachments) {
          // The attachment's file is deleted along with its record, hence the helper instead of
          // the provider's own call.
          rows << makePendingAttachmentCard(
              attachment,
              [this, data, attachment] { _discard(discardPendingAttachment(data, attachment)); },
              retry);
        }
        return new PendingChangeSection(
            AppLocalizations::pair(QStringLiteral("Přílohy"), QStringLiteral("Attachments")),
            QStringLiteral("photo_library"), rows, /*bottomGap=*/false);
      }};

  // The queues other features keep: one summary card each.
  const int arcadeCount = _services.arcade ? _services.arcade->pendingCount() : 0;
  // The card's callback can be called long after this point, so the provider is held weakly and
  // checked again at the click.
  QPointer<ArcadeScoreProvider> arcade(_services.arcade);
  sections << PendingChangesContentSection{
      AppLocalizations::pair(QStringLiteral("Herní výsledky"), QStringLiteral("Game results")),
      QStringLiteral("sports_esports"), arcadeCount, [arcade, arcadeCount]() -> QWidget* {
        // This button sends only the queue of game results and does not go through requestSync.
        // Whether it is busy is read when the card is made; a later change shows because the
        // provider is watched and the card is made again.
        auto* card = new PendingChangeQueueSummaryCard(
            QStringLiteral("sports_esports"),
            AppLocalizations::of().pendingChangesArcadeSummary(arcadeCount),
            arcade && arcade->isSyncing(), [arcade] {
              if (arcade)
                spawn(arcade->syncPending(), QStringLiteral("ArcadeScoreProvider.syncPending"),
                      ErrorKind::caught);
            });
        return new PendingChangeSection(AppLocalizations::pair(QStringLiteral("Herní výsledky"),
                                                               QStringLiteral("Game results")),
                                        QStringLiteral("sports_esports"), {card});
      }};

  const int stopwatchCount = _services.stopwatch ? _services.stopwatch->pendingCount() : 0;
  QPointer<StopwatchProvider> stopwatch(_services.stopwatch);
  sections << PendingChangesContentSection{
      AppLocalizations::pair(QStringLiteral("Stopky"), QStringLiteral("Stopwatch")),
      QStringLiteral("timer"), stopwatchCount, [stopwatch, stopwatchCount]() -> QWidget* {
        // Works like the card for game results: the count is the one captured above, the busy
        // state is read on the spot, and the click sends only the stopwatch's queue.
        auto* card = new PendingChangeQueueSummaryCard(
            QStringLiteral("timer"),
            AppLocalizations::of().pendingChangesStopwatchSummary(stopwatchCount),
            stopwatch && stopwatch->isSyncing(), [stopwatch] {
              if (stopwatch)
                spawn(stopwatch->syncPending(), QStringLiteral("StopwatchProvider.syncPending"),
                      ErrorKind::caught);
            });
        return new PendingChangeSection(
            AppLocalizations::pair(QStringLiteral("Stopky"), QStringLiteral("Stopwatch")),
            QStringLiteral("timer"), {card});
      }};

  // The explorer's unsent cells and revisits, read when the section is made.
  const int explorerCount = _services.explorer ? _services.explorer->pendingCount() : 0;
  QPointer<WorldExplorerProvider> explorer(_services.explorer);
  sections << PendingChangesContentSection{
      AppLocalizations::pair(QStringLiteral("Průzkum světa"), QStringLiteral("World Explorer")),
      QStringLiteral("public"), explorerCount, [explorer]() -> QWidget* {
        // A view does not own its model or delegate, so both are made children of the list and are
        // deleted with it when the body is replaced.
        auto* list = new ExplorerPendingListView;
        auto* model = new ExplorerPendingModel(explorerModeLabel, list);
        // In the split layout this runs only while the section is selected, so a long queue is not
        // turned into rows for a page that shows something else.
        if (explorer) model->setRows(explorerPendingRowsOf(*explorer));
        list->setModel(model);
        list->setItemDelegate(new ExplorerPendingRowDelegate(list));
        // One list of many rows: the header counts its rows, not the widgets under it.
        auto* section = new QWidget;
        section->setObjectName(QStringLiteral("pendingChangeSection"));
        auto* layout = new QVBoxLayout(section);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(
            new PendingChangeSectionHeader(AppLocalizations::pair(QStringLiteral("Průzkum světa"),
                                                                  QStringLiteral("World Explorer")),
                                           QStringLiteral("public"), model->rowCount(), section));
        list->setParent(section);
        layout->addWidget(list);
        layout->addSpacing(16);
        return section;
      }};
  return sections;
}

void PendingChangesScreen::_rebuild() {
  const AdaptiveBreakpoints breakpoints = AdaptiveBreakpoints::of(this);
  // Both conditions are needed: a phone held in landscape keeps the single column. The value is
  // stored before the sections are handed over, and resizeEvent compares against it.
  _split = breakpoints.isLandscape() && breakpoints.isTabletOrLarger();
  _content->setSections(_sections(), _split);
}
