/*
 * Draws bowling and holds its controls: the difficulty chooser, the score sheet, the timing bar,
 * the lane and the game view that lays the controls over it. The sheet and the game view keep no
 * game state; on each paint or refresh they fetch the logic through a function and must cope with
 * null. Input goes the other way, through the callbacks in Controls, and the owner then calls
 * refresh(), which picks the visible panel from the logic's phase. Lane positions become pixels in
 * KuzelkyLaneFrame, which paintKuzelky uses for everything it draws on the lane.
 */
#include "screens/games/action/kuzelky_views.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "game_logic/arcade/kuzelky/kuzelky_logic.h"
#include "game_logic/arcade/kuzelky/kuzelky_score.h"
#include "widgets/common/button_kind.h"
#include "widgets/common/icons.h"
#include "widgets/common/theme.h"

namespace {

// The values are 0xAARRGGBB and go through fromRgba because the plain QColor constructor for such
// a number drops the alpha. The translucent ones below need it: 0x99 is 153 of 255, or 60 %
// opaque.
const QColor kKuzelkyAmber = QColor::fromRgba(0xFFFFA000);
const QColor kKuzelkyGreen = QColor::fromRgba(0xFF388E3C);
const QColor kKuzelkyBlue = QColor::fromRgba(0xFF1976D2);
const QColor kKuzelkyRed = QColor::fromRgba(0xFFD32F2F);
const QColor kKuzelkyOrange = QColor::fromRgba(0xFFE65100);
const QColor kKuzelkyGutter = QColor::fromRgba(0xFF607D8B);
const QColor kKuzelkyWoodLight = QColor::fromRgba(0xFFF1D3A1);
const QColor kKuzelkyWoodDark = QColor::fromRgba(0xFFD4A46A);
const QColor kKuzelkySienna = QColor::fromRgba(0x80A0522D);
const QColor kKuzelkyFoulRed = QColor::fromRgba(0x99F44336);
const QColor kKuzelkyGuideBlue = QColor::fromRgba(0x992196F3);
const QColor kKuzelkyPinRing = QColor::fromRgba(0xFF8B0000);
const QColor kKuzelkyPinDot = QColor::fromRgba(0xFFE53935);
const QColor kKuzelkyBall = QColor::fromRgba(0xE6212121);
const QColor kKuzelkyShine = QColor::fromRgba(0x59FFFFFF);

constexpr int kKuzelkySliderSteps = 100;  // the slider's ticks per unit of aim

QLabel* kuzelkyCaption(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setFont(Theme::font(TextStyle::LabelLarge));
  label->setProperty("keepsLanguage", true);
  label->setStyleSheet(QStringLiteral("background: transparent; color: white;"));
  return label;
}

// A translucent dark plate under the controls drawn over the lane, so they read on the wood.
QFrame* kuzelkyPlate(const QString& name, QWidget* parent) {
  auto* frame = new QFrame(parent);
  frame->setObjectName(name);
  frame->setAttribute(Qt::WA_StyledBackground);
  frame->setProperty("overlay", true);
  // The selector names this one frame; a bare declaration would also give the background to the
  // captions and buttons inside it.
  frame->setStyleSheet(u'#' + name +
                       QStringLiteral(" { background: rgba(0, 0, 0, 140); border-radius: 14px; }"));
  return frame;
}

// Written out with its alpha because QColor::name() leaves it out by default, and the "Další hod"
// button has a translucent fill.
QString kuzelkyCss(const QColor& color) {
  return QStringLiteral("rgba(%1, %2, %3, %4)")
      .arg(color.red())
      .arg(color.green())
      .arg(color.blue())
      .arg(color.alpha());
}

void styleKuzelkyButton(QPushButton* button, const QColor& fill, const QColor& ink) {
  button->setProperty("keepsLanguage", true);
  QFont font = Theme::font(TextStyle::TitleMedium);
  font.setBold(true);
  button->setFont(font);
  button->setCursor(Qt::PointingHandCursor);
  // The pressed fill is the same colour with its brightness divided by 1.2; darker() keeps the
  // alpha.
  button->setStyleSheet(
      QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 20px; "
                     "padding: 8px 20px; } QPushButton:pressed { background: %3; }")
          .arg(kuzelkyCss(fill), kuzelkyCss(ink), kuzelkyCss(fill.darker(120))));
}

}  // namespace

