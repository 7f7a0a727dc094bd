/*
 * Shows the explorer's records that still wait to be sent, together with the sync log, and offers
 * to report the log, download everything again, reset the sync flags or send now. The constructor
 * builds the widgets once, mostly bare; _rebuild() then fills in texts, colours, rows and
 * visibility from the provider's current state. It runs at the end of construction and after each
 * change of provider, theme or language, so new state needs handling in that one place. Reset and
 * download first ask in a coroutine and go on only if the page and the provider still exist.
 */
#include "screens/explorer/explorer_settings_pending_screen.h"

#include <QEvent>
#include <QFontDatabase>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "models/diagnostics/report_log_attachment.h"
#include "models/explorer/explorer_records.h"
#include "navigation/router.h"
#include "providers/explorer/world_explorer_provider.h"
#include "screens/diary/pending_changes_screen.h"
#include "utils/spawn.h"
#include "widgets/common/collapsible_header_scaffold.h"
#include "widgets/common/dialogs.h"
#include "widgets/common/icons.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/theme.h"
#include "widgets/explorer/explorer_pending_rows.h"

namespace explorer_settings_pending_screen_detail {

constexpr int kLogPixelSize = 11;
constexpr int kRingSize = 20;
// An action of the bar, as wide as the scaffold's own.
constexpr int kActionSize = CollapsibleHeaderScaffold::kActionWidth;

// Makes a bare button with neither icon nor tooltip. _retranslate() supplies both, so a button
// added to the bar needs an entry there as well.
QToolButton* action(QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setAutoRaise(true);
  button->setFixedSize(kActionSize, kActionSize);
  return button;
}

// Only the font is settled here; the text and the colour follow the language, the counts and the
// theme, and come from _rebuild().
QLabel* sectionHeader(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(QStringLiteral("explorerPendingHeader"));
  label->setTextFormat(Qt::PlainText);
  QFont font = Theme::font(TextStyle::LabelMedium);
  font.setWeight(QFont::Bold);
  label->setFont(font);
  return label;
}

ExplorerPendingListView* rowsList(ExplorerPendingModel* model, QWidget* parent) {
  auto* list = new ExplorerPendingListView(parent);
  // The list is made the delegate's parent because a Qt view does not take ownership of its
  // delegate. Nor does it own the model, which here belongs to the page.
  auto* delegate = new ExplorerPendingRowDelegate(list);
  delegate->setPageLook(true);
  list->setItemDelegate(delegate);
  list->setModel(model);
  return list;
}

}  // namespace explorer_settings_pending_screen_detail

using namespace explorer_settings_pending_screen_detail;

