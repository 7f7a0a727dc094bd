/*
 * Turns a poker state text into a table of widgets and sends the player's moves back as short text
 * commands. When the text changes it is parsed into _state, and _fill() rebuilds the cards, seats
 * and badges from it, while the betting row is kept as long as hand number, phase and highest bet
 * stay the same. A coroutine ticks the turn clock once a second and makes a move itself at zero.
 * Buttons and clock both go through PokerBoard::_send() to the params' onMove. A generation
 * counter and the _alive token end a clock that was replaced or whose board is gone.
 */
#include "widgets/multiplayer/boards/poker_board.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "l10n/app_localizations.h"
#include "utils/spawn.h"
#include "widgets/common/button_kind.h"
#include "widgets/common/icons.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/text_role.h"
#include "widgets/common/theme.h"
#include "widgets/multiplayer/boards/card_game_widgets.h"

namespace poker_board_detail {

QLabel* pokerBadge(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QStringLiteral("pokerBadge"));
  // Dark ink: white on amber is too faint to read at 10 px.
  label->setProperty("keepsLanguage", true);
  label->setFont(cardFont(label->font(), 10, QFont::Bold));
  label->setContentsMargins(4, 1, 4, 1);
  label->setStyleSheet(
      QStringLiteral("QLabel { color: #212529; background: #FFA000; border-radius: 4px; }"));
  return label;
}

// An unfilled card place of the community row.
class EmptyCardSlot : public QWidget {
 public:
  explicit EmptyCardSlot(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("emptyCardSlot"));
    // The width counts a kSpace margin on both sides of the card area; paintEvent() leaves that
    // margin empty by starting its outline at kSpace.
    setFixedSize(CardFaceWidget::kWidth + 2 * CardFaceWidget::kSpace, CardFaceWidget::kHeight);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor ink(Qt::black);
    ink.setAlphaF(0.26);
    painter.setPen(QPen(ink, 1.5));
    painter.setBrush(Qt::NoBrush);
    // A pen is centred on its path, so the 1.5 wide outline is pulled in by 0.75 on each side.
    // Drawn on the very edge, the outer half of the stroke would be cut off at the top and bottom
    // of the widget.
    painter.drawRoundedRect(QRectF(CardFaceWidget::kSpace + 0.75, 0.75,
                                   CardFaceWidget::kWidth - 1.5, CardFaceWidget::kHeight - 1.5),
                            10, 10);
  }
};

// One player can hold several badges, and the order is fixed: a dealer who is also the small blind
// gets D, SB. The seat tile's constructor, its badges() and the board's own row all ask here, so
// they agree.
QStringList pokerBadges(bool dealer, bool small, bool big) {
  QStringList out;
  if (dealer) out << QStringLiteral("D");
  if (small) out << QStringLiteral("SB");
  if (big) out << QStringLiteral("BB");
  return out;
}

}  // namespace poker_board_detail
using namespace poker_board_detail;

QString pokerPhaseLabel(const QString& phase) {
  if (phase == QStringLiteral("preflop")) return QStringLiteral("Preflop");
  if (phase == QStringLiteral("flop")) return QStringLiteral("Flop");
  if (phase == QStringLiteral("turn")) return QStringLiteral("Turn");
  if (phase == QStringLiteral("river")) return QStringLiteral("River");
  return QStringLiteral("Showdown");
}

