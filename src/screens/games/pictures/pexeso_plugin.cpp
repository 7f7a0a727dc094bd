/*
 * Runs a memory-pairs game: it owns the optional state, passes taps and keys to flipCard and shows
 * the outcome on the board and labels. create, restore and setState each replace the state and
 * call _refresh, which does nothing until view() has built the widgets; a view built later is
 * filled by the next _refresh. A tap that ends in a mismatch starts a single-shot timer, and
 * finishFlipBack then turns the cards back. Listeners learn of progress through changed, or
 * through ended when a tap completes the game.
 */
#include "screens/games/pictures/pexeso_plugin.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "screens/games/pictures/pexeso_board_view.h"
#include "widgets/arcade/arcade_dialogs.h"
#include "widgets/common/text_role.h"

namespace {

// A missing or non-integer count gives a dash, so a result without usable metadata still gets a
// title.
QString pexesoMoves(const Json& metadata) {
  const auto it = metadata.find("moves");
  if (it == metadata.end() || !it->is_number_integer()) return QStringLiteral("—");
  return QString::number(it->get<qint64>());
}

// One of the three items above the board: a bold value over a small grey label.
struct PexesoInfoItem {
  QLabel* value;
  QLabel* caption;
  QWidget* widget;
};

// The object name goes on the value label, since _refresh and showElapsed look the labels up by
// name to fill them. The caption's name is set by view().
PexesoInfoItem pexesoInfoItem(const QString& label, const QString& name) {
  auto* widget = new QWidget;
  auto* layout = new QVBoxLayout(widget);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* value = new QLabel;
  value->setObjectName(name);
  QFont bold = value->font();
  bold.setPixelSize(15);
  bold.setBold(true);
  value->setFont(bold);
  value->setAlignment(Qt::AlignCenter);
  auto* caption = new QLabel(label);
  QFont small = caption->font();
  small.setPixelSize(11);
  caption->setFont(small);
  caption->setAlignment(Qt::AlignCenter);
  setTextRole(caption, TextRole::grey);
  layout->addWidget(value);
  layout->addWidget(caption);
  return {value, caption, widget};
}

QString pexesoCaption(int which) {
  switch (which) {
    case 0:
      return AppLocalizations::pair(QStringLiteral("Mřížka"), QStringLiteral("Grid"));
    // The moves and time captions are Czech in every language.
    case 1:
      return QStringLiteral("Tahy");
    default:
      return QStringLiteral("Čas");
  }
}

// In the order of pexesoCaption's argument: view() and changeEvent pair a name with its text by
// index, so both must change together.
const char* const kPexesoCaptions[] = {"pexesoGridCaption", "pexesoMovesCaption",
                                       "pexesoTimeCaption"};

// The view re-reads its captions when the language changes.
class PexesoView : public QWidget {
 protected:
  void changeEvent(QEvent* event) override {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::LanguageChange) return;
    for (int i = 0; i < 3; ++i) {
      if (auto* caption = findChild<QLabel*>(QString::fromLatin1(kPexesoCaptions[i])))
        caption->setText(pexesoCaption(i));
    }
  }
};

}  // namespace

ArcadeGameIdentity PexesoPlugin::identity() const {
  return {"pexeso", "grid_view_rounded", 0xFF009688, "Pexeso", "Memory"};
}

PexesoPlugin::PexesoPlugin() {
  // One look per mismatch: the timer must not fire again until tapCard starts it.
  _flipBack.setSingleShot(true);
  _flipBack.setInterval(kFlipBackMs);
  connect(&_flipBack, &QTimer::timeout, this, [this] { finishFlipBack(); });
}

PexesoPlugin::~PexesoPlugin() = default;

// The ids are what create passes to pexesoVariantFromId and what statusLine looks up for its
// label, so they must agree with the logic's own. Pairs are half the cells: 4×6 is 24 cards, 12
// pairs.
QList<ArcadeVariantChoice> PexesoPlugin::variants() const {
  return {{QStringLiteral("easy"),
           AppLocalizations::pair(QStringLiteral("Lehce 4×4"), QStringLiteral("Easy 4×4")),
           QStringLiteral("8 párů")},
          {QStringLiteral("medium"),
           AppLocalizations::pair(QStringLiteral("Středně 4×6"), QStringLiteral("Medium 4×6")),
           QStringLiteral("12 párů")},
          {QStringLiteral("hard"),
           AppLocalizations::pair(QStringLiteral("Těžce 6×6"), QStringLiteral("Hard 6×6")),
           QStringLiteral("18 párů")}};
}