// ---- Chooser ----

KuzelkyChooser::KuzelkyChooser(QWidget* parent)
    : ActionLevelChooser(QStringLiteral("kuzelkyChooser"), parent) {
  auto* icon = new MaterialIconLabel(QStringLiteral("sports_baseball"), 56,
                                     QColor::fromRgba(0xFF8B0000), content());
  column()->addWidget(icon, 0, Qt::AlignHCenter);
  column()->addWidget(heading(QStringLiteral("Vyber obtížnost"), TextStyle::TitleMedium,
                              Qt::AlignCenter, content()));
  column()->addSpacing(4);
  QList<Level> levels;
  for (const KuzelkyVariant& variant : kuzelkyVariants())
    levels << Level{QLatin1String(variant.id), QString::fromUtf8(variant.label),
                    ballText(variant.ballRadius)};
  // The lane's start has always been the plain text, without the play icon.
  addLevels(QStringLiteral("kuzelkyVariant_"), levels,
            {QStringLiteral("kuzelkyStart"), QStringLiteral("Spustit!"), false});
}

// Turns a radius in metres into a diameter in centimetres, hence 200: 0.25 gives 50 and 0.33 gives
// 66. Rounding keeps floating-point remains out of the text. The plugin's variant list uses the
// same text.
QString KuzelkyChooser::ballText(double ballRadius) {
  return QStringLiteral("Koule ⌀ %1 cm").arg(std::lround(ballRadius * 200));
}

// ---- Score board ----