// The amounts are worked out once from the given state; a later pot or stack does not reach this
// row until the table makes a new one. A role without a bet or stack counts as 0. Members are
// initialised in the order of their declaration, so _amounts must stay declared before _amount,
// which starts from its minTarget.
PokerActionControls::PokerActionControls(const PokerBoardState& state, const QString& role,
                                         std::function<void(QString)> send, QWidget* parent)
    : QWidget(parent),
      _amounts(PokerAmounts::of(state.bets.values(), state.bets.value(role, 0), state.bigBlind,
                                state.stackOf(role).value_or(0))),
      _bigBlind(state.bigBlind),
      _potSize(state.pot),
      _amount(_amounts.minTarget),
      _send(std::move(send)) {
  setObjectName(QStringLiteral("pokerActionControls"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(6);
  auto* first = new QHBoxLayout();
  _fold = new QPushButton(tr2("Zahodit", "Fold"), this);
  _fold->setObjectName(QStringLiteral("pokerFold"));
  setButtonKind(_fold, ButtonKind::outlined);
  _check = new QPushButton(_amounts.canCheck
                               ? tr2("Zkontrolovat", "Check")
                               : AppLocalizations::of().pokerActionCall(_amounts.callAmount),
                           this);
  _check->setObjectName(QStringLiteral("pokerCheckOrCall"));
  setButtonKind(_check, ButtonKind::tonal);
  first->addWidget(_fold, 1);
  first->addWidget(_check, 1);
  layout->addLayout(first);
  connect(_fold, &QPushButton::clicked, this, [this] { _send(QStringLiteral("fold")); });
  // The label above and the move below rest on the same flag, so the button sends what it says:
  // "check" when nothing is owed, "call" when it shows the call amount.
  const bool canCheck = _amounts.canCheck;
  connect(_check, &QPushButton::clicked, this,
          [this, canCheck] { _send(canCheck ? QStringLiteral("check") : QStringLiteral("call")); });
  // With nothing left to bet the row ends here, with only fold and check or call. The preset
  // buttons, the slider and _bet stay null, so callers of their accessors must expect null.
  if (_amounts.maxTotal <= 0) return;

  auto* presets = new QHBoxLayout();
  presets->addStretch(1);
  _half = new QPushButton(tr2("½ potu", "½ pot"), this);
  _pot = new QPushButton(QStringLiteral("Pot"), this);
  _allIn = new QPushButton(QStringLiteral("All-in"), this);
  // "Pot" and "All-in" are the table's words in both languages.
  _pot->setProperty("keepsLanguage", true);
  _allIn->setProperty("keepsLanguage", true);
  for (QPushButton* button : {_half, _pot, _allIn}) {
    setButtonKind(button, ButtonKind::text);
    presets->addWidget(button);
  }
  presets->addStretch(1);
  // Half pot and pot are enabled under the same condition that creates the slider below; all-in
  // names a single amount and stays enabled.
  _half->setEnabled(_amounts.canSize());
  _pot->setEnabled(_amounts.canSize());
  connect(_half, &QPushButton::clicked, this, [this] { setAmount(_amounts.halfPot(_potSize)); });
  connect(_pot, &QPushButton::clicked, this, [this] { setAmount(_amounts.fullPot(_potSize)); });
  connect(_allIn, &QPushButton::clicked, this, [this] { setAmount(_amounts.maxTotal); });
  layout->addLayout(presets);

  if (_amounts.canSize()) {
    auto* row = new QHBoxLayout();
    _slider = new QSlider(Qt::Horizontal, this);
    _slider->setObjectName(QStringLiteral("pokerAmountSlider"));
    _slider->setMinimumHeight(24);
    // Discrete like the amounts: each step a big blind (the last one reaches all-in).
    _slider->setRange(0, _amounts.sliderSteps(_bigBlind));
    _sliderValue = new QLabel(this);
    _sliderValue->setMinimumWidth(40);
    row->addWidget(_slider, 1);
    row->addWidget(_sliderValue);
    layout->addLayout(row);
    // Spreads the amounts evenly over the steps. From a minTarget of 40 to a maxTotal of 100 in 3
    // steps, step 2 gives 40 + 60 * 2 / 3 = 80 and step 3 gives exactly 100. The lower limit of 1
    // for the steps keeps the division from meeting a zero.
    connect(_slider, &QSlider::valueChanged, this, [this](int step) {
      const int steps = std::max(1, _slider->maximum());
      const double value =
          _amounts.minTarget + double(_amounts.maxTotal - _amounts.minTarget) * step / steps;
      setAmount(static_cast<int>(std::lround(value)));
    });
  }

  _bet = new QPushButton(this);
  _bet->setObjectName(QStringLiteral("pokerBet"));
  setButtonKind(_bet, ButtonKind::filled);
  // Over an existing bet the move is a raise, otherwise a first bet: with a highestBet of 0 and an
  // allowed amount of 60 it sends "bet:60". The amount is clamped here once more because _amount
  // holds whatever setAmount() was given.
  connect(_bet, &QPushButton::clicked, this, [this] {
    const QString verb =
        _amounts.highestBet > 0 ? QStringLiteral("raise:") : QStringLiteral("bet:");
    _send(verb + QString::number(_amounts.clamp(_amount)));
  });
  layout->addWidget(_bet);
  // Must come last: _refresh() gives the bet button its text and the slider its label, and it does
  // nothing while _bet is null.
  _refresh();
}

// Stores the amount as given, even outside the allowed range, and amount() returns it that way.
// Only the shown number and the sent move are clamped.
void PokerActionControls::setAmount(int amount) {
  _amount = amount;
  _refresh();
}

void PokerActionControls::_refresh() {
  // No bet button means that the constructor stopped early, so there is no amount to show.
  if (!_bet) return;
  const int shown = _amounts.clamp(_amount);
  if (_slider) {
    // Without the block, setValue() would emit valueChanged and its handler would replace the
    // amount by that of the nearest step. With 3 steps from 40 to 100, an amount of 50 gives 10 *
    // 3 / 60 = 0.5, rounded to step 1, and 50 would turn into 60.
    const QSignalBlocker block(_slider);
    // When the smallest and the largest amount are equal the span would be 0; 1 keeps the division
    // below valid.
    const int span = std::max(1, _amounts.maxTotal - _amounts.minTarget);
    _slider->setValue(static_cast<int>(
        std::lround(double(shown - _amounts.minTarget) * _slider->maximum() / span)));
    _sliderValue->setText(QString::number(shown));
  }
  _bet->setText((_amounts.highestBet > 0 ? tr2("Navýšit", "Raise") : tr2("Vsadit", "Bet")) +
                QStringLiteral(" (") + QString::number(shown) + QLatin1Char(')'));
}

// A tile is a snapshot of its seat and has no way to update it: for every change
// PokerBoard::_fill() throws the tiles away and makes new ones.
PokerSeatTile::PokerSeatTile(const Seat& seat, QWidget* parent) : QWidget(parent), _seat(seat) {
  setObjectName(QStringLiteral("pokerSeat_") + seat.role);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 6, 8, 6);
  auto* left = new QVBoxLayout();
  left->setSpacing(2);
  auto* nameRow = new QHBoxLayout();
  nameRow->setSpacing(4);
  auto* name = new QLabel(seat.name, this);
  name->setTextFormat(Qt::PlainText);
  name->setFont(cardFont(name->font(), 13, QFont::DemiBold));
  nameRow->addWidget(name);
  for (const QString& text : pokerBadges(seat.dealer, seat.smallBlind, seat.bigBlind))
    nameRow->addWidget(pokerBadge(text, this));
  nameRow->addStretch(1);
  left->addLayout(nameRow);
  _status = new QLabel(this);
  _status->setObjectName(QStringLiteral("pokerSeatStatus"));
  _status->setTextFormat(Qt::PlainText);
  _status->setFont(cardFont(_status->font(), 11, QFont::Normal));
  // Being eliminated wins over having folded when both are set, here as in the opacity below.
  // Either one replaces the stack and the bet.
  if (seat.eliminated || seat.folded) {
    _status->setText(seat.eliminated ? tr2("Vypadl", "Eliminated") : tr2("Zahodil", "Folded"));
    setTextRole(_status, TextRole::grey);
  } else {
    // A stack of 950 with a bet of 50 reads "● 950   ↑ 50"; a bet of 0 is left out.
    QString text = QStringLiteral("● ") + QString::number(seat.stack);
    if (seat.bet > 0) text += QStringLiteral("   ↑ ") + QString::number(seat.bet);
    _status->setText(text);
  }
  left->addWidget(_status);
  row->addLayout(left, 1);
  auto* backs = new OpponentHandRow(seat.cards, this);
  backs->setFixedWidth(90);
  row->addWidget(backs);
  auto* effect = new QGraphicsOpacityEffect(this);
  effect->setOpacity(seat.eliminated ? 0.4 : seat.folded ? 0.6 : 1.0);
  setGraphicsEffect(effect);
  // A seat out of the hand is shown dimmed, as a disabled view.
  setEnabled(!seat.eliminated && !seat.folded);
}

qreal PokerSeatTile::opacity() const {
  // The unchecked cast relies on the constructor having installed a QGraphicsOpacityEffect;
  // whoever puts another effect on the tile must change this too.
  return static_cast<QGraphicsOpacityEffect*>(graphicsEffect())->opacity();
}

QStringList PokerSeatTile::badges() const {
  return pokerBadges(_seat.dealer, _seat.smallBlind, _seat.bigBlind);
}

QString PokerSeatTile::statusText() const { return _status->text(); }

// Builds the fixed rows once and leaves the changing ones (_community, _seats, _ownBadges,
// _ownCards, _controlsHolder) as empty layouts for _fill(). Parsing and filling come at the end,
// when each label they write to exists.
PokerBoard::PokerBoard(const GameBoardParams& params, QWidget* parent,
                       std::optional<TimedWait> wait)
    : QWidget(parent), _params(params), _wait(wait ? *wait : ownedTimedWait(this)) {
  setObjectName(QStringLiteral("PokerBoard"));
  const CardBoardFrame frame = makeCardBoardFrame(this);
  _ring = frame.ring;
  _content = frame.content;
  QVBoxLayout* layout = frame.column;

  _phase = new QLabel(_content);
  _phase->setProperty("keepsLanguage", true);
  _phase->setAlignment(Qt::AlignCenter);
  _phase->setFont(cardFont(_phase->font(), 12, QFont::DemiBold));
  layout->addWidget(_phase);
  _pot = new QLabel(_content);
  _pot->setObjectName(QStringLiteral("pokerPot"));
  _pot->setProperty("keepsLanguage", true);
  _pot->setAlignment(Qt::AlignCenter);
  _pot->setFont(cardFont(_pot->font(), 16, QFont::Bold));
  layout->addWidget(_pot);
  _community = new QHBoxLayout();
  _community->setSpacing(0);
  layout->addLayout(_community);

  // The seats get the stretch factor and scroll inside their area, so a long list of opponents
  // does not push the player's own cards and the betting row out of the window.
  auto* seatsScroll = new QScrollArea(_content);
  seatsScroll->setObjectName(QStringLiteral("pokerSeats"));
  auto* seatsHolder = new QWidget(seatsScroll);
  _seats = new QVBoxLayout(seatsHolder);
  _seats->setContentsMargins(0, 0, 0, 0);
  _seats->setSpacing(4);
  fillCardBoardScroll(seatsScroll, seatsHolder);
  layout->addWidget(seatsScroll, 1);

  auto* ownRow = new QHBoxLayout();
  ownRow->setSpacing(4);
  ownRow->addStretch(1);
  _ownLine = new QLabel(_content);
  _ownLine->setObjectName(QStringLiteral("pokerOwnLine"));
  _ownLine->setTextFormat(Qt::PlainText);
  _ownLine->setFont(cardFont(_ownLine->font(), 12, QFont::DemiBold));
  ownRow->addWidget(_ownLine);
  _ownBadges = new QHBoxLayout();
  _ownBadges->setSpacing(4);
  ownRow->addLayout(_ownBadges);
  ownRow->addStretch(1);
  layout->addLayout(ownRow);
  _ownCards = new QHBoxLayout();
  _ownCards->setSpacing(0);
  layout->addLayout(_ownCards);
  _ownStatus = new QLabel(_content);
  _ownStatus->setObjectName(QStringLiteral("pokerOwnStatus"));
  _ownStatus->setAlignment(Qt::AlignCenter);
  setTextRole(_ownStatus, TextRole::grey);
  layout->addWidget(_ownStatus);

  _clock = new QLabel(_content);
  _clock->setObjectName(QStringLiteral("pokerClock"));
  _clock->setProperty("keepsLanguage", true);
  _clock->setAlignment(Qt::AlignCenter);
  _clock->setFont(cardFont(_clock->font(), 14, QFont::Bold));
  layout->addWidget(_clock);
  _controlsHolder = new QVBoxLayout();
  layout->addLayout(_controlsHolder);

  _state = PokerBoardState::parse(params.session.sBoardState, params.role);
  // The hand found at the start is only remembered, not announced; setParams() tells of a finished
  // hand once the number rises above it.
  if (_state) _lastHand = _state->handNumber;
  // Starts after the labels are made, as the clock writes to _clock, and before _fill(), which
  // prints the seconds.
  if (params.canAct) _startClock();
  _fill();
}

// Reset in the body, so the token is gone before any member is destroyed and before QWidget's
// destructor deletes the children.
PokerBoard::~PokerBoard() { _alive.reset(); }

// The three flags compare new with old and so must be taken before _params is overwritten. The
// clock starts only when canAct goes from false to true; a new state within the same turn leaves
// the seconds running.
void PokerBoard::setParams(const GameBoardParams& params) {
  const bool textChanged = params.session.sBoardState != _params.session.sBoardState;
  const bool turnedOn = params.canAct && !_params.canAct;
  const bool turnedOff = !params.canAct && _params.canAct;
  _params = params;
  if (textChanged) {
    std::optional<PokerBoardState> next =
        PokerBoardState::parse(params.session.sBoardState, params.role);
    // An unreadable state changes nothing that was remembered.
    if (next) {
      // Only a higher number ends a hand: going from 3 to 4 announces hand 3, while the same or a
      // lower number announces nothing. Before the first readable state _lastHand is empty and
      // there is nothing to compare.
      if (_lastHand && *_lastHand < next->handNumber) {
        const QString text = AppLocalizations::of().pokerHandFinishedBanner(*_lastHand);
        // The notice waits for the event loop, so it appears after this update is done, and it is
        // dropped if the board is destroyed first. Its text is made beforehand because _lastHand
        // is overwritten just below.
        QTimer::singleShot(0, this, [this, text] { showSnackBar(this, text); });
      }
      _lastHand = next->handNumber;
    }
    // An unreadable text empties _state too, which makes _fill() show the ring. As _lastHand is
    // kept, hand 3, then an unreadable text, then hand 4 still announces hand 3.
    _state = std::move(next);
  }
  // Before _fill(), so that a restarted clock shows its full time at once and not the rest of the
  // last turn.
  if (turnedOn) _startClock();
  if (turnedOff) _stopClock();
  _fill();
}

void PokerBoard::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() != QEvent::LanguageChange) return;
  // The betting row is made again in the new language.
  _controlsKey.clear();
  // With the key empty, _fill() cannot take the old row for a current one. An amount the player
  // had already chosen goes back to the minimum.
  _fill();
}

