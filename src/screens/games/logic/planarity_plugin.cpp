/*
 * Runs the planarity game on the page: it builds the chips, board and hint, and turns pointer
 * positions into node moves. The game, the dragged node, the elapsed time and the orientation are
 * the shared state, and _refresh pushes all of it into the widgets, so methods that change the
 * state call it afterwards. A drag runs through press, drag and release: press picks the node,
 * drag moves it as often as the pointer does, and release records the move and decides the win.
 */
#include "screens/games/logic/planarity_plugin.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "screens/games/logic/planarity_board_view.h"
#include "widgets/common/theme.h"

namespace {

// Shared by the history and the leaderboard; a missing or non-integer count becomes a dash.
QString planarityMovesText(const Json& metadata) {
  const auto it = metadata.find("moves");
  if (it == metadata.end() || !it->is_number_integer()) return QStringLiteral("—");
  return QString::number(it->get<qint64>());
}

// Any name other than the first three gets the time label, so a new chip needs its own case here.
QString planarityChipLabel(const QString& name) {
  if (name == QLatin1String("crossings"))
    return AppLocalizations::pair(QStringLiteral("Křížení"), QStringLiteral("Crossings"));
  if (name == QLatin1String("moves"))
    return AppLocalizations::pair(QStringLiteral("Tahy"), QStringLiteral("Moves"));
  if (name == QLatin1String("score"))
    return AppLocalizations::pair(QStringLiteral("Skóre"), QStringLiteral("Score"));
  return AppLocalizations::pair(QStringLiteral("Čas"), QStringLiteral("Time"));
}

// These names become part of the labels' object names, and the labels are later found by them. A
// name changed here must change in planarityChipLabel and in the calls that set the values too, or
// that chip stays empty.
const char* const kPlanarityChips[] = {"crossings", "moves", "score", "time"};

// One chip above the board: a large bold value over a small grey label.
QWidget* planarityInfoChip(const QString& name) {
  auto* chip = new QWidget;
  auto* layout = new QVBoxLayout(chip);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* value = new QLabel;
  value->setObjectName(QStringLiteral("planarityChipValue_") + name);
  QFont bold = value->font();
  bold.setPixelSize(18);
  bold.setBold(true);
  value->setFont(bold);
  value->setAlignment(Qt::AlignCenter);
  auto* label = new QLabel(planarityChipLabel(name));
  label->setObjectName(QStringLiteral("planarityChipLabel_") + name);
  QFont small = label->font();
  small.setPixelSize(11);
  label->setFont(small);
  label->setAlignment(Qt::AlignCenter);
  layout->addWidget(value);
  layout->addWidget(label);
  return chip;
}

// The view reads its chip labels again when the language changes.
class PlanarityPluginView : public QWidget {
 protected:
  void changeEvent(QEvent* event) override {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::LanguageChange) return;
    for (const char* name : kPlanarityChips) {
      const QString key = QString::fromLatin1(name);
      // A label keeps the text it was given, so each one is found by name and set again. The
      // values hold no words and are left alone.
      if (auto* label = findChild<QLabel*>(QStringLiteral("planarityChipLabel_") + key))
        label->setText(planarityChipLabel(key));
    }
  }
};

}  // namespace

PlanarityPlugin::PlanarityPlugin()
    : HeldGamePlugin({{"planarity", "device_hub", 0xFF3F51B5, "Planarity"},
                      "planarity",
                      "medium",
                      arcadeSaveOnPop}) {}

// The choices follow the order and ids of PlanarityVariant::all(), so a variant added there
// appears here without a change.
QList<ArcadeVariantChoice> PlanarityPlugin::variants() const {
  QList<ArcadeVariantChoice> choices;
  for (const PlanarityVariant& v : PlanarityVariant::all())
    choices << ArcadeVariantChoice{QString::fromLatin1(v.id), QString::fromUtf8(v.label)};
  return choices;
}

