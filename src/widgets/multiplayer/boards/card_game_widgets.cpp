/*
 * Draws card faces, rows of card backs and a colour picker, and holds the suit and colour tables
 * behind them. makeSuitedCardFace turns a card into lines of text and an ink for CardFaceWidget,
 * which paints them and passes on taps while it is playable. OpponentHandsSection rebuilds its
 * blocks at each setHands, taking order and names from the participants and giving each block an
 * OpponentHandRow. The picker runs as a coroutine that waits for the dialog's result. The
 * remaining functions lay out a board's frame and scroll area, derive fonts and clear old card
 * views.
 */
#include "widgets/multiplayer/boards/card_game_widgets.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>

#include "widgets/common/flow_layout.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/theme.h"

namespace card_game_widgets_detail {

const QColor kRedSuit(0xE0, 0x31, 0x31);
const QColor kDarkSuit(0x21, 0x25, 0x29);
const QColor kIndigo600(0x39, 0x49, 0xAB);
const QColor kIndigo300(0x79, 0x86, 0xCB);
// The order given to a role without a participant: 2^30, so that it sorts behind the seats with
// smaller numbers.
constexpr qint64 kCardNoOrder = 1073741824;

QColor cardAlpha(QColor color, qreal alpha) {
  color.setAlphaF(alpha);
  return color;
}

// The backs of a hand, painted in one piece: a count is bounded by the deck, so the row is never
// wider than a hundred-odd backs.
class CardBacks : public QWidget {
 public:
  static constexpr int kBackWidth = 38;
  static constexpr int kGap = 2;
  static constexpr int kHeight = 56;

  CardBacks(int count, QWidget* parent) : QWidget(parent), _count(count) {
    // The last back has no gap after it: 5 cards take 5 * 40 - 2 = 198 pixels. No cards would give
    // -2, hence the floor at 0.
    setFixedSize(std::max(0, count * (kBackWidth + kGap) - kGap), kHeight);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < _count; ++i) {
      // Inset by half the 1.5-pixel pen, so the outline is not cut off at the widget's edge.
      const QRectF back(i * (kBackWidth + kGap) + 0.75, 0.75, kBackWidth - 1.5, kHeight - 1.5);
      QLinearGradient gradient(back.topLeft(), back.bottomRight());
      gradient.setColorAt(0, kIndigo600);
      gradient.setColorAt(1, kIndigo300);
      painter.setBrush(gradient);
      painter.setPen(QPen(cardAlpha(Qt::white, 0.24), 1.5));
      painter.drawRoundedRect(back, 6, 6);
      const QPointF c = back.center();
      QPainterPath diamond;
      diamond.moveTo(c + QPointF(0, -6));
      diamond.lineTo(c + QPointF(4, 0));
      diamond.lineTo(c + QPointF(0, 6));
      diamond.lineTo(c + QPointF(-4, 0));
      diamond.closeSubpath();
      painter.setPen(Qt::NoPen);
      painter.setBrush(cardAlpha(Qt::white, 0.18));
      painter.drawPath(diamond);
    }
  }

 private:
  int _count;
};

// One option of the picker: a disc in its colour above its label.
class ColorOptionButton : public QAbstractButton {
 public:
  ColorOptionButton(const CardColorOption& option, QWidget* parent)
      : QAbstractButton(parent), _color(option.color), _label(option.label) {
    setObjectName(QStringLiteral("cardColorOption_") + option.id);
    // The colour and suit names are Czech in both languages.
    setProperty("keepsLanguage", true);
    // The disc shows the card's own colour in either theme.
    setProperty("showsPicture", true);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(option.label);
    setFont(cardFont(font(), 13, QFont::Normal));
  }
  QSize sizeHint() const override {
    const QFontMetrics metrics(font());
    // The 48-pixel disc, a gap of 4 and one line of text; paintEvent starts the label at 52 to
    // match.
    return {std::max(48, metrics.horizontalAdvance(_label) + 4), 48 + 4 + metrics.height()};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // 47 pixels plus half of the one-pixel pen on each side make up the 48 that sizeHint reserves.
    const QRectF disc((width() - 48) / 2.0 + 0.5, 0.5, 47, 47);
    painter.setBrush(_color);
    painter.setPen(QPen(cardAlpha(Qt::black, 0.26), 1));
    painter.drawEllipse(disc);
    painter.setPen(Theme::instance().colors().onSurface);
    painter.drawText(QRect(0, 52, width(), height() - 52), Qt::AlignHCenter | Qt::AlignTop, _label);
  }

