/*
 * Holds two card boards, UnoBoard and PrsiBoard, on one shared table with opponents, discard pile,
 * draw button and the player's hand. The base's setParams() drives each update: the subclass
 * parses the text in readState(), may react in stateChanged(), and in fill() hands the parts back
 * through setters such as setTopCard() and setHand(). A tapped card becomes a text move that goes
 * out through sendMove(), after a colour dialog where the card needs a choice. Each subclass must
 * call start() in its own constructor to get the first state shown.
 */
#include "widgets/multiplayer/boards/shedding_boards.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "game_logic/multiplayer/card_game_rules.h"
#include "l10n/app_localizations.h"
#include "utils/spawn.h"
#include "widgets/common/button_kind.h"
#include "widgets/common/icons.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/text_role.h"
#include "widgets/common/theme.h"

namespace shedding_boards_detail {

QLabel* sheddingTitle(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setFont(cardFont(label->font(), 12, QFont::DemiBold));
  return label;
}

UnoFace sheddingFace(const UnoCard& card) { return {card.value, card.colour}; }
SuitedFace sheddingFace(const PrsiCard& card) { return {card.rank, card.suit}; }

}  // namespace shedding_boards_detail
using namespace shedding_boards_detail;

// Lays out empty widgets and keeps the params, no more. Titles and state are left to start(),
// because the subclass does not exist yet and its readState() and fill() cannot be reached from
// here.
SheddingCardBoard::SheddingCardBoard(const GameBoardParams& params, QWidget* parent)
    : QWidget(parent), _params(params) {
  const CardBoardFrame frame = makeCardBoardFrame(this);
  _ring = frame.ring;
  _content = frame.content;
  QVBoxLayout* layout = frame.column;

  // The opponents may be many: their section scrolls in the room above the pile.
  auto* opponentsScroll = new QScrollArea(_content);
  opponentsScroll->setObjectName(QStringLiteral("opponentsScroll"));
  _opponents = new OpponentHandsSection(opponentsScroll);
  fillCardBoardScroll(opponentsScroll, _opponents);
  opponentsScroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  // Up to this height the section takes what it needs; with more opponents it scrolls, so the pile
  // and the hand keep their room.
  opponentsScroll->setMaximumHeight(220);
  layout->addWidget(opponentsScroll);
  layout->addStretch(1);

  auto* titleRow = new QHBoxLayout();
  titleRow->setSpacing(6);
  titleRow->addStretch(1);
  _discardTitle = sheddingTitle(QString(), _content);
  titleRow->addWidget(_discardTitle);
  _direction = new QLabel(_content);
  _direction->setObjectName(QStringLiteral("playDirection"));
  // Stays hidden until setDirection() is given a value.
  _direction->hide();
  titleRow->addWidget(_direction);
  titleRow->addStretch(1);
  layout->addLayout(titleRow);

  _topHolder = new QHBoxLayout();
  _topHolder->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(_topHolder);

  _named = new QLabel(_content);
  _named->setObjectName(QStringLiteral("namedColour"));
  _named->setProperty("keepsLanguage", true);
  _named->setTextFormat(Qt::PlainText);
  _named->setAlignment(Qt::AlignCenter);
  _named->setFont(cardFont(_named->font(), 12, QFont::Normal));
  layout->addWidget(_named);

  _banner = new QLabel(_content);
  _banner->setObjectName(QStringLiteral("pendingDrawBanner"));
  _banner->setTextFormat(Qt::PlainText);
  _banner->setAlignment(Qt::AlignCenter);
  _banner->setWordWrap(true);
  _banner->setFont(cardFont(_banner->font(), 13, QFont::DemiBold));
  setTextInk(_banner, QColor(0xE6, 0x51, 0x00));  // deep orange 800
  layout->addWidget(_banner);
  layout->addStretch(1);

  _draw = new QPushButton(_content);
  _draw->setObjectName(QStringLiteral("drawCardButton"));
  setButtonKind(_draw, ButtonKind::tonal);
  _draw->setIcon(
      makeMaterialIcon(u"add", buttonContentColor(ButtonKind::tonal, Theme::instance().colors())));
  connect(_draw, &QPushButton::clicked, this, [this] { sendMove(QStringLiteral("draw")); });
  layout->addWidget(_draw, 0, Qt::AlignCenter);

  _handTitle = sheddingTitle(QString(), _content);
  layout->addWidget(_handTitle);
  auto* handScroll = new QScrollArea(_content);
  handScroll->setObjectName(QStringLiteral("ownHandRow"));
  // A hand grows with every card drawn, past any window's width: the row is a strip that scrolls.
  handScroll->setProperty("scrollsSideways", true);
  handScroll->setFrameShape(QFrame::NoFrame);
  handScroll->setFixedHeight(104);
  handScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The row is stretched to the viewport while the cards fit, and scrolls once their minimum width
  // is larger.
  handScroll->setWidgetResizable(true);
  _handRow = new QWidget(handScroll);
  auto* handLayout = new QHBoxLayout(_handRow);
  handLayout->setContentsMargins(0, 0, 0, 0);
  handLayout->setSpacing(0);
  handScroll->setWidget(_handRow);
  handScroll->viewport()->setAutoFillBackground(false);
  _handRow->setAutoFillBackground(false);
  layout->addWidget(handScroll);
}