KuzelkyScoreBoard::KuzelkyScoreBoard(std::function<const GameKuzelkyLogic*()> logic,
                                     QWidget* parent)
    : QWidget(parent), _logic(std::move(logic)) {
  setObjectName(QStringLiteral("kuzelkyScoreBoard"));
  setProperty("keepsLanguage", true);
  // The height stays at the size hint while the width follows the page, so the lane below gets the
  // remaining height.
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Works on plain values, so a sheet can be made without a game. The totals are indexed by frame,
// so runningTotals has to give an entry for each of the kFrames frames; an empty entry shows a
// dash. With frame 6 in a running game, the cell F6 is the current one; after the end no cell is.
QList<KuzelkyScoreBoard::Cell> KuzelkyScoreBoard::cells(const QList<int>& rolls, int frame,
                                                        bool gameOver) {
  const QList<std::optional<int>> totals = kuzelky_score::runningTotals(rolls);
  QList<Cell> cells;
  for (int n = 1; n <= GameKuzelkyLogic::kFrames; ++n) {
    const std::optional<int> total = totals[n - 1];
    cells << Cell{QStringLiteral("F%1").arg(n), kuzelky_score::frameText(rolls, n),
                  total ? QString::number(*total) : QStringLiteral("—"), !gameOver && n == frame};
  }
  return cells;
}

QList<KuzelkyScoreBoard::Cell> KuzelkyScoreBoard::cells() const {
  const GameKuzelkyLogic* logic = _logic();
  // Without a game the sheet is blank, with the first frame marked as current.
  if (!logic) return cells({}, 1, false);
  return cells(logic->rolls(), logic->frame(), logic->isGameOver());
}

QSize KuzelkyScoreBoard::sizeHint() const {
  const QFontMetrics small(Theme::font(TextStyle::LabelSmall));
  const QFontMetrics large(Theme::font(TextStyle::LabelLarge));
  // Three text lines plus 24 pixels for the margins and the padding in the box. paintEvent stacks
  // the same three lines from the top, so a change to its fonts or spacing has to be made here
  // too.
  return QSize(10 * 40, 8 + small.height() + large.height() + small.height() + 8 + 8);
}

QSize KuzelkyScoreBoard::minimumSizeHint() const { return QSize(10 * 28, sizeHint().height()); }

void KuzelkyScoreBoard::paintEvent(QPaintEvent*) {
  const ColorScheme& colors = Theme::instance().colors();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(rect(), colors.surfaceContainer);
  const QList<Cell> list = cells();
  const double gap = 2;
  const double margin = 4;
  // Ten cells share what two margins and nine gaps leave: at 400 pixels wide, (400 − 8 − 18) / 10
  // = 37.4 each.
  const double cellWidth = (width() - 2 * margin - gap * 9) / 10;
  const QFont small = Theme::font(TextStyle::LabelSmall);
  QFont large = Theme::font(TextStyle::LabelLarge);
  large.setBold(true);
  const double smallHeight = QFontMetrics(small).height();
  const double largeHeight = QFontMetrics(large).height();
  for (int i = 0; i < list.size(); ++i) {
    const Cell& cell = list[i];
    const QRectF box(margin + i * (cellWidth + gap), margin, cellWidth, height() - 2 * margin);
    p.setPen(QPen(cell.current ? colors.primary : colors.outlineVariant, cell.current ? 2 : 1));
    p.setBrush(cell.current ? colors.primaryContainer : colors.surface);
    // The half-pixel inset puts a one-pixel outline on whole pixels; on the edge itself it would
    // be smeared over two.
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    const QColor ink = cell.current ? colors.onPrimaryContainer : colors.onSurface;
    double y = box.top() + 4;
    p.setFont(small);
    p.setPen(cell.current ? ink : colors.onSurfaceVariant);
    p.drawText(QRectF(box.left(), y, box.width(), smallHeight), Qt::AlignCenter, cell.title);
    y += smallHeight;
    p.setFont(large);
    p.setPen(ink);
    p.drawText(QRectF(box.left(), y, box.width(), largeHeight), Qt::AlignCenter, cell.pins);
    y += largeHeight;
    p.setFont(small);
    p.drawText(QRectF(box.left(), y, box.width(), smallHeight), Qt::AlignCenter, cell.total);
  }
}

// ---- Timing bar ----

KuzelkyTimingBar::KuzelkyTimingBar(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("kuzelkyTimingBar"));
  setMinimumSize(96, 22);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void KuzelkyTimingBar::setValue(double timingValue) {
  // refresh() passes the value on every frame, so an unchanged one must not cost a repaint.
  if (timingValue == _value) return;
  _value = timingValue;
  update();
}

// Maps −1 … 1 to the marker's left edge. The marker is 4 pixels wide, so the travel is 4 shorter
// than the bar and both ends stay inside it: at a width of 96, −1 gives 0, 0 gives 46 (the marker
// covers 46 to 50, centred on 48) and 1 gives 92.
double KuzelkyTimingBar::markerLeft(double timingValue, double width) {
  return (timingValue + 1) / 2 * (width - 4);
}

void KuzelkyTimingBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The bar is 3 pixels shorter than the widget at the top and bottom, so the full-height marker
  // stands out over it.
  const QRectF bar(0, 3, width(), height() - 6);
  QLinearGradient gradient(bar.topLeft(), bar.topRight());
  // Green lies at the middle, where the timing value is 0. The amber stops at 0.3 and 0.7 match
  // the values −0.4 and 0.4.
  gradient.setColorAt(0, kKuzelkyRed);
  gradient.setColorAt(0.3, kKuzelkyAmber);
  gradient.setColorAt(0.5, kKuzelkyGreen);
  gradient.setColorAt(0.7, kKuzelkyAmber);
  gradient.setColorAt(1, kKuzelkyRed);
  p.setPen(Qt::NoPen);
  p.setBrush(gradient);
  p.drawRoundedRect(bar, 4, 4);
  p.setPen(QPen(Qt::white, 1));
  p.drawLine(QPointF(width() / 2.0, bar.top()), QPointF(width() / 2.0, bar.bottom()));
  p.setPen(QPen(QColor(0, 0, 0, 120), 1));
  p.setBrush(Qt::white);
  p.drawRect(QRectF(markerLeft(_value, width()), 0, 4, height()));
}

