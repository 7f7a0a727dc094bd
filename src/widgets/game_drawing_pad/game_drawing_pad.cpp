/*
 * Paints the drawing grid and the countdown chip, and runs the pad that owns both. A press or
 * stroke on the grid becomes a position signal, which the pad turns into a cell, sets in its own
 * bitmap and shows by a refresh. Frame ticks lower the remaining time and take the same refresh;
 * at zero the pad confirms by the same path as its button. The grid widget holds only pointers to
 * the pad's bitmaps, so it has to be told to repaint after each change. Both answers stop the
 * ticker before they call the owner.
 */
#include "widgets/game_drawing_pad/game_drawing_pad.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "game_logic/arcade/frame_ticker.h"
#include "widgets/common/button_kind.h"
#include "widgets/common/icons.h"
#include "widgets/common/theme.h"

namespace drawing_pad_detail {

const QColor kMatchGreen = QColor::fromRgba(0xFF43A047);
const QColor kTimerGreen = QColor::fromRgba(0xFF4CAF50);
const QColor kTimerOrange = QColor::fromRgba(0xFFFF9800);
const QColor kTimerRed = QColor::fromRgba(0xFFF44336);

// A filled circle of the kind's colour with its emoji.
class TerrainBadge : public QWidget {
 public:
  TerrainBadge(const TerrainKindLook& look, QWidget* parent) : QWidget(parent), _look(look) {
    setFixedSize(32, 32);
    setAccessibleName(look.name);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(_look.color);
    // Inset by half a pixel, so the smoothed edge of the circle is not cut off at the widget's
    // border.
    p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    QFont font = p.font();
    font.setPixelSize(14);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(rect(), Qt::AlignCenter, _look.emoji);
  }

 private:
  // A reference, not a copy: the look must outlive the badge. The pad passes an entry of the
  // static table in terrainKindLook().
  const TerrainKindLook& _look;
};

// Shared by sizeHint() and paintEvent(), so the width that is measured is that of the text drawn.
QFont timerFont() {
  QFont font = Theme::font(TextStyle::TitleMedium);
  font.setPixelSize(15);
  font.setBold(true);
  return font;
}

}  // namespace drawing_pad_detail

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference. Rows are picked by the kind's numeric value: they must stand in the order of the
// enumerators, and a new kind needs its row here.
const TerrainKindLook& terrainKindLook(TerrainKind kind) {
  static const TerrainKindLook looks[] = {
      {QStringLiteral("Asfalt"), QStringLiteral("Asfalt — nakresli kruh"),
       QString::fromUcs4(U"\U0001F6E3"), QColor::fromRgba(0xFF555555),
       QColor::fromRgba(0xFF333333)},
      {QStringLiteral("Bláto"), QStringLiteral("Bláto — nakresli tlustý ovál"),
       QString::fromUcs4(U"\U0001F4A7"), QColor::fromRgba(0xFF8B4513),
       QColor::fromRgba(0xFF5D3A1A)},
      {QStringLiteral("Schody"), QStringLiteral("Schody — nakresli čtverec"),
       QString::fromUcs4(U"\U0001FAA8"), QColor::fromRgba(0xFFBDBDBD),
       QColor::fromRgba(0xFF9E9E9E)},
      {QStringLiteral("Led"), QStringLiteral("Led — nakresli vodorovnou linii"),
       QString::fromUcs4(U"\u2744"), QColor::fromRgba(0xFFADD8E6), QColor::fromRgba(0xFF82C4D8)},
      {QStringLiteral("Ostny"), QStringLiteral("Ostny — nakresli hvězdu"),
       QString::fromUcs4(U"\u26A1"), QColor::fromRgba(0xFFB71C1C), QColor::fromRgba(0xFF8B0000)},
  };
  return looks[int(kind)];
}

// ---- Grid ----

DrawingPadGrid::DrawingPadGrid(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("drawingPadGrid"));
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  // Together with heightForWidth() returning the width, this asks the layout for a square. The
  // pointer handlers rely on it: they measure a cell by the width alone and use that size for rows
  // too.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  setCursor(Qt::CrossCursor);
}

// Keeps the pointers only, so both bitmaps must outlive their use here. A change made inside a
// bitmap goes unnoticed until this is called again, even with the same pointers. A null pattern
// hides the hint.
void DrawingPadGrid::setCells(const WheelGrid* drawing, const WheelGrid* pattern) {
  _drawing = drawing;
  _pattern = pattern;
  update();
}