// To be called from the subclass constructor, where calls to the virtual methods reach the
// subclass. The titles come first, as setParams() sets only the texts that depend on the state.
void SheddingCardBoard::start() {
  _retranslate();
  setParams(_params);
}

void SheddingCardBoard::_retranslate() {
  _discardTitle->setText(tr2("Vršek odhozu", "Top of discard pile"));
  _handTitle->setText(tr2("Moje karty", "Your cards"));
  _draw->setText(tr2("Lízni kartu", "Draw a card"));
}

void SheddingCardBoard::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // A language event can arrive before start(); filling then would call the subclass too early,
  // and start() sets the texts anyway.
  if (event->type() != QEvent::LanguageChange || !_started) return;
  _retranslate();
  // The same state again: its texts in the new language, no notice.
  setParams(_params);
}

// The order is fixed: readState() first, because stateChanged() and fill() both use what it
// parsed. The first state is not reported as a change. The same text again, for example when only
// canAct differs, refills the table without a notice.
void SheddingCardBoard::setParams(const GameBoardParams& params) {
  const bool changedText = !_started || params.session.sBoardState != _lastText;
  _params = params;
  const bool readable = readState();
  if (readable && _started && changedText) stateChanged();
  _started = true;
  // Remembered even when it could not be read, so a readable text that follows counts as changed,
  // also if it is the one from before.
  _lastText = params.session.sBoardState;
  _ring->setVisible(!readable);
  _content->setVisible(readable);
  if (!readable) return;
  _draw->setEnabled(params.canAct);
  fill();
}

bool SheddingCardBoard::isLoading() const { return _content->isHidden(); }

QList<CardFaceWidget*> SheddingCardBoard::handCards() const {
  QList<CardFaceWidget*> cards;
  QLayout* layout = _handRow->layout();
  for (int i = 0; i < layout->count(); ++i)
    if (auto* card = qobject_cast<CardFaceWidget*>(layout->itemAt(i)->widget())) cards << card;
  return cards;
}

// setTopCard() puts a stretch at index 0 and the card at index 1, so fewer than two items mean an
// empty pile. A change to that layout must be followed here.
CardFaceWidget* SheddingCardBoard::topCard() const {
  QLayoutItem* item = _topHolder->count() > 1 ? _topHolder->itemAt(1) : nullptr;
  return item ? qobject_cast<CardFaceWidget*>(item->widget()) : nullptr;
}

