/*
 * Lets a manager tick campers, choose a period and an output format, queue report cards and open
 * the finished ones; other users see a notice instead. The screen's fields hold the choices, and
 * most setters write one and then call _rebuildCampers() and _rebuildControls(), which push the
 * state into the list model and the widgets. Provider signals lead to the same rebuilds, with
 * stale flags deciding how much is worked out again. The manager's widgets exist only once
 * _applyRole() has built them, so the setters need that first. The coroutines check after waiting
 * that the screen still exists.
 */
#include "screens/reports/reports_screen.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <stdexcept>

#include "l10n/app_localizations.h"
#include "models/diary/camper.h"
#include "models/diary/group.h"
#include "models/reports/report_job.h"
#include "navigation/app_navigator.h"
#include "providers/auth/auth_provider.h"
#include "providers/diary/data_provider.h"
#include "providers/reports_provider.h"
#include "providers/settings_provider.h"
#include "registry/app_provider_registry.h"
#include "services/report_download_service.h"
#include "services/reports/report_job_text.h"
#include "utils/spawn.h"
#include "widgets/common/button_kind.h"
#include "widgets/common/chip.h"
#include "widgets/common/flow_layout.h"
#include "widgets/common/icons.h"
#include "widgets/common/page_title_bar.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/pull_to_refresh.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/theme.h"
#include "widgets/reports/report_camper_list.h"

namespace {

// Both texts are UTF-8 literals, Czech first. The result is a plain string fixed at the call,
// which is why changeEvent() has to set the texts again after a language change.
QString reportsText(const char* cs, const char* en) {
  return AppLocalizations::pair(QString::fromUtf8(cs), QString::fromUtf8(en));
}

// Day and month are not padded: 5 July 2024 gives "5.7.2024".
QString reportsDayText(QDate day) {
  return QStringLiteral("%1.%2.%3").arg(day.day()).arg(day.month()).arg(day.year());
}

QLabel* reportsHeading(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setFont(Theme::font(TextStyle::TitleSmall));
  return label;
}

// Empties the layout for a rebuild. Widgets go through deleteLater() because a rebuild can be
// started by the click of a button that is itself being removed, as with a job's download button;
// the layout item is no QObject and is deleted at once.
void clearReportsLayout(QVBoxLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* widget = item->widget()) widget->deleteLater();
    delete item;
  }
}

QString reportsTitleText() { return reportsText("Vysvědčení", "Report cards"); }

QString reportsNoPermissionText() {
  return reportsText("Nemáte oprávnění zobrazit tuto obrazovku",
                     "You don't have permission to view this screen");
}

// The fallback for a failed job without a message of its own and for a request that failed without
// an error text.
QString reportsSomethingWrong() {
  return reportsText("Něco se nepovedlo, zkuste to prosím znovu",
                     "Something went wrong, please try again");
}

}  // namespace

// Throws std::logic_error when no registry exists, so a caller has to check that first. pickRange
// stays unset here; the constructor fills it in.
ReportsScreen::Services ReportsScreen::Services::fromRegistry() {
  AppProviderRegistry* registry = AppProviderRegistry::instance();
  if (!registry) throw std::logic_error("ReportsScreen: no registry");
  Services s;
  s.data = registry->read<DataProvider>();
  s.settings = registry->read<SettingsProvider>();
  s.reports = registry->read<ReportsProvider>();
  s.downloads = registry->read<ReportDownloadService>();
  AuthProvider* auth = registry->read<AuthProvider>();
  // Asks the provider anew on each call, so _applyRole() sees the current role. The raw pointer is
  // captured, so the provider has to outlive the screen's use of this function.
  s.isManager = [auth] { return auth->isManager(); };
  s.auth = auth;
  return s;
}

ReportsScreen::ReportsScreen(Services services, QWidget* parent)
    : QWidget(parent), _services(std::move(services)) {
  setObjectName(QStringLiteral("ReportsScreen"));
  // A caller may hand in its own picker; without one the ordinary date range dialog is used.
  // pickRange() calls this function without checking it, so it must be set by now.
  if (!_services.pickRange) {
    _services.pickRange = [](QWidget* context, DateRangePickerOptions options) {
      return showDateRangePicker(context, std::move(options));
    };
  }
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  const PageTitleBar top = makePageTitleBar(this, {16, 12, 16, 4});
  auto* bar = top.bar;
  _title = top.title;
  layout->addLayout(bar);
  _title->setText(reportsTitleText());
  // The role can change while the screen is open, for instance when the user's data arrives after
  // the page was built. The call below covers the role as it is now.
  if (_services.auth) {
    connect(_services.auth, &ChangeNotifier::changed, this, [this] { _applyRole(); });
  }
  _applyRole();
}

