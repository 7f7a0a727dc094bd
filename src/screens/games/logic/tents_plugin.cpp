/*
 * Connects a tents game to the game page: it offers the sizes, builds the board with its warning
 * line and legend, and reports status, score and result. A board click reaches the game through
 * tapCell(), and _refresh() then pushes the new state to the widgets. A game may exist before the
 * view does, so _refresh() does nothing without a view and view() ends by calling it. The play
 * time arrives separately through showElapsed() and feeds the current score.
 */
#include "screens/games/logic/tents_plugin.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "screens/games/logic/tents_board_view.h"
#include "widgets/common/icons.h"
#include "widgets/common/theme.h"

namespace {

// One difficulty. The id is the key kept in _variantId; the label holds non-ASCII text and has to
// be read as UTF-8. The size is the board's side, followed by the number of tents to place.
struct TentsVariantRow {
  const char* id;
  const char* label;
  int size;
  int tents;
};
// The order counts: variants() lists the rows as they stand, and create() falls back to index 1.
const TentsVariantRow kTentsVariants[] = {
    {"easy", "Lehce 5×5", 5, 4}, {"medium", "Středně 7×7", 7, 7}, {"hard", "Těžce 9×9", 9, 10}};

// The result points into the static table, so it stays valid; an unknown id gives null, which
// callers have to handle.
const TentsVariantRow* tentsVariantRow(const QString& id) {
  for (const TentsVariantRow& v : kTentsVariants)
    if (id == QLatin1String(v.id)) return &v;
  return nullptr;
}

QString tentsLegendTree() {
  return AppLocalizations::pair(QStringLiteral("🌳 strom"), QStringLiteral("🌳 tree"));
}
QString tentsLegendTent() {
  return AppLocalizations::pair(QStringLiteral("⛺ stan (klepni)"), QStringLiteral("⛺ tent (tap)"));
}

// The view reads its legend again when the language changes.
class TentsPluginView : public QWidget {
 protected:
  // The labels are found by object name, so these names must match the ones view() gives them. The
  // null checks cover an event that comes before the labels are in place.
  void changeEvent(QEvent* event) override {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::LanguageChange) return;
    if (auto* tree = findChild<QLabel*>(QStringLiteral("tentsLegendTree")))
      tree->setText(tentsLegendTree());
    if (auto* tent = findChild<QLabel*>(QStringLiteral("tentsLegendTent")))
      tent->setText(tentsLegendTent());
  }
};

// The label starts without a parent; the legend's layout gives it one, which then owns it.
QLabel* tentsLegendLabel(const QString& text, const QString& name) {
  auto* label = new QLabel(text);
  label->setObjectName(name);
  QFont f = label->font();
  f.setPixelSize(13);
  label->setFont(f);
  return label;
}

}  // namespace

TentsPlugin::TentsPlugin()
    : HeldGamePlugin({{"tents_trees", "park", 0xFF4CAF50, "Stany a stromy", nullptr, true},
                      "tents_trees",
                      "medium",
                      arcadeSaveOnPop}) {}

QList<ArcadeVariantChoice> TentsPlugin::variants() const {
  QList<ArcadeVariantChoice> choices;
  for (const TentsVariantRow& v : kTentsVariants) {
    choices << ArcadeVariantChoice{QString::fromLatin1(v.id), QString::fromUtf8(v.label),
                                   QStringLiteral("%1 stanů k umístění").arg(v.tents), icon(),
                                   color()};
  }
  return choices;
}

QList<ArcadeVariantChoice> TentsPlugin::leaderboardSwitcherChoices() const {
  return arcadeShortVariantChoices(variants());
}

std::optional<ArcadeRowBadge> TentsPlugin::historyBadge(const ArcadeGameResult&) const {
  return ArcadeRowBadge{{}, QStringLiteral("⛺"), color()};
}

// Builds the widgets once and returns the same view afterwards. _view is a QPointer, so if the
// view is deleted elsewhere it turns null and the next call builds a new set, replacing the raw
// child pointers too.
QWidget* TentsPlugin::view() {
  if (_view) return _view;
  auto* view = new TentsPluginView;
  view->setObjectName(QStringLiteral("tentsView"));
  auto* layout = new QVBoxLayout(view);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // The callback captures the plugin, which therefore has to outlive clicks on the board.
  _board = new TentsBoardView([this](int r, int c) { tapCell(r, c); });
  auto* boardBox = new QWidget;
  auto* boardLayout = new QVBoxLayout(boardBox);
  boardLayout->setContentsMargins(12, 12, 12, 12);
  boardLayout->addWidget(_board);
  layout->addWidget(boardBox, 1);

  _warning = new QWidget;
  _warning->setObjectName(QStringLiteral("tentsWarning"));
  auto* warningRow = new QHBoxLayout(_warning);
  warningRow->setContentsMargins(16, 0, 16, 4);
  warningRow->setSpacing(4);
  warningRow->addStretch(1);
  auto* icon = new QLabel;
  icon->setPixmap(materialIconPixmap(u"warning", 15, QColor(0xFF, 0x98, 0x00)));
  warningRow->addWidget(icon);
  _warningText = new QLabel(QStringLiteral("Každý stan musí sousedit právě s jedním stromem"));
  _warningText->setObjectName(QStringLiteral("tentsWarningText"));
  _warningText->setWordWrap(true);
  _warningText->setAlignment(Qt::AlignCenter);
  QFont small = _warningText->font();
  small.setPixelSize(12);
  _warningText->setFont(small);
  _warningText->setStyleSheet(QStringLiteral("color: #EF6C00;"));
  warningRow->addWidget(_warningText, 0);
  warningRow->addStretch(1);
  layout->addWidget(_warning);

  _legend = new QWidget;
  _legend->setObjectName(QStringLiteral("tentsLegend"));
  auto* legend = new QHBoxLayout(_legend);
  legend->setContentsMargins(8, 4, 8, 8);
  legend->setSpacing(10);
  legend->addStretch(1);
  legend->addWidget(tentsLegendLabel(tentsLegendTree(), QStringLiteral("tentsLegendTree")));
  legend->addWidget(tentsLegendLabel(tentsLegendTent(), QStringLiteral("tentsLegendTent")));
  QLabel* grass =
      tentsLegendLabel(QStringLiteral("· tráva (2× klepni)"), QStringLiteral("tentsLegendGrass"));
  legend->addWidget(grass);
  legend->addStretch(1);
  layout->addWidget(_legend);
  // Set only now, since _refresh() uses the board, warning and legend unchecked once _view is
  // there, and before the call below, which would otherwise return at once.
  _view = view;
  // With the view as context the connection ends with it, so a rebuilt view does not leave a
  // second one behind.
  connect(&Theme::instance(), &Theme::changed, view, [this] { _refresh(); });
  _refresh();
  return view;
}