// isHidden() reads the widget's own flag, so the answer is right even before the board itself is
// on screen, when isVisible() would be false for its children.
bool PokerBoard::isLoading() const { return _content->isHidden(); }

QString PokerBoard::clockText() const { return _clock->isHidden() ? QString() : _clock->text(); }

bool PokerBoard::clockUrgent() const { return PokerTurnClock::urgent(_secondsLeft); }

// The stretch that _fill() puts after the tiles is an item without a widget; the cast of its null
// pointer gives null and it is skipped.
QList<PokerSeatTile*> PokerBoard::seats() const {
  QList<PokerSeatTile*> out;
  for (int i = 0; i < _seats->count(); ++i)
    if (auto* tile = qobject_cast<PokerSeatTile*>(_seats->itemAt(i)->widget())) out << tile;
  return out;
}

QStringList PokerBoard::ownBadges() const {
  QStringList out;
  for (int i = 0; i < _ownBadges->count(); ++i)
    if (auto* label = qobject_cast<QLabel*>(_ownBadges->itemAt(i)->widget())) out << label->text();
  return out;
}

QString PokerBoard::ownLine() const { return _ownLine->text(); }

QString PokerBoard::ownStatus() const {
  return _ownStatus->isHidden() ? QString() : _ownStatus->text();
}