QStringList PexesoPlugin::restoredPictureFiles() const {
  return _state ? _state->imageFiles() : QStringList();
}

// Built on the first call and returned again while it exists. _view turns null if the widget is
// deleted elsewhere, and the next call then builds a new view and board.
QWidget* PexesoPlugin::view() {
  if (_view) return _view;
  auto* view = new PexesoView;
  view->setObjectName(QStringLiteral("pexesoView"));
  auto* layout = new QVBoxLayout(view);
  layout->setContentsMargins(8, 8, 8, 8);
  auto* info = new QWidget;
  info->setObjectName(QStringLiteral("pexesoInfo"));
  auto* row = new QHBoxLayout(info);
  row->setContentsMargins(0, 0, 0, 0);
  const PexesoInfoItem grid = pexesoInfoItem(pexesoCaption(0), QStringLiteral("pexesoGrid"));
  const PexesoInfoItem moves = pexesoInfoItem(pexesoCaption(1), QStringLiteral("pexesoMoves"));
  const PexesoInfoItem time = pexesoInfoItem(pexesoCaption(2), QStringLiteral("pexesoTime"));
  grid.caption->setObjectName(QString::fromLatin1(kPexesoCaptions[0]));
  moves.caption->setObjectName(QString::fromLatin1(kPexesoCaptions[1]));
  time.caption->setObjectName(QString::fromLatin1(kPexesoCaptions[2]));
  // "Tahy" and "Čas" are Czech in every language.
  moves.caption->setProperty("keepsLanguage", true);
  time.caption->setProperty("keepsLanguage", true);
  row->addWidget(grid.widget, 1);
  row->addWidget(moves.widget, 1);
  row->addWidget(time.widget, 1);
  layout->addWidget(info);
  // The callback holds a plain this, so the plugin has to live as long as the board can take
  // presses.
  _board = new PexesoBoardView([this](int index) { tapCard(index); });
  layout->addWidget(_board, 1);
  _view = view;
  return view;
}

void PexesoPlugin::showElapsed(qint64 elapsedSeconds, bool landscape) {
  // Stored even without a view, because currentScore works from the last time given here.
  _elapsed = elapsedSeconds;
  if (!_view) return;
  if (auto* info = _view->findChild<QWidget*>(QStringLiteral("pexesoInfo")))
    info->setVisible(!landscape);
  if (auto* time = _view->findChild<QLabel*>(QStringLiteral("pexesoTime")))
    time->setText(formatArcadeDuration(elapsedSeconds));
}

void PexesoPlugin::_refresh() {
  // The board is a child of the view held by a plain pointer, so the view is tested before the
  // board is touched.
  if (!_view) return;
  if (_board) _board->setState(_state ? &*_state : nullptr);
  // Without a game the board is emptied, but the labels keep their last texts.
  if (!_state) return;
  const PexesoVariantInfo& info = pexesoVariantInfo(_state->variant);
  if (auto* grid = _view->findChild<QLabel*>(QStringLiteral("pexesoGrid")))
    grid->setText(QStringLiteral("%1×%2").arg(info.columns).arg(info.rows));
  if (auto* moves = _view->findChild<QLabel*>(QStringLiteral("pexesoMoves")))
    moves->setText(QString::number(_state->moves));
}

// Returns true for the keys used here and false for others, so the caller can tell them apart.
// Enter and Space take the same path as a press on the card.
bool PexesoPlugin::keyDown(QKeyEvent* event) {
  if (!_board) return false;
  switch (event->key()) {
    case Qt::Key_Left:
      _board->moveCursor(-1, 0);
      return true;
    case Qt::Key_Right:
      _board->moveCursor(1, 0);
      return true;
    case Qt::Key_Up:
      _board->moveCursor(0, -1);
      return true;
    case Qt::Key_Down:
      _board->moveCursor(0, 1);
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      tapCard(_board->cursor());
      return true;
    default:
      return false;
  }
}

void PexesoPlugin::create(const QString& variant) {
  // A timer left from the previous game could cut short the first look in this one: started 600 ms
  // earlier, it would leave a new mismatch 300 ms instead of 900. The pictures come from _files,
  // so setPictureFiles has to be called before this.
  _flipBack.stop();
  _variantId = variant;
  _state = PexesoState::create(pexesoVariantFromId(variant), _files);
  _elapsed = 0;
  _refresh();
}

