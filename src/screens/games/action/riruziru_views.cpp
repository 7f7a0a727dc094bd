/*
 * Builds the widgets of a hill-climbing game: a chooser with a strip of vehicles above a list of
 * variants, and a game view that lays small controls over a painted scene. Data flows one way:
 * refresh() pulls the current state through the function given to the view and pushes it into the
 * chip, the fuel bar and the flip warning, while paintEvent() asks for the state again to draw the
 * scene. Input flows back through callbacks and the vehicleChosen signal. The view holds no game
 * state, so it has to be refreshed after the game changes.
 */
#include "screens/games/action/riruziru_views.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "game_logic/arcade/riruziru/riruziru_logic.h"
#include "game_logic/vehicle/vehicle_config.h"
#include "screens/games/action/action_level_chooser.h"
#include "screens/games/action/riruziru_painter.h"
#include "widgets/common/button_kind.h"
#include "widgets/common/icons.h"
#include "widgets/common/theme.h"

namespace {

const QColor kFuelGreen = QColor::fromRgba(0xFF4CAF50);
const QColor kFuelOrange = QColor::fromRgba(0xFFFF9800);
const QColor kFuelRed = QColor::fromRgba(0xFFF44336);
const QColor kBrakeOrange = QColor::fromRgba(0xFFFF9800);
const QColor kGasGreen = QColor::fromRgba(0xFF4CAF50);
const QColor kWarningRed = QColor::fromRgba(0xFFD32F2F);

}  // namespace

// ---- Chooser ----

RiruziruChooser::RiruziruChooser(QWidget* parent)
    : ActionLevelChooser(QStringLiteral("riruziruChooser"), parent) {
  column()->addWidget(
      heading(QStringLiteral("Vyber vozidlo"), TextStyle::TitleMedium, {}, content()));

  // The scroll bar policy rules out vertical scrolling, so a row of tiles wider than the chooser
  // moves sideways only.
  auto* strip = new QScrollArea(content());
  strip->setObjectName(QStringLiteral("riruziruVehicleStrip"));
  strip->setProperty("scrollsSideways", true);
  strip->setWidgetResizable(true);
  strip->setFrameShape(QFrame::NoFrame);
  strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* tiles = new QWidget;
  auto* row = new QHBoxLayout(tiles);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  // Tiles are appended in the order of vehiclesOrdered(), and _refreshVehicles() pairs the two
  // lists by index. Skipping or reordering a vehicle here would put locks and selection on the
  // wrong tiles.
  for (const VehicleConfig& vehicle : vehiclesOrdered()) {
    auto* tile = new RiruziruVehicleTile(vehicle.emoji, vehicle.name, tiles);
    tile->setObjectName(QStringLiteral("riruziruVehicle_") + vehicle.id);
    const QString id = vehicle.id;
    // The id is captured by value because the click comes long after this loop has ended. The
    // tiles are refreshed before the signal goes out, so a listener finds the new choice already
    // marked.
    connect(tile, &QAbstractButton::clicked, this, [this, id] {
      _vehicleId = id;
      _refreshVehicles();
      emit vehicleChosen(id);
    });
    row->addWidget(tile);
    _vehicles << tile;
  }
  // The stretch takes up spare width, which keeps the tiles at their own size at the left instead
  // of spreading them.
  row->addStretch(1);
  strip->setWidget(tiles);
  // The height leaves room for the horizontal scroll bar even when it is not shown, so its
  // appearance does not cut into the tiles. It is measured on the first tile, so vehiclesOrdered()
  // must not be empty.
  strip->setFixedHeight(_vehicles.first()->sizeHint().height() +
                        strip->horizontalScrollBar()->sizeHint().height() + 4);
  column()->addWidget(strip);

  column()->addSpacing(8);
  column()->addWidget(heading(QStringLiteral("Obtížnost"), TextStyle::TitleMedium, {}, content()));
  QList<Level> levels;
  for (const RiruziruVariant& variant : riruziruVariants())
    levels << Level{QLatin1String(variant.id), QString::fromUtf8(variant.label),
                    variantDescription(variant.gravity, variant.fuelMultiplier)};
  addLevels(QStringLiteral("riruziruVariant_"), levels,
            {QStringLiteral("riruziruStart"), QStringLiteral("Jet!")});
  // At this point the best distance is 0 and no vehicle id is set, so every vehicle with an unlock
  // distance above 0 starts locked until setBestDistance() is called.
  _refreshVehicles();
}