// Switches between the manager's view and the notice. Both are built on first need and afterwards
// only hidden and shown, so ticks and choices survive a role that is lost and regained. A missing
// reports or data provider counts as no permission, because the manager's view reads both without
// checking.
void ReportsScreen::_applyRole() {
  const bool manager =
      _services.isManager && _services.isManager() && _services.reports && _services.data;
  // The auth provider signals other changes than the role as well; those end here. _roleApplied
  // lets the first call through even when the role equals the initial value of _manager.
  if (_roleApplied && manager == _manager) return;
  _roleApplied = true;
  _manager = manager;
  auto* layout = static_cast<QVBoxLayout*>(this->layout());
  if (!manager) {
    if (_managerView) _managerView->hide();
    if (!_noPermission) {
      _noPermission = new QLabel(this);
      _noPermission->setAlignment(Qt::AlignCenter);
      _noPermission->setWordWrap(true);
      _noPermission->setText(reportsNoPermissionText());
      layout->addWidget(_noPermission, 1);
    }
    _noPermission->show();
    return;
  }
  if (_noPermission) _noPermission->hide();
  // Returning here also keeps the connections below from being made twice, which would run each
  // rebuild twice per signal.
  if (_managerView) {
    _managerView->show();
    return;
  }
  _buildManagerView(layout);
  _managerView->show();  // added after the screen may have been shown

  // The controls follow too, because the generate button shows whether a request is being created.
  connect(_services.reports, &ChangeNotifier::changed, this, [this] {
    _rebuildJobs();
    _rebuildControls();
  });
  // New data can change both the campers and the events their points come from, so both flags are
  // set. They must be set before _rebuildCampers(), which reads and clears them.
  connect(_services.data, &ChangeNotifier::changed, this, [this] {
    _marksStale = true;
    _campersStale = true;
    _rebuildCampers();
    _rebuildControls();
  });
  if (_services.settings) {
    // No stale flag is needed: a different year in the settings changes period(), and
    // _refreshMarking() notices that by comparison.
    connect(_services.settings, &ChangeNotifier::changed, this, [this] {
      _rebuildCampers();
      _rebuildControls();
    });
  }
  // Fills the view that was built without texts or rows. From here on the signals connected above
  // keep it up to date.
  _rebuildJobs();
  _rebuildCampers();
  _rebuildControls();
  // Right after the first frame; starts the poll while jobs run.
  QPointer<ReportsProvider> reports(_services.reports);
  // If the screen goes before the timer fires, the call is dropped with it; the QPointer covers a
  // provider that goes first.
  QTimer::singleShot(0, this, [reports] {
    if (reports) {
      spawn(reports->loadJobs(), QStringLiteral("ReportsProvider.loadJobs"), ErrorKind::caught);
    }
  });
}