 private:
  QColor _color;
  // Painted under the disc, not the button's text: the text would be read against the disc.
  QString _label;
};

}  // namespace card_game_widgets_detail
using namespace card_game_widgets_detail;

// A suit outside the four codes is returned as it came, so the card still shows something.
QString cardSuitGlyph(const QString& suit) {
  if (suit == QStringLiteral("S")) return QStringLiteral("♥");
  if (suit == QStringLiteral("K")) return QStringLiteral("♦");
  if (suit == QStringLiteral("L")) return QStringLiteral("♣");
  if (suit == QStringLiteral("Z")) return QStringLiteral("♠");
  return suit;
}

// Any other code, known or not, gets the dark ink.
QColor cardSuitColor(const QString& suit) {
  return suit == QStringLiteral("S") || suit == QStringLiteral("K") ? kRedSuit : kDarkSuit;
}

QString cardSuitName(const QString& suit) {
  if (suit == QStringLiteral("S")) return QStringLiteral("Srdce");
  if (suit == QStringLiteral("K")) return QStringLiteral("Kule");
  if (suit == QStringLiteral("L")) return QStringLiteral("Listy");
  if (suit == QStringLiteral("Z")) return QStringLiteral("Žaludy");
  return suit;
}

// The ids that unoColourName and unoColourOf match; a new one has to be added in all three.
QStringList unoColourIds() {
  return {QStringLiteral("red"), QStringLiteral("yellow"), QStringLiteral("green"),
          QStringLiteral("blue")};
}

QString unoColourName(const QString& colour) {
  if (colour == QStringLiteral("red")) return QStringLiteral("Červená");
  if (colour == QStringLiteral("yellow")) return QStringLiteral("Žlutá");
  if (colour == QStringLiteral("green")) return QStringLiteral("Zelená");
  if (colour == QStringLiteral("blue")) return QStringLiteral("Modrá");
  return colour;
}

QColor unoColourOf(const std::optional<QString>& colour) {
  // No colour at all is a case apart from an unknown one: it gives a nearly opaque black, not the
  // grey below.
  if (!colour) return cardAlpha(Qt::black, 0.87);
  if (*colour == QStringLiteral("red")) return kRedSuit;
  if (*colour == QStringLiteral("yellow")) return QColor(0xF0, 0x8C, 0x00);
  if (*colour == QStringLiteral("green")) return QColor(0x2F, 0x9E, 0x44);
  if (*colour == QStringLiteral("blue")) return QColor(0x19, 0x71, 0xC2);
  // A colour the game does not know: a neutral grey, so the card still reads as coloured.
  return QColor(0x86, 0x8E, 0x96);
}

// The opacity starts at its final value, so a new card appears without a fade; only a later
// setPlayable animates it.
CardFaceWidget::CardFaceWidget(CardCentre centre, QString cornerLabel, QColor background,
                               QColor cornerColor, bool enabled, std::function<void()> onTap,
                               QWidget* parent)
    : QWidget(parent),
      _centre(std::move(centre)),
      _corner(std::move(cornerLabel)),
      _background(background),
      _cornerColor(cornerColor),
      _playable(enabled),
      _onTap(std::move(onTap)),
      _opacity(enabled ? 1.0 : 0.35) {
  setObjectName(QStringLiteral("cardFace"));
  // A card is printed in its own colours, whatever the theme.
  setProperty("showsPicture", true);
  setFixedSize(sizeHint());
  // The corner label breaks between rank and suit; the accessible name has a space there instead.
  setAccessibleName(QString(_corner).replace(QLatin1Char('\n'), QLatin1Char(' ')));
  if (_onTap && _playable) setCursor(Qt::PointingHandCursor);
  _fade = new QVariantAnimation(this);
  _fade->setDuration(150);
  connect(_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    _opacity = value.toReal();
    update();
  });
}