// The shortest exact form drops a trailing ".0", so it is put back for whole numbers: 1.0 gives
// "1" and becomes "1.0", while 0.75 stays as it is. A form with an exponent is left alone, as a
// suffix after the exponent would spoil it. Gravity is rounded to a whole number.
QString RiruziruChooser::variantDescription(double gravity, double fuelMultiplier) {
  QString multiplier = QString::number(fuelMultiplier, 'g', QLocale::FloatingPointShortest);
  if (!multiplier.contains(u'.') && !multiplier.contains(u'e')) multiplier += QStringLiteral(".0");
  return QStringLiteral("Gravitace %1  •  Palivo ×%2")
      .arg(QString::number(gravity, 'f', 0), multiplier);
}

// Locks are worked out afresh from the given distance, so a smaller value, as after a switch to a
// variant with a poorer best, locks tiles again.
void RiruziruChooser::setBestDistance(int metres) {
  _best = metres;
  _refreshVehicles();
}

// Marks the vehicle without emitting vehicleChosen, which comes from clicks alone, so a caller can
// restore a selection without hearing it back.
void RiruziruChooser::setSelection(const QString& variantId, const QString& vehicleId) {
  _vehicleId = vehicleId;
  _refreshVehicles();
  ActionLevelChooser::setSelection(variantId);
}

// Finds the tile by its object name and returns null for an unknown id.
RiruziruVehicleTile* RiruziruChooser::vehicleButton(const QString& id) const {
  return findChild<RiruziruVehicleTile*>(QStringLiteral("riruziruVehicle_") + id);
}

void RiruziruChooser::_refreshVehicles() {
  for (qsizetype i = 0; i < _vehicles.size(); ++i) {
    const VehicleConfig& vehicle = vehiclesOrdered()[i];
    RiruziruVehicleTile* tile = _vehicles[i];
    // Reaching the distance exactly is enough: with an unlock distance of 300, a best of 299 keeps
    // the tile locked and 300 opens it.
    const bool locked = _best < vehicle.unlockDistance;
    tile->setLockLine(locked ? QStringLiteral("🔒 %1 m").arg(vehicle.unlockDistance) : QString());
    // A locked tile is faded and does nothing; the selected vehicle stays selected even then.
    tile->setEnabled(!locked);
    // A click on a checkable button toggles it before clicked is emitted, so clicking the selected
    // tile unchecks it. Setting the state from _vehicleId here checks it again, and also clears
    // the tile chosen before, since no button group does that.
    tile->setChecked(vehicle.id == _vehicleId);
  }
}

// ---- Vehicle tile ----

RiruziruVehicleTile::RiruziruVehicleTile(QString emoji, QString name, QWidget* parent)
    : QAbstractButton(parent), _emoji(std::move(emoji)), _name(std::move(name)) {
  setCheckable(true);
  setAccessibleName(_name);
  setProperty("keepsLanguage", true);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
}

// The size hint depends on this text, so the layout is told as well as the painter. An unchanged
// line returns early and costs neither.
void RiruziruVehicleTile::setLockLine(const QString& line) {
  if (line == _lock) return;
  _lock = line;
  setAccessibleDescription(line);
  updateGeometry();
  update();
}

QSize RiruziruVehicleTile::sizeHint() const {
  const QFontMetrics name(Theme::font(TextStyle::LabelLarge));
  const QFontMetrics lock(Theme::font(TextStyle::LabelMedium));
  // Room for the longest name and lock line, so a tile never changes its width when unlocked.
  const int text = std::max({name.horizontalAdvance(_name), lock.horizontalAdvance(_lock),
                             lock.horizontalAdvance(QStringLiteral("🔒 1100 m"))});
  // The first three heights add up to 48, the y at which paintEvent() draws the name, so the two
  // must change together. The lock line's height is counted even when the line is empty, which
  // keeps locked and unlocked tiles equally tall. A text 60 wide gives 84 and is raised to 96; one
  // 90 wide gives 114.
  return QSize(std::max(96, text + 24), 12 + 32 + 4 + name.height() + 2 + lock.height() + 12);
}