// Creates the widgets and their connections once, inside a scroll area with pull to refresh. Most
// texts are left out on purpose: _rebuildControls() sets them, so the first fill and a language
// change take the same path.
void ReportsScreen::_buildManagerView(QVBoxLayout* layout) {
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* outer = new QWidget(scroll);
  auto* outerRow = new QHBoxLayout(outer);
  auto* content = new QWidget(outer);
  // On a wide window the content stops at 1200 pixels and stands centred; below that it takes the
  // width there is.
  content->setMaximumWidth(1200);
  outerRow->addWidget(content, 1, Qt::AlignTop | Qt::AlignHCenter);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(16, 8, 16, 16);
  column->setSpacing(8);

  _jobsSection = new QWidget(content);
  auto* jobsColumn = new QVBoxLayout(_jobsSection);
  jobsColumn->setContentsMargins(0, 0, 0, 0);
  _jobsHeading = reportsHeading(_jobsSection);
  jobsColumn->addWidget(_jobsHeading);
  _jobsLayout = new QVBoxLayout;
  jobsColumn->addLayout(_jobsLayout);
  auto* divider = new QFrame(_jobsSection);
  divider->setFrameShape(QFrame::HLine);
  jobsColumn->addWidget(divider);
  column->addWidget(_jobsSection);

  _campersHeading = reportsHeading(content);
  column->addWidget(_campersHeading);
  // The group chips wrap to further lines rather than widen the page on a phone.
  _chips = new QWidget(content);
  new FlowLayout(_chips);
  _chips->layout()->setContentsMargins(0, 0, 0, 0);
  column->addWidget(_chips);
  auto* selectRow = new QHBoxLayout;
  _selectAll = new QPushButton(content);
  _selectAll->setObjectName(QStringLiteral("selectAll"));
  _selectAll->setFlat(true);
  connect(_selectAll, &QPushButton::clicked, this, [this] { selectAllListed(); });
  _clearAll = new QPushButton(content);
  _clearAll->setObjectName(QStringLiteral("clearSelection"));
  _clearAll->setFlat(true);
  connect(_clearAll, &QPushButton::clicked, this, [this] { clearSelection(); });
  selectRow->addWidget(_selectAll);
  selectRow->addWidget(_clearAll);
  selectRow->addStretch(1);
  column->addLayout(selectRow);
  _camperList = new QListView(content);
  _camperList->setObjectName(QStringLiteral("camperList"));
  _camperList->setFrameShape(QFrame::NoFrame);
  _camperList->setUniformItemSizes(true);
  _camperList->setMouseTracking(true);
  // The page scrolls as a whole: the list is as tall as its rows.
  _camperList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _camperList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _camperList->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  _camperList->setAccessibleName(reportsText("Táborníci", "Campers"));
  _camperModel = new ReportCamperModel(_camperList);
  _camperProxy = new ReportCamperGroupProxy(_camperList);
  // The view shows the proxy, which filters by group, while ticks and point marks go to the source
  // model. A row number of the view is therefore a proxy row, and campers are told apart by
  // IdRole.
  _camperProxy->setSourceModel(_camperModel);
  _camperList->setModel(_camperProxy);
  _camperList->setItemDelegate(new ReportCamperDelegate(_camperList));
  // A click in the list only reports the wish. setSelected() changes _selected and hands the whole
  // set back to the model, so the tick on screen follows the screen's own list.
  connect(_camperModel, &ReportCamperModel::toggled, this,
          [this](qint64 id, bool on) { setSelected(id, on); });
  // The list's height is fixed to its row count, so whatever can change the proxy's rows has to
  // refit it. With a signal missing, rows would be cut off, as the list has no scroll bar, or a
  // gap would remain below them.
  connect(_camperProxy, &QAbstractItemModel::modelReset, this, [this] { _fitCamperList(); });
  connect(_camperProxy, &QAbstractItemModel::layoutChanged, this, [this] { _fitCamperList(); });
  connect(_camperProxy, &QAbstractItemModel::rowsInserted, this, [this] { _fitCamperList(); });
  connect(_camperProxy, &QAbstractItemModel::rowsRemoved, this, [this] { _fitCamperList(); });
  column->addWidget(_camperList);

  auto* periodDivider = new QFrame(content);
  periodDivider->setFrameShape(QFrame::HLine);
  column->addWidget(periodDivider);
  _periodHeading = reportsHeading(content);
  column->addWidget(_periodHeading);
  auto* periodRow = new QHBoxLayout;
  // A button group is exclusive by default: checking one choice unchecks the other, so the setters
  // only need to check the chosen button.
  auto* periodGroup = new QButtonGroup(content);
  _yearChoice = new QPushButton(content);
  _customChoice = new QPushButton(content);
  _customChoice->setObjectName(QStringLiteral("customPeriod"));
  for (QPushButton* choice : {_yearChoice, _customChoice}) {
    choice->setCheckable(true);
    choice->setProperty("variant", QStringLiteral("outlined"));
    periodGroup->addButton(choice);
    periodRow->addWidget(choice);
  }
  _yearChoice->setChecked(true);
  connect(_yearChoice, &QPushButton::clicked, this, [this] { setCustomPeriod(false); });
  connect(_customChoice, &QPushButton::clicked, this, [this] { setCustomPeriod(true); });
  periodRow->addStretch(1);
  column->addLayout(periodRow);
  auto* rangeRow = new QHBoxLayout;
  _periodIcon = new QLabel(content);
  rangeRow->addWidget(_periodIcon);
  _periodLabel = new QLabel(content);
  _periodLabel->setObjectName(QStringLiteral("periodLabel"));
  _pickRange = new QPushButton(content);
  _pickRange->setObjectName(QStringLiteral("pickRange"));
  _pickRange->setFlat(true);
  // The click handler cannot wait for the dialog, so the coroutine is handed to spawn() to run on
  // its own.
  connect(_pickRange, &QPushButton::clicked, this, [this] {
    spawn(pickRange(), QStringLiteral("ReportsScreen.pickRange"), ErrorKind::caught);
  });
  rangeRow->addWidget(_periodLabel, 1);
  rangeRow->addWidget(_pickRange);
  column->addLayout(rangeRow);

  // The box and its caption side by side: a check box's own text never wraps, and this one is
  // longer than a phone's width in Czech. The box is a fingertip's target; a click on the caption
  // toggles it too.
  auto* onlyUsersRow = new QHBoxLayout;
  _onlyUsersSwitch = new QCheckBox(content);
  _onlyUsersSwitch->setObjectName(QStringLiteral("onlyUsers"));
  _onlyUsersSwitch->setMinimumSize(32, 32);
  // Set before the connection below, so this initial tick does not call setOnlyUsers().
  _onlyUsersSwitch->setChecked(true);
  connect(_onlyUsersSwitch, &QCheckBox::toggled, this, [this](bool on) { setOnlyUsers(on); });
  onlyUsersRow->addWidget(_onlyUsersSwitch, 0, Qt::AlignTop);
  _onlyUsersCaption = new QLabel(content);
  _onlyUsersCaption->setObjectName(QStringLiteral("onlyUsersCaption"));
  _onlyUsersCaption->setWordWrap(true);
  _onlyUsersCaption->setMinimumHeight(32);
  // A QLabel has no click signal, so eventFilter() catches the mouse release on the caption.
  _onlyUsersCaption->installEventFilter(this);
  onlyUsersRow->addWidget(_onlyUsersCaption, 1);
  column->addLayout(onlyUsersRow);

  _formatHeading = reportsHeading(content);
  column->addWidget(_formatHeading);
  // The two choices wrap onto a second line where a narrow window cannot hold both side by side.
  auto* formatChoices = new QWidget(content);
  auto* formatRow = new FlowLayout(formatChoices);
  formatRow->setContentsMargins(0, 0, 0, 0);
  auto* formatGroup = new QButtonGroup(content);
  _zipChoice = new QPushButton(formatChoices);
  _pdfChoice = new QPushButton(formatChoices);
  for (QPushButton* choice : {_zipChoice, _pdfChoice}) {
    choice->setCheckable(true);
    choice->setProperty("variant", QStringLiteral("outlined"));
    formatGroup->addButton(choice);
    formatRow->addWidget(choice);
  }
  _zipChoice->setChecked(true);
  connect(_zipChoice, &QPushButton::clicked, this, [this] { setFormat(QStringLiteral("zip")); });
  connect(_pdfChoice, &QPushButton::clicked, this, [this] { setFormat(QStringLiteral("pdf")); });
  column->addWidget(formatChoices);

  _generate = new QPushButton(content);
  _generate->setObjectName(QStringLiteral("generate"));
  _generate->setProperty("variant", QStringLiteral("filled"));
  connect(_generate, &QPushButton::clicked, this, [this] {
    spawn(generate(), QStringLiteral("ReportsScreen.generate"), ErrorKind::caught);
  });
  column->addWidget(_generate);
  column->addStretch(1);
  scroll->setWidget(outer);

  auto* pull = new PullToRefresh(scroll, this);
  _managerView = pull;
  QPointer<ReportsProvider> reports(_services.reports);
  // The refresh expects a task in any case. When the provider is gone it gets an empty coroutine
  // that finishes at once; it captures nothing, so it does not depend on the temporary lambda.
  pull->setOnRefresh([reports]() -> QCoro::Task<void> {
    return reports ? reports->loadJobs() : []() -> QCoro::Task<void> { co_return; }();
  });
  layout->addWidget(pull, 1);
}

