/*
 * Runs sudoku on the game page: the choice of difficulty with its hint switch, a portrait and a
 * landscape layout, and the texts about a game. The plug-in holds the state both layouts share
 * (the game, the selected cell, the notes mode and the time), and the boards and pads read it back
 * when they paint or refresh. A tap on a board selects a cell and a tap on the pad then writes to
 * it; _refresh updates whichever views exist before a signal tells the page. Arriving pictures
 * lead to the same _refresh.
 */
#include "screens/games/puzzles/sudoku_plugin.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

#include "l10n/app_localizations.h"
#include "screens/games/puzzles/puzzle_widgets.h"
#include "screens/games/result_metadata.h"
#include "services/arcade/arcade_score_service.h"
#include "services/arcade/label_image_service.h"
#include "widgets/arcade/arcade_dialogs.h"
#include "widgets/arcade/arcade_views.h"
#include "widgets/common/icons.h"
#include "widgets/common/text_role.h"
#include "widgets/common/theme.h"

namespace {

const QColor kBlue300(0x64, 0xB5, 0xF6);
const QColor kBlue100(0xBB, 0xDE, 0xFB);
const QColor kBlue50(0xE3, 0xF2, 0xFD);
const QColor kBlue700(0x19, 0x76, 0xD2);
const QColor kRed700(0xD3, 0x2F, 0x2F);
const QColor kInk(0, 0, 0, 222);  // black at 87 %

// The picture drawn into `rect` with its own pixels tinted red at 45 % when wrong.
void drawPicture(QPainter& painter, const QImage& image, const QRectF& rect, bool wrong) {
  // A picture still on its way is null and leaves its place empty.
  if (image.isNull() || rect.width() < 2) return;
  // Fits the whole picture inside the rectangle without distortion: 200 × 100 in a 40 × 40 cell
  // becomes 40 × 20 and is centred below, 10 px from the top.
  const QSize target = image.size().scaled(rect.size().toSize(), Qt::KeepAspectRatio);
  QImage scaled = image.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                      .convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (wrong) {
    QPainter tint(&scaled);
    // SourceAtop keeps the alpha of what is already there, so transparent parts of the picture
    // stay clear instead of turning into a red box. The conversion above gives the image the alpha
    // channel this needs.
    tint.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    tint.fillRect(scaled.rect(), QColor(0xF4, 0x43, 0x36, 115));
  }
  const QRectF placed(rect.center().x() - scaled.width() / 2.0,
                      rect.center().y() - scaled.height() / 2.0, scaled.width(), scaled.height());
  QPainterPath clip;
  clip.addRoundedRect(placed, 3, 3);
  // Without the save and restore the clip would stay on the caller's painter and cut off the cells
  // drawn next.
  painter.save();
  painter.setClipPath(clip);
  painter.drawImage(placed, scaled);
  painter.restore();
}

// The choice panel reads its texts again when the language changes.
class SudokuChoicePanel : public QWidget {
 public:
  // Set by preGameView once the labels exist; until then a language change finds it empty and is
  // passed over.
  std::function<void()> retranslate;

 protected:
  void changeEvent(QEvent* event) override {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange && retranslate) retranslate();
  }
};

}  // namespace

SudokuPlugin::SudokuPlugin()
    : HeldGamePlugin(
          {{"sudoku", "grid_4x4", 0xFF009688, "Sudoku"}, "sudoku", "medium", arcadeSaveOnPop}),
      _pictures(new PuzzlePictures(this)) {
  // A repaint asks the store again and now finds the picture that was missing.
  connect(_pictures, &PuzzlePictures::arrived, this, [this] { _refresh(); });
}

SudokuPlugin::~SudokuPlugin() = default;