// ---- Lane ----

KuzelkyLaneFrame KuzelkyLaneFrame::fitting(QSizeF view) {
  // One scale serves both directions, so circles stay round. The smaller ratio wins, which makes
  // the whole lane fit; the spare room in the other direction is split evenly into left or top.
  KuzelkyLaneFrame frame;
  frame.scale = std::min(view.width() / GameKuzelkyLogic::kLaneWidth,
                         view.height() / GameKuzelkyLogic::kLaneLength);
  frame.left = (view.width() - GameKuzelkyLogic::kLaneWidth * frame.scale) / 2;
  frame.top = (view.height() - GameKuzelkyLogic::kLaneLength * frame.scale) / 2;
  return frame;
}

// The lane's y grows away from the player and the screen's grows downwards, so y is flipped: y = 0
// lands at the bottom edge of the lane and kLaneLength at its top.
QPointF KuzelkyLaneFrame::toScreen(QPointF lane) const {
  return QPointF(left + lane.x() * scale, top + (GameKuzelkyLogic::kLaneLength - lane.y()) * scale);
}

// Paints from back to front: gutters, wood, markings, guide line, pins and at last the ball, so
// the ball covers the pins it overlaps. It only reads the logic, and it restores the painter's
// state at the end for the caller.
void paintKuzelky(QPainter& p, const GameKuzelkyLogic& logic, QSizeF view) {
  using L = GameKuzelkyLogic;
  const KuzelkyLaneFrame lane = KuzelkyLaneFrame::fitting(view);
  const double s = lane.scale;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  // The far end of the lane comes first because the flip makes it the top; the corners the other
  // way round would give a rectangle of negative height.
  const auto rectOf = [&](double x0, double x1) {
    return QRectF(lane.toScreen({x0, L::kLaneLength}), lane.toScreen({x1, 0}));
  };
  p.fillRect(rectOf(0, L::kWall), kKuzelkyGutter);
  p.fillRect(rectOf(L::kLaneWidth - L::kWall, L::kLaneWidth), kKuzelkyGutter);
  const QRectF surface = rectOf(L::kWall, L::kLaneWidth - L::kWall);
  QLinearGradient wood(surface.topLeft(), surface.topRight());
  wood.setColorAt(0, kKuzelkyWoodLight);
  wood.setColorAt(0.5, kKuzelkyWoodDark);
  wood.setColorAt(1, kKuzelkyWoodLight);
  p.fillRect(surface, wood);

  p.setPen(QPen(kKuzelkySienna, 2, Qt::SolidLine, Qt::RoundCap));
  // Five arrows at x = 0.4, 0.75, 1.1, 1.45 and 1.8, each from y = 2.0 to its tip at 2.6. The two
  // head strokes run back from the tip by 0.15 and out by 0.06 to either side.
  for (int i = 0; i < 5; ++i) {
    const double x = 0.4 + 0.35 * i;
    const QPointF tip = lane.toScreen({x, 2.6});
    p.drawLine(lane.toScreen({x, 2.0}), tip);
    p.drawLine(tip, lane.toScreen({x - 0.06, 2.45}));
    p.drawLine(tip, lane.toScreen({x + 0.06, 2.45}));
  }
  p.setPen(QPen(kKuzelkyFoulRed, 2));
  p.drawLine(lane.toScreen({L::kWall, 1.2}), lane.toScreen({L::kLaneWidth - L::kWall, 1.2}));

  const QPointF ball = logic.ballPosition();
  // The guide shows only before the throw, while the aim still means something. It starts at the
  // ball and runs 1.2 times the aim direction.
  if (logic.phase() == KuzelkyPhase::aiming || logic.phase() == KuzelkyPhase::timing) {
    QPen dashed(kKuzelkyGuideBlue, 1.5);
    // Qt counts dash lengths in pen widths, so dividing by the width of 1.5 gives dashes of 8
    // pixels and gaps of 6.
    dashed.setDashPattern({8 / 1.5, 6 / 1.5});
    p.setPen(dashed);
    p.drawLine(lane.toScreen(ball), lane.toScreen(ball + 1.2 * logic.aimDirection()));
  }

  for (const PhysicsBody& pin : logic.pins()) {
    // An entry of the pin list can be null, and such a pin has no position to draw at.
    if (pin.isNull()) continue;
    const QPointF at = lane.toScreen(pin.position());
    p.setPen(QPen(kKuzelkyPinRing, 1.5));
    p.setBrush(Qt::white);
    // The radius is the logic's own, scaled like the positions, so pins touch on the screen where
    // they touch in the game. The ball below follows the same rule.
    p.drawEllipse(at, L::kPinRadius * s, L::kPinRadius * s);
    p.setPen(Qt::NoPen);
    p.setBrush(kKuzelkyPinDot);
    p.drawEllipse(at, 0.036 * s, 0.036 * s);
  }

  const double r = logic.ballRadius() * s;
  const QPointF centre = lane.toScreen(ball);
  p.setPen(Qt::NoPen);
  p.setBrush(kKuzelkyBall);
  p.drawEllipse(centre, r, r);
  p.setBrush(kKuzelkyShine);
  p.drawEllipse(centre + QPointF(-0.3 * r, -0.3 * r), 0.25 * r, 0.25 * r);
  p.restore();
}