// The period the point marks are based on. A custom period counts only once a range is picked;
// until then the year from the settings stays in force, so the marks don't vanish while the user
// is still choosing. With no year set either, both members are empty. generate() is stricter and
// refuses a custom period without a range.
ReportPeriod ReportsScreen::period() const {
  if (_customPeriod && _range) return ReportPeriod{std::nullopt, _range};
  return ReportPeriod{_services.settings ? _services.settings->selectedYear() : std::nullopt,
                      std::nullopt};
}

// Works out who has points, but only when the data changed or the period differs from the one last
// used; returns whether it did. Ticking a camper, for example, leads here through
// _rebuildCampers() and ends at the first check, without going through the events again.
bool ReportsScreen::_refreshMarking() {
  const ReportPeriod current = period();
  if (!_marksStale && _markedPeriod == current) return false;
  _withPoints = personsWithPoints(_services.data->events(), current);
  _markedPeriod = current;
  _marksStale = false;
  ++_markingRuns;
  return true;
}

// Derived from the last marking and not from a fresh count, so it is as current as the last
// _rebuildCampers(). Without a data provider the set is empty.
QSet<qint64> ReportsScreen::campersWithoutPoints() const {
  QSet<qint64> without;
  if (!_services.data) return without;
  for (const auto& camper : _services.data->campers()) {
    if (camper && !_withPoints.contains(camper->nId)) without.insert(camper->nId);
  }
  return without;
}

// Keeps _selected free of duplicates: an id is appended only when it is not there yet. The size of
// the list is the count on the generate button and the list itself goes into the request, so a
// doubled id would show up in both.
void ReportsScreen::setSelected(qint64 camperId, bool selected) {
  const bool has = _selected.contains(camperId);
  if (selected && !has) _selected << camperId;
  if (!selected && has) _selected.removeAll(camperId);
  _rebuildCampers();
  _rebuildControls();
}

// An empty value lists all groups. Only the view is narrowed: campers ticked in another group stay
// in _selected and are part of the next request.
void ReportsScreen::setGroupFilter(std::optional<qint64> groupId) {
  _groupFilter = groupId;
  _rebuildCampers();
  _rebuildControls();
}