QList<ArcadeVariantChoice> SudokuPlugin::variants() const {
  QList<ArcadeVariantChoice> choices;
  // One picture is needed for each of the nine digits. Until a list with at least nine files has
  // come, the picture variants are shown but disabled.
  const bool pictures = _imageFiles && _imageFiles->size() > 8;
  for (const SudokuDifficulty& d : SudokuDifficulty::all()) {
    ArcadeVariantChoice choice{d.id, d.label,
                               QStringLiteral("%1 prázdných polí").arg(81 - d.givens)};
    if (d.useImages) {
      choice.icon = QStringLiteral("image_outlined");
      choice.color = QColor(0x9C, 0x27, 0xB0);
      choice.disabled = !pictures;
    }
    choices << choice;
  }
  return choices;
}

QCoro::Task<std::optional<ArcadeResumeChoice>> SudokuPlugin::checkResume(
    QWidget*, ArcadeScoreService* service) {
  // The plug-in can be destroyed while the list loads, so no member may be touched after the wait
  // until this pointer has been tested.
  QPointer<SudokuPlugin> self(this);
  ApiService* api = service ? service->api() : nullptr;
  // With no service to ask, the picture variants stay disabled and the result is the same as after
  // a successful load.
  if (!api) co_return std::nullopt;
  std::optional<LabelImageFiles> loaded;
  try {
    LabelImageService images(api);
    loaded = co_await images.getAllFiles();
  } catch (const std::exception&) {
    loaded.reset();
  }
  if (!self) co_return ArcadeResumeChoice{};
  // Without a picture list the page stays on the choice and asks nothing.
  if (!loaded) co_return ArcadeResumeChoice{};
  setImageFiles(loaded->files);
  co_return std::nullopt;
}

void SudokuPlugin::setImageFiles(const QStringList& files) {
  _imageFiles = files;
  // The choices depend on the file list and must be built again. If the selector has not been made
  // yet, preGameView reads variants() itself and gets the new state.
  if (_selector) _selector->setChoices(variants());
  emit variantsChanged();
}

QWidget* SudokuPlugin::preGameView() {
  // Built once and then reused, so the selector and the switch keep their state between games.
  if (_panel) return _panel;
  auto* panel = new SudokuChoicePanel;
  panel->setObjectName(QStringLiteral("sudokuChoice"));
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 8);
  _selector = new ArcadeVariantSelector(
      icon(), color(), QStringLiteral("Vyber variantu"), variants(), _variantId,
      [this](const QString& id) {
        // Stored before the signals go out, because choiceStatusLine reads it when the page asks
        // for the line again.
        _variantId = id;
        emit variantRequested(id);
        emit statusChanged();
      },
      [this] {
        // The variant is announced before the start, so the page knows which one is to be started.
        emit variantRequested(_variantId);
        emit startRequested();
      });
  // "Spustit hru" in both languages.
  _selector->startButton()->setProperty("keepsLanguage", true);
  layout->addWidget(_selector, 1);
  auto* row = new QWidget;
  row->setObjectName(QStringLiteral("sudokuHintRow"));
  auto* rowLayout = new QHBoxLayout(row);
  rowLayout->setContentsMargins(24, 0, 24, 0);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(0);
  auto* hintTitle =
      new QLabel(AppLocalizations::pair(QStringLiteral("Nápověda"), QStringLiteral("Hint")));
  hintTitle->setObjectName(QStringLiteral("sudokuHintTitle"));
  auto* hintText = new QLabel(
      AppLocalizations::pair(QStringLiteral("Označí chybně zadané číslo"),
                             QStringLiteral("Highlights an incorrectly entered number")));
  hintText->setObjectName(QStringLiteral("sudokuHintText"));
  hintText->setWordWrap(true);
  QFont small = hintText->font();
  small.setPixelSize(12);
  hintText->setFont(small);
  setTextRole(hintText, TextRole::grey);
  texts->addWidget(hintTitle);
  texts->addWidget(hintText);
  rowLayout->addLayout(texts, 1);
  _hintSwitch = new QCheckBox;
  _hintSwitch->setObjectName(QStringLiteral("sudokuHintSwitch"));
  _hintSwitch->setMinimumSize(32, 32);
  // Set before the signal is connected, so the initial state does not run through setShowHints.
  _hintSwitch->setChecked(_showHints);
  connect(_hintSwitch, &QCheckBox::toggled, this, [this](bool on) { setShowHints(on); });
  rowLayout->addWidget(_hintSwitch);
  // A local copy lets the closure below do without the plug-in: it holds only widgets that belong
  // to the panel it is stored in.
  QCheckBox* hintSwitch = _hintSwitch;
  panel->retranslate = [hintTitle, hintText, hintSwitch] {
    hintTitle->setText(AppLocalizations::pair(QStringLiteral("Nápověda"), QStringLiteral("Hint")));
    hintText->setText(
        AppLocalizations::pair(QStringLiteral("Označí chybně zadané číslo"),
                               QStringLiteral("Highlights an incorrectly entered number")));
    hintSwitch->setAccessibleName(hintTitle->text());
  };
  // Run once now as well, since the switch gets its accessible name only in there.
  panel->retranslate();
  layout->addWidget(row);
  _panel = panel;
  return panel;
}