// Counts faces only: after the flop the row holds three faces, the empty slots and two stretches,
// and the result is 3.
int PokerBoard::communityCards() const {
  int n = 0;
  for (int i = 0; i < _community->count(); ++i)
    if (qobject_cast<CardFaceWidget*>(_community->itemAt(i)->widget())) ++n;
  return n;
}

// The constructor, setParams() and changeEvent() all end here. Cards, seats and badges are made
// anew on each call, so pointers to them must not be kept across it; the betting row at the end is
// the exception and survives while its key holds.
void PokerBoard::_fill() {
  // Without a role there is no own hand or line to show, so that case is treated like an
  // unreadable state.
  const bool readable = _state.has_value() && _params.role.has_value();
  _ring->setVisible(!readable);
  _content->setVisible(readable);
  if (!readable) {
    // The betting row belongs to a state that is no longer there, so it goes as well, and
    // controls() returns null. The clock is not touched and keeps counting.
    retireCardViews(_controlsHolder);
    _controls = nullptr;
    _controlsKey.clear();
    return;
  }
  const PokerBoardState& state = *_state;
  const QString& me = *_params.role;
  const QList<GameParticipant>& participants = _params.session.participants;
  _phase->setText(pokerPhaseLabel(state.phase));
  _pot->setText(AppLocalizations::of().pokerPotLabel(state.pot));

  // The old cards and stretches must go first, or the row would grow with each fill.
  retireCardViews(_community);
  _community->addStretch(1);
  for (const PrsiCard& card : state.community)
    _community->addWidget(makeSuitedCardFace(card, true, {}, _content));
  // Pads the row up to kCommunitySize: after a flop the loop starts at 3 and adds a slot for each
  // place still open, and a full row adds none.
  for (qsizetype i = state.community.size(); i < PokerBoardState::kCommunitySize; ++i)
    _community->addWidget(new EmptyCardSlot(_content));
  _community->addStretch(1);

  // The blinds are worked out among the roles that still have chips, in seat order. A role with a
  // stack of 0 is passed over here, but its seat tile does not depend on this list.
  QStringList stackRoles;
  for (const auto& [role, stack] : state.stacks)
    if (stack > 0) stackRoles << role;
  const PokerBlinds blinds =
      PokerBlinds::of(cardSeatOrder(stackRoles, participants), state.dealerRole);

  retireCardViews(_seats);
  QStringList opponents;
  // The roles in hands.counts decide who gets a tile. Values missing for such a role fall back to
  // 0 or false below, so an incomplete state still gives a seat.
  for (const auto& [role, count] : state.hands.counts) opponents << role;
  for (const QString& role : cardSeatOrder(opponents, participants)) {
    PokerSeatTile::Seat seat;
    seat.role = role;
    seat.name = cardSeatName(role, participants);
    seat.cards = state.hands.countOf(role).value_or(0);
    seat.stack = state.stackOf(role).value_or(0);
    seat.bet = state.bets.value(role, 0);
    seat.folded = state.folded.value(role, false);
    seat.eliminated = state.isEliminated(role);
    seat.dealer = role == state.dealerRole;
    seat.smallBlind = blinds.smallBlind == role;
    seat.bigBlind = blinds.bigBlind == role;
    _seats->addWidget(new PokerSeatTile(seat, _seats->parentWidget()));
  }
  // Takes up the spare height, so that a few tiles stay together at the top of the scroll area.
  _seats->addStretch(1);

  _ownLine->setText(cardSeatName(me, participants) + QStringLiteral("  •  ") +
                    QString::number(state.stackOf(me).value_or(0)));
  retireCardViews(_ownBadges);
  for (const QString& text :
       pokerBadges(me == state.dealerRole, blinds.smallBlind == me, blinds.bigBlind == me))
    _ownBadges->addWidget(pokerBadge(text, _content));

  retireCardViews(_ownCards);
  // A folded hand that the state still holds stays on the table, drawn as disabled cards.
  const bool folded = state.folded.value(me, false);
  // The status stands in for the hand only when there are no own cards. Its text is set even while
  // hidden, which is why ownStatus() looks at the visibility first.
  _ownStatus->setVisible(state.hands.ownHand.isEmpty());
  _ownStatus->setText(state.isEliminated(me) ? tr2("Vypadl", "Eliminated")
                                             : tr2("Zahodil", "Folded"));
  if (!state.hands.ownHand.isEmpty()) {
    _ownCards->addStretch(1);
    for (const PrsiCard& card : state.hands.ownHand)
      _ownCards->addWidget(makeSuitedCardFace(card, !folded, {}, _content));
    _ownCards->addStretch(1);
  }

  _clock->setVisible(_params.canAct);
  _clock->setText(PokerTurnClock::label(_secondsLeft));
  setTextRole(_clock, PokerTurnClock::urgent(_secondsLeft) ? TextRole::danger : TextRole::grey);

  const PokerAmounts amounts = PokerAmounts::of(state.bets.values(), state.bets.value(me, 0),
                                                state.bigBlind, state.stackOf(me).value_or(0));
  // Hand 7 on the flop with a highest bet of 40 gives "7_flop_40". A raise to 80 changes the key,
  // and the row is made again because its call amount and minimum no longer fit. Any other change
  // leaves the row, and with it the amount the player has set.
  const QString key = QString::number(state.handNumber) + QLatin1Char('_') + state.phase +
                      QLatin1Char('_') + QString::number(amounts.highestBet);
  if (!_params.canAct) {
    retireCardViews(_controlsHolder);
    _controls = nullptr;
    _controlsKey.clear();
  } else if (!_controls || key != _controlsKey || _controlsKey.isEmpty()) {
    retireCardViews(_controlsHolder);
    // The row calls back through a QPointer, so a press that arrives after the board is gone is
    // dropped.
    QPointer<PokerBoard> self(this);
    _controls = new PokerActionControls(
        state, me,
        [self](QString move) {
          if (self) self->_send(move);
        },
        _content);
    _controlsHolder->addWidget(_controls);
    _controlsKey = key;
  }
}