void RiruziruVehicleTile::paintEvent(QPaintEvent*) {
  const ColorScheme& colors = Theme::instance().colors();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The opacity stays on the painter, so it fades everything drawn below, the frame and the emoji
  // included.
  if (!_lock.isEmpty()) p.setOpacity(0.45);
  // The inset of one pixel keeps the 2-pixel frame of a selected tile inside the widget, since a
  // pen is centred on its path.
  const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
  const bool selected = isChecked();
  p.setPen(QPen(selected ? colors.primary : colors.outlineVariant, selected ? 2 : 1));
  p.setBrush(selected ? colors.secondaryContainer : colors.surface);
  p.drawRoundedRect(box, 14, 14);
  if (hasFocus()) {
    p.setPen(QPen(colors.primary, 1, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box.adjusted(3, 3, -3, -3), 11, 11);
  }
  const QColor ink = selected ? colors.onSecondaryContainer : colors.onSurface;
  QFont emoji = font();
  emoji.setPixelSize(28);
  p.setFont(emoji);
  p.setPen(ink);
  p.drawText(QRectF(0, 12, width(), 32), Qt::AlignCenter, _emoji);
  const QFont nameFont = Theme::font(TextStyle::LabelLarge);
  const QFontMetrics name(nameFont);
  p.setFont(nameFont);
  p.drawText(QRectF(0, 48, width(), name.height()), Qt::AlignCenter, _name);
  if (!_lock.isEmpty()) {
    const QFont lockFont = Theme::font(TextStyle::LabelMedium);
    p.setFont(lockFont);
    p.setPen(colors.onSurfaceVariant);
    p.drawText(QRectF(0, 48 + name.height() + 2, width(), QFontMetrics(lockFont).height()),
               Qt::AlignCenter, _lock);
  }
}

// ---- Fuel bar ----

RiruziruFuelBar::RiruziruFuelBar(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("riruziruFuelBar"));
  setProperty("keepsLanguage", true);
  // Presses on the bar pass through to the widget beneath it.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

// The raw value is stored; text() and paintEvent() clamp it when they use it.
void RiruziruFuelBar::setFuel(double fuel) {
  if (fuel == _fuel) return;
  _fuel = fuel;
  update();
}

QString RiruziruFuelBar::text() const {
  // A step keeps the fuel within the tank; only a resumed ride's first frame could show more.
  return QStringLiteral("⛽ %1 %").arg(std::lround(std::clamp(_fuel, 0.0, 1.0) * 100));
}

// The limits belong to the lower colour: exactly 0.5 is orange and exactly 0.25 is red. The
// unrounded share decides, so 0.504 reads "50 %" and is still green.
QColor RiruziruFuelBar::colorFor(double fuel) {
  if (fuel > 0.5) return kFuelGreen;
  if (fuel > 0.25) return kFuelOrange;
  return kFuelRed;
}

QColor RiruziruFuelBar::barColor() const { return colorFor(_fuel); }

QSize RiruziruFuelBar::sizeHint() const {
  const QFontMetrics metrics(Theme::font(TextStyle::LabelLarge));
  // The terms mirror paintEvent(): 4 above the text and 4 below it, a track 12 high, then 8 to the
  // lower edge.
  return QSize(160, metrics.height() + 8 + 12 + 8);
}

void RiruziruFuelBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 110));
  p.drawRoundedRect(rect(), 12, 12);
  const QFont font = Theme::font(TextStyle::LabelLarge);
  p.setFont(font);
  const QFontMetrics metrics(font);
  p.setPen(Qt::white);
  p.drawText(QRect(0, 4, width(), metrics.height()), Qt::AlignCenter, text());
  const QRectF track(10, 4 + metrics.height() + 4, width() - 20, 12);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 255, 255, 90));
  p.drawRoundedRect(track, 6, 6);
  const double share = std::clamp(_fuel, 0.0, 1.0);
  // At the hinted width of 160 the track is 140 wide, so a share of 0.5 fills 70. An empty tank
  // draws no fill at all.
  if (share > 0) {
    p.setBrush(barColor());
    p.drawRoundedRect(QRectF(track.topLeft(), QSizeF(track.width() * share, track.height())), 6, 6);
  }
}

// ---- Hold button ----