WorldExplorerPendingDebugScreen::WorldExplorerPendingDebugScreen(WorldExplorerProvider* explorer,
                                                                 QWidget* parent)
    : QWidget(parent), _explorer(explorer) {
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 8, 0, 16);
  column->setSpacing(4);
  // Puts one widget into the column with side margins of 16. The two record lists are added to the
  // column directly instead, so that they span its full width.
  const auto padded = [column](QWidget* widget) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(16, 8, 16, 4);
    row->addWidget(widget);
    column->addLayout(row);
  };

  _logHeader = sectionHeader(body);
  padded(_logHeader);
  _logCard = new QWidget(body);
  _logCard->setObjectName(QStringLiteral("explorerLogCard"));
  // Has the card paint the background and the rounded corners that _rebuild() gives it through a
  // style sheet.
  _logCard->setAttribute(Qt::WA_StyledBackground);
  _logLines = new QVBoxLayout(_logCard);
  _logLines->setContentsMargins(12, 10, 12, 10);
  _logLines->setSpacing(2);
  padded(_logCard);

  // Cells and revisits have a model each, because they appear as separate sections and only the
  // revisits are cut to a maximum number of rows.
  _cellsModel = new ExplorerPendingModel(explorerModeLabel, this);
  _revisitsModel = new ExplorerPendingModel(explorerModeLabel, this);
  _cellsHeader = sectionHeader(body);
  padded(_cellsHeader);
  _cellsList = rowsList(_cellsModel, body);
  column->addWidget(_cellsList);
  _revisitsHeader = sectionHeader(body);
  padded(_revisitsHeader);
  _revisitsList = rowsList(_revisitsModel, body);
  column->addWidget(_revisitsList);
  _moreRevisits = new QLabel(body);
  _moreRevisits->setObjectName(QStringLiteral("explorerMoreRevisits"));
  _moreRevisits->setFont(Theme::font(TextStyle::BodySmall));
  padded(_moreRevisits);

  _empty = new QWidget(body);
  auto* emptyColumn = new QVBoxLayout(_empty);
  emptyColumn->setContentsMargins(16, 48, 16, 16);
  _emptyIcon = new QLabel(_empty);
  _emptyIcon->setFixedSize(48, 48);
  emptyColumn->addWidget(_emptyIcon, 0, Qt::AlignHCenter);
  _emptyText = new QLabel(_empty);
  _emptyText->setObjectName(QStringLiteral("explorerPendingEmpty"));
  emptyColumn->addWidget(_emptyText, 0, Qt::AlignHCenter);
  column->addWidget(_empty);
  // Takes up the spare height, so that the sections of a short page stay at the top instead of
  // spreading out.
  column->addStretch(1);

  _scaffold = new CollapsibleHeaderScaffold(QString(), body, this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(_scaffold);

  // The four actions are one view in the bar: four of 48 each would keep the expanded title,
  // which has its line below the bar to itself, from a narrow window's width all but a word.
  auto* actions = new QWidget(this);
  actions->setObjectName(QStringLiteral("explorerPendingActions"));
  auto* actionRow = new QHBoxLayout(actions);
  actionRow->setContentsMargins(0, 0, 0, 0);
  actionRow->setSpacing(0);
  _reportButton = action(actions);
  _reportButton->setObjectName(QStringLiteral("explorerReportLog"));
  _downloadButton = action(actions);
  _downloadButton->setObjectName(QStringLiteral("explorerForceRefresh"));
  _resetButton = action(actions);
  _resetButton->setObjectName(QStringLiteral("explorerResetFlags"));
  _sendButton = action(actions);
  _sendButton->setObjectName(QStringLiteral("explorerSendNow"));
  _syncRing = new ProgressRing(kRingSize, actions);
  _syncRing->setObjectName(QStringLiteral("explorerSyncing"));
  _syncRing->setFixedSize(kRingSize, kRingSize);
  // The ring is smaller than a button, so it sits centred in a box of a button's size. The bar
  // thus keeps its width when the ring takes the place of the send button.
  auto* ringBox = new QWidget(actions);
  ringBox->setFixedSize(kActionSize, kActionSize);
  auto* ringRow = new QHBoxLayout(ringBox);
  ringRow->setContentsMargins(0, 0, 0, 0);
  ringRow->addWidget(_syncRing, 0, Qt::AlignCenter);
  // The ring and the send button share one place in the bar; one of them is shown.
  for (QWidget* button :
       {static_cast<QWidget*>(_reportButton), static_cast<QWidget*>(_downloadButton),
        static_cast<QWidget*>(_resetButton), ringBox, static_cast<QWidget*>(_sendButton)})
    actionRow->addWidget(button);
  _scaffold->setActions({actions});

  connect(_reportButton, &QToolButton::clicked, this, [this] { _report(); });
  connect(_downloadButton, &QToolButton::clicked, this, [this] {
    spawn(_confirmForceRefresh(), QStringLiteral("WorldExplorerPendingDebugScreen.forceRefresh"),
          ErrorKind::caught);
  });
  connect(_resetButton, &QToolButton::clicked, this, [this] {
    spawn(_confirmReset(), QStringLiteral("WorldExplorerPendingDebugScreen.reset"),
          ErrorKind::caught);
  });
  connect(_sendButton, &QToolButton::clicked, this, [this] {
    if (!_explorer) return;
    // Each step writes its own errors into the log, which this page shows.
    spawn(_explorer->syncPendingChanges(), QStringLiteral("WorldExplorerPendingDebugScreen.send"),
          ErrorKind::caught);
  });
  // A page without a provider is allowed: it hears no changes and shows no records. With this page
  // as the context, both connections end when it is destroyed.
  if (_explorer) connect(_explorer, &ChangeNotifier::changed, this, [this] { _rebuild(); });
  connect(&Theme::instance(), &Theme::changed, this, [this] { _rebuild(); });
  _rebuild();
}

