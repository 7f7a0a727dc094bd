/*
 * Builds the game view's widgets once and places them by hand instead of through a layout, so that
 * they can lie over the painted scene. The constructor makes them in stacking order, refresh()
 * reads the game through the `_logic` function, sets texts and visibility and ends in _place(),
 * and paintEvent() hands the scene to the painter. A resize goes through _place() alone. Clicks
 * and taps change nothing here: they leave through the Controls functions, and their effect shows
 * at the next refresh().
 */
#include "screens/games/action/veda_vozeda_view.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "game_logic/arcade/veda_vozeda/veda_vozeda_logic.h"
#include "screens/games/action/action_level_chooser.h"
#include "screens/games/action/veda_vozeda_painter.h"
#include "widgets/common/button_kind.h"
#include "widgets/common/icons.h"
#include "widgets/common/theme.h"
#include "widgets/game_drawing_pad/game_drawing_pad.h"

namespace vv_view {

const QColor kGreen = QColor::fromRgba(0xFF4CAF50);
const QColor kOrange = QColor::fromRgba(0xFFFF9800);
const QColor kRed = QColor::fromRgba(0xFFF44336);
const QColor kBadgeGreen = QColor::fromRgba(0xFF2E7D32);
const QColor kBadgeOrange = QColor::fromRgba(0xFFE65100);

// Black or white, whichever reads better on `fill` (the light kinds, stairs and ice, take black).
QColor textOn(const QColor& fill) {
  // Green weighs most and blue least, as the eye sees them. The badge orange of a fill like
  // 0xFF9800 gives 0.2126 + 0.7152 * 0.596 = 0.64 and takes the dark ink; 0xF44336 gives about
  // 0.41 and takes white.
  const double luminance = 0.2126 * fill.redF() + 0.7152 * fill.greenF() + 0.0722 * fill.blueF();
  return luminance > 0.45 ? QColor(0x21, 0x21, 0x21) : Qt::white;
}

// The dimmed layer under the pad: a tap beside the pad is no tap on the scene.
class PadOverlay : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  // Qt passes an ignored press on to the parent, which here is the game view, and its handler
  // would call the tap control.
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }
};

}  // namespace vv_view

// ---- Speed bar ----

VedaVozedaSpeedBar::VedaVozedaSpeedBar(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("vedaVozedaSpeedBar"));
  setAccessibleName(QStringLiteral("Rychlost"));
}

void VedaVozedaSpeedBar::setFactor(double factor) {
  _factor = factor;
  update();
}

// A factor of 0.6 fills half the track, 1.2 fills it whole, and values outside 0 to 1.2 are held
// at the ends.
double VedaVozedaSpeedBar::share() const { return std::clamp(_factor / 1.2, 0.0, 1.0); }

QColor VedaVozedaSpeedBar::colorFor(double factor) {
  if (factor >= 1.0) return vv_view::kGreen;
  if (factor >= 0.7) return vv_view::kOrange;
  return vv_view::kRed;
}

void VedaVozedaSpeedBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 110));
  p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
  const int icon = height() - 10;
  p.drawPixmap(QPointF(8, 5), materialIconPixmap(u"speed", icon, Qt::white, devicePixelRatioF()));
  // At the hinted size of 132 by 30 the icon is 20 wide, so the track starts at 34 and is 132 - 20
  // - 26 = 86 wide, which leaves 12 free on the right.
  const QRectF track(8 + icon + 6, height() / 2.0 - 5, width() - icon - 26, 10);
  p.setBrush(QColor(255, 255, 255, 90));
  p.drawRoundedRect(track, 5, 5);
  if (share() > 0) {
    p.setBrush(barColor());
    p.drawRoundedRect(QRectF(track.topLeft(), QSizeF(track.width() * share(), track.height())), 5,
                      5);
  }
}

// ---- Game view ----