QWidget* SudokuPlugin::view() {
  if (_view) return _view;
  auto* view = new QWidget;
  view->setObjectName(QStringLiteral("sudokuView"));
  auto* layout = new QVBoxLayout(view);
  layout->setContentsMargins(0, 0, 0, 8);
  layout->setSpacing(4);
  // Only this layout has counters; in landscape the same figures can be read from statusLine.
  _stats = new PuzzleStatRow({{QStringLiteral("Chyby"), QStringLiteral("Mistakes")},
                              {QStringLiteral("Čas"), QStringLiteral("Time")},
                              {QStringLiteral("Skóre"), QStringLiteral("Score")}},
                             QStringLiteral("sudokuStat"));
  layout->addWidget(_stats);
  _board = new SudokuBoardView(this);
  auto* boardBox = new QHBoxLayout;
  boardBox->setContentsMargins(8, 4, 8, 4);
  boardBox->addWidget(_board);
  layout->addLayout(boardBox, 1);
  _pad = new SudokuPad(this, false);
  layout->addWidget(_pad);
  _view = view;
  // Fills the counters and the pad at once, as the view may be built when a game already exists.
  _refresh();
  return view;
}

QWidget* SudokuPlugin::landscapeView() {
  if (_wideView) return _wideView;
  auto* view = new QWidget;
  view->setObjectName(QStringLiteral("sudokuWideView"));
  auto* layout = new QHBoxLayout(view);
  layout->setContentsMargins(8, 8, 8, 8);
  layout->setSpacing(10);
  _wideBoard = new SudokuBoardView(this);
  layout->addWidget(_wideBoard, 1);
  _widePad = new SudokuPad(this, true);
  layout->addWidget(_widePad);
  // The pad's width follows from the width of the whole view, so the view's resizes are watched in
  // eventFilter.
  view->installEventFilter(this);
  _wideView = view;
  _refresh();
  return view;
}

// Sets the side pad to 26 % of the view's width, held within 132 and 180 px: a view of 640 px
// gives 166, one of 400 would give 104 and gets 132, one of 800 would give 208 and gets 180.
bool SudokuPlugin::eventFilter(QObject* watched, QEvent* event) {
  // The side panel takes a quarter of the width, within what its buttons need and no more.
  if (watched == _wideView && event->type() == QEvent::Resize && _widePad)
    _widePad->setFixedWidth(std::clamp(int(0.26 * _wideView->width()), 132, 180));
  return ArcadeGamePlugin::eventFilter(watched, event);
}

// Reports every key as not handled; the game is played by pointer alone.
bool SudokuPlugin::keyDown(QKeyEvent*) { return false; }

void SudokuPlugin::showElapsed(qint64 elapsedSeconds, bool) {
  // Kept because _refresh also runs after taps, when no time is passed in, and both the clock and
  // the score need it.
  _elapsed = elapsedSeconds;
  _refresh();
}

void SudokuPlugin::phaseChanged(ArcadePhase phase) {
  _phase = phase;
  // A paused or finished game shows no selection. The notes mode outlasts a pause and is dropped
  // only on the return to the choice.
  if (phase != ArcadePhase::playing) _selected.reset();
  if (phase == ArcadePhase::choosing) {
    _notesMode = false;
    // The variant can also change through create, without the selector, so its mark is brought
    // into line here.
    if (_selector) _selector->setSelectedId(_variantId);
  }
  _refresh();
}