void ReportsScreen::selectAllListed() {
  // The rows the group filter lets through, hidden ones keep their ticks.
  for (int row = 0; row < _camperProxy->rowCount(); ++row) {
    const qint64 id = _camperProxy->index(row, 0).data(ReportCamperModel::IdRole).toLongLong();
    // Ids already ticked are skipped, so with three listed rows of which one is ticked, two are
    // added.
    if (!_selected.contains(id)) _selected << id;
  }
  _rebuildCampers();
  _rebuildControls();
}

// Clears the whole selection, including campers the group filter hides at the moment.
void ReportsScreen::clearSelection() {
  _selected.clear();
  _rebuildCampers();
  _rebuildControls();
}

// The range is kept when the user goes back to the year, so returning to the custom period finds
// it again. The campers are rebuilt because another period can mean other campers with points.
void ReportsScreen::setCustomPeriod(bool custom) {
  _customPeriod = custom;
  (custom ? _customChoice : _yearChoice)->setChecked(true);
  _rebuildCampers();
  _rebuildControls();
}

// Stores the range even while the year is in force; period() ignores it until the custom period is
// chosen.
void ReportsScreen::setRange(std::optional<DayRange> range) {
  _range = std::move(range);
  _rebuildCampers();
  _rebuildControls();
}

void ReportsScreen::setOnlyUsers(bool onlyUsers) {
  _onlyUsers = onlyUsers;
  // setChecked() emits toggled, which calls this method once more. The box then already has the
  // wanted state, so the second call stops at this comparison. Nothing else is rebuilt, since the
  // point marks do not depend on this flag.
  if (_onlyUsersSwitch->isChecked() != onlyUsers) _onlyUsersSwitch->setChecked(onlyUsers);
}

void ReportsScreen::setFormat(const QString& format) {
  // Anything other than "pdf" becomes "zip", so _format holds one of these two after the call.
  _format = format == u"pdf" ? QStringLiteral("pdf") : QStringLiteral("zip");
  (_format == u"pdf" ? _pdfChoice : _zipChoice)->setChecked(true);
}

QAbstractItemModel* ReportsScreen::listedCampers() const { return _camperProxy; }

// Reads the rows in the order and with the filter the user sees. Before the manager's view is
// built there is no proxy and the list is empty.
QStringList ReportsScreen::camperSubtitles() const {
  QStringList texts;
  if (!_camperProxy) return texts;
  for (int row = 0; row < _camperProxy->rowCount(); ++row) {
    texts << _camperProxy->index(row, 0).data(ReportCamperModel::SubtitleRole).toString();
  }
  return texts;
}

// Relies on the delegate drawing rows of one height, kRowHeight. The frame is counted twice, for
// top and bottom; with no rows only that remains.
void ReportsScreen::_fitCamperList() {
  const int rows = _camperProxy->rowCount();
  _camperList->setFixedHeight(rows * ReportCamperDelegate::kRowHeight +
                              2 * _camperList->frameWidth());
}

QStringList ReportsScreen::jobTitles() const {
  QStringList texts;
  for (const QLabel* label : _jobTitles) texts << label->text();
  return texts;
}

QStringList ReportsScreen::jobSubtitles() const {
  QStringList texts;
  for (const QLabel* label : _jobSubtitles) texts << label->text();
  return texts;
}

