/*
 * Draws the running ride and lays its controls and readouts over it as child widgets. The view
 * keeps no ride state of its own: refresh asks the getter for the current logic, copies its
 * numbers into the labels, decides what is visible, places everything and asks for a repaint, and
 * paintEvent then hands the same logic to paintRovnovaha. Input goes the other way, through the
 * Controls callbacks given to the constructor. Stacking follows the order in which the children
 * are created, so that order matters: readouts first, then the start overlay, then the hold
 * buttons.
 */
#include "screens/games/action/rovnovaha_views.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "game_logic/arcade/rovnovaha/rovnovaha_logic.h"
#include "screens/games/action/riruziru_views.h"
#include "screens/games/action/rovnovaha_painter.h"
#include "widgets/common/icons.h"
#include "widgets/common/theme.h"

namespace {

// fromRgba reads the top byte as alpha, so these values need their leading FF; without it the
// colour would be fully transparent.
const QColor kBalanceLeanBlue = QColor::fromRgba(0xFF448AFF);
const QColor kBalanceBrakeOrange = QColor::fromRgba(0xFFFF9800);
const QColor kBalanceGasGreen = QColor::fromRgba(0xFF4CAF50);
// Green 700: white reads on it, where it would not on the gas button's lighter green.
const QColor kBalanceStartGreen = QColor::fromRgba(0xFF388E3C);
const QColor kBalanceWarningRed = QColor::fromRgba(0xFFD32F2F);
const QColor kBalanceGoldAmber = QColor::fromRgba(0xFFFFC107);
const QColor kBalanceSilverGrey = QColor::fromRgba(0xFFE0E0E0);
const QColor kBalanceBronzeBrown = QColor::fromRgba(0xFFBCAAA4);

// A translucent dark plate under the texts drawn over the scene, so they read on sky and ground.
const char* const kBalancePlate =
    "background: rgba(0, 0, 0, 110); color: white; border: none; border-radius: 14px;";

// A chip of an icon and a text on the plate; the text label is returned, its parent is the chip.
QLabel* balanceChip(const QString& name, QStringView icon, QWidget* parent) {
  auto* chip = new QFrame(parent);
  // The chip's name is derived from the label's, and the style sheet below selects by it, so the
  // plate applies to the frame alone and is not inherited by the two labels inside.
  chip->setObjectName(name + QStringLiteral("Chip"));
  chip->setAttribute(Qt::WA_StyledBackground);
  // Lets clicks fall through to whatever lies below, so the readouts never block the scene.
  chip->setAttribute(Qt::WA_TransparentForMouseEvents);
  chip->setProperty("overlay", true);
  chip->setStyleSheet(u'#' + chip->objectName() + u'{' + QLatin1String(kBalancePlate) + u'}');
  auto* row = new QHBoxLayout(chip);
  row->setContentsMargins(10, 4, 12, 4);
  row->setSpacing(6);
  auto* glyph = new QLabel(chip);
  // Rendered at the chip's pixel ratio, so the icon stays sharp on high-density screens.
  glyph->setPixmap(materialIconPixmap(icon, 18, Qt::white, chip->devicePixelRatioF()));
  glyph->setStyleSheet(QStringLiteral("background: transparent;"));
  row->addWidget(glyph);
  auto* text = new QLabel(chip);
  text->setObjectName(name);
  text->setProperty("keepsLanguage", true);
  text->setFont(Theme::font(TextStyle::LabelLarge));
  text->setStyleSheet(QStringLiteral("background: transparent; color: white;"));
  row->addWidget(text);
  return text;
}

}  // namespace

// Cuts off instead of rounding, so the clock never shows a tenth that has not fully passed. For
// 65.25 s the minutes are 1, the seconds 65 % 60 = 5 padded to "05", and the tenths int(2.5) = 2,
// giving "1:05.2". Minutes are not wrapped into hours.
QString rovnovahaFormatTime(double seconds) {
  const qint64 whole = qint64(seconds);
  const int tenths = int(std::fmod(seconds, 1.0) * 10);
  return QStringLiteral("%1:%2.%3")
      .arg(qint64(seconds / 60))
      .arg(whole % 60, 2, 10, QLatin1Char('0'))
      .arg(tenths);
}