void SudokuPlugin::_refresh() {
  if (_board) _board->update();
  if (_wideBoard) _wideBoard->update();
  if (_pad) _pad->refresh();
  if (_widePad) _widePad->refresh();
  // The views above cope without a game, but the counters are computed from it and keep their
  // texts until there is one.
  if (!_stats || !_game) return;
  _stats->setValue(0, QString::number(_game->mistakes),
                   _game->mistakes > 0 ? std::optional<QColor>(kRed700) : std::nullopt);
  _stats->setValue(1, formatArcadeDuration(_elapsed));
  _stats->setValue(2, QString::number(_game->computeScore(_elapsed)));
}

void SudokuPlugin::create(const QString& variant) {
  const SudokuDifficulty& difficulty = SudokuDifficulty::byId(variant);
  _variantId = variant;
  // The file list goes along for variants that use pictures; the selection and notes mode of the
  // previous game are cleared before the views are refreshed.
  _game = SudokuGame::newGame(difficulty, _imageFiles);
  _elapsed = 0;
  _selected.reset();
  _notesMode = false;
  _refresh();
}

void SudokuPlugin::_restored(const ArcadeSavedGame& saved) {
  // The score falls back on this time until the page next reports one, so it has to be set before
  // the refresh.
  _elapsed = saved.elapsedSeconds;
  _selected.reset();
  _notesMode = false;
  _refresh();
}

QString SudokuPlugin::choiceStatusLine(bool) const {
  return arcadeVariantLabel(variants(), _variantId);
}

QString SudokuPlugin::statusLine(qint64 elapsedSeconds, bool) const {
  const QString label = arcadeVariantLabel(variants(), _variantId);
  if (!_game) return label;
  return QStringLiteral("%1  |  Chyby %2  |  Skóre %3  |  %4")
      .arg(label)
      .arg(_game->mistakes)
      .arg(_game->computeScore(elapsedSeconds))
      .arg(formatArcadeDuration(elapsedSeconds));
}

ArcadeGameEnd SudokuPlugin::end(qint64 elapsedSeconds) const {
  ArcadeGameEnd e;
  // There is no losing end: ended is emitted only from tapNumber, once the grid is solved.
  e.outcome = GameOutcome::win;
  if (!_game) return e;
  e.score = _game->computeScore(elapsedSeconds);
  // The mistakes key is read back by historyTitle and leaderboardSubtitle, so renaming it here
  // would cut them off from stored results.
  e.metadata = Json{{"won", true},
                    {"moves", _game->moves},
                    {"mistakes", _game->mistakes},
                    {"variant", _variantId.toStdString()},
                    {"hints", _showHints}};
  e.details = {AppLocalizations::pair(QStringLiteral("Čas: "), QStringLiteral("Time: ")) +
                   formatArcadeDuration(elapsedSeconds),
               AppLocalizations::pair(QStringLiteral("Chyby: "), QStringLiteral("Mistakes: ")) +
                   QString::number(_game->mistakes)};
  e.title = AppLocalizations::pair(QStringLiteral("Vyřešeno! 🎉"), QStringLiteral("Solved! 🎉"));
  return e;
}

QString SudokuPlugin::historyTitle(const ArcadeGameResult& result) const {
  return arcadeScoredTitle(result.score, QStringLiteral("%1 chyb").arg(stored_result::integerOrDash(
                                             result.metadata, "mistakes")));
}

QString SudokuPlugin::historySubtitle(const ArcadeGameResult& result,
                                      const QString& variantLabel) const {
  return variantLabel + QStringLiteral("  •  ") + formatArcadeDuration(result.playTimeSeconds);
}

QString SudokuPlugin::leaderboardSubtitle(const ArcadeLeaderboardEntry& entry,
                                          const QString& variantLabel) const {
  return variantLabel + QStringLiteral("  •  ") +
         stored_result::integerOrDash(entry.metadata, "mistakes") + QStringLiteral(" chyb  •  ") +
         formatArcadeDuration(entry.playTimeSeconds);
}