RiruziruHoldButton::RiruziruHoldButton(QString icon, QString label, QColor color,
                                       std::function<void(bool)> onHold, QWidget* parent)
    : QWidget(parent),
      _icon(std::move(icon)),
      _label(std::move(label)),
      _color(color),
      _onHold(std::move(onHold)) {
  setProperty("keepsLanguage", true);
  setAccessibleName(_label);
  setCursor(Qt::PointingHandCursor);
  // Without this attribute Qt does not deliver TouchBegin to the widget. Handling touches per
  // widget lets two fingers hold both buttons at once, which a single mouse pointer cannot do.
  setAttribute(Qt::WA_AcceptTouchEvents);
}

QSize RiruziruHoldButton::sizeHint() const { return QSize(96, 96); }

// Mouse, touch and hiding all end here, and the callback runs on a change only, so a release that
// follows a slide off the button is not reported twice. The state is stored before the call, so
// isHeld() is already right inside the callback.
void RiruziruHoldButton::_setHeld(bool held) {
  if (held == _held) return;
  _held = held;
  update();
  if (_onHold) _onHold(held);
}

void RiruziruHoldButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) _setHeld(true);
  event->accept();
}

void RiruziruHoldButton::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) _setHeld(false);
  event->accept();
}

// A move can end the hold but not begin one: after sliding off, coming back with the mouse button
// still down does nothing until a new press.
void RiruziruHoldButton::mouseMoveEvent(QMouseEvent* event) {
  // A press that slides off the button lets go of it.
  if (_held && !rect().contains(event->position().toPoint())) _setHeld(false);
  event->accept();
}

// A button hidden while held might not receive its release, which would leave the pedal down, so
// hiding counts as letting go.
void RiruziruHoldButton::hideEvent(QHideEvent* event) {
  _setHeld(false);
  QWidget::hideEvent(event);
}

bool RiruziruHoldButton::event(QEvent* event) {
  switch (event->type()) {
    // Accepting the begin event makes this widget the receiver of the rest of the touch, and stops
    // Qt from turning it into mouse events that would run the mouse handlers too.
    case QEvent::TouchBegin:
      _setHeld(true);
      event->accept();
      return true;
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
      _setHeld(false);
      event->accept();
      return true;
    case QEvent::TouchUpdate:
      event->accept();
      return true;
    default:
      return QWidget::event(event);
  }
}

void RiruziruHoldButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF disc = QRectF(rect()).adjusted(2, 2, -2, -2);
  QColor fill = _color;
  fill.setAlphaF(_held ? 0.95 : 0.6);
  p.setPen(_held ? QPen(Qt::white, 3) : QPen(QColor(255, 255, 255, 160), 2));
  p.setBrush(fill);
  p.drawEllipse(disc);
  // At the hinted size of 96 the disc is 92 high, the icon 36, and the icon's top lies at about
  // 16.7; the label starts right below it.
  const int iconSize = int(disc.height() * 0.4);
  const QPixmap icon = materialIconPixmap(_icon, iconSize, Qt::white, devicePixelRatioF());
  const QPointF iconAt(disc.center().x() - iconSize / 2.0, disc.top() + disc.height() * 0.16);
  p.drawPixmap(iconAt, icon);
  QFont font = Theme::font(TextStyle::LabelLarge);
  font.setBold(true);
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(QRectF(disc.left(), iconAt.y() + iconSize, disc.width(), disc.height() * 0.3),
             Qt::AlignHCenter | Qt::AlignTop, _label);
}

// ---- Game view ----