// Names the best medal still within reach at this time, so during a ride the hint steps down from
// gold to bronze as the clock runs.
RovnovahaMedalHint rovnovahaMedalHint(const QString& level, double seconds) {
  const RovnovahaLevel& row = rovnovahaLevel(level);
  const auto hint = [](const char* medal, const char* word, double limit, QColor color) {
    return RovnovahaMedalHint{QString::fromUtf8(medal) + u' ' + QString::fromUtf8(word) +
                                  QStringLiteral(" <") + QString::number(qint64(limit)) + u's',
                              color};
  };
  // The checks must run from the shortest limit to the longest, or a slower medal would hide a
  // better one. Each limit is inclusive: with gold at 50, a time of 50.0 still gives gold and 50.1
  // moves on to silver.
  if (seconds <= row.gold) return hint("🥇", "zlato", row.gold, kBalanceGoldAmber);
  if (seconds <= row.silver) return hint("🥈", "stříbro", row.silver, kBalanceSilverGrey);
  if (seconds <= row.bronze) return hint("🥉", "bronz", row.bronze, kBalanceBronzeBrown);
  // Past the bronze limit the text is empty, which refresh takes as the sign to hide the label.
  return {};
}

// ---- Fall warning ----

RovnovahaFlipWarning::RovnovahaFlipWarning(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("rovnovahaFlipWarning"));
  setProperty("overlay", true);
  setProperty("keepsLanguage", true);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void RovnovahaFlipWarning::setProgress(double progress) {
  progress = std::clamp(progress, 0.0, 1.0);
  // refresh passes the progress on every frame, mostly unchanged, so equal values return early and
  // cost no repaint. Clamping comes first, so values beyond either end also count as unchanged.
  if (progress == _progress) return;
  _progress = progress;
  update();
}

// Must add up the same measures that paintEvent draws with: 8 above the text, the text line, a gap
// of 6, the bar of 8 and 10 below it. A change to one needs the other changed too, or the bar is
// cut off.
QSize RovnovahaFlipWarning::sizeHint() const {
  QFont font = Theme::font(TextStyle::TitleMedium);
  font.setBold(true);
  const QFontMetrics metrics(font);
  return QSize(std::max(160, metrics.horizontalAdvance(text()) + 40),
               8 + metrics.height() + 6 + 8 + 10);
}

void RovnovahaFlipWarning::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(kBalanceWarningRed);
  p.drawRoundedRect(rect(), 12, 12);
  QFont font = Theme::font(TextStyle::TitleMedium);
  font.setBold(true);
  p.setFont(font);
  const QFontMetrics metrics(font);
  p.setPen(Qt::white);
  p.drawText(QRect(0, 8, width(), metrics.height()), Qt::AlignCenter, text());
  // Inset by 14 on both sides. In a warning 188 wide the track is 160, and a progress of 0.25
  // fills 40 of it from the left.
  const QRectF track(14, 8 + metrics.height() + 6, width() - 28, 8);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 255, 255, 90));
  p.drawRoundedRect(track, 4, 4);
  // At zero there is nothing to fill, so the rounded rectangle of no width is skipped.
  if (_progress > 0) {
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(track.topLeft(), QSizeF(track.width() * _progress, track.height())), 4,
                      4);
  }
}

// ---- Game view ----