void WorldExplorerPendingDebugScreen::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The texts are set in code, so Qt does not translate them by itself; they have to be set again
  // when the language changes.
  if (event->type() == QEvent::LanguageChange) _rebuild();
}

void WorldExplorerPendingDebugScreen::_retranslate() {
  const auto tip = [](QToolButton* button, const char* cs, const char* en) {
    // The buttons show only an icon, so the tooltip's text also serves as the name that assistive
    // technology reads out. The literals arrive as plain UTF-8 bytes and need fromUtf8() for their
    // Czech letters.
    const QString text = AppLocalizations::pair(QString::fromUtf8(cs), QString::fromUtf8(en));
    button->setToolTip(text);
    button->setAccessibleName(text);
  };
  tip(_reportButton, "Odeslat log jako hlášení problému", "Send log as a bug report");
  tip(_downloadButton, "Znovu stáhnout vše ze serveru", "Re-download all from server");
  tip(_resetButton, "Označit vše jako neodesláno", "Mark all as unsynced");
  tip(_sendButton, "Odeslat nyní", "Send now");
  // The colour is drawn into the icons when they are made, so a change of theme requires new ones.
  // That is why they are set here on each rebuild and not once in the constructor.
  const QColor ink = Theme::instance().colors().onSurface;
  _reportButton->setIcon(makeMaterialIcon(QStringLiteral("bug_report"), ink));
  _downloadButton->setIcon(makeMaterialIcon(QStringLiteral("cloud_download"), ink));
  _resetButton->setIcon(makeMaterialIcon(QStringLiteral("restore"), ink));
  _sendButton->setIcon(makeMaterialIcon(QStringLiteral("sync"), ink));
  _syncRing->setColor(ink);
}