RiruziruGameView::RiruziruGameView(std::function<const GameRiruziruLogic*()> logic,
                                   Controls controls, QWidget* parent)
    : QWidget(parent), _logic(std::move(logic)) {
  setObjectName(QStringLiteral("riruziruGameView"));
  setMinimumSize(240, 240);
  // The view takes no keyboard focus, so clicking it does not draw key presses away from the
  // widget that handles them.
  setFocusPolicy(Qt::NoFocus);

  _distance = addActionDistanceChip(QStringLiteral("riruziruDistanceChip"),
                                    QStringLiteral("riruziruDistance"), this);

  _fuel = new RiruziruFuelBar(this);
  _fuel->setProperty("overlay", true);

  _flip = new QLabel(this);
  _flip->setObjectName(QStringLiteral("riruziruFlipWarning"));
  _flip->setProperty("overlay", true);
  _flip->setProperty("keepsLanguage", true);
  QFont warning = Theme::font(TextStyle::TitleLarge);
  warning.setBold(true);
  _flip->setFont(warning);
  _flip->setAlignment(Qt::AlignCenter);
  _flip->setStyleSheet(
      QStringLiteral("background: rgba(255, 255, 255, 220); color: %1; border-radius: 12px; "
                     "padding: 4px 14px;")
          .arg(kWarningRed.name()));
  _flip->hide();

  _startBox = addActionStartBox(QStringLiteral("Stiskni PLYN pro start"),
                                QStringLiteral("riruziruStartBox"), this);
  // The game starts on the press itself, not on the release. The function is copied into the
  // lambda because controls ends with the constructor, and it is tested first because calling an
  // empty std::function throws.
  connect(_startBox, &QPushButton::pressed, this, [start = controls.start] {
    if (start) start();
  });

  _brake = new RiruziruHoldButton(QStringLiteral("arrow_back"), QStringLiteral("Brzda"),
                                  kBrakeOrange, controls.brake, this);
  _brake->setObjectName(QStringLiteral("riruziruBrake"));
  _brake->setProperty("overlay", true);
  _gas = new RiruziruHoldButton(QStringLiteral("arrow_forward"), QStringLiteral("Plyn"), kGasGreen,
                                controls.gas, this);
  _gas->setObjectName(QStringLiteral("riruziruGas"));
  _gas->setProperty("overlay", true);
  // This has to come last, as refresh() uses all the child widgets created above.
  refresh();
}

// A progress of 0 leaves the whole of kFlipLimit and 1 leaves nothing; 0.25 leaves three quarters
// of it. The result is rounded to one decimal.
QString RiruziruGameView::flipText(double flipProgress) {
  const double left = (1 - flipProgress) * GameRiruziruLogic::kFlipLimit;
  return QStringLiteral("Pozor! %1 s").arg(left, 0, 'f', 1);
}

void RiruziruGameView::refresh() {
  const GameRiruziruLogic* logic = _logic();
  // Without a game the child widgets keep what they last showed, and only the backdrop is
  // repainted.
  if (!logic) {
    update();
    return;
  }
  _distance->setText(QStringLiteral("%1 m").arg(logic->distanceMeters()));
  _fuel->setFuel(logic->fuel());
  // The end of the game takes the warning away even if the vehicle is still on its back.
  const bool flipping = logic->isFlipping() && !logic->isGameOver();
  if (flipping) _flip->setText(flipText(logic->flipProgress()));
  _flip->setVisible(flipping);
  // The start box and the two pedals exclude each other. Hiding a held pedal reports its release
  // through hideEvent(), so the gas and brake callbacks can run from inside this method.
  const bool waiting = logic->isWaitingForStart();
  _startBox->setVisible(waiting);
  _gas->setVisible(!waiting);
  _brake->setVisible(!waiting);
  // Placement follows the new texts, because adjustSize() measures them and the centred labels
  // change width with them.
  _place();
  update();
}

void RiruziruGameView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const GameRiruziruLogic* logic = _logic();
  if (logic)
    paintRiruziru(p, *logic, size());
  else
    p.fillRect(rect(), QColor::fromRgba(0xFFD6EAF8));
}

void RiruziruGameView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  _place();
}

// Runs after a resize and at the end of a refresh that found a game. The label in _distance sits
// inside the chip, so it is the parent that is moved.
void RiruziruGameView::_place() {
  const int margin = 12;
  QWidget* chip = _distance->parentWidget();
  chip->adjustSize();
  chip->move(margin, margin);
  const QSize bar = _fuel->sizeHint();
  _fuel->setGeometry((width() - bar.width()) / 2, margin, bar.width(), bar.height());
  _flip->adjustSize();
  // The warning hangs below the fuel bar, so the bar's geometry must be set first.
  _flip->move((width() - _flip->width()) / 2, _fuel->geometry().bottom() + 10);
  _startBox->adjustSize();
  _startBox->move((width() - _startBox->width()) / 2, (height() - _startBox->height()) / 2);
  // A quarter of the shorter side, held between 72 and 112: a side of 240 gives 60 and is raised
  // to 72, 360 gives 90, and 800 gives 200 and is cut to 112. At the minimum width of 240 the
  // brake spans 20 to 92 and the gas starts at 148, so they do not overlap.
  const int button = std::clamp(std::min(width(), height()) / 4, 72, 112);
  _brake->setGeometry(margin + 8, height() - button - margin - 8, button, button);
  _gas->setGeometry(width() - button - margin - 8, height() - button - margin - 8, button, button);
}