void SudokuPlugin::tapCell(int row, int col) {
  if (!isPlaying()) return;
  // Column first: row 2, column 5 is stored as (5, 2), so everywhere else y() is the row and x()
  // the column.
  const QPoint at(col, row);
  // A second tap on the same cell clears the selection. Given cells can be selected too, which
  // lights up equal digits; tapNumber is what refuses to change them.
  if (_selected == at) {
    _selected.reset();
  } else {
    _selected = at;
  }
  _refresh();
}

void SudokuPlugin::tapNumber(int value) {
  if (!isPlaying() || !_selected) return;
  const int row = _selected->y(), col = _selected->x();
  if (_game->isGiven(row, col)) return;
  // In notes mode the digit only toggles a pencil mark, so the test for a solved grid is not
  // reached.
  if (_notesMode) {
    _game->toggleNote(row, col, value);
    _refresh();
    emit changed();
    return;
  }
  _game->setCell(row, col, value);
  // The last right digit reports ended instead of changed. The selection goes first, so the
  // finished grid is shown without highlighting.
  if (_game->isSolved()) {
    _selected.reset();
    _refresh();
    emit ended();
    return;
  }
  _refresh();
  emit changed();
}

void SudokuPlugin::erase() {
  if (!isPlaying() || !_selected) return;
  _game->clearCell(_selected->y(), _selected->x());
  // The selection stays, so another number can go into the same cell straight away.
  _refresh();
  emit changed();
}

void SudokuPlugin::toggleNotesMode() {
  if (!isPlaying()) return;
  // The mode belongs to the input and not to the game, so changed is not emitted.
  _notesMode = !_notesMode;
  _refresh();
}

void SudokuPlugin::setShowHints(bool on) {
  _showHints = on;
  // The switch calls this method when toggled. A call from elsewhere moves the switch, which calls
  // back once; by then both agree and it ends.
  if (_hintSwitch && _hintSwitch->isChecked() != on) _hintSwitch->setChecked(on);
  _refresh();
}

bool SudokuPlugin::shownWrong(int row, int col) const {
  if (!_game) return false;
  // The hint chooses which of the game's two tests decides what is shown in red; the game itself
  // is not altered by the switch.
  return _showHints ? _game->isWrong(row, col) : _game->isWrongConflict(row, col);
}

// The first match wins. With a 7 selected at row 4, column 4, that cell gets the strongest blue,
// another 7 the middle one even in the same column, row 3, column 5 the palest as part of the same
// box (3 / 3 and 4 / 3 are both 1), and row 0, column 0 stays white.
QColor SudokuPlugin::background(int row, int col) const {
  if (!_game || !_selected) return Qt::white;
  const int sr = _selected->y(), sc = _selected->x();
  if (row == sr && col == sc) return kBlue300;
  const int v = _game->at(sr, sc);
  // Without the test for 0, selecting an empty cell would light up all the empty ones.
  if (v != 0 && _game->at(row, col) == v) return kBlue100;
  if (row == sr || col == sc || (row / 3 == sr / 3 && col / 3 == sc / 3)) return kBlue50;
  return Qt::white;
}

std::unique_ptr<ArcadeGamePlugin> makeSudokuPlugin() { return std::make_unique<SudokuPlugin>(); }

// ---- The board ----

SudokuBoardView::SudokuBoardView(SudokuPlugin* plugin, QWidget* parent)
    : QWidget(parent), _plugin(plugin) {
  setObjectName(QStringLiteral("sudokuBoard"));
  // A sheet of paper in either scheme: white cells and black lines are the board's own colours.
  setProperty("showsPicture", true);
  // At this size a cell is still 19 px wide: 180 less 4 of margin and 5 of frame is 171, divided
  // by 9.
  setMinimumSize(180, 180);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  setAccessibleName(QStringLiteral("Sudoku"));
}