VedaVozedaGameView::VedaVozedaGameView(std::function<const GameVedaVozedaLogic*()> logic,
                                       Controls controls, QWidget* parent)
    : QWidget(parent), _logic(std::move(logic)), _controls(std::move(controls)) {
  setObjectName(QStringLiteral("vedaVozedaGameView"));
  setMinimumSize(240, 240);
  setFocusPolicy(Qt::NoFocus);

  // The helper returns the label inside the chip; the chip itself is the label's parent widget,
  // which is what refresh() hides and _place() moves.
  _distance = addActionDistanceChip(QStringLiteral("vedaVozedaDistanceChip"),
                                    QStringLiteral("vedaVozedaDistance"), this);

  _speed = new VedaVozedaSpeedBar(this);
  _speed->setProperty("overlay", true);

  _badge = new QLabel(this);
  _badge->setObjectName(QStringLiteral("vedaVozedaMatchBadge"));
  _badge->setProperty("overlay", true);
  _badge->setProperty("keepsLanguage", true);
  QFont badgeFont = Theme::font(TextStyle::LabelLarge);
  badgeFont.setBold(true);
  _badge->setFont(badgeFont);
  _badge->hide();

  _alert = new QPushButton(this);
  _alert->setObjectName(QStringLiteral("vedaVozedaAlert"));
  _alert->setProperty("overlay", true);
  _alert->setProperty("keepsLanguage", true);
  // A click must not take the keyboard focus off the game page, which feeds the game its keys; a
  // focused button would also use Space for itself.
  _alert->setFocusPolicy(Qt::NoFocus);
  _alert->setCursor(Qt::PointingHandCursor);
  QFont alertFont = Theme::font(TextStyle::TitleSmall);
  alertFont.setBold(true);
  _alert->setFont(alertFont);
  _alert->hide();
  connect(_alert, &QPushButton::clicked, this, [this] {
    // A control may be left out, and calling an empty std::function throws.
    if (_controls.openPad) _controls.openPad();
  });

  _wheel = new QPushButton(QStringLiteral("Kolo"), this);
  _wheel->setObjectName(QStringLiteral("vedaVozedaWheelButton"));
  _wheel->setProperty("overlay", true);
  _wheel->setProperty("keepsLanguage", true);
  _wheel->setFocusPolicy(Qt::NoFocus);
  setButtonKind(_wheel, ButtonKind::fab);
  _wheel->setIconSize(QSize(22, 22));
  // The icon is a picture in the scheme's colours: drawn again when the scheme changes.
  const auto paintWheelIcon = [this] {
    _wheel->setIcon(makeMaterialIcon(
        u"brush", buttonContentColor(ButtonKind::fab, Theme::instance().colors())));
  };
  paintWheelIcon();
  // `this` as the context ends the connection with the view, since the theme object lives on after
  // it.
  connect(&Theme::instance(), &Theme::changed, this, paintWheelIcon);
  connect(_wheel, &QPushButton::clicked, this, [this] {
    if (_controls.openPad) _controls.openPad();
  });

  // Made after the badge, the alert and the button so that it covers them, and before the start
  // box, which has to lie above it.
  _overlay = new vv_view::PadOverlay(this);
  _overlay->setObjectName(QStringLiteral("vedaVozedaPadOverlay"));
  _overlay->setProperty("overlay", true);
  // Without this attribute a plain QWidget subclass does not paint the background its style sheet
  // gives it.
  _overlay->setAttribute(Qt::WA_StyledBackground);
  _overlay->setStyleSheet(
      QStringLiteral("#vedaVozedaPadOverlay { background: rgba(0, 0, 0, 130); }"));
  _card = new QFrame(_overlay);
  _card->setObjectName(QStringLiteral("vedaVozedaPadCard"));
  _card->setAttribute(Qt::WA_StyledBackground);
  _card->setStyleSheet(
      QStringLiteral("#vedaVozedaPadCard { background: palette(window); "
                     "border-radius: 16px; }"));
  auto* cardLayout = new QVBoxLayout(_card);
  cardLayout->setContentsMargins(0, 0, 0, 0);
  _overlay->hide();

  _startBox = addActionStartBox(QStringLiteral("Klepni pro start"),
                                QStringLiteral("vedaVozedaStartBox"), this);
  _startBox->setFocusPolicy(Qt::NoFocus);
  // Reacts to the press rather than the click, so the game starts as the finger goes down and not
  // when it lifts.
  connect(_startBox, &QPushButton::pressed, this, [this] {
    if (_controls.start) _controls.start();
  });
  refresh();
}

QString VedaVozedaGameView::alertText(TerrainKind kind) {
  return QStringLiteral("Přijíždí: ") + terrainKindLook(kind).name +
         QStringLiteral(" — nakresli kolo!");
}

QString VedaVozedaGameView::badgeText(const WheelMatchResult& result) {
  return QString::number(result.percent()) + QStringLiteral("% shoda");
}

GameDrawingPad* VedaVozedaGameView::pad() const { return _pad; }

void VedaVozedaGameView::setPad(GameDrawingPad* pad) {
  // Handing in the pad already shown must do nothing, or it would be hidden and deleted while in
  // use.
  if (_pad == pad) return;
  // The old pad may be the sender of the answer that closes it.
  if (_pad) {
    _pad->hide();
    _pad->deleteLater();
  }
  // Held by a QPointer, so pad() turns to none by itself once the pad is deleted. Adding the pad
  // to the card's layout also makes the card its parent.
  _pad = pad;
  if (pad) _card->layout()->addWidget(pad);
  refresh();
}

