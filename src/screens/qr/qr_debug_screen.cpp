/*
 * Shows the log lines of one game, newest first, and lets them be reported, copied, cleared and
 * read again. refresh() reads the log, keeps the lines of this game and of the current data
 * owners, and stores them in _entries. _rebuild() then sets the buttons, the status and the list
 * from _entries and _loading, and runs again when the theme changes. Copying and reporting share
 * logAsText(), which works on the lines kept in _entries and does not read the log anew.
 */
#include "screens/qr/qr_debug_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>

#include "models/diagnostics/report_log_attachment.h"
#include "navigation/router.h"
#include "services/auth/data_owners.h"
#include "utils/spawn.h"
#include "widgets/common/collapsible_header_scaffold.h"
#include "widgets/common/growing_list_view.h"
#include "widgets/common/icons.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/theme.h"
#include "widgets/diagnostics/file_log_rows.h"
#include "widgets/diagnostics/log_page_actions.h"

namespace {

// Every text here is Czech in both languages.
void qrDebugKeepLanguage(QWidget* widget) {
  // The search goes down through all levels but finds only widgets that exist now, so this must
  // run after the whole page is built.
  widget->setProperty("keepsLanguage", true);
  for (QWidget* child : widget->findChildren<QWidget*>()) child->setProperty("keepsLanguage", true);
}

// The log's rows inside the page's own scrolling body: the list is as high as its rows, so the
// page (and its collapsing header) scrolls, and the list paints only the rows in sight.
class QrLogListView : public GrowingListView {
 public:
  QrLogListView() {
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    paintSurface();
    connect(&Theme::instance(), &Theme::changed, this, [this] { paintSurface(); });
  }

  // Both hints give the full height of the rows, and the Fixed vertical policy holds the layout to
  // it, so the list has nothing left to scroll by itself.
  QSize sizeHint() const override { return {GrowingListView::sizeHint().width(), contentHeight()}; }
  QSize minimumSizeHint() const override { return {0, contentHeight()}; }

  void setModel(QAbstractItemModel* model) override {
    GrowingListView::setModel(model);
    // New rows change the height, and the layout asks for the hints again only after
    // updateGeometry().
    connect(model, &QAbstractItemModel::modelReset, this, [this] { updateGeometry(); });
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    GrowingListView::resizeEvent(event);
    // The rows wrap, so a new width may make them higher or lower.
    if (event->size().width() != event->oldSize().width()) updateGeometry();
  }
  // The page scrolls, not the list.
  void wheelEvent(QWheelEvent* event) override { event->ignore(); }

 private:
  void paintSurface() {
    setStyleSheet(QStringLiteral("GrowingListView { background: transparent; border: none; }"));
    viewport()->setAutoFillBackground(false);
  }
};

}  // namespace

QrDebugScreen::QrDebugScreen(qint64 gameId, QWidget* parent) : QWidget(parent), _gameId(gameId) {
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(16, 16, 16, 16);
  auto* statusRow = new QHBoxLayout;
  _statusIcon = new QLabel(body);
  _statusIcon->setObjectName(QStringLiteral("qrLogStatusIcon"));
  _statusIcon->setFixedSize(24, 24);
  statusRow->addWidget(_statusIcon);
  _status = new QLabel(body);
  _status->setObjectName(QStringLiteral("qrLogStatus"));
  _status->setWordWrap(true);
  statusRow->addWidget(_status, 1);
  column->addLayout(statusRow);

  _loadingRing = new ProgressRing(32, body);
  _loadingRing->setObjectName(QStringLiteral("qrLogLoading"));
  column->addSpacing(8);
  column->addWidget(_loadingRing, 0, Qt::AlignHCenter);
  _emptyText = new QLabel(
      QStringLiteral("Zatím žádné záznamy. Log se plní při skenování a synchronizaci QR kódů."),
      body);
  _emptyText->setObjectName(QStringLiteral("qrLogEmpty"));
  _emptyText->setProperty("role", QStringLiteral("secondary"));
  _emptyText->setWordWrap(true);
  column->addWidget(_emptyText);

  _model = new FileLogModel(this);
  _listView = new QrLogListView;
  _listView->setObjectName(QStringLiteral("qrLogList"));
  _listView->setAccessibleName(QStringLiteral("Záznamy QR logu"));
  // A view does not take ownership of its delegate, so the list is made its parent to have it
  // freed.
  _listView->setItemDelegate(new FileLogRowDelegate(_listView));
  _listView->setModel(_model);
  column->addWidget(_listView);
  column->addStretch(1);

  // The actions are matched by position: report, copy, clear, refresh. The first two look alike to
  // the compiler, so swapping them would go unnoticed.
  const LogPage page =
      buildLogPage(this, QStringLiteral("QR log"), body, QStringLiteral("QrDebugScreen"),
                   {[this] { _report(); }, [this] { _copy(); }, [this] { return _clear(); },
                    [this] { return refresh(); }});
  _scaffold = page.scaffold;
  _reportButton = page.actions.report;
  _copyButton = page.actions.copy;
  _clearButton = page.actions.clear;
  _refreshButton = page.actions.refresh;
  qrDebugKeepLanguage(this);

  connect(&Theme::instance(), &Theme::changed, this, [this] { _rebuild(); });
  _rebuild();
  // A constructor cannot await, so the first read is spawned; the _rebuild() above has already
  // drawn the page as it stands before the read ends.
  spawn(refresh(), QStringLiteral("QrDebugScreen.refresh"), ErrorKind::caught);
}