QRectF SudokuBoardView::_square() const {
  // The largest centred square, less 2 px on each side: a widget of 400 × 300 gets a side of 296,
  // starting at (52, 2).
  const qreal side = std::min(width(), height()) - 4.0;
  return QRectF((width() - side) / 2, (height() - side) / 2, side, side);
}

QRectF SudokuBoardView::cellRect(int row, int col) const {
  // Leaves 2.5 px around the cells for the frame. Painting and hit testing both use these
  // rectangles, and the grid lines in paintEvent repeat the inset, so the two must change
  // together.
  const QRectF square = _square().adjusted(2.5, 2.5, -2.5, -2.5);
  const qreal cell = square.width() / 9;
  return QRectF(square.left() + col * cell, square.top() + row * cell, cell, cell);
}

void SudokuBoardView::paintEvent(QPaintEvent*) {
  if (!_plugin || !_plugin->game()) return;
  const SudokuGame& game = *_plugin->game();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF square = _square();
  painter.fillRect(square, Qt::white);
  const bool pictured = game.imageMapping.has_value();
  for (int r = 0; r < 9; ++r)
    for (int c = 0; c < 9; ++c) {
      const QRectF rect = cellRect(r, c);
      painter.fillRect(rect, _plugin->background(r, c));
      const int value = game.at(r, c);
      const bool wrong = _plugin->shownWrong(r, c);
      if (value != 0) {
        if (pictured) {
          // Asking for a picture that is not there starts its fetch; the cell stays empty until
          // the repaint after its arrival.
          drawPicture(painter, _plugin->pictureStore()->image(game.imageMapping->value(value)),
                      rect.adjusted(1.5, 1.5, -1.5, -1.5), wrong);
          continue;
        }
        QFont font = painter.font();
        // A cell 30 px high gets 18 px digits; from about 35.5 px upwards they stay at 22.
        font.setPixelSize(int(std::min<qreal>(22, rect.height() * 0.62)));
        font.setBold(game.isGiven(r, c));
        painter.setFont(font);
        // Wrong comes before given, so a given digit in a conflict can turn red as well; otherwise
        // givens are black and bold and the player's digits blue.
        painter.setPen(wrong ? kRed700 : game.isGiven(r, c) ? kInk : kBlue700);
        painter.drawText(rect, Qt::AlignCenter, QString::number(value));
        continue;
      }
      const QList<int>& marks = game.notes[SudokuGame::index(r, c)];
      if (marks.isEmpty()) continue;
      const QRectF inner = rect.adjusted(1, 1, -1, -1);
      const qreal third = inner.width() / 3;
      QFont font = painter.font();
      font.setPixelSize(int(std::clamp<qreal>(third * 0.75, 6, 12)));
      font.setBold(false);
      painter.setFont(font);
      painter.setPen(QColor(0x60, 0x7D, 0x8B));
      for (int mark : marks) {
        // Each mark has a fixed place in a 3 × 3 grid: 6 gives i = 5 / 3 = 1 and j = 5 % 3 = 2,
        // the right end of the middle row.
        const int i = (mark - 1) / 3, j = (mark - 1) % 3;
        const QRectF spot(inner.left() + j * third, inner.top() + i * third, third, third);
        if (pictured) {
          drawPicture(painter, _plugin->pictureStore()->image(game.imageMapping->value(mark)),
                      spot.adjusted(0.5, 0.5, -0.5, -0.5), false);
        } else {
          painter.drawText(spot, Qt::AlignCenter, QString::number(mark));
        }
      }
    }
  // The lines: heavy after the third and sixth row and column, thin elsewhere, the frame heavier.
  const QRectF inner = square.adjusted(2.5, 2.5, -2.5, -2.5);
  // The lines come after all the cells, whose backgrounds would otherwise paint over them.
  const qreal cell = inner.width() / 9;
  for (int k = 1; k < 9; ++k) {
    painter.setPen(QPen(kInk, k % 3 == 0 ? 2.0 : 0.5));
    painter.drawLine(QPointF(inner.left() + k * cell, inner.top()),
                     QPointF(inner.left() + k * cell, inner.bottom()));
    painter.drawLine(QPointF(inner.left(), inner.top() + k * cell),
                     QPointF(inner.right(), inner.top() + k * cell));
  }
  painter.setPen(QPen(kInk, 2.5));
  painter.setBrush(Qt::NoBrush);
  // A pen is centred on its path, so an inset of half its 2.5 px fills exactly the band that
  // cellRect leaves free.
  painter.drawRect(square.adjusted(1.25, 1.25, -1.25, -1.25));
}

