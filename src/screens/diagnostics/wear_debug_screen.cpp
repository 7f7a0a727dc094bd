/*
 * Shows the watch log as a list of tiles and lets the user report, copy, clear or re-read it. The
 * constructor builds the fixed frame, draws it once in its loading state and starts refresh(),
 * which reads the log and the watch's reachability, stores both and calls _rebuild(). _rebuild()
 * draws the status row, buttons and tiles from _entries, _watchConnected and _loading, so code
 * that changes these must call it. _entries is held newest first, and the text for copying or
 * reporting is turned back to oldest first.
 */
#include "screens/diagnostics/wear_debug_screen.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "models/diagnostics/report_log_attachment.h"
#include "navigation/router.h"
#include "services/watch/wear_bridge.h"
#include "utils/spawn.h"
#include "widgets/common/collapsible_header_scaffold.h"
#include "widgets/common/dialogs.h"
#include "widgets/common/icons.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/theme.h"
#include "widgets/diagnostics/log_page_actions.h"

WearDebugScreen::WearDebugScreen(QWidget* parent) : QWidget(parent) {
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(16, 8, 16, 16);
  auto* statusRow = new QHBoxLayout;
  _statusIcon = new QLabel(body);
  _statusIcon->setObjectName(QStringLiteral("watchStatusIcon"));
  _statusIcon->setFixedSize(24, 24);
  statusRow->addWidget(_statusIcon);
  _status = new QLabel(body);
  _status->setObjectName(QStringLiteral("watchStatus"));
  statusRow->addWidget(_status, 1);
  column->addLayout(statusRow);
  _list = new QVBoxLayout;
  column->addLayout(_list);
  column->addStretch(1);

  const LogPage page =
      buildLogPage(this, QStringLiteral("Wear log"), body, QStringLiteral("WearDebugScreen"),
                   {[this] { _report(); }, [this] { _copy(); }, [this] { return _clear(); },
                    [this] { return refresh(); }});
  _scaffold = page.scaffold;
  _reportButton = page.actions.report;
  _copyButton = page.actions.copy;
  _deleteButton = page.actions.clear;
  _refreshButton = page.actions.refresh;

  // The status icon and the tiles' style sheets have the theme's colours baked in when made, so a
  // theme change draws them anew.
  connect(&Theme::instance(), &Theme::changed, this, [this] { _rebuild(); });
  // Needs the buttons and labels assigned above, because it writes to them. With _loading still
  // true it shows the progress ring until refresh() finishes.
  _rebuild();
  spawn(refresh(), QStringLiteral("WearDebugScreen.refresh"), ErrorKind::caught);
}

QString WearDebugScreen::formatTime(const QDateTime& time) { return fileLogTimeText(time); }

QString WearDebugScreen::logText(const QList<FileLogEntry>& oldestFirst) {
  return fileLogText(oldestFirst);
}

// Each co_await may outlast the screen, so self is tested before a member is touched. The members
// are set together once both answers are in, so a theme change in between still draws the old,
// matching state.
QCoro::Task<void> WearDebugScreen::refresh() {
  QPointer<WearDebugScreen> self(this);
  QList<FileLogEntry> entries = co_await WearLog::read();
  if (!self) co_return;
  const bool connected = co_await WearBridge::isWatchConnected();
  if (!self) co_return;
  std::reverse(entries.begin(), entries.end());
  _entries = std::move(entries);
  _watchConnected = connected;
  _loading = false;
  _rebuild();
}

QCoro::Task<void> WearDebugScreen::_clear() {
  QPointer<WearDebugScreen> self(this);
  const bool confirmed =
      co_await askToClearLog(this, QStringLiteral("Všechny záznamy Wear logu budou odstraněny."));
  if (!self || !confirmed) co_return;
  co_await WearLog::clear();
  if (!self) co_return;
  co_await refresh();
}

void WearDebugScreen::_copy() {
  // Walking the newest-first list backwards gives the order logText() expects: entries C, B, A
  // become A, B, C.
  QList<FileLogEntry> oldestFirst(_entries.rbegin(), _entries.rend());
  copyLogText(this, logText(oldestFirst));
}