QString SheddingCardBoard::namedText() const {
  return _named->isHidden() ? QString() : _named->text();
}

QString SheddingCardBoard::bannerText() const {
  return _banner->isHidden() ? QString() : _banner->text();
}

void SheddingCardBoard::setOpponents(const QList<std::pair<QString, int>>& counts) {
  _opponents->setHands(counts, _params.session.participants, [](int n) {
    return AppLocalizations::of().multiplayerCardGameOpponentCards(n);
  });
}

// Null just clears the pile. A card may come without a parent; it is given one here, before it
// enters the layout.
void SheddingCardBoard::setTopCard(CardFaceWidget* card) {
  retireCardViews(_topHolder);
  if (!card) return;
  _topHolder->addStretch(1);
  card->setParent(_content);
  _topHolder->addWidget(card);
  _topHolder->addStretch(1);
}

void SheddingCardBoard::setNamed(const QString& text, const QColor& color) {
  _named->setVisible(!text.isEmpty());
  _named->setText(text);
  setTextInk(_named, color);
}

void SheddingCardBoard::setBanner(const QString& text) {
  _banner->setVisible(!text.isEmpty());
  _banner->setText(text);
}

// No value hides the arrow. A negative number turns it anticlockwise, while zero and positive ones
// turn it clockwise.
void SheddingCardBoard::setDirection(std::optional<int> direction) {
  _direction->setVisible(direction.has_value());
  if (!direction) return;
  const bool anticlockwise = *direction < 0;
  _direction->setProperty("anticlockwise", anticlockwise);
  _direction->setPixmap(materialIconPixmap(anticlockwise ? u"rotate_left" : u"rotate_right", 16,
                                           Theme::instance().colors().onSurfaceVariant,
                                           devicePixelRatioF()));
}

// Replaces the whole hand and takes the new cards into the row. The stretch at the end keeps a
// short hand at the left; handCards() skips it because it has no widget.
void SheddingCardBoard::setHand(const QList<CardFaceWidget*>& cards) {
  auto* layout = static_cast<QHBoxLayout*>(_handRow->layout());
  retireCardViews(layout);
  for (CardFaceWidget* card : cards) {
    card->setParent(_handRow);
    layout->addWidget(card, 0, Qt::AlignVCenter);
  }
  layout->addStretch(1);
}

// canAct is tested at the moment of sending, so a colour picked in the dialog after the turn has
// passed sends nothing.
void SheddingCardBoard::sendMove(const QString& move) {
  // The screen sends it and never fails; the board waits for the next state, not for the answer.
  if (_params.canAct && _params.onMove) spawn(_params.onMove(move), QStringLiteral("board.move"));
}

// Lets a plain tap handler start the dialog and return at once; the move follows when the player
// has chosen.
void SheddingCardBoard::pickThenSend(QList<CardColorOption> options,
                                     std::function<QString(QString)> moveFor) {
  spawn(_pickThenSend(std::move(options), std::move(moveFor)), QStringLiteral("board.pick"));
}

// The options and moveFor are taken by value so that they live in the coroutine while the dialog
// is open; references to the caller's locals would be dead by then.
QCoro::Task<void> SheddingCardBoard::_pickThenSend(QList<CardColorOption> options,
                                                   std::function<QString(QString)> moveFor) {
  QPointer<SheddingCardBoard> self(this);
  const std::function<QString()> title = [] { return tr2("Zvol barvu", "Choose a color"); };
  const std::optional<QString> chosen = co_await CardColorPickerDialog::show(this, options, title);
  // The board may have been closed during the dialog, and a dialog left without a choice gives no
  // value. In both cases no move is sent.
  if (!self || !chosen) co_return;
  self->sendMove(moveFor(*chosen));
}