void SudokuBoardView::mouseReleaseEvent(QMouseEvent* event) {
  if (!_plugin || event->button() != Qt::LeftButton) return;
  for (int r = 0; r < 9; ++r)
    for (int c = 0; c < 9; ++c)
      if (cellRect(r, c).contains(event->position())) {
        _plugin->tapCell(r, c);
        return;
      }
}

// ---- The number buttons ----

SudokuKey::SudokuKey(int value, int textSize, int pictureInset, QWidget* parent)
    : QAbstractButton(parent), _value(value), _textSize(textSize), _pictureInset(pictureInset) {
  // The digit is painted by hand from the value; the text serves the button's other users, such as
  // accessibility.
  setText(QString::number(value));
  setAccessibleName(QString::number(value));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setMinimumWidth(24);
  // Tapping a number leaves the keyboard focus where it was.
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::PointingHandCursor);
}

void SudokuKey::setPicture(const QImage& picture) {
  // The pad sets the pictures at every refresh, so at every tick of the time too. Copies of one
  // image share a key and null images have equal keys, so unchanged keys are not repainted.
  if (picture.cacheKey() == _picture.cacheKey()) return;
  _picture = picture;
  update();
}

void SudokuKey::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const ColorScheme& colors = Theme::instance().colors();
  QColor ground = isDown() ? colors.primaryContainer.darker(110) : colors.secondaryContainer;
  QColor ink = colors.onSecondaryContainer;
  if (!isEnabled()) {
    ground.setAlphaF(0.45);
    ink.setAlphaF(0.45);
  }
  const QRectF rect = QRectF(this->rect()).adjusted(2, 0, -2, 0);
  painter.setPen(Qt::NoPen);
  painter.setBrush(ground);
  painter.drawRoundedRect(rect, 8, 8);
  if (!_picture.isNull()) {
    drawPicture(painter, _picture,
                rect.adjusted(_pictureInset, _pictureInset, -_pictureInset, -_pictureInset), false);
    // A key with a picture shows no digit.
    return;
  }
  QFont font = painter.font();
  font.setBold(true);
  font.setPixelSize(_textSize);
  painter.setFont(font);
  painter.setPen(ink);
  painter.drawText(rect, Qt::AlignCenter, QString::number(_value));
}