void VedaVozedaGameView::refresh() {
  // Asked for at each refresh instead of being kept, because the game can be replaced or absent
  // between two calls.
  const GameVedaVozedaLogic* logic = _logic();
  if (!logic) {
    for (QWidget* w : std::initializer_list<QWidget*>{_badge, _alert, _wheel, _startBox, _overlay})
      w->hide();
    update();
    return;
  }
  _distance->setText(QStringLiteral("%1 m").arg(logic->distanceMeters()));
  const bool drawing = logic->isDrawing();
  // Under the dimmed layer of the pad the head-up row would only be a blur: it waits.
  _distance->parentWidget()->setVisible(!drawing);
  _speed->setVisible(!drawing);
  _speed->setFactor(logic->speedFactor());
  // The last match stays known after its badge time has run out, so both conditions are needed.
  const bool badge = logic->lastMatch() && logic->matchBadgeTime() > 0;
  if (badge) {
    const WheelMatchResult& match = *logic->lastMatch();
    _badge->setText(badgeText(match));
    _badge->setStyleSheet(
        QStringLiteral("background: %1; color: white; border-radius: 12px; padding: 4px 12px;")
            .arg((match.isCorrect() ? vv_view::kBadgeGreen : vv_view::kBadgeOrange).name()));
  }
  _badge->setVisible(badge && !drawing);
  const std::optional<TerrainKind> coming = logic->upcomingKind();
  // The alert is styled again just when the coming kind differs from the last one seen, because
  // refresh() can run on each frame and setting a style sheet is costly.
  if (coming && coming != _alertKind) {
    const TerrainKindLook& look = terrainKindLook(*coming);
    const QColor ink = vv_view::textOn(look.color);
    _alert->setText(alertText(*coming));
    _alert->setIcon(makeMaterialIcon(u"warning", ink));
    _alert->setIconSize(QSize(22, 22));
    _alert->setStyleSheet(QStringLiteral("QPushButton#vedaVozedaAlert { background: %1; color: %2; "
                                         "border: none; border-radius: 14px; padding: 10px 18px; }")
                              .arg(look.color.name(), ink.name()));
  }
  _alertKind = coming;
  _alert->setVisible(coming && !drawing);
  // Needs the pad as well as the drawing state: when setPad() takes the pad away the dimmed layer
  // goes at once, even if the game still counts as drawing.
  _overlay->setVisible(drawing && _pad);
  _wheel->setVisible(!drawing && !logic->isWaitingForStart());
  _startBox->setVisible(logic->isWaitingForStart());
  _startBox->raise();
  // Comes after the texts are set, as the sizes and so the positions depend on them.
  _place();
  update();
}

void VedaVozedaGameView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const GameVedaVozedaLogic* logic = _logic();
  if (logic)
    paintVedaVozeda(p, *logic, size());
  else
    p.fillRect(rect(), QColor::fromRgba(0xFFE3F2FD));
}

// Other mouse buttons are swallowed too, without counting as a tap.
void VedaVozedaGameView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && _controls.tap) _controls.tap();
  event->accept();
}

void VedaVozedaGameView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  _place();
}

void VedaVozedaGameView::_place() {
  const int margin = 12;
  QWidget* chip = _distance->parentWidget();
  chip->adjustSize();
  chip->move(margin, margin);
  const QSize bar = _speed->sizeHint();
  // Centres the bar on the chip: a chip 36 high puts the 30 high bar at 12 + 3 = 15.
  _speed->setGeometry(chip->geometry().right() + 10, margin + (chip->height() - bar.height()) / 2,
                      bar.width(), bar.height());
  _badge->adjustSize();
  _badge->move(width() - _badge->width() - margin, margin);
  // The alert keeps within the view: at most its width less the margins.
  _alert->setMaximumWidth(width() - 2 * margin);
  // The maximum width has to be set before this, since adjustSize() takes the size hint but stays
  // within the maximum.
  _alert->adjustSize();
  // The 88 pixels leave room for the button below, which at its least height of 48 and its margin
  // of 16 reaches 64 up from the bottom.
  _alert->move((width() - _alert->width()) / 2, height() - _alert->height() - 88);
  _wheel->adjustSize();
  _wheel->resize(std::max(_wheel->width(), 96), std::max(_wheel->height(), 48));
  _wheel->move(width() - _wheel->width() - 16, height() - _wheel->height() - 16);
  _startBox->adjustSize();
  _startBox->move((width() - _startBox->width()) / 2, (height() - _startBox->height()) / 2);

  _overlay->setGeometry(rect());
  // The card is at most 360 wide and keeps within the view's height, the grid square shrinking.
  int cardWidth = std::min(360, width() - 2 * margin);
  // Narrowing the card lowers it, as the grid is square. In a view 400 high there is room for 376,
  // so a card needing 460 at width 360 is 84 over and is tried again at 276. Other parts may grow
  // taller when narrower, hence several tries; they stop at four, and the width does not go below
  // 200.
  if (_pad) {
    for (int tries = 0; tries < 4; ++tries) {
      const int tall = _card->layout()->hasHeightForWidth()
                           ? _card->layout()->totalHeightForWidth(cardWidth)
                           : _card->sizeHint().height();
      const int over = tall - (height() - 2 * margin);
      if (over <= 0) break;
      cardWidth = std::max(200, cardWidth - over);
    }
  }
  // Measured again because the last try may have changed the width after its own measurement.
  const int cardHeight = _card->layout()->hasHeightForWidth()
                             ? _card->layout()->totalHeightForWidth(cardWidth)
                             : _card->sizeHint().height();
  _card->setGeometry((width() - cardWidth) / 2, std::max(0, (height() - cardHeight) / 2), cardWidth,
                     std::min(cardHeight, height()));
  // A pad just put in lays out now, so its grid has its size before the first touch.
  _card->layout()->activate();
  _startBox->raise();
}