// Values not named here, such as the digits, are their own symbol.
QString unoSymbol(const QString& value) {
  if (value == QStringLiteral("skip")) return QStringLiteral("🚫");
  if (value == QStringLiteral("reverse")) return QStringLiteral("⇄");
  if (value == QStringLiteral("draw2")) return QStringLiteral("+2");
  if (value == QStringLiteral("wild4")) return QStringLiteral("+4");
  if (value == QStringLiteral("wild")) return QStringLiteral("W");
  return value;
}

CardFaceWidget* makeUnoCardFace(const UnoCard& card, bool enabled, std::function<void()> onTap,
                                QWidget* parent) {
  const QColor colour = unoColourOf(card.colour);
  const QString symbol = unoSymbol(card.value);
  // size() counts UTF-16 units: a digit has 1 and gets the large size 20, "+2" has 2 and gets 15.
  // The skip sign needs a surrogate pair, so it also counts as 2 and stays small.
  const bool large = card.value == QStringLiteral("reverse") ||
                     card.value == QStringLiteral("wild") ||
                     (symbol.size() == 1 && card.value != QStringLiteral("skip"));
  CardCentre centre;
  QColor ink = colour;
  // The symbol stands on a white plate, so any transparency in the colour is taken out to keep it
  // at full strength.
  ink.setAlphaF(1.0);
  centre.lines = {{symbol, large ? 20 : 15, ink, QFont::ExtraBold, true}};
  centre.plate = QColor(Qt::white);
  return new CardFaceWidget(centre, symbol, colour, Qt::white, enabled, std::move(onTap), parent);
}

UnoBoard::UnoBoard(const GameBoardParams& params, QWidget* parent)
    : SheddingCardBoard(params, parent) {
  setObjectName(QStringLiteral("UnoBoard"));
  start();
  // start() does not report the first state, so its hand sizes are stored here as the base for the
  // next comparison. If that state was unreadable, the first stateChanged() only stores them.
  if (_state) _lastCounts = _state->hands.counts;
}

bool UnoBoard::readState() {
  _state = UnoBoardState::parse(params().session.sBoardState, params().role);
  return _state.has_value();
}

// Finds out who drew by comparing hand sizes with those of the last state: from 5 to 7 cards gives
// a notice for 2, from 5 to 4 gives none.
void UnoBoard::stateChanged() {
  const QList<std::pair<QString, int>>& counts = _state->hands.counts;
  if (_lastCounts) {
    QHash<QString, int> before;
    for (const auto& [role, n] : *_lastCounts) before.insert(role, n);
    for (const auto& [role, n] : counts) {
      // A role that was not there before has no earlier size to compare with, so it is skipped
      // rather than counted from 0.
      if (!before.contains(role) || before.value(role) >= n) continue;
      QString text = AppLocalizations::of().unoOpponentDrewCards(n - before.value(role));
      // The name is added only when there are several players it could be.
      if (counts.size() > 1)
        text = cardSeatName(role, params().session.participants) + QStringLiteral(": ") + text;
      // Runs after the current update, since fill() has not been called yet at this point; if the
      // board goes first, the notice is dropped.
      QTimer::singleShot(0, this, [this, text] { showSnackBar(this, text); });
    }
  }
  _lastCounts = counts;
}

void UnoBoard::fill() {
  const UnoBoardState& state = *_state;
  setOpponents(state.hands.counts);
  // The arrow is shown only from two opponents up; against a single one it is hidden.
  setDirection(state.hands.counts.size() >= 2 ? std::optional<int>(state.direction) : std::nullopt);
  const std::optional<UnoCard> top = state.topDiscard();
  setTopCard(top ? makeUnoCardFace(*top, true, {}) : nullptr);
  setNamed(state.wildColor ? unoColourName(*state.wildColor) : QString(),
           unoColourOf(state.wildColor));
  // This board sets no banner text, and an empty one hides the label.
  setBanner(QString());
  const std::optional<UnoFace> topFace =
      top ? std::optional<UnoFace>(sheddingFace(*top)) : std::nullopt;
  QList<CardFaceWidget*> cards;
  for (const UnoCard& card : state.hands.ownHand) {
    // Out of turn every card is disabled. In turn the card must fit the top card or the colour
    // named for a wild card, and topFace is empty when there is no discard.
    const bool playable =
        params().canAct && unoCardFits(sheddingFace(card), topFace, state.wildColor);
    // The handler holds a copy of the card, because the one in the loop belongs to _state, which
    // the next readState() replaces.
    cards << makeUnoCardFace(card, playable, [this, card] { _playCard(card); });
  }
  setHand(cards);
}