// A repeated call returns early so that it does not restart the fade. The fade begins at the
// opacity reached so far: a card turned playable again at 0.7 climbs from 0.7 with no jump. Taps
// follow the new state at once, without waiting for the animation.
void CardFaceWidget::setPlayable(bool playable) {
  if (playable == _playable) return;
  _playable = playable;
  setCursor(_onTap && _playable ? Qt::PointingHandCursor : Qt::ArrowCursor);
  _fade->stop();
  _fade->setStartValue(_opacity);
  _fade->setEndValue(playable ? 1.0 : 0.35);
  _fade->start();
}

void CardFaceWidget::mouseReleaseEvent(QMouseEvent* event) {
  // The card that was pressed also gets a release outside it, so sliding off before letting go
  // cancels the tap.
  if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
  tap();
}

void CardFaceWidget::tap() {
  if (_playable && _onTap) _onTap();
}

void CardFaceWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setOpacity(_opacity);
  // The half pixel puts the one-pixel border on whole pixels. Three pixels are kept back from the
  // height because the shadow reaches two pixels lower than the card.
  const QRectF card(kSpace + 0.5, 0.5, kWidth - 1, kHeight - 3);
  // A soft shadow: two faint offset outlines under the card.
  painter.setPen(Qt::NoPen);
  // The farther outline is drawn first and fainter, 0.06 at two pixels and 0.12 at one, so the
  // shadow darkens towards the card.
  for (int i = 2; i >= 1; --i) {
    painter.setBrush(cardAlpha(Qt::black, 0.06 * (3 - i)));
    painter.drawRoundedRect(card.translated(0, i), 10, 10);
  }
  painter.setBrush(_background);
  painter.setPen(QPen(cardAlpha(Qt::black, 0.25), 1));
  painter.drawRoundedRect(card, 10, 10);

  const QPointF centre = card.center();
  if (_centre.plate) {
    const QSizeF size = _centre.plateSize;
    painter.setPen(Qt::NoPen);
    painter.setBrush(*_centre.plate);
    painter.drawRoundedRect(QRectF(centre - QPointF(size.width() / 2, size.height() / 2), size),
                            _centre.plateRadius, _centre.plateRadius);
  }
  // Heights are summed before anything is drawn, as the block is centred as a whole: lines of 24
  // and 26 pixels start 25 above the centre. Both loops must build the same fonts or the text
  // drifts off the middle.
  int total = 0;
  for (const CardCentreLine& line : _centre.lines)
    total += QFontMetrics(cardFont(font(), line.pixelSize, line.weight, line.italic)).height();
  qreal y = centre.y() - total / 2.0;
  for (const CardCentreLine& line : _centre.lines) {
    const QFont lineFont = cardFont(font(), line.pixelSize, line.weight, line.italic);
    const int height = QFontMetrics(lineFont).height();
    painter.setFont(lineFont);
    painter.setPen(line.color);
    painter.drawText(QRectF(card.left(), y, card.width(), height), Qt::AlignCenter, line.text);
    y += height;
  }

  const QFont cornerFont = cardFont(font(), 11, QFont::Bold);
  painter.setFont(cornerFont);
  painter.setPen(_cornerColor);
  const QFontMetrics metrics(cornerFont);
  // One line more than there are line breaks: a rank over a suit gives 2. The box gets 5% over the
  // measured height.
  const int lines = static_cast<int>(_corner.count(QLatin1Char('\n'))) + 1;
  const QRectF corner(0, 0, 18, lines * metrics.height() * 1.05);
  painter.save();
  painter.translate(card.left() + 5 - 2, card.top() + 3);
  painter.drawText(corner, Qt::AlignHCenter | Qt::AlignTop, _corner);
  painter.restore();
  painter.save();
  painter.translate(card.right() - 5 + 2, card.bottom() - 3);
  // Turned about a point near the bottom right corner, the same box runs left and up from it, so
  // the second label reads upside down. The save and restore around each label keep its move and
  // turn from reaching the next drawing.
  painter.rotate(180);
  painter.drawText(corner, Qt::AlignHCenter | Qt::AlignTop, _corner);
  painter.restore();
}