void DrawingPadGrid::mousePressEvent(QMouseEvent* event) {
  // The cell size goes out with the position: a grid 280 px wide with 14 cells reports 20.
  if (event->button() == Qt::LeftButton && _drawing && !_drawing->isEmpty())
    emit pointerAt(event->position(), double(width()) / _drawing->size());
  // Accepted for the other buttons too, so that no press travels on to the parent widget.
  event->accept();
}

void DrawingPadGrid::mouseMoveEvent(QMouseEvent* event) {
  // A move event names no button of its own, so the held ones are asked. While the button is held,
  // moves keep coming from outside the widget, and the position may then be negative or past the
  // edge.
  if ((event->buttons() & Qt::LeftButton) && _drawing && !_drawing->isEmpty())
    emit pointerAt(event->position(), double(width()) / _drawing->size());
  event->accept();
}

void DrawingPadGrid::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const ColorScheme& colors = Theme::instance().colors();
  const QRectF area(0, 0, width(), height());
  p.fillRect(area, colors.surfaceContainerHighest);
  const int n = _drawing ? int(_drawing->size()) : 0;
  // Without cells only the background is painted, and the divisions by n below are never reached.
  if (n == 0) return;
  const double cellW = area.width() / n;
  const double cellH = area.height() / n;
  QColor hint = colors.primary;
  hint.setAlphaF(0.22);
  for (int r = 0; r < n; ++r) {
    for (int k = 0; k < n; ++k) {
      const bool drawn = (*_drawing)[r][k];
      // The pattern is checked against its own size, so one smaller than the drawing just leaves
      // the remaining cells without a hint.
      const bool inPattern =
          _pattern && r < _pattern->size() && k < (*_pattern)[r].size() && (*_pattern)[r][k];
      if (!drawn && !inPattern) continue;
      // A drawn cell is green where the pattern is shown and has it too, otherwise in the primary
      // colour. A cell only in the pattern gets the faint hint.
      const QColor fill =
          drawn ? (inPattern ? drawing_pad_detail::kMatchGreen : colors.primary) : hint;
      p.fillRect(QRectF(k * cellW, r * cellH, cellW, cellH).adjusted(0.5, 0.5, -0.5, -0.5), fill);
    }
  }
  p.setRenderHint(QPainter::Antialiasing);
  QColor line = colors.outline;
  line.setAlphaF(0.3);
  p.setPen(QPen(line, 0.5));
  // One line more than there are cells; the first and last lie on the edge, under the border drawn
  // next.
  for (int i = 0; i <= n; ++i) {
    p.drawLine(QPointF(i * cellW, 0), QPointF(i * cellW, area.height()));
    p.drawLine(QPointF(0, i * cellH), QPointF(area.width(), i * cellH));
  }
  p.setPen(QPen(colors.outline, 1.5));
  p.setBrush(Qt::NoBrush);
  // Inset by half the pen's width, so the whole stroke falls inside the widget.
  p.drawRect(area.adjusted(0.75, 0.75, -0.75, -0.75));
}

// ---- Timer chip ----

DrawingPadTimerChip::DrawingPadTimerChip(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("drawingPadTimer"));
  setProperty("keepsLanguage", true);
}

void DrawingPadTimerChip::setTime(double remaining, double limit) {
  _remaining = remaining;
  _limit = limit;
  setAccessibleName(text());
  update();
}

QString DrawingPadTimerChip::text() const {
  // Rounded up, so 2.1 seconds read "3s" and "0s" appears only once the time is used up.
  return QString::number(qint64(std::ceil(_remaining))) + u's';
}

QColor DrawingPadTimerChip::color() const {
  // Limited because the last frame can take the time below zero. The bounds below are strict: with
  // a limit of 10, exactly 5 seconds left is already orange and 2.5 is red.
  const double share = std::clamp(_remaining / _limit, 0.0, 1.0);
  if (share > 0.5) return drawing_pad_detail::kTimerGreen;
  if (share > 0.25) return drawing_pad_detail::kTimerOrange;
  return drawing_pad_detail::kTimerRed;
}

QSize DrawingPadTimerChip::sizeHint() const {
  const QFontMetrics metrics(drawing_pad_detail::timerFont());
  // Ring, gap and the width of a two-digit sample, so the chip does not change size as the seconds
  // run down.
  return QSize(24 + 6 + metrics.horizontalAdvance(QStringLiteral("88s")), 28);
}