// ---- Game view ----

KuzelkyGameView::KuzelkyGameView(std::function<const GameKuzelkyLogic*()> logic, Controls controls,
                                 QWidget* parent)
    : QWidget(parent), _logic(std::move(logic)) {
  // Builds all the panels once, on top of each other; refresh() decides which one is seen. Each
  // handler copies its own callback out of controls, so that struct need not outlive the
  // constructor, and an empty callback is simply skipped.
  setObjectName(QStringLiteral("kuzelkyGameView"));
  setMinimumSize(240, 240);
  setFocusPolicy(Qt::NoFocus);

  QFrame* aimPanel = kuzelkyPlate(QStringLiteral("kuzelkyAimControls"), this);
  _aimPanel = aimPanel;
  auto* aimRow = new QHBoxLayout(aimPanel);
  aimRow->setContentsMargins(14, 8, 10, 8);
  aimRow->setSpacing(12);
  auto* aimColumn = new QVBoxLayout;
  aimColumn->setSpacing(2);
  aimColumn->addWidget(kuzelkyCaption(QStringLiteral("Aim"), aimPanel));
  _aim = new QSlider(Qt::Horizontal, aimPanel);
  _aim->setObjectName(QStringLiteral("kuzelkyAim"));
  _aim->setAccessibleName(QStringLiteral("Aim"));
  // The slider counts whole ticks from −100 to 100 and the handler divides by 100, so the aim runs
  // from −1 to 1 in steps of 0.01: tick 37 reports 0.37.
  _aim->setRange(-kKuzelkySliderSteps, kKuzelkySliderSteps);
  _aim->setMinimumHeight(28);  // a thumb big enough to take with a finger
  connect(_aim, &QSlider::valueChanged, this, [aim = controls.aim](int value) {
    if (aim) aim(double(value) / kKuzelkySliderSteps);
  });
  aimColumn->addWidget(_aim);
  aimRow->addLayout(aimColumn, 1);
  _throw = new QPushButton(QStringLiteral("Hodit!"), aimPanel);
  _throw->setObjectName(QStringLiteral("kuzelkyThrow"));
  styleKuzelkyButton(_throw, kKuzelkyBlue, Qt::white);
  connect(_throw, &QPushButton::clicked, this, [start = controls.startTiming] {
    if (start) start();
  });
  aimRow->addWidget(_throw);

  QFrame* timingPanel = kuzelkyPlate(QStringLiteral("kuzelkyTimingControls"), this);
  _timingPanel = timingPanel;
  auto* timingRow = new QHBoxLayout(timingPanel);
  timingRow->setContentsMargins(14, 8, 10, 8);
  timingRow->setSpacing(12);
  auto* timingColumn = new QVBoxLayout;
  timingColumn->setSpacing(4);
  timingColumn->addWidget(kuzelkyCaption(QStringLiteral("Přesnost"), timingPanel));
  _bar = new KuzelkyTimingBar(timingPanel);
  timingColumn->addWidget(_bar);
  timingRow->addLayout(timingColumn, 1);
  _now = new QPushButton(QStringLiteral("Teď!"), timingPanel);
  _now->setObjectName(QStringLiteral("kuzelkyNow"));
  styleKuzelkyButton(_now, kKuzelkyOrange, Qt::white);
  connect(_now, &QPushButton::clicked, this, [launch = controls.launch] {
    if (launch) launch();
  });
  timingRow->addWidget(_now);

  _settling = new QLabel(QStringLiteral("Čekám na zklidnění…"), this);
  _settling->setObjectName(QStringLiteral("kuzelkySettling"));
  _settling->setProperty("overlay", true);
  _settling->setProperty("keepsLanguage", true);
  _settling->setFont(Theme::font(TextStyle::LabelLarge));
  _settling->setStyleSheet(
      QStringLiteral("background: rgba(0, 0, 0, 150); color: white; border-radius: 14px; "
                     "padding: 6px 14px;"));

  // Covers the whole view while a result is shown, dimming the lane. The box is its child and so
  // appears and disappears with it.
  _overlay = new QWidget(this);
  _overlay->setObjectName(QStringLiteral("kuzelkyResult"));
  _overlay->setProperty("overlay", true);
  _overlay->setAttribute(Qt::WA_StyledBackground);
  _overlay->setStyleSheet(QStringLiteral("#kuzelkyResult { background: rgba(0, 0, 0, 110); }"));
  auto* overlayLayout = new QVBoxLayout(_overlay);
  _box = new QFrame(_overlay);
  _box->setObjectName(QStringLiteral("kuzelkyResultBox"));
  _box->setAttribute(Qt::WA_StyledBackground);
  auto* boxColumn = new QVBoxLayout(_box);
  boxColumn->setContentsMargins(24, 18, 24, 18);
  boxColumn->setSpacing(14);
  _headline = new QLabel(_box);
  _headline->setObjectName(QStringLiteral("kuzelkyHeadline"));
  _headline->setProperty("keepsLanguage", true);
  _headline->setAlignment(Qt::AlignCenter);
  QFont headlineFont = Theme::font(TextStyle::HeadlineSmall);
  headlineFont.setBold(true);
  _headline->setFont(headlineFont);
  boxColumn->addWidget(_headline);
  _next = new QPushButton(QStringLiteral("Další hod"), _box);
  _next->setObjectName(QStringLiteral("kuzelkyNext"));
  // A dark veil over the box's own colour: it reads on all four of them.
  styleKuzelkyButton(_next, QColor(0, 0, 0, 150), Qt::white);
  connect(_next, &QPushButton::clicked, this, [next = controls.next] {
    if (next) next();
  });
  boxColumn->addWidget(_next, 0, Qt::AlignHCenter);
  overlayLayout->addWidget(_box, 0, Qt::AlignCenter);
  // Sets the first visibility and positions. It calls the logic function at once, so that function
  // has to work during construction; it may return null.
  refresh();
}