QWidget* PlanarityPlugin::view() {
  if (_view) return _view;
  auto* view = new PlanarityPluginView;
  view->setObjectName(QStringLiteral("planarityView"));
  auto* layout = new QVBoxLayout(view);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  _chips = new QWidget;
  _chips->setObjectName(QStringLiteral("planarityChips"));
  auto* row = new QHBoxLayout(_chips);
  row->setContentsMargins(16, 12, 16, 12);
  // Equal stretch gives the four chips the same share of the row, whatever their texts.
  for (const char* name : kPlanarityChips)
    row->addWidget(planarityInfoChip(QString::fromLatin1(name)), 1);
  layout->addWidget(_chips);
  _board = new PlanarityBoardView(
      {[this](QPointF p) { press(p); }, [this](QPointF p) { drag(p); }, [this] { release(); }});
  // The only stretch in the column, so the board takes the height left over, including that of the
  // chips and hint when they are hidden.
  layout->addWidget(_board, 1);
  _hint = new QLabel(QStringLiteral("Táhni uzly tak, aby se hrany nekřížily"));
  _hint->setObjectName(QStringLiteral("planarityHint"));
  _hint->setAlignment(Qt::AlignCenter);
  _hint->setWordWrap(true);
  _hint->setContentsMargins(8, 6, 8, 12);
  QFont small = _hint->font();
  small.setPixelSize(12);
  _hint->setFont(small);
  layout->addWidget(_hint);
  // Must be set before the refresh below, which returns at once while _view is empty.
  _view = view;
  // With the view as context, the connection ends when the view is destroyed.
  connect(&Theme::instance(), &Theme::changed, view, [this] { _refresh(); });
  _refresh();
  return view;
}

// Brings the widgets in line with the current state. It may be called before the view exists, for
// instance from create, and then does nothing; view() catches up with its own call.
void PlanarityPlugin::_refresh() {
  if (!_view) return;
  // The board keeps a copy, so it needs the game again after each change; null makes it paint only
  // its background.
  _board->setGame(_game ? &*_game : nullptr, _dragged);
  // In landscape the chips and the hint give their room to the board.
  _chips->setVisible(!_landscape);
  _hint->setVisible(!_landscape);
  // Small grey texts in the scheme's grey that reads on its surface.
  const QString grey = QStringLiteral("color: %1;").arg(Theme::instance().colors().grey600.name());
  _hint->setStyleSheet(grey);
  for (const char* name : kPlanarityChips) {
    if (auto* label = _view->findChild<QLabel*>(QStringLiteral("planarityChipLabel_") +
                                                QString::fromLatin1(name)))
      label->setStyleSheet(grey);
  }
  // The layout and greys above apply without a game too; the chip values need one.
  if (!_game) return;
  // Writes one chip's value. An empty colour clears the label's own style, so it falls back to the
  // application's.
  const auto set = [this](const char* name, const QString& text, std::optional<QColor> colour) {
    auto* value = _view->findChild<QLabel*>(QStringLiteral("planarityChipValue_") +
                                            QString::fromLatin1(name));
    if (!value) return;
    value->setText(text);
    // The application's style sheet colours labels, so the chip's colour is one too.
    value->setStyleSheet(colour ? QStringLiteral("color: %1;").arg(colour->name()) : QString());
  };
  // Red while any crossing is left, green at zero.
  const int crossings = _game->crossingCount;
  set("crossings", QString::number(crossings),
      crossings > 0 ? QColor(0xF4, 0x43, 0x36) : QColor(0x4C, 0xAF, 0x50));
  set("moves", QString::number(_game->moves), std::nullopt);
  set("score", QString::number(currentScore()), std::nullopt);
  set("time", formatArcadeDuration(_elapsed), std::nullopt);
}

// Stores the time and orientation handed in; the time chip shows this stored value, while
// statusLine and end use the seconds passed to them.
void PlanarityPlugin::showElapsed(qint64 elapsedSeconds, bool landscape) {
  _elapsed = elapsedSeconds;
  _landscape = landscape;
  _refresh();
}

bool PlanarityPlugin::keyDown(QKeyEvent*) { return false; }