// Throws the tiles away and builds them anew from the provider's jobs. The three lists hold plain
// pointers into the old tiles, so they are emptied together with the layout and refilled in the
// order of the jobs.
void ReportsScreen::_rebuildJobs() {
  clearReportsLayout(_jobsLayout);
  _jobTitles.clear();
  _jobSubtitles.clear();
  _downloadButtons.clear();
  const QList<ReportJob>& jobs = _services.reports->jobs();
  // Without jobs the whole section goes, its heading and divider included.
  _jobsSection->setVisible(!jobs.isEmpty());
  const ColorScheme& colors = Theme::instance().colors();
  for (const ReportJob& job : jobs) {
    auto* tile = new QFrame(_jobsSection);
    tile->setObjectName(QStringLiteral("jobTile"));
    tile->setFrameShape(QFrame::StyledPanel);
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(16, 8, 8, 8);
    QWidget* leading = nullptr;
    QString title;
    // The progress count, such as "3/12", stays for queued and running jobs; finished and failed
    // ones replace it below.
    QString subtitle = QStringLiteral("%1/%2").arg(job.done).arg(job.total);
    const auto iconLabel = [&](const char* name, const QColor& color) {
      auto* icon = new QLabel(tile);
      icon->setPixmap(
          materialIconPixmap(QString::fromLatin1(name), 24, color, devicePixelRatioF()));
      return icon;
    };
    switch (job.status) {
      case ReportJobStatus::pending:
        leading = iconLabel("hourglass_empty", colors.onSurfaceVariant);
        title = reportsText("Čeká ve frontě", "Queued");
        break;
      case ReportJobStatus::running: {
        leading = new ProgressRing(24, tile);
        title = reportsText("Generuje se", "Generating");
        break;
      }
      case ReportJobStatus::done:
        leading = iconLabel("check_circle", colors.green700);
        title = reportsText("Hotovo", "Done");
        subtitle = reportJobDoneSummary(job);
        break;
      case ReportJobStatus::failed:
        leading = iconLabel("error", colors.red700);
        title = reportsText("Generování selhalo", "Generation failed");
        subtitle = job.error.value_or(reportsSomethingWrong());
        break;
    }
    auto* texts = new QVBoxLayout;
    auto* titleLabel = new QLabel(title, tile);
    auto* subtitleLabel = new QLabel(subtitle, tile);
    // The subtitle may be an error message that came with the job. As plain text, characters such
    // as "<" are shown as they are and not read as markup.
    subtitleLabel->setTextFormat(Qt::PlainText);
    subtitleLabel->setFont(Theme::font(TextStyle::BodySmall));
    texts->addWidget(titleLabel);
    texts->addWidget(subtitleLabel);
    row->addWidget(leading);
    row->addLayout(texts, 1);
    if (job.status == ReportJobStatus::done) {
      // The ring is derived from _downloading and not kept as a widget, so it is still there after
      // a provider change rebuilds the tiles in the middle of a download.
      if (_downloading == job.nId) {
        auto* progress = new ProgressRing(24, tile);
        progress->setObjectName(QStringLiteral("downloading"));
        row->addWidget(progress);
      } else {
        auto* button = new QPushButton(tile);
        button->setObjectName(QStringLiteral("download"));
        setButtonKind(button, ButtonKind::text);
        button->setIcon(makeMaterialIcon(QStringLiteral("download"),
                                         buttonContentColor(ButtonKind::text, colors)));
        button->setAccessibleName(reportsText("Stáhnout", "Download"));
        // The job is captured by value: the provider's list, which the loop's reference points
        // into, may be replaced long before the click.
        connect(button, &QPushButton::clicked, this, [this, job] {
          spawn(download(job), QStringLiteral("ReportsScreen.download"), ErrorKind::caught);
        });
        row->addWidget(button);
        _downloadButtons << button;
      }
    }
    _jobsLayout->addWidget(tile);
    _jobTitles << titleLabel;
    _jobSubtitles << subtitleLabel;
  }
}

// Only creates the chips; which one is checked is settled by _rebuildCampers() right after. It
// runs when the campers are stale, since groups come with the same data and the first chip's text
// depends on the language.
void ReportsScreen::_rebuildChips() {
  // "Všechny skupiny", then one per group.
  QLayout* chipRow = _chips->layout();
  while (QLayoutItem* item = chipRow->takeAt(0)) {
    if (QWidget* widget = item->widget()) widget->deleteLater();
    delete item;
  }
  const auto addChip = [this, chipRow](const QString& text, std::optional<qint64> groupId) {
    auto* chip = new Chip(text, _chips);
    chip->setCheckable(true);
    chip->setAccessibleName(text);
    // The "all groups" chip carries an invalid QVariant, which sets it apart from any real group
    // id, 0 included.
    chip->setProperty("groupId", groupId ? QVariant(*groupId) : QVariant());
    connect(chip, &Chip::clicked, this, [this, groupId] { setGroupFilter(groupId); });
    chipRow->addWidget(chip);
  };
  addChip(reportsText("Všechny skupiny", "All groups"), std::nullopt);
  for (const auto& group : _services.data->groups()) {
    if (group) addChip(group->sName, group->nId);
  }
}