CardFaceWidget* makeSuitedCardFace(const PrsiCard& card, bool enabled, std::function<void()> onTap,
                                   QWidget* parent) {
  const QColor ink = cardSuitColor(card.suit);
  const QString glyph = cardSuitGlyph(card.suit);
  CardCentre centre;
  // A rank of two characters, such as "10", is set smaller than a single one.
  centre.lines = {{card.rank, card.rank.size() == 1 ? 20 : 16, ink, QFont::Bold},
                  {glyph, 22, ink, QFont::Normal}};
  return new CardFaceWidget(centre, card.rank + QLatin1Char('\n') + glyph, Qt::white, ink, enabled,
                            std::move(onTap), parent);
}

OpponentHandRow::OpponentHandRow(int count, QWidget* parent) : QScrollArea(parent), _count(count) {
  setObjectName(QStringLiteral("opponentHandRow"));
  setFrameShape(QFrame::NoFrame);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // The backs keep their full width instead of being squeezed into the viewport; a hand wider than
  // the row scrolls sideways.
  setWidgetResizable(false);
  setFixedHeight(CardBacks::kHeight);
  setWidget(new CardBacks(std::max(0, count), this));
  // No cards: an empty row keeps its height but shows nothing.
  widget()->setVisible(count > 0);
  viewport()->setAutoFillBackground(false);
  // Must follow setWidget, which turns the background fill on for the widget it is given.
  widget()->setAutoFillBackground(false);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setMinimumWidth(0);
}

// The sort is stable, so roles of equal order, or with no participant, keep the order they came
// in. Roles C, B, A with A = 1, B = 2 and no entry for C come out as A, B, C. If a role has
// several participants, the last one's order counts.
QStringList cardSeatOrder(const QStringList& roles, const QList<GameParticipant>& participants) {
  QHash<QString, qint64> order;
  for (const GameParticipant& p : participants) order.insert(p.sRole, p.nOrder);
  QStringList sorted = roles;
  std::stable_sort(sorted.begin(), sorted.end(), [&](const QString& a, const QString& b) {
    return order.value(a, kCardNoOrder) < order.value(b, kCardNoOrder);
  });
  return sorted;
}

QString cardSeatName(const QString& role, const QList<GameParticipant>& participants) {
  std::optional<QString> name;
  // Runs through to the end, so the last match wins, as it does in cardSeatOrder. Without a match
  // the role itself is shown.
  for (const GameParticipant& p : participants)
    if (p.sRole == role) name = p.resolvedName();
  return name.value_or(role);
}

OpponentHandsSection::OpponentHandsSection(QWidget* parent)
    : QWidget(parent), _layout(new QVBoxLayout(this)) {
  setObjectName(QStringLiteral("opponentHandsSection"));
  _layout->setContentsMargins(0, 0, 0, 0);
  _layout->setSpacing(8);
}