void TentsPlugin::_refresh() {
  if (!_view) return;
  // The board copies the game, so this pointer only has to hold for the call.
  _board->setGame(_game ? &*_game : nullptr);
  // The same condition under which the board looks for unpaired tents and trees, so the text and
  // those marks go together.
  const bool warn = _game && !_game->isWon && _game->hintsAllCorrect();
  _warning->setVisible(!_landscape && warn);
  _legend->setVisible(!_landscape);
  // The grass item in the scheme's grey that reads on its surface.
  if (auto* grass = _legend->findChild<QLabel*>(QStringLiteral("tentsLegendGrass")))
    grass->setStyleSheet(
        QStringLiteral("color: %1;").arg(Theme::instance().colors().grey600.name()));
}

// No widget here shows the seconds, so only a change of orientation needs a refresh.
void TentsPlugin::showElapsed(qint64 elapsedSeconds, bool landscape) {
  _elapsed = elapsedSeconds;
  if (_landscape != landscape) {
    _landscape = landscape;
    _refresh();
  }
}

bool TentsPlugin::keyDown(QKeyEvent*) { return false; }

void TentsPlugin::create(const QString& variant) {
  const TentsVariantRow* v = tentsVariantRow(variant);
  // An unknown id plays medium, 7×7 with 7 tents. The id stored next is that of the row used, so
  // _variantId matches the board.
  if (!v) v = &kTentsVariants[1];
  _variantId = QString::fromLatin1(v->id);
  _game = TentsGame::generate(v->size, v->tents);
  _elapsed = 0;
  _refresh();
}

// Takes over the saved time so that the score carries on: 100 s already played leave 1000 − 300 =
// 700.
void TentsPlugin::_restored(const ArcadeSavedGame& saved) {
  _elapsed = saved.elapsedSeconds;
  _refresh();
}

// An id missing from the table is shown raw, with "-" as its tent total. In landscape, easy with
// two tents placed ends in "5×5 • stany 2/4"; the first arg() fills both %1 places.
QString TentsPlugin::statusLine(qint64 elapsedSeconds, bool landscape) const {
  if (!_game) return {};
  const TentsVariantRow* v = tentsVariantRow(_variantId);
  const QString label = v ? QString::fromUtf8(v->label) : _variantId;
  if (!landscape) return label + QStringLiteral("  |  ") + formatArcadeDuration(elapsedSeconds);
  return label + QStringLiteral(" • ") + formatArcadeDuration(elapsedSeconds) +
         QStringLiteral(" • %1×%1 • stany %2/%3")
             .arg(_game->size)
             .arg(_game->placedTents())
             .arg(v ? QString::number(v->tents) : QStringLiteral("-"));
}

// The outcome is fixed as a win because tapCell() emits ended() only then. The score uses the
// seconds passed in, not _elapsed: 200 s give 400, and from 300 s on it stays at 100.
ArcadeGameEnd TentsPlugin::end(qint64 elapsedSeconds) const {
  ArcadeGameEnd e;
  e.outcome = GameOutcome::win;
  e.title = QStringLiteral("Výborně! ⛺");
  e.score = scoreAfter(elapsedSeconds);
  e.metadata =
      Json{{"won", true}, {"size", _game ? _game->size : 0}, {"variant", _variantId.toStdString()}};
  e.details = {QStringLiteral("Čas: ") + formatArcadeDuration(elapsedSeconds)};
  return e;
}

QString TentsPlugin::historyTitle(const ArcadeGameResult& result) const {
  return QStringLiteral("%1 bodů").arg(result.score);
}

// Taps after a win are ignored, so a won game does not emit ended() again. The refresh comes
// before either signal, so listeners find the widgets up to date.
void TentsPlugin::tapCell(int row, int col) {
  if (!_game || _game->isWon) return;
  _game->tap(row, col);
  _refresh();
  if (_game->isWon) {
    emit ended();
    return;
  }
  emit changed();
}

std::unique_ptr<ArcadeGamePlugin> makeTentsPlugin() { return std::make_unique<TentsPlugin>(); }