// Brings the camper list in line with the data, the period, the filter and the selection. The
// costly parts run only when stale, so it can be called after any change. The order matters: rows
// and chips must exist before marks, checks and ticks are applied to them.
void ReportsScreen::_rebuildCampers() {
  if (_campersStale) {
    QList<ReportCamperModel::Row> rows;
    for (const auto& camper : _services.data->campers()) {
      if (camper)
        rows << ReportCamperModel::Row{camper->nId, camper->nGroupId, camper->fullName(),
                                       camper->sGroupName};
    }
    // The model gets plain rows with copied values, and null campers are left out.
    _camperModel->setCampers(std::move(rows));
    _rebuildChips();
    _campersStale = false;
  }
  if (_refreshMarking()) _camperModel->setWithPoints(_withPoints);
  _camperProxy->setGroup(_groupFilter);
  for (Chip* chip : _chips->findChildren<Chip*>()) {
    const QVariant groupId = chip->property("groupId");
    // The check follows _groupFilter and not the click, so clicking the chosen chip again leaves
    // it checked. With the filter at 7, the chip of group 7 is checked and "all groups" is not.
    chip->setChecked(groupId.isValid() ? _groupFilter == groupId.toLongLong() : !_groupFilter);
  }
  _camperModel->setSelected(QSet<qint64>(_selected.cbegin(), _selected.cend()));

  // Once in the screen's life: the campers with points, right after this frame.
  if (!_preselectionDone && !_preselectionQueued) {
    // The set of persons with points may hold people who are not campers, so only a match among
    // the campers counts. Until there is one nothing is queued, and a later rebuild tries again
    // once the data has arrived.
    bool any = false;
    for (const auto& camper : _services.data->campers()) {
      any = any || (camper && _withPoints.contains(camper->nId));
    }
    if (any) {
      // Rebuilds can come again before the timer fires; this flag keeps them from queueing a
      // second preselection.
      _preselectionQueued = true;
      QTimer::singleShot(0, this, [this] {
        // From here on the selection belongs to the user: a cleared one, also after a request was
        // queued, is not filled again. Ticks made before this moment are kept, as the loop only
        // adds.
        _preselectionDone = true;
        for (const auto& camper : _services.data->campers()) {
          if (camper && _withPoints.contains(camper->nId) && !_selected.contains(camper->nId)) {
            _selected << camper->nId;
          }
        }
        _rebuildCampers();
        _rebuildControls();
      });
    }
  }
}

// Sets the texts and states that follow from the current choices. Calling it again changes nothing
// by itself, so it serves for the first fill, for each change and for a new language.
void ReportsScreen::_rebuildControls() {
  _jobsHeading->setText(reportsText("Vaše žádosti", "Your requests"));
  _campersHeading->setText(reportsText("Vyberte táborníky", "Select campers"));
  _selectAll->setText(reportsText("Vybrat vše", "Select all"));
  _clearAll->setText(reportsText("Zrušit výběr", "Clear selection"));
  _periodHeading->setText(reportsText("Období", "Period"));
  _yearChoice->setText(reportsText("Rok z nastavení", "Year from Settings"));
  _customChoice->setText(reportsText("Vlastní období", "Custom range"));
  const ColorScheme& colors = Theme::instance().colors();
  _periodIcon->setPixmap(materialIconPixmap(
      _customPeriod ? QStringLiteral("date_range") : QStringLiteral("calendar_today"), 24,
      colors.onSurfaceVariant, devicePixelRatioF()));
  if (_customPeriod) {
    _periodLabel->setText(_range ? reportsDayText(_range->first) + QStringLiteral(" – ") +
                                       reportsDayText(_range->second)
                                 : reportsText("Vybrat období", "Pick a date range"));
    // The edit button belongs to the custom period alone; the year is changed in the settings, as
    // the label says.
    _pickRange->setVisible(true);
    _pickRange->setIcon(makeMaterialIcon(QStringLiteral("edit_calendar"), colors.primary));
    _pickRange->setAccessibleName(reportsText("Vybrat období", "Pick a date range"));
  } else {
    const std::optional<int> year =
        _services.settings ? _services.settings->selectedYear() : std::nullopt;
    _periodLabel->setText(
        reportsText("Rok: %1 (změníte v Nastavení)", "Year: %1 (change in Settings)")
            .arg(year ? QString::number(*year) : reportsText("Všechny roky", "All years")));
    _pickRange->setVisible(false);
  }
  _onlyUsersCaption->setText(
      reportsText("Počítat jen body přidělené uživatelem", "Count only user-awarded points"));
  _onlyUsersSwitch->setAccessibleName(_onlyUsersCaption->text());
  _formatHeading->setText(reportsText("Formát výstupu", "Output format"));
  _zipChoice->setText(reportFormatLabel(QStringLiteral("zip")));
  _pdfChoice->setText(reportFormatLabel(QStringLiteral("pdf")));
  const bool creating = _services.reports->isCreating();
  // The button's text carries the number of ticked campers, hidden ones included: with three
  // ticked it reads "Generate report cards (3)".
  setButtonBusy(_generate, creating,
                reportsText("Vygenerovat vysvědčení (%1)", "Generate report cards (%1)")
                    .arg(_selected.size()));
  // Set after the busy state, so this condition decides: at least one camper, no request under
  // way, and a range if the period is custom.
  _generate->setEnabled(!_selected.isEmpty() && !creating && !(_customPeriod && !_range));
}

// The dialog runs while the coroutine waits, and the screen may be closed meanwhile, hence the
// check before any member is used. A dismissed dialog returns nothing and leaves the earlier range
// as it was.
QCoro::Task<void> ReportsScreen::pickRange() {
  QPointer<ReportsScreen> self(this);
  const std::optional<DayRange> picked =
      co_await _services.pickRange(this, reportRangeBounds(QDate::currentDate(), _range));
  if (!isMounted(self) || !picked) co_return;
  setRange(picked);
}