void PexesoPlugin::restore(const ArcadeSavedGame& saved) {
  // Read first: a text that does not read leaves the shown game as it was.
  PexesoState state = PexesoState::fromJson(saved.stateJson);
  _flipBack.stop();
  _variantId = saved.variant;
  _state = std::move(state);
  // Taken over at once so that currentScore is right before the next showElapsed.
  _elapsed = saved.elapsedSeconds;
  _refresh();
}

// The variant id is derived from the state, keeping statusLine and end in step with it. The
// elapsed time and the timer are left as they are.
void PexesoPlugin::setState(const PexesoState& state) {
  _state = state;
  _variantId = QLatin1String(pexesoVariantInfo(state.variant).id);
  _refresh();
}

bool PexesoPlugin::isFinished() const { return _state && _state->isGameOver(); }

QString PexesoPlugin::stateJson() const { return _state ? _state->toJson() : QString(); }

qint64 PexesoPlugin::currentScore() const { return _state ? _state->computeScore(_elapsed) : 0; }

QString PexesoPlugin::statusLine(qint64 elapsedSeconds, bool landscape) const {
  if (!_state) return {};
  const QString separator = landscape ? QStringLiteral(" • ") : QStringLiteral("  |  ");
  return arcadeVariantLabel(variants(), _variantId) + separator +
         AppLocalizations::pair(QStringLiteral("Tahy: "), QStringLiteral("Moves: ")) +
         QString::number(_state->moves) + separator + formatArcadeDuration(elapsedSeconds);
}

// Without a game the result carries just the neutral outcome. The score uses the time passed in,
// not _elapsed, and the "moves" key is the one pexesoMoves reads back for history and leaderboard.
ArcadeGameEnd PexesoPlugin::end(qint64 elapsedSeconds) const {
  ArcadeGameEnd e;
  e.outcome = GameOutcome::neutral;
  if (!_state) return e;
  e.score = _state->computeScore(elapsedSeconds);
  e.metadata = Json{{"moves", _state->moves},
                    {"pairs", pexesoVariantInfo(_state->variant).pairs},
                    {"variant", _variantId.toStdString()}};
  e.details = {AppLocalizations::pair(QStringLiteral("Tahy: "), QStringLiteral("Moves: ")) +
                   QString::number(_state->moves),
               AppLocalizations::pair(QStringLiteral("Čas: "), QStringLiteral("Time: ")) +
                   formatArcadeDuration(elapsedSeconds)};
  e.title = title();
  return e;
}

QString PexesoPlugin::historyTitle(const ArcadeGameResult& result) const {
  return arcadeScoredTitle(result.score,
                           QStringLiteral("%1 tahů").arg(pexesoMoves(result.metadata)));
}

QString PexesoPlugin::leaderboardSubtitle(const ArcadeLeaderboardEntry& entry,
                                          const QString& variantLabel) const {
  return arcadeRankedSubtitle(variantLabel, pexesoMoves(entry.metadata) + QStringLiteral(" tahů"),
                              entry.playTimeSeconds);
}

void PexesoPlugin::tapCard(int index) {
  if (!_state || _state->isGameOver()) return;
  // The copy shows whether the flip did anything: if the state is unchanged, the tap is dropped
  // without a repaint or a signal.
  const PexesoState before = *_state;
  const PexesoFlipResult result = _state->flipCard(index);
  if (*_state == before) return;
  _refresh();
  // The match that completes the game emits ended in place of changed.
  if (result == PexesoFlipResult::matched && _state->isGameOver()) {
    emit ended();
    return;
  }
  // Started after the refresh, so the second card is already turning to its face while the pause
  // runs.
  if (result == PexesoFlipResult::noMatch) _flipBack.start();
  emit changed();
}

void PexesoPlugin::finishFlipBack() {
  // Stopping matters when this is called directly, before the timer's end, which would otherwise
  // still come. If no pair is waiting, nothing is changed or signalled.
  _flipBack.stop();
  if (!_state || !_state->isAwaitingFlipBack) return;
  _state->resetUnmatched();
  _refresh();
  emit changed();
}

std::unique_ptr<ArcadeGamePlugin> makePexesoPlugin() { return std::make_unique<PexesoPlugin>(); }