// Nothing is changed on the table here: the result of a move shows when setParams() brings the
// next state. Without an onMove the move is dropped.
void PokerBoard::_send(const QString& move) {
  if (_params.onMove) spawn(_params.onMove(move), QStringLiteral("board.move"));
}

// The raised generation makes an older _runClock() end when it next wakes, so a restart never
// leaves two coroutines counting down the same seconds.
void PokerBoard::_startClock() {
  ++_clockGeneration;
  _secondsLeft = PokerTurnClock::kTurnSeconds;
  _clockRunning = true;
  spawn(_runClock(_clockGeneration), QStringLiteral("poker.clock"));
}

// The pending wait is not cancelled: the coroutine wakes once more, finds another generation and
// ends. _secondsLeft keeps its value until the next start.
void PokerBoard::_stopClock() {
  ++_clockGeneration;
  _clockRunning = false;
}

// The board can be destroyed while this is suspended. What is needed after a wait is therefore
// held in locals, including a copy of the wait function, and the board is reached only through
// self once the checks have passed.
QCoro::Task<void> PokerBoard::_runClock(int generation) {
  QPointer<PokerBoard> self(this);
  const std::weak_ptr<bool> alive = _alive;
  const TimedWait wait = _wait;
  while (true) {
    co_await wait(std::chrono::seconds(1));
    // The order matters: the token comes first because the QPointer may still be set during
    // destruction, and the generation can be read only through a living board.
    if (alive.expired() || !self || self->_clockGeneration != generation) co_return;
    --self->_secondsLeft;
    // Only the label is touched; a call of _fill() would rebuild all cards and seats every second.
    self->_clock->setText(PokerTurnClock::label(self->_secondsLeft));
    setTextRole(self->_clock,
                PokerTurnClock::urgent(self->_secondsLeft) ? TextRole::danger : TextRole::grey);
    if (self->_secondsLeft <= 0) {
      // Stopped before the move goes out: if the move led straight to a new turn, stopping
      // afterwards would end that turn's clock instead of this one.
      self->_stopClock();
      self->_expire();
      co_return;
    }
  }
}

// Works from the current state text and not from the betting row, so the row's chosen amount plays
// no part. With no readable state or no role, the time runs out without a move.
void PokerBoard::_expire() {
  const std::optional<PokerBoardState> now =
      PokerBoardState::parse(_params.session.sBoardState, _params.role);
  if (!now || !_params.role) return;
  const PokerAmounts amounts =
      PokerAmounts::of(now->bets.values(), now->bets.value(*_params.role, 0), now->bigBlind,
                       now->stackOf(*_params.role).value_or(0));
  _send(PokerTurnClock::expiryMove(amounts.canCheck));
}