// Sends the request and reports the outcome in a snack bar. The button is disabled in the cases
// tested first, but the method can also be called directly, so it checks them again.
QCoro::Task<void> ReportsScreen::generate() {
  if (_selected.isEmpty() || !_services.reports) co_return;
  if (_customPeriod && !_range) {
    showSnackBar(this, reportsText("Nejdříve vyberte období", "Pick a date range first"));
    co_return;
  }
  QPointer<ReportsScreen> self(this);
  std::optional<int> year;
  std::optional<QString> from;
  std::optional<QString> to;
  // Either the two dates or the year is sent, not both. The dates are in ISO form, so 5 July 2024
  // goes out as "2024-07-05"; with neither, no period limit is passed.
  if (_customPeriod) {
    from = _range->first.toString(QStringLiteral("yyyy-MM-dd"));
    to = _range->second.toString(QStringLiteral("yyyy-MM-dd"));
  } else if (_services.settings) {
    year = _services.settings->selectedYear();
  }
  QPointer<ReportsProvider> reports(_services.reports);
  const std::optional<ReportJob> job =
      co_await reports->createReport(_selected, _onlyUsers, _format, year, from, to);
  if (!isMounted(self)) co_return;
  // On failure the selection is left alone, so the user can try again without ticking the campers
  // anew.
  if (!job) {
    const std::optional<QString> error = reports ? reports->error() : std::nullopt;
    showSnackBar(this, error && !error->isEmpty() ? *error : reportsSomethingWrong());
    co_return;
  }
  // The ticks are dropped only once the job exists. Its tile does not come from here but from the
  // provider's change signal, through _rebuildJobs().
  _selected.clear();
  _rebuildCampers();
  _rebuildControls();
  showSnackBar(this, reportsText("Generování vysvědčení bylo zařazeno do fronty",
                                 "Report generation has been queued"));
}

// The job is taken by value because the rebuild below removes the button whose click handler holds
// the original; the coroutine needs its own copy while it waits.
QCoro::Task<void> ReportsScreen::download(ReportJob job) {
  if (!_services.downloads) co_return;
  QPointer<ReportsScreen> self(this);
  // One mark for the whole screen: if a second download starts, the ring moves to that job, and
  // the first one shows its button again.
  _downloading = job.nId;
  _rebuildJobs();
  bool opened = false;
  // Where the file waits when it arrived but nothing here opens it.
  std::optional<QString> unopened;
  // Only local variables are written in this block and its handlers, as the screen may be gone
  // when the wait ends. The messages follow after the check below.
  try {
    co_await _services.downloads->downloadAndOpen(job);
    opened = true;
  } catch (const ReportOpenFailure& failure) {
    unopened = failure.localPath();
  } catch (const std::exception&) {
    opened = false;
  }
  if (!isMounted(self)) co_return;
  if (unopened) {
    // The report card is fine: what is missing is a program for it, and the user can still take
    // the file from where it is.
    showSnackBar(this, reportsText("Vysvědčení je stažené, ale žádný program ho tu neumí otevřít: "
                                   "%1",
                                   "The report card was downloaded, but no program here can open "
                                   "it: %1")
                           .arg(QDir::toNativeSeparators(*unopened)));
  } else if (!opened) {
    showSnackBar(this, reportsText("Stažení se nezdařilo — vysvědčení možná ještě není hotové "
                                   "nebo vypršelo",
                                   "Download failed — the report may not be ready yet or has "
                                   "expired"));
  }
  // A later download may have moved the mark meanwhile.
  if (_downloading == job.nId) _downloading.reset();
  // Turns the ring back into a button, after success as well as failure, so the file can be
  // fetched again.
  _rebuildJobs();
}

// Gives the caption the behaviour of a check box's own text: releasing the left button toggles the
// box, unless it is disabled. The change then takes the usual way, through toggled to
// setOnlyUsers().
bool ReportsScreen::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _onlyUsersCaption && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
      _onlyUsersSwitch->isEnabled()) {
    _onlyUsersSwitch->toggle();
    // The release has been used up here; other events go on to the base class.
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void ReportsScreen::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() != QEvent::LanguageChange) return;
  _title->setText(reportsTitleText());
  // The notice may exist while hidden behind the manager's view, and the other way round, so both
  // are retranslated whichever is showing.
  if (_noPermission) {
    _noPermission->setText(reportsNoPermissionText());
  }
  // The camper model and the controls are created together with this view, so its existence stands
  // for theirs.
  if (_managerView) {
    _campersStale = true;  // the chips' texts
    _camperModel->refreshTexts();
    _rebuildJobs();
    _rebuildCampers();
    _rebuildControls();
  }
}