// The order of the tests matters. All pins on the first roll is a strike; a second roll that
// clears the rest is a spare, so 7 and then 3 reads "7 kolíků" and then "SPARE!", and so does 0
// and then 10. Any other hit gives the count, and what is left is a roll with no pins.
KuzelkyGameView::Headline KuzelkyGameView::headline(const GameKuzelkyLogic& logic) {
  const int pins = logic.lastRollPins();
  if (pins == GameKuzelkyLogic::kPinCount && logic.rollInFrame() == 1)
    return {QStringLiteral("STRIKE! 🎳🎳🎳"), kKuzelkyAmber};
  if (pins >= 1 && logic.rollInFrame() == 2 && logic.standingPinCount() == 0)
    return {QStringLiteral("SPARE! 🎳🎳"), kKuzelkyGreen};
  if (pins >= 1) return {QStringLiteral("%1 kolíků 🎳").arg(pins), kKuzelkyBlue};
  return {QStringLiteral("Gutterball! 😅"), kKuzelkyRed};
}

// Shows the view as the logic stands now and remembers nothing of the last call, so it may be
// called at any time and any number of times. Without a game all panels are hidden and only the
// background is painted.
void KuzelkyGameView::refresh() {
  const GameKuzelkyLogic* logic = _logic();
  const KuzelkyPhase phase = logic ? logic->phase() : KuzelkyPhase::aiming;
  const bool playing = logic && !logic->isGameOver();
  _aimPanel->setVisible(playing && phase == KuzelkyPhase::aiming);
  _timingPanel->setVisible(playing && phase == KuzelkyPhase::timing);
  _settling->setVisible(playing && phase == KuzelkyPhase::settling);
  // The last roll's box stays up over a finished game until the result dialog covers it.
  _overlay->setVisible(logic && phase == KuzelkyPhase::showResult);
  if (logic) {
    // Setting the slider would otherwise fire valueChanged and report the aim as if the player had
    // moved it. The logic would then get the rounded value back, for example 0.33 in place of
    // 0.333, and the report would call refresh() again from within itself.
    const QSignalBlocker still(_aim);
    _aim->setValue(int(std::lround(logic->aim * kKuzelkySliderSteps)));
    _bar->setValue(logic->timingValue());
    if (phase == KuzelkyPhase::showResult) {
      const Headline line = headline(*logic);
      _headline->setText(line.text);
      // Dark ink on amber, white on the darker colours.
      const QColor ink =
          line.color == kKuzelkyAmber ? QColor::fromRgba(0xFF212121) : QColor(Qt::white);
      // The box's colour depends on the roll, so the style is written again with each result; the
      // ink is set through the headline's object name.
      _box->setStyleSheet(
          QStringLiteral("#kuzelkyResultBox { background: %1; border-radius: 18px; } "
                         "#kuzelkyHeadline { color: %2; background: transparent; }")
              .arg(line.color.name(), ink.name()));
    }
  }
  _place();
  update();
}