// Reads everything afresh and does not rely on what was shown before, so it can run at any time
// once the widgets exist. Without a provider it falls back to an empty log, no syncing and no
// records.
void WorldExplorerPendingDebugScreen::_rebuild() {
  _retranslate();
  const ColorScheme& colors = Theme::instance().colors();
  const QStringList log = _explorer ? _explorer->syncLog() : QStringList();
  const bool syncing = _explorer && _explorer->isSyncing();

  QList<ExplorerPendingRow> cells;
  QList<ExplorerPendingRow> revisits;
  if (_explorer) {
    for (const auto& cell : _explorer->unsyncedCells()) {
      // The leading flag marks the kind of row: false for a new cell here, true for a revisit
      // below.
      cells << ExplorerPendingRow{false, cell->h3Index, cell->exploredAt, cell->travelMode,
                                  cell->steps};
    }
    for (const auto& revisit : _explorer->unsyncedRevisits()) {
      revisits << ExplorerPendingRow{true, revisit->h3Index, revisit->visitedAt,
                                     revisit->travelMode, revisit->steps};
    }
  }
  // Each kind is ordered on its own, with the other argument left empty, because the page shows
  // them in two lists and not in one mixed sequence.
  cells = explorer_pending_rows::ordered(std::move(cells), {});
  revisits = explorer_pending_rows::ordered({}, std::move(revisits));
  const qsizetype cellCount = cells.size();
  const qsizetype revisitCount = revisits.size();
  // Counts all the revisits, including those beyond the maximum that the list shows, so the title
  // may name more records than there are rows.
  const qsizetype total = cellCount + revisitCount;

  _scaffold->setTitle(AppLocalizations::pair(QStringLiteral("Čekající záznamy (%1)"),
                                             QStringLiteral("Pending records (%1)"))
                          .arg(total));
  // Follows the same condition as _report(), which does nothing with an empty log. Unlike the
  // download and the reset, reporting stays possible during a sync.
  _reportButton->setEnabled(!log.isEmpty());
  _downloadButton->setEnabled(!syncing);
  _resetButton->setEnabled(!syncing);
  _sendButton->setVisible(!syncing);
  // The ring's parent is the box made in the constructor. Hiding the ring alone would leave a gap
  // as wide as a button beside the send button.
  _syncRing->parentWidget()->setVisible(syncing);

  const QString headerCss = QStringLiteral("color: %1;").arg(Theme::css(colors.primary));
  _logHeader->setVisible(!log.isEmpty());
  _logCard->setVisible(!log.isEmpty());
  _logHeader->setText(QStringLiteral("Sync log (%1)").arg(log.size()));
  _logHeader->setStyleSheet(headerCss);
  // The selector names the card, so the labels inside it do not take on the background and the
  // radius.
  _logCard->setStyleSheet(
      QStringLiteral("QWidget#explorerLogCard { background: %1; border-radius: 12px; }")
          .arg(Theme::css(colors.surfaceContainerHigh)));
  // takeAt() removes an item from the layout but frees neither the item nor its widget, so both
  // are deleted here. It returns null once the layout is empty, which ends the loop.
  while (QLayoutItem* item = _logLines->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  mono.setPixelSize(kLogPixelSize);
  // Walked from the back, so the last entry of the log stands on top: a log of a, b, c is shown as
  // c, b, a.
  for (auto line = log.crbegin(); line != log.crend(); ++line) {
    auto* text = new QLabel(*line, _logCard);
    text->setObjectName(QStringLiteral("explorerLogLine"));
    // Log entries are arbitrary text; as plain text, characters such as angle brackets appear as
    // they stand instead of being read as markup.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setFont(mono);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    _logLines->addWidget(text);
  }

  _cellsHeader->setVisible(cellCount > 0);
  _cellsHeader->setText(AppLocalizations::pair(QStringLiteral("Nové buňky — k odeslání: %1"),
                                               QStringLiteral("New cells — pending: %1"))
                            .arg(cellCount));
  _cellsHeader->setStyleSheet(headerCss);
  _cellsList->setVisible(cellCount > 0);
  // The rows are moved into the model, so from here on only cellCount tells how many there were.
  _cellsModel->setRows(std::move(cells));

  _revisitsHeader->setVisible(revisitCount > 0);
  _revisitsHeader->setText(AppLocalizations::pair(QStringLiteral("Revisity — k odeslání: %1"),
                                                  QStringLiteral("Revisits — pending: %1"))
                               .arg(revisitCount));
  _revisitsHeader->setStyleSheet(headerCss);
  _revisitsList->setVisible(revisitCount > 0);
  // The header above gives the full count while the list gets at most kShownRevisits rows; mid()
  // returns a shorter list whole.
  _revisitsModel->setRows(revisits.mid(0, kShownRevisits));
  _moreRevisits->setVisible(revisitCount > kShownRevisits);
  // Set even when the label is hidden, in which case the number is zero or negative and not seen.
  // With five revisits more than the maximum it reads "… and 5 more".
  _moreRevisits->setText(
      AppLocalizations::pair(QStringLiteral("… a %1 dalších"), QStringLiteral("… and %1 more"))
          .arg(revisitCount - kShownRevisits));
  QColor faded = colors.onSurface;
  // An alpha of 128 out of 255 is about half opacity, which sets the line back from the records
  // above it.
  faded.setAlpha(128);
  _moreRevisits->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(faded)));

  _empty->setVisible(total == 0);
  // Drawn for the pixel ratio of the window's screen, so that the icon stays sharp on a dense
  // display. The green is fixed and does not follow the theme.
  _emptyIcon->setPixmap(materialIconPixmap(QStringLiteral("check_circle"), 48,
                                           QColor(0x4C, 0xAF, 0x50), devicePixelRatioF()));
  _emptyText->setText(AppLocalizations::pair(QStringLiteral("Žádné záznamy k odeslání."),
                                             QStringLiteral("No records to send.")));
}