void OpponentHandsSection::setHands(const QList<std::pair<QString, int>>& counts,
                                    const QList<GameParticipant>& participants,
                                    const std::function<QString(int)>& label) {
  // takeAt hands the item over to the caller, so both the block and its layout item are deleted
  // here; deleting a block takes its labels and card row along.
  while (QLayoutItem* item = _layout->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  QStringList roles;
  QHash<QString, int> byRole;
  for (const auto& [role, count] : counts) {
    roles << role;
    byRole.insert(role, count);
  }
  _roles = cardSeatOrder(roles, participants);
  // A lone opponent needs no telling apart, so names appear from two hands up.
  const bool named = _roles.size() >= 2;
  for (const QString& role : _roles) {
    auto* block = new QWidget(this);
    block->setObjectName(QStringLiteral("opponentHand_") + role);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (named) {
      auto* name = new QLabel(cardSeatName(role, participants), block);
      name->setObjectName(QStringLiteral("opponentName"));
      // Keeps a name that contains markup from being rendered as rich text.
      name->setTextFormat(Qt::PlainText);
      name->setFont(cardFont(name->font(), 12, QFont::DemiBold));
      column->addWidget(name);
    }
    auto* count = new QLabel(label(byRole.value(role)), block);
    count->setObjectName(QStringLiteral("opponentCount"));
    count->setTextFormat(Qt::PlainText);
    count->setFont(cardFont(count->font(), 12, QFont::Normal));
    column->addWidget(count);
    column->addSpacing(4);
    column->addWidget(new OpponentHandRow(byRole.value(role), block));
    _layout->addWidget(block);
  }
}

// The title is a function and not a string, so that changeEvent can ask for it again in the new
// language.
CardColorPickerDialog::CardColorPickerDialog(QWidget* context, std::function<QString()> title,
                                             const QList<CardColorOption>& options)
    : DialogOverlay(context), _title(std::move(title)) {
  setObjectName(QStringLiteral("cardColorPicker"));
  setTitle(_title());
  setScrimDismisses(false);
  auto* holder = new QWidget(this);
  auto* flow = new FlowLayout(holder, 16);
  QPointer<CardColorPickerDialog> guard(this);
  for (const CardColorOption& option : options) {
    auto* button = new ColorOptionButton(option, holder);
    // Copied into the handler, because the loop's reference does not last until the click.
    const QString id = option.id;
    connect(button, &QAbstractButton::clicked, this, [guard, id] {
      if (guard) guard->finish(id);
    });
    flow->addWidget(button);
  }
  auto* centring = new QHBoxLayout();
  // Equal stretches on both sides keep the options in the middle.
  centring->addStretch(1);
  centring->addWidget(holder, 0);
  centring->addStretch(1);
  body()->addLayout(centring);
}

void CardColorPickerDialog::changeEvent(QEvent* event) {
  DialogOverlay::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) setTitle(_title());
}

// Options and title are taken by value because the coroutine's frame keeps its own copies across
// the wait, where references could outlive their targets. `context` is used only before the wait.
// The caller gets the chosen option's id, or nothing if the dialog ended without an answer.
QCoro::Task<std::optional<QString>> CardColorPickerDialog::show(QWidget* context,
                                                                QList<CardColorOption> options,
                                                                std::function<QString()> title) {
  auto* dialog = new CardColorPickerDialog(context, title, options);
  dialog->open();
  const std::optional<QVariant> answer = co_await dialog->result();
  if (!answer) co_return std::nullopt;
  co_return answer->toString();
}

// Ring and content share one layout and neither is hidden here; which of them shows is up to the
// caller, who gets pointers to both and to the column that takes the board's widgets.
CardBoardFrame makeCardBoardFrame(QWidget* board) {
  auto* outer = new QVBoxLayout(board);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* ring = new ProgressRing(40, board);
  outer->addWidget(ring, 0, Qt::AlignCenter);
  auto* content = new QWidget(board);
  outer->addWidget(content, 1);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(12, 12, 12, 12);
  column->setSpacing(6);
  return {ring, content, column};
}

void fillCardBoardScroll(QScrollArea* scroll, QWidget* inner) {
  scroll->setFrameShape(QFrame::NoFrame);
  // The inner widget follows the viewport's width, so with the horizontal bar off the content
  // scrolls only up and down.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidget(inner);
  // Cleared after setWidget, which switches the inner widget's fill on.
  scroll->viewport()->setAutoFillBackground(false);
  inner->setAutoFillBackground(false);
}

QFont cardFont(const QFont& base, int size, int weight, bool italic) {
  QFont font = base;
  // Pixels and not points, since the card faces and discs are laid out in fixed pixel sizes.
  font.setPixelSize(size);
  font.setWeight(static_cast<QFont::Weight>(weight));
  font.setItalic(italic);
  return font;
}

void retireCardViews(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* widget = item->widget()) {
      // Deletion waits for the event loop, so a view whose own tap led here is not destroyed while
      // its handler still runs. Hiding it first keeps it from showing beside its replacements
      // until then.
      widget->hide();
      widget->deleteLater();
    }
    delete item;
  }
}