bool QrDebugScreen::forThisGame(const FileLogEntry& entry, qint64 gameId) {
  const QString tag = QStringLiteral("gameId=") + QString::number(gameId);
  // The number must be followed by a space or end the text: for game 12, "gameId=12 ok" matches
  // and "gameId=123" does not.
  return entry.detail.contains(tag + u' ') || entry.detail.endsWith(tag);
}

QString QrDebugScreen::logAsText() const {
  // _entries is newest first, so it is copied backwards to give text that reads in order of time.
  const QList<FileLogEntry> oldestFirst(_entries.rbegin(), _entries.rend());
  return fileLogText(oldestFirst);
}

bool QrDebugScreen::forOwner(const FileLogEntry& entry, const std::optional<DataOwners>& owners) {
  // With no owners installed there is nothing to compare with, and lines are filtered by game
  // alone.
  if (!owners) return true;
  // A line written without an owner is the stored owner's, as every unstamped record is.
  if (!entry.owner) return owners->owns(std::nullopt, std::nullopt);
  return owners->owns(entry.owner->origin, entry.owner->userId);
}

QCoro::Task<void> QrDebugScreen::refresh() {
  QPointer<QrDebugScreen> self(this);
  const QList<FileLogEntry> all = co_await QrLog::read();
  // The page may be destroyed while the read is awaited; from then on no member may be touched.
  if (!self) co_return;
  // Asked after the read: the signed-in account of now.
  const std::optional<DataOwners> owners = installedDataOwners();
  QList<FileLogEntry> mine;
  // Walked from the end to put the newest line first; _rebuild() relies on this when it takes
  // first() as the last communication.
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    if (forThisGame(*it, _gameId) && forOwner(*it, owners)) mine << *it;
  }
  _entries = std::move(mine);
  _loading = false;
  _rebuild();
}

QCoro::Task<void> QrDebugScreen::_clear() {
  QPointer<QrDebugScreen> self(this);
  const bool confirmed =
      co_await askToClearLog(this, QStringLiteral("Všechny záznamy QR logu budou odstraněny."));
  if (!self || !confirmed) co_return;
  // The call takes no game id: as the question says, all records of the QR log go, not just those
  // of this game.
  co_await QrLog::clear();
  // Tested again because the page can also go away during the clearing, and refresh() needs it
  // alive.
  if (!self) co_return;
  co_await refresh();
}

void QrDebugScreen::_copy() { copyLogText(this, logAsText()); }

void QrDebugScreen::_report() {
  pushTo(QStringLiteral("/home/report-problem"),
         ReportLogAttachment(QStringLiteral("qr-log-") + QString::number(_gameId), logAsText()));
}

// Exactly one of ring, empty text and list is visible: the ring while loading, afterwards the list
// if there are entries and the text if there are none.
void QrDebugScreen::_rebuild() {
  const bool any = !_entries.isEmpty();
  _reportButton->setEnabled(any);
  _copyButton->setEnabled(any);
  _clearButton->setEnabled(any);

  const ColorScheme& colors = Theme::instance().colors();
  // The icon's colour is fixed when the pixmap is drawn, so it has to be made anew on a theme
  // change.
  _statusIcon->setPixmap(materialIconPixmap(QStringLiteral("sync"), 24,
                                            any ? colors.primary : colors.onSurfaceVariant,
                                            devicePixelRatioF()));
  _status->setText(any ? QStringLiteral("Poslední komunikace: ") +
                             fileLogTimeText(_entries.first().time)
                       : QStringLiteral("Zatím žádná komunikace"));
  _loadingRing->setVisible(_loading);
  _emptyText->setVisible(!_loading && !any);
  _model->setEntries(_loading ? QList<FileLogEntry>{} : _entries);
  _listView->setVisible(!_loading && any);
  // A theme change comes here with the same entries, so the repaint is asked for outright.
  _listView->viewport()->update();
}