SudokuPad::SudokuPad(SudokuPlugin* plugin, bool landscape, QWidget* parent)
    : QWidget(parent), _plugin(plugin), _landscape(landscape) {
  setObjectName(landscape ? QStringLiteral("sudokuWidePad") : QStringLiteral("sudokuPad"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(landscape ? 0 : 8, 0, landscape ? 0 : 8, 0);
  column->setSpacing(landscape ? 8 : 6);
  if (landscape) column->addStretch(1);
  auto* numbers = new QGridLayout;
  numbers->setSpacing(landscape ? 6 : 4);
  numbers->setContentsMargins(0, 0, 0, 0);
  for (int value = 1; value <= 9; ++value) {
    auto* button = new SudokuKey(value, landscape ? 18 : 16, landscape ? 4 : 3);
    button->setObjectName(QStringLiteral("sudokuNumber%1").arg(value));
    connect(button, &QAbstractButton::clicked, this, [this, value] {
      if (_plugin) _plugin->tapNumber(value);
    });
    if (landscape) {
      // In landscape 6 lands in row 1, column 2 of a 3 × 3 block; in portrait all nine share row
      // 0.
      numbers->addWidget(button, (value - 1) / 3, (value - 1) % 3);
    } else {
      numbers->addWidget(button, 0, value - 1);
    }
    // Appended in order from 1 to 9: refresh finds the key of a value at value - 1.
    _numbers << button;
  }
  column->addLayout(numbers);
  auto* tools = new QHBoxLayout;
  tools->setSpacing(8);
  _erase = new QPushButton;
  _erase->setObjectName(QStringLiteral("sudokuErase"));
  _erase->setProperty("variant", QStringLiteral("outlined"));
  connect(_erase, &QPushButton::clicked, this, [this] {
    if (_plugin) _plugin->erase();
  });
  _notes = new QPushButton;
  _notes->setObjectName(QStringLiteral("sudokuNotes"));
  _notes->setProperty("variant", QStringLiteral("outlined"));
  connect(_notes, &QPushButton::clicked, this, [this] {
    if (_plugin) _plugin->toggleNotesMode();
  });
  if (landscape) tools->addStretch(1);
  tools->addWidget(_erase, landscape ? 0 : 1);
  tools->addWidget(_notes, landscape ? 0 : 1);
  if (landscape) tools->addStretch(1);
  column->addLayout(tools);
  if (landscape) column->addStretch(1);
  _retranslate();
  refresh();
  // The tool icons are drawn in the scheme's ink: a switch of scheme redraws them at once, not at
  // the next move.
  connect(&Theme::instance(), &Theme::changed, this, &SudokuPad::refresh);
}

void SudokuPad::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Square keys in a row across the width; in the side panel 1.15 times as wide as high.
  if (_landscape) {
    // The 12 are the two 6 px gaps between three keys. A pad 156 px wide gives keys of 48 px and a
    // height of 41.
    const int key = (width() - 12) / 3;
    for (SudokuKey* button : _numbers) button->setFixedHeight(std::max(24, int(key / 1.15)));
  } else {
    // Takes off the two 8 px side margins and the eight 4 px gaps set in the constructor: a width
    // of 360 leaves 312, so 34 px for each key. A change to those margins or gaps belongs here
    // too.
    const int key = (width() - 16 - 4 * 8) / 9;
    for (SudokuKey* button : _numbers) button->setFixedHeight(std::clamp(key, 28, 56));
  }
}

void SudokuPad::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) _retranslate();
}

void SudokuPad::_retranslate() {
  const QString erase = AppLocalizations::pair(QStringLiteral("Smazat"), QStringLiteral("Delete"));
  const QString notes = AppLocalizations::pair(QStringLiteral("Poznámky"), QStringLiteral("Notes"));
  _erase->setToolTip(erase);
  _erase->setAccessibleName(erase);
  _notes->setToolTip(notes);
  _notes->setAccessibleName(notes);
  // The side panel has room for the icons only, so there the names are left to the tool tip and
  // the accessible name.
  if (!_landscape) {
    _erase->setText(erase);
    _notes->setText(notes);
  }
}

void SudokuPad::refresh() {
  if (!_plugin) return;
  const bool playing = _plugin->isPlaying();
  const std::optional<SudokuGame>& game = _plugin->game();
  const bool pictured = game && game->imageMapping;
  for (int value = 1; value <= 9; ++value) {
    SudokuKey* button = _numbers[value - 1];
    button->setEnabled(playing);
    // Until its picture arrives a key gets a null image and shows its digit. An empty image also
    // clears the pictures of an earlier game when the present one uses digits.
    button->setPicture(pictured ? _plugin->pictureStore()->image(game->imageMapping->value(value))
                                : QImage());
  }
  _erase->setEnabled(playing);
  _notes->setEnabled(playing);
  const bool on = _plugin->notesMode();
  const QColor ink = palette().color(QPalette::ButtonText);
  _erase->setIcon(makeMaterialIcon(u"backspace", ink, 18));
  _notes->setIcon(makeMaterialIcon(on ? u"edit" : u"edit_note", on ? kBlue700 : ink, 18));
  // The same blue as kBlue700, written out because a style sheet needs text; the two should change
  // together. An empty sheet brings back the ordinary look.
  _notes->setStyleSheet(on ? QStringLiteral("QPushButton { color: #1976D2; border: 1px solid "
                                            "#1976D2; }")
                           : QString());
  _notes->setProperty("active", on);
}