void PlanarityPlugin::create(const QString& variant) {
  const PlanarityVariant& v = PlanarityVariant::byId(variant);
  // The id is read from the variant that was found, not from the argument, so it names the variant
  // the game is really made from.
  _variantId = QString::fromLatin1(v.id);
  _game = PlanarityGame::newGame(v);
  // Cleared before the refresh, because an index from the old graph could mark a wrong node in the
  // new one.
  _dragged.reset();
  _elapsed = 0;
  _refresh();
}

// Takes over only the saved time and drops any drag; _game is not assigned here.
void PlanarityPlugin::_restored(const ArcadeSavedGame& saved) {
  _elapsed = saved.elapsedSeconds;
  _dragged.reset();
  _refresh();
}

// Replaces the game but leaves the elapsed time and the variant as they were.
void PlanarityPlugin::setGame(const PlanarityGame& game) {
  _game = game;
  _dragged.reset();
  _refresh();
}

// The score is worked out from the seconds passed in, so it belongs to the same moment as the time
// at the end of the line. Without a game only the variant label is shown.
QString PlanarityPlugin::statusLine(qint64 elapsedSeconds, bool) const {
  const QString label = arcadeVariantLabel(variants(), _variantId);
  if (!_game) return label;
  return label +
         QStringLiteral("  |  Křížení %1  |  Tahy %2  |  Skóre %3  |  ")
             .arg(_game->crossingCount)
             .arg(_game->moves)
             .arg(scoreOf(_game->moves, elapsedSeconds)) +
         formatArcadeDuration(elapsedSeconds);
}

ArcadeGameEnd PlanarityPlugin::end(qint64 elapsedSeconds) const {
  ArcadeGameEnd e;
  e.outcome = GameOutcome::win;
  e.title = QStringLiteral("Rozmotáno! 🎉");
  // Without a game the moves count as 0, and the score still comes from the time.
  const int moves = _game ? _game->moves : 0;
  e.score = scoreOf(moves, elapsedSeconds);
  e.metadata = Json{{"won", true}, {"moves", moves}, {"variant", _variantId.toStdString()}};
  e.details = {QStringLiteral("Tahy: %1").arg(moves),
               QStringLiteral("Čas: ") + formatArcadeDuration(elapsedSeconds)};
  return e;
}

QString PlanarityPlugin::historyTitle(const ArcadeGameResult& result) const {
  return arcadeScoredTitle(result.score,
                           QStringLiteral("%1 tahů").arg(planarityMovesText(result.metadata)));
}

QString PlanarityPlugin::leaderboardSubtitle(const ArcadeLeaderboardEntry& entry,
                                             const QString& variantLabel) const {
  return arcadeRankedSubtitle(variantLabel,
                              planarityMovesText(entry.metadata) + QStringLiteral(" tahů"),
                              entry.playTimeSeconds);
}

void PlanarityPlugin::press(QPointF position) {
  // A finished layout (won, or resumed without crossings) takes no more grabs.
  if (!_game || !_board || isFinished() || _board->width() <= 0) return;
  // A press on empty ground stores no node, which makes the following drag and release do nothing.
  _dragged = _board->nodeAt(position);
  if (_dragged) _refresh();
}

void PlanarityPlugin::drag(QPointF position) {
  if (!_game || !_dragged || !_board || _board->width() <= 0 || _board->height() <= 0) return;
  // The reverse of nodeCentre: 100 px on a board 400 px wide becomes 0.25. A pointer beyond the
  // edge gives a fraction below 0 or above 1, as 440 px gives 1.1, and is passed on like that.
  _game->updateNodePosition(*_dragged, position.x() / _board->width(),
                            position.y() / _board->height());
  _refresh();
  // The status line follows the finger; nothing is judged before the release.
  emit changed();
}

// One grab records one move, however many steps the drag had and even if the node stayed in place.
// Recording comes before the refresh and the signals, so the chips and the final result already
// include it.
void PlanarityPlugin::release() {
  if (!_game || !_dragged) return;
  _game->recordMove();
  _dragged.reset();
  _refresh();
  // Judged only now: crossings gone in the middle of the drag count nothing.
  if (_game->crossingCount == 0) {
    emit ended();
    return;
  }
  emit changed();
}

std::unique_ptr<ArcadeGamePlugin> makePlanarityPlugin() {
  return std::make_unique<PlanarityPlugin>();
}