// A plain card goes out at once: value "5" with colour "red" gives "play:5:red". A wild card first
// asks for a colour and then puts "-" where a plain card has its own, as in "play:wild:-:red".
void UnoBoard::_playCard(const UnoCard& card) {
  if (!card.isWild()) {
    sendMove(QStringLiteral("play:") + card.value + QLatin1Char(':') +
             card.colour.value_or(QString()));
    return;
  }
  QList<CardColorOption> options;
  for (const QString& id : unoColourIds()) options.append({id, unoColourName(id), unoColourOf(id)});
  const QString value = card.value;
  pickThenSend(options, [value](const QString& colour) {
    return QStringLiteral("play:") + value + QStringLiteral(":-:") + colour;
  });
}

PrsiBoard::PrsiBoard(const GameBoardParams& params, QWidget* parent)
    : SheddingCardBoard(params, parent) {
  setObjectName(QStringLiteral("PrsiBoard"));
  start();
}

bool PrsiBoard::readState() {
  _state = PrsiBoardState::parse(params().session.sBoardState, params().role);
  return _state.has_value();
}

void PrsiBoard::fill() {
  const PrsiBoardState& state = *_state;
  setOpponents(state.hands.counts);
  // The arrow is never shown on this board.
  setDirection(std::nullopt);
  const std::optional<PrsiCard> top = state.topDiscard();
  setTopCard(top ? makeSuitedCardFace(*top, true, {}) : nullptr);
  setNamed(state.wildSuit ? cardSuitName(*state.wildSuit) : QString(),
           cardSuitColor(state.wildSuit.value_or(QString())));
  // While cards are waiting to be drawn the banner gives their number, and the same number goes
  // into the check below, so it also decides which cards can be played.
  setBanner(state.pendingDraw > 0 ? AppLocalizations::of().prsiPendingDrawBanner(state.pendingDraw)
                                  : QString());
  const std::optional<SuitedFace> topFace =
      top ? std::optional<SuitedFace>(sheddingFace(*top)) : std::nullopt;
  QList<CardFaceWidget*> cards;
  for (const PrsiCard& card : state.hands.ownHand) {
    const bool playable = params().canAct && prsiCardPlayable(sheddingFace(card), topFace,
                                                              state.wildSuit, state.pendingDraw);
    cards << makeSuitedCardFace(card, playable, [this, card] { _playCard(card); });
  }
  setHand(cards);
}

// Only a queen asks for a suit. Rank "7" of suit "S" gives "play:7:S" at once; the queen of "S"
// with the wish "K" gives "play:Q:S:K". Unlike the wild card in UnoBoard, the queen sends her own
// suit as well.
void PrsiBoard::_playCard(const PrsiCard& card) {
  if (card.rank != QStringLiteral("Q")) {
    sendMove(QStringLiteral("play:") + card.rank + QLatin1Char(':') + card.suit);
    return;
  }
  QList<CardColorOption> options;
  for (const QString& suit :
       {QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("L"), QStringLiteral("Z")})
    options.append({suit, cardSuitName(suit), cardSuitColor(suit)});
  // Copied because the answer comes later, when the tapped card and its state may already have
  // been replaced.
  const QString own = card.suit;
  pickThenSend(options, [own](const QString& wish) {
    return QStringLiteral("play:Q:") + own + QLatin1Char(':') + wish;
  });
}