void WorldExplorerPendingDebugScreen::_report() {
  if (!_explorer) return;
  // Read anew and not kept from the last rebuild, so the report holds the log as it is at the
  // moment of the click.
  const QStringList log = _explorer->syncLog();
  if (log.isEmpty()) return;
  // The attachment travels as the route's extra value, with one log entry after another separated
  // by line breaks.
  pushTo(QStringLiteral("/home/report-problem"),
         ReportLogAttachment(QStringLiteral("explorer-log"), log.join(u'\n')));
}

QCoro::Task<void> WorldExplorerPendingDebugScreen::_confirmReset() {
  // Taken before the first suspension: the page may be closed while the question is open, and the
  // coroutine then resumes with a dangling this.
  QPointer<WorldExplorerPendingDebugScreen> self(this);
  ConfirmDialogOptions options;
  options.title = AppLocalizations::pair(QStringLiteral("Reset příznaků synchronizace"),
                                         QStringLiteral("Reset sync flags"));
  options.message = AppLocalizations::pair(
      QStringLiteral("Označí všechny buňky a revisity jako neodesláno. Použij jen pokud víš, že "
                     "data na serveru chybí."),
      QStringLiteral("Marks all cells and revisits as unsynced. Only use this if you know data is "
                     "missing on the server."));
  options.confirmLabel = QStringLiteral("Reset");
  options.cancelLabel = AppLocalizations::pair(QStringLiteral("Zrušit"), QStringLiteral("Cancel"));
  const std::optional<bool> answer = co_await showConfirmDialog(this, std::move(options));
  // The order of the tests matters: _explorer is a member of the page, so self has to be checked
  // before it is read. Comparing with true stops on a refusal as well as on an empty answer.
  if (!self || answer != true || !_explorer) co_return;
  _explorer->resetSyncFlags();
}

QCoro::Task<void> WorldExplorerPendingDebugScreen::_confirmForceRefresh() {
  QPointer<WorldExplorerPendingDebugScreen> self(this);
  ConfirmDialogOptions options;
  options.title = AppLocalizations::pair(QStringLiteral("Znovu stáhnout vše ze serveru"),
                                         QStringLiteral("Re-download all from server"));
  options.message = AppLocalizations::pair(
      QStringLiteral("Smaže uloženou dobu posledního syncu a stáhne všechny buňky ze serveru "
                     "znovu. Lokální data zůstanou — duplikáty se ignorují."),
      QStringLiteral("Clears the saved last sync time and re-downloads all cells from the server. "
                     "Local data is preserved — duplicates are ignored."));
  options.confirmLabel =
      AppLocalizations::pair(QStringLiteral("Stáhnout"), QStringLiteral("Download"));
  options.cancelLabel = AppLocalizations::pair(QStringLiteral("Zrušit"), QStringLiteral("Cancel"));
  const std::optional<bool> answer = co_await showConfirmDialog(this, std::move(options));
  // The same guard as in _confirmReset(): first the page, then a clear yes, then the provider.
  if (!self || answer != true || !_explorer) co_return;
  // A local copy in the coroutine's frame, so the download is not started through the page's
  // member. The page may be closed while the download runs, and nothing here touches it
  // afterwards.
  QPointer<WorldExplorerProvider> explorer = _explorer;
  co_await explorer->forceRefreshFromServer();
}