void WearDebugScreen::_report() {
  QList<FileLogEntry> oldestFirst(_entries.rbegin(), _entries.rend());
  pushTo(QStringLiteral("/home/report-problem"),
         ReportLogAttachment(QStringLiteral("wear-log"), logText(oldestFirst)));
}

void WearDebugScreen::_rebuild() {
  const bool any = !_entries.isEmpty();
  _reportButton->setEnabled(any);
  _copyButton->setEnabled(any);
  _deleteButton->setEnabled(any);

  const auto& colors = Theme::instance().colors();
  // Three states: empty before the first answer, then true or false.
  if (!_watchConnected) {
    _status->setText(QStringLiteral("Zjišťuji stav hodinek…"));
  } else {
    _status->setText(*_watchConnected ? QStringLiteral("Hodinky v dosahu")
                                      : QStringLiteral("Hodinky nejsou v dosahu"));
  }
  // Crossed out only once the bridge has said the watch is not there.
  const bool absent = _watchConnected == false;
  // An empty optional is not equal to false, so before the first answer absent is false and the
  // plain watch icon is used.
  _statusIcon->setPixmap(
      materialIconPixmap(absent ? QStringLiteral("watch_off") : QStringLiteral("watch"), 24,
                         absent ? colors.onSurfaceVariant : colors.primary, devicePixelRatioF()));

  // takeAt() hands over the item, but the item does not own its widget, so both are deleted. For a
  // spacer widget() is null, and deleting null does nothing.
  while (QLayoutItem* item = _list->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  // Seen only before the first refresh() ends: nothing sets _loading back to true, so later reads
  // keep the old tiles up until the new ones are ready.
  if (_loading) {
    auto* ring = new ProgressRing(32);
    ring->setObjectName(QStringLiteral("wearLogLoading"));
    _list->addSpacing(24);
    _list->addWidget(ring, 0, Qt::AlignHCenter);
    return;
  }
  if (!any) {
    auto* empty =
        new QLabel(QStringLiteral("Zatím žádné záznamy. Log se plní při komunikaci s hodinkami "
                                  "(záznam trasy, přihlášení…)."));
    empty->setWordWrap(true);
    empty->setEnabled(false);
    _list->addWidget(empty);
    return;
  }
  for (const FileLogEntry& entry : _entries) {
    auto* tile = new QWidget;
    tile->setObjectName(QStringLiteral("wearLogTile"));
    auto* rows = new QVBoxLayout(tile);
    rows->setContentsMargins(0, 6, 0, 6);
    auto* headRow = new QHBoxLayout;
    auto* time = new QLabel(formatTime(entry.time));
    time->setProperty("role", QStringLiteral("secondary"));
    headRow->addWidget(time);
    auto* source = new QLabel(entry.source);
    source->setObjectName(QStringLiteral("sourceBadge"));
    // Log text is shown literally; with the default automatic format a label could take angle
    // brackets for rich text.
    source->setTextFormat(Qt::PlainText);
    source->setFont(Theme::font(TextStyle::LabelSmall));
    source->setStyleSheet(
        QStringLiteral("QLabel#sourceBadge { background: %1; color: %2; "
                       "border-radius: 8px; padding: 1px 8px; }")
            .arg(Theme::css(colors.secondaryContainer), Theme::css(colors.onSecondaryContainer)));
    headRow->addWidget(source);
    auto* head = new QLabel(entry.event);
    head->setTextFormat(Qt::PlainText);
    if (entry.isError())
      head->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(colors.error)));
    headRow->addWidget(head, 1);
    rows->addLayout(headRow);
    if (!entry.detail.isEmpty()) {
      auto* detail = new QLabel(entry.detail);
      detail->setTextFormat(Qt::PlainText);
      detail->setWordWrap(true);
      detail->setTextInteractionFlags(Qt::TextSelectableByMouse);
      if (entry.isError())
        detail->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(colors.error)));
      rows->addWidget(detail);
    }
    _list->addWidget(tile);
  }
}