void KuzelkyGameView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The lane rarely has the view's proportions, so this colour fills the strips beside or above
  // and below it, and the whole view when there is no game.
  p.fillRect(rect(), QColor::fromRgba(0xFF37474F));
  if (const GameKuzelkyLogic* logic = _logic()) paintKuzelky(p, *logic, size());
}

void KuzelkyGameView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  _place();
}

// Lays the panels out by hand, as they float over the painted lane and no layout holds them. It
// runs on each resize and refresh.
void KuzelkyGameView::_place() {
  const int margin = 10;
  // Full width less the margins, but at most 460: a view 360 wide gives 340, one 800 wide gives
  // 460 starting at x = 170.
  const int panelWidth = std::min(width() - 2 * margin, 460);
  for (QWidget* panel : {_aimPanel, _timingPanel}) {
    const int h = panel->sizeHint().height();
    // Both panels take the same place at the bottom; they belong to different phases, so they are
    // never shown together.
    panel->setGeometry((width() - panelWidth) / 2, height() - h - margin, panelWidth, h);
  }
  // The label has to take the size of its text first, since the centring below uses its width and
  // height.
  _settling->adjustSize();
  _settling->move((width() - _settling->width()) / 2, height() - _settling->height() - 3 * margin);
  _overlay->setGeometry(rect());
  _aimPanel->raise();
  _timingPanel->raise();
}