void DrawingPadTimerChip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor shade = color();
  // A 24 px box centred in height, less half the 3 px pen on each side, which leaves 21.
  const QRectF ring(1.5, (height() - 24) / 2.0 + 1.5, 21, 21);
  QColor track = shade;
  track.setAlphaF(0.2);
  p.setPen(QPen(track, 3));
  p.drawEllipse(ring);
  const double share = std::clamp(_remaining / _limit, 0.0, 1.0);
  p.setPen(QPen(shade, 3, Qt::SolidLine, Qt::RoundCap));
  // Qt counts arcs in sixteenths of a degree, anticlockwise from three o'clock. This one starts at
  // twelve and the negative span runs clockwise: a share of 0.25 gives -1440, an arc from twelve
  // to three.
  p.drawArc(ring, 90 * 16, int(-share * 360 * 16));
  p.setFont(drawing_pad_detail::timerFont());
  p.drawText(QRectF(30, 0, width() - 30, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

// ---- Pad ----

GameDrawingPad::GameDrawingPad(int gridSize, double timeLimit, TerrainKind targetKind,
                               double tolerance, ConfirmCallback onConfirm,
                               std::function<void()> onCancel, QWidget* parent)
    : QWidget(parent),
      _n(gridSize),
      _limit(timeLimit),
      _kind(targetKind),
      _tolerance(tolerance),
      _onConfirm(std::move(onConfirm)),
      _onCancel(std::move(onCancel)),
      _grid(WheelShape::empty(gridSize)),
      _ideal(WheelShape::idealBitmap(targetKind, gridSize)),
      _remaining(timeLimit),
      _ticker(makeFrameTicker()) {
  setObjectName(QStringLiteral("gameDrawingPad"));
  // The keys stay with the game page: nothing here takes the focus from it.
  setFocusPolicy(Qt::NoFocus);
  const TerrainKindLook& look = terrainKindLook(targetKind);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 16, 16, 12);
  column->setSpacing(12);

  auto* header = new QHBoxLayout;
  header->setSpacing(10);
  header->addWidget(new drawing_pad_detail::TerrainBadge(look, this));
  _instruction = new QLabel(look.instruction, this);
  _instruction->setObjectName(QStringLiteral("drawingPadInstruction"));
  _instruction->setProperty("keepsLanguage", true);
  _instruction->setWordWrap(true);
  QFont bold = Theme::font(TextStyle::TitleMedium);
  bold.setPixelSize(16);
  bold.setBold(true);
  _instruction->setFont(bold);
  header->addWidget(_instruction, 1);
  _timer = new DrawingPadTimerChip(this);
  header->addWidget(_timer);
  column->addLayout(header);

  _gridArea = new DrawingPadGrid(this);
  _gridArea->setCells(&_grid, nullptr);
  connect(_gridArea, &DrawingPadGrid::pointerAt, this,
          [this](QPointF position, double cellSize) { _handleDrag(position, cellSize); });
  column->addWidget(_gridArea);

  auto* controls = new QHBoxLayout;
  controls->setSpacing(8);
  const QColor iconColor = buttonContentColor(ButtonKind::outlined, Theme::instance().colors());
  // Gets no icon or tooltip here: both depend on whether the pattern is shown, and _refresh() sets
  // them.
  _patternButton = new QToolButton(this);
  _patternButton->setObjectName(QStringLiteral("drawingPadPattern"));
  setButtonKind(_patternButton, ButtonKind::outlined);
  _patternButton->setFocusPolicy(Qt::NoFocus);
  _patternButton->setProperty("keepsLanguage", true);
  connect(_patternButton, &QToolButton::clicked, this, [this] { _togglePattern(); });
  controls->addWidget(_patternButton);
  _clearButton = new QToolButton(this);
  _clearButton->setObjectName(QStringLiteral("drawingPadClear"));
  setButtonKind(_clearButton, ButtonKind::outlined);
  _clearButton->setFocusPolicy(Qt::NoFocus);
  _clearButton->setIcon(makeMaterialIcon(u"clear", iconColor));
  _clearButton->setToolTip(QStringLiteral("Vymazat"));
  _clearButton->setAccessibleName(QStringLiteral("Vymazat"));
  _clearButton->setProperty("keepsLanguage", true);
  connect(_clearButton, &QToolButton::clicked, this, [this] { _clearGrid(); });
  controls->addWidget(_clearButton);
  controls->addStretch(1);
  _cancelButton = new QPushButton(QStringLiteral("Zrušit"), this);
  _cancelButton->setObjectName(QStringLiteral("drawingPadCancel"));
  _cancelButton->setProperty("keepsLanguage", true);
  setButtonKind(_cancelButton, ButtonKind::text);
  _cancelButton->setFocusPolicy(Qt::NoFocus);
  connect(_cancelButton, &QPushButton::clicked, this, [this] { _cancel(); });
  controls->addWidget(_cancelButton);
  _confirmButton = new QPushButton(QStringLiteral("Potvrdit"), this);
  _confirmButton->setObjectName(QStringLiteral("drawingPadConfirm"));
  _confirmButton->setProperty("keepsLanguage", true);
  setButtonKind(_confirmButton, ButtonKind::filled);
  _confirmButton->setFocusPolicy(Qt::NoFocus);
  connect(_confirmButton, &QPushButton::clicked, this, [this] { _confirm(); });
  controls->addWidget(_confirmButton);
  column->addLayout(controls);

  connect(_ticker.get(), &FrameTicker::frame, this, [this](qint64 t) { _onTick(t); });
  // The icons are pictures in the scheme's colours: drawn again when the scheme changes.
  connect(&Theme::instance(), &Theme::changed, this, [this] {
    _clearButton->setIcon(makeMaterialIcon(
        u"clear", buttonContentColor(ButtonKind::outlined, Theme::instance().colors())));
    _refresh();
  });
  _refresh();
  // Started last, because a tick refreshes the chip, the grid and the pattern button, which must
  // exist by then.
  _ticker->start();
}

// Defined here, where FrameTicker is a complete type; the header only declares it, and the
// unique_ptr needs the full type to delete it.
GameDrawingPad::~GameDrawingPad() = default;

void GameDrawingPad::_onTick(qint64 microsecondsSinceStart) {
  // The countdown starts one frame after the pad opens.
  const std::optional<qint64> last = std::exchange(_lastTick, microsecondsSinceStart);
  if (!last) return;
  // Counts the time between frames, not the frames: ticks at 16,000 and 32,000 microseconds take
  // off 0.016 s, and a late frame takes off all the time it missed.
  _remaining -= double(microsecondsSinceStart - *last) / 1'000'000.0;
  _refresh();
  // Comes after the refresh, so the chip already shows the end of the time, and last, so that no
  // member is read here after the owner's callback has run.
  if (_remaining <= 0) _confirm();
}

void GameDrawingPad::_confirm() {
  // Stopped before the owner hears of it: the owner may keep the pad shown a while, and a
  // time-out then must not hand over a second wheel.
  _ticker->stop();
  // The grid is passed by reference to the pad's own bitmap, so an owner that needs it for longer
  // than the pad lives must copy it.
  if (_onConfirm) _onConfirm(_grid, WheelShape::evaluate(_grid, _ideal));
}

// Stopping the ticker first keeps a cancelled pad from confirming later when its time would have
// run out.
void GameDrawingPad::_cancel() {
  _ticker->stop();
  if (_onCancel) _onCancel();
}

void GameDrawingPad::_clearGrid() {
  // Assigned in place, so the grid widget's pointer to it stays valid. The countdown and the
  // pattern's visibility are left as they are.
  _grid = WheelShape::empty(_n);
  _refresh();
}

void GameDrawingPad::_togglePattern() {
  // Changes only what is painted; the match is taken against the target whether or not it is
  // shown.
  _showPattern = !_showPattern;
  _refresh();
}

void GameDrawingPad::_handleDrag(QPointF position, double cellSize) {
  if (cellSize <= 0) return;
  // Rows come from y, columns from x. Rounding down matters just outside the grid: with 20 px
  // cells, y = -3 gives row -1, which _paintCell() drops, where a plain cast would give row 0 and
  // paint the edge.
  _paintCell(int(std::floor(position.y() / cellSize)), int(std::floor(position.x() / cellSize)));
}

void GameDrawingPad::_paintCell(int row, int column) {
  // The range is tested before the cell is read. A cell already set returns early, so a stroke
  // moving within one cell causes no further refresh.
  if (row < 0 || row >= _n || column < 0 || column >= _n || _grid[row][column]) return;
  _grid[row][column] = true;
  _refresh();
}

// Brings the chip, the grid and the pattern button in line with the pad's state. Code that changes
// the time, the bitmap or the pattern's visibility must call it, as none of them is watched.
void GameDrawingPad::_refresh() {
  _timer->setTime(_remaining, _limit);
  _gridArea->setCells(&_grid, _showPattern ? &_ideal : nullptr);
  const QColor iconColor = buttonContentColor(ButtonKind::outlined, Theme::instance().colors());
  const QString tip = _showPattern ? QStringLiteral("Skrýt vzor") : QStringLiteral("Ukázat vzor");
  _patternButton->setIcon(
      makeMaterialIcon(_showPattern ? u"visibility_off" : u"visibility", iconColor));
  _patternButton->setToolTip(tip);
  _patternButton->setAccessibleName(tip);
}