RovnovahaGameView::RovnovahaGameView(std::function<const GameRovnovahaLogic*()> logic,
                                     Controls controls, QWidget* parent)
    : QWidget(parent), _logic(std::move(logic)) {
  setObjectName(QStringLiteral("rovnovahaGameView"));
  setMinimumSize(240, 240);
  // The ride's keys are handled by the plugin's keyDown and keyUp, so the scene must not take the
  // keyboard focus for itself.
  setFocusPolicy(Qt::NoFocus);

  _checkpoints = balanceChip(QStringLiteral("rovnovahaCheckpoints"), u"flag", this);
  _time = balanceChip(QStringLiteral("rovnovahaTime"), u"timer", this);

  _medal = new QLabel(this);
  _medal->setObjectName(QStringLiteral("rovnovahaMedalHint"));
  _medal->setProperty("overlay", true);
  _medal->setProperty("keepsLanguage", true);
  _medal->setAttribute(Qt::WA_TransparentForMouseEvents);
  QFont hintFont = Theme::font(TextStyle::LabelLarge);
  hintFont.setBold(true);
  _medal->setFont(hintFont);
  _medal->setAlignment(Qt::AlignCenter);

  _flip = new RovnovahaFlipWarning(this);
  // Hidden until refresh finds the motorbike tipping over.
  _flip->hide();

  // The dimming layer takes the taps on the scene; the hold buttons stand above it, so a press
  // of one starts the ride as well.
  _overlay = new QFrame(this);
  _overlay->setObjectName(QStringLiteral("rovnovahaStartOverlay"));
  _overlay->setProperty("overlay", true);
  _overlay->setAttribute(Qt::WA_StyledBackground);
  _overlay->setStyleSheet(
      QStringLiteral("#rovnovahaStartOverlay { background: rgba(0, 0, 0, 130); }"));
  _card = new QFrame(_overlay);
  _card->setObjectName(QStringLiteral("rovnovahaStartCard"));
  _card->setAttribute(Qt::WA_StyledBackground);
  // The bare QLabel rule reaches every label inside the card, so the title and the help text need
  // no styles of their own.
  _card->setStyleSheet(
      QStringLiteral("#rovnovahaStartCard { background: rgba(0, 0, 0, 150); border-radius: 18px; }"
                     "QLabel { color: white; background: transparent; }"));
  auto* column = new QVBoxLayout(_card);
  column->setContentsMargins(28, 20, 28, 22);
  column->setSpacing(10);
  auto* title = new QLabel(QStringLiteral("Rovnováha 🏍"), _card);
  title->setObjectName(QStringLiteral("rovnovahaStartTitle"));
  title->setProperty("keepsLanguage", true);
  QFont titleFont = Theme::font(TextStyle::HeadlineSmall);
  titleFont.setBold(true);
  title->setFont(titleFont);
  title->setAlignment(Qt::AlignCenter);
  column->addWidget(title);
  // The keys the ride answers to (the buttons on screen carry their own names).
  auto* how =
      new QLabel(QStringLiteral("Projedi trasu bez pádu\nNáklon: ↑ ↓ | Plyn: → | Brzda: ←"), _card);
  how->setObjectName(QStringLiteral("rovnovahaStartHelp"));
  how->setProperty("keepsLanguage", true);
  how->setFont(Theme::font(TextStyle::BodyMedium));
  how->setAlignment(Qt::AlignCenter);
  column->addWidget(how);
  _start = new QPushButton(QStringLiteral("Start"), _card);
  _start->setObjectName(QStringLiteral("rovnovahaStart"));
  _start->setProperty("keepsLanguage", true);
  _start->setIcon(makeMaterialIcon(u"play_arrow", Qt::white));
  QFont startFont = Theme::font(TextStyle::LabelLarge);
  startFont.setBold(true);
  _start->setFont(startFont);
  _start->setStyleSheet(
      QStringLiteral("QPushButton#rovnovahaStart { background: %1; color: white; border: none; "
                     "border-radius: 20px; padding: 10px 28px; }")
          .arg(kBalanceStartGreen.name()));
  // The callback is copied into the lambda because the controls argument is gone once the
  // constructor returns. An empty one is allowed and makes the button do nothing.
  connect(_start, &QPushButton::clicked, this, [start = controls.start] {
    if (start) start();
  });
  column->addWidget(_start, 0, Qt::AlignHCenter);

  // Each hold button is a direct child of the view and not of the overlay, so it stays visible
  // when the overlay hides. Its callback is passed the held state, true or false.
  const auto button = [this](const char* icon, const char* label, QColor color,
                             std::function<void(bool)> onHold, const char* name) {
    auto* hold = new RiruziruHoldButton(QLatin1String(icon), QString::fromUtf8(label), color,
                                        std::move(onHold), this);
    hold->setObjectName(QLatin1String(name));
    hold->setProperty("overlay", true);
    return hold;
  };
  _leanBack =
      button("rotate_left", "Dozadu", kBalanceLeanBlue, controls.leanBack, "rovnovahaLeanBack");
  _leanForward = button("rotate_right", "Dopředu", kBalanceLeanBlue, controls.leanForward,
                        "rovnovahaLeanForward");
  _brake = button("arrow_back", "Brzda", kBalanceBrakeOrange, controls.brake, "rovnovahaBrake");
  _gas = button("arrow_forward", "Plyn", kBalanceGasGreen, controls.gas, "rovnovahaGas");
  // Has to come last, because refresh and _place use nearly all the child pointers set above. It
  // also calls the getter, which must already work at this point, though it may return null.
  refresh();
}

// Called after each step and each input change, so it must stay cheap. Without a ride it only asks
// for a repaint and leaves the readouts as they were.
void RovnovahaGameView::refresh() {
  const GameRovnovahaLogic* logic = _logic();
  if (!logic) {
    update();
    return;
  }
  _checkpoints->setText(
      QStringLiteral("%1/%2").arg(logic->checkpointsReached()).arg(logic->checkpoints().size()));
  _time->setText(rovnovahaFormatTime(logic->elapsedTime()));
  const RovnovahaMedalHint hint = rovnovahaMedalHint(logic->variantId(), logic->elapsedTime());
  // Setting a style sheet makes Qt parse it and restyle the label, which would be wasteful on each
  // frame. The hint changes only when a medal limit passes or the level differs, and its colour
  // changes along with its text.
  if (hint.text != _medal->text()) {
    _medal->setText(hint.text);
    _medal->setStyleSheet(QStringLiteral("QLabel#rovnovahaMedalHint { %1 color: %2; padding: 4px "
                                         "12px; }")
                              .arg(QLatin1String(kBalancePlate), hint.color.name()));
  }
  // Behind the start overlay there is nothing to read yet: the chips and the hint show with the
  // ride.
  const bool waiting = logic->isWaitingForStart();
  // The members point at the text labels; their parents are the chips, which must be hidden as a
  // whole or an empty plate with an icon would remain.
  _checkpoints->parentWidget()->setVisible(!waiting);
  _time->parentWidget()->setVisible(!waiting);
  _medal->setVisible(!waiting && !hint.text.isEmpty());
  // Once the ride is over the warning goes away, even if the motorbike still counts as flipping.
  const bool flipping = logic->isFlipping() && !logic->isFallen() && !logic->isComplete();
  _flip->setProgress(logic->flipProgress());
  _flip->setVisible(flipping);
  _overlay->setVisible(waiting);
  // Comes after the visibility changes because _place reads whether the hint is visible, and after
  // the new texts because the chips are sized to them.
  _place();
  update();
}

// With no ride yet the view is filled with one plain colour, so no frame shows unpainted ground
// behind the overlay.
void RovnovahaGameView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const GameRovnovahaLogic* logic = _logic();
  if (logic)
    paintRovnovaha(p, *logic, size());
  else
    p.fillRect(rect(), QColor::fromRgba(0xFFB0E0E6));
}

void RovnovahaGameView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  _place();
}

// Places all children by hand, since they float over the scene and belong to no layout. It runs on
// resize and on every refresh, as longer texts change the widths of the chips and the hint.
void RovnovahaGameView::_place() {
  const int margin = 12;
  QWidget* left = _checkpoints->parentWidget();
  left->adjustSize();
  left->move(margin, margin);
  QWidget* right = _time->parentWidget();
  right->adjustSize();
  // Anchored by its right edge, so a wider time grows to the left and keeps its margin of 12.
  right->move(width() - right->width() - margin, margin);
  _medal->adjustSize();
  // Centred across the view and on the left chip's middle line. A hint taller than the chip gives
  // a negative offset and moves up a little.
  _medal->move((width() - _medal->width()) / 2, margin + (left->height() - _medal->height()) / 2);
  // Narrow windows have no room for the hint between the chips: it moves below them.
  const int top = std::max(left->geometry().bottom(), _medal->geometry().bottom());
  if (_medal->geometry().intersects(left->geometry()) ||
      _medal->geometry().intersects(right->geometry()))
    _medal->move((width() - _medal->width()) / 2, left->geometry().bottom() + 8);
  // The warning goes 12 below the lowest readout. The hint's bottom is read again here because it
  // may just have moved down, and the value taken before the move would put the warning on top of
  // it.
  const QSize warning = _flip->sizeHint();
  _flip->setGeometry((width() - warning.width()) / 2,
                     std::max(top, _medal->isVisible() ? _medal->geometry().bottom() : 0) + 12,
                     warning.width(), warning.height());
  // The overlay covers the whole view, so the card's position inside it can be worked out from the
  // view's own size.
  _overlay->setGeometry(rect());
  _card->adjustSize();
  _card->move((width() - _card->width()) / 2, (height() - _card->height()) / 2);

  // A fifth of the shorter side, kept between 64 and 96 pixels so that the buttons remain easy to
  // hit without covering the scene. A view of 400 by 600 gives 80, and the row then starts at y =
  // 600 - 80 - 12 - 8 = 500.
  const int size = std::clamp(std::min(width(), height()) / 5, 64, 96);
  const int y = height() - size - margin - 8;
  _leanBack->setGeometry(margin + 8, y, size, size);
  _leanForward->setGeometry(margin + 8 + size + 8, y, size, size);
  // Gas sits in the right corner with the brake to its left and a gap of 8. At a width of 400 and
  // a size of 80, gas starts at 300 and the brake at 212, ending at 292. The lean pair mirrors
  // this from the left edge, at 20 and 108.
  _gas->setGeometry(width() - size - margin - 8, y, size, size);
  _brake->setGeometry(width() - 2 * size - margin - 16, y, size, size);
}
