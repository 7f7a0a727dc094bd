// The Uno and prší boards as a player uses them: which cards may be tapped, the moves a tap, the
// draw button and the colour or suit picker send, the opponents' hands and the notices. The
// shared card views are checked through them.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "support/wait_until.h"
#include "widgets/common/snack_bar.h"
#include "widgets/multiplayer/boards/card_game_widgets.h"
#include "widgets/multiplayer/boards/shedding_boards.h"

namespace card_boards_test {

using testing_support::waitUntil;

// The order given here, not the place in the participants list, decides where an opponent is
// shown.
GameParticipant seat(const char* role, qint64 order, const char* name) {
  GameParticipant p;
  p.sRole = QString::fromLatin1(role);
  p.nOrder = order;
  p.sDisplayName = QString::fromUtf8(name);
  return p;
}

// The boards' onMove callback points back to this object, so it has to outlive them. participants
// is read at each params() call, which lets a test add a seat halfway through.
struct Host {
  QStringList sent;
  QList<GameParticipant> participants = {seat("player1", 0, "Já"), seat("player2", 1, "Eva")};
  GameBoardParams params(const QString& state, bool canAct = true) {
    GameBoardParams p;
    p.session.nId = 9;
    p.session.sBoardState = state;
    p.session.participants = participants;
    p.canAct = canAct;
    // The viewer is player1, which is why the states give that hand as a list of cards and the
    // other hands as mere counts.
    p.role = QStringLiteral("player1");
    p.onMove = [this](QString move) -> QCoro::Task<void> {
      sent << move;
      co_return;
    };
    return p;
  }
};

// The board has no parent, so it is its own window, and the helpers that search from window()
// start at the board itself. The caller owns it.
template <class B>
std::unique_ptr<B> shown(const GameBoardParams& params) {
  auto board = std::make_unique<B>(params);
  board->resize(480, 720);
  board->show();
  return board;
}

QList<bool> playable(const SheddingCardBoard& board) {
  QList<bool> out;
  for (CardFaceWidget* card : board.handCards()) out << card->isPlayable();
  return out;
}

void tapCard(const SheddingCardBoard& board, int index) {
  // The card is looked up afresh for each tap, so no card pointer is kept across a setParams()
  // call.
  QTest::mouseClick(board.handCards().at(index), Qt::LeftButton);
}

CardColorPickerDialog* picker(QWidget* board) {
  // This gives null when there is no picker, but it can also find one that has finished and is not
  // yet deleted, so callers that reopen it check isFinished() too.
  return board->window()->findChild<CardColorPickerDialog*>();
}

QString uno(const char* hand, const char* discard, const char* extra = "") {
  // The three texts go in with a single arg() call, so a percent sign inside one is not taken for
  // a placeholder. extra has to bring its own leading comma.
  return QString::fromUtf8(R"({"hands":{"player1":%1,"player2":5},"discard":%2%3})")
      .arg(QString::fromUtf8(hand), QString::fromUtf8(discard), QString::fromUtf8(extra));
}

QString lastSnack(QWidget* board) {
  // Hidden bars can still be in the tree, so only a visible one counts; with none the result is
  // empty, which tests use to show that no notice appeared.
  const QList<SnackBar*> bars = board->window()->findChildren<SnackBar*>();
  for (SnackBar* bar : bars)
    if (bar->isVisible()) return bar->text();
  return QString();
}

TEST(CardBoardsTest, UnoMarksFittingCardsAndAColourNamedForAWildOverridesTheTop) {
  Host host;
  const char* hand = R"([["7","red"],["3","blue"],["wild",null],["wild4",null]])";
  // With an empty discard pile there is nothing to match, so every card fits.
  auto board = shown<UnoBoard>(host.params(uno(hand, "[]")));
  EXPECT_FALSE(board->topCard());
  EXPECT_EQ(playable(*board), (QList<bool>{true, true, true, true}));

  // The named blue replaces the top card altogether: the red 7 is refused even on a red 7, the 3
  // fits by its colour, and both wilds fit anyway.
  board->setParams(host.params(uno(hand, R"([["7","red"]])", R"(,"wildColor":"blue")")));
  EXPECT_EQ(playable(*board), (QList<bool>{false, true, true, true}));
  EXPECT_EQ(board->namedText(), QStringLiteral("Modrá"));
  ASSERT_TRUE(board->topCard());
  EXPECT_FALSE(board->topCard()->hasTap());

  // The red 7 would match the green 7 by rank, so it is the missing right to act that disables it
  // along with the rest.
  board->setParams(host.params(uno(hand, R"([["7","green"]])"), false));
  EXPECT_EQ(playable(*board), (QList<bool>{false, false, false, false}));
  EXPECT_FALSE(board->drawButton()->isEnabled());
  EXPECT_TRUE(board->namedText().isEmpty());
}

TEST(CardBoardsTest, UnoSendsPlaysAndDrawAndAWildAsksForTheColourFirst) {
  Host host;
  const QString state = uno(R"([["7","red"],["wild4",null]])", R"([["2","red"]])");
  auto board = shown<UnoBoard>(host.params(state));
  tapCard(*board, 0);
  EXPECT_EQ(host.sent, QStringList{QStringLiteral("play:7:red")});
  board->drawButton()->click();
  EXPECT_EQ(host.sent.last(), QStringLiteral("draw"));

  // Tapping the wild must only open the picker; the count stays at the two moves already sent
  // until a colour is chosen.
  tapCard(*board, 1);
  ASSERT_TRUE(waitUntil([&] { return picker(board.get()); }));
  EXPECT_EQ(picker(board.get())->title(), QStringLiteral("Zvol barvu"));
  EXPECT_EQ(host.sent.size(), 2);
  // A click beside the picker does not close it; its options are the four colours in order.
  QTest::mouseClick(picker(board.get()), Qt::LeftButton, {}, QPoint(2, 2));
  ASSERT_TRUE(picker(board.get()));
  QStringList ids;
  // The prefix "cardColorOption_" is 16 characters long, so mid(16) leaves the colour id.
  // findChildren() follows the order of the children, which makes this a check of the order too.
  for (auto* option : picker(board.get())->findChildren<QAbstractButton*>())
    if (option->objectName().startsWith(QStringLiteral("cardColorOption_")))
      ids << option->objectName().mid(16);
  EXPECT_EQ(ids, (QStringList{"red", "yellow", "green", "blue"}));
  auto* blue = picker(board.get())->findChild<QAbstractButton*>("cardColorOption_blue");
  ASSERT_TRUE(blue);
  blue->click();
  // A wild has no colour of its own, so a dash fills that place and the chosen colour follows as a
  // fourth part.
  ASSERT_TRUE(waitUntil([&] { return host.sent.last() == QStringLiteral("play:wild4:-:blue"); }))
      << host.sent.last().toStdString();

  // Backing out of the picker sends nothing.
  ASSERT_TRUE(waitUntil([&] { return !picker(board.get()) || picker(board.get())->isFinished(); }));
  const qsizetype before = host.sent.size();
  tapCard(*board, 1);
  // The previous picker may still be in the tree, so the wait asks for one that is not finished;
  // otherwise Escape could go to the old dialog.
  ASSERT_TRUE(waitUntil([&] { return picker(board.get()) && !picker(board.get())->isFinished(); }));
  QTest::keyClick(picker(board.get()), Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return !picker(board.get()) || picker(board.get())->isFinished(); }));
  // Running the pending events gives a wrongly sent move the chance to arrive before the count is
  // compared.
  QApplication::processEvents();
  EXPECT_EQ(host.sent.size(), before);

  // A refused play: while the move is on its way nothing can be played or drawn; the server then
  // answers with the state it had, and the same hand is playable again without a notice.
  tapCard(*board, 0);
  ASSERT_EQ(host.sent.last(), QStringLiteral("play:7:red"));
  const qsizetype sentBefore = host.sent.size();
  // The same state with canAct off stands for the time the move is under way.
  board->setParams(host.params(state, false));
  EXPECT_EQ(playable(*board), (QList<bool>{false, false}));
  EXPECT_FALSE(board->drawButton()->isEnabled());
  tapCard(*board, 0);
  EXPECT_EQ(host.sent.size(), sentBefore);
  board->setParams(host.params(state));
  EXPECT_EQ(board->handCards().size(), 2);
  EXPECT_EQ(playable(*board), (QList<bool>{true, true}));
  EXPECT_TRUE(board->drawButton()->isEnabled());
  // The opponent's count is 5 in both states, so nothing was drawn and no notice is due.
  EXPECT_TRUE(lastSnack(board.get()).isEmpty());
  tapCard(*board, 0);
  EXPECT_EQ(host.sent.size(), sentBefore + 1);
  EXPECT_EQ(host.sent.last(), QStringLiteral("play:7:red"));
}

TEST(CardBoardsTest, UnoTellsHowManyCardsAnOpponentDrewNamingHimAmongSeveral) {
  Host host;
  auto board = shown<UnoBoard>(host.params(uno("[]", "[]")));
  // The notice comes from comparing two successive states: 5 cards growing to 7 reads as 2 drawn.
  // The board therefore needs the first state before this one.
  board->setParams(host.params(QString(uno("[]", "[]")).replace("\"player2\":5", "\"player2\":7")));
  ASSERT_TRUE(waitUntil([&] {
    return lastSnack(board.get()) == QStringLiteral("Soupeř lízl 2 karet!");
  })) << lastSnack(board.get()).toStdString();

  // A third seat makes the notice name who drew. Only player3 grows later, from 3 to 4, so the
  // name has to be Ota.
  host.participants << seat("player3", 2, "Ota");
  const QString three = QStringLiteral(
      R"({"hands":{"player1":[],"player2":7,"player3":3},"discard":[],"direction":-1})");
  // This is a second board; the first stays alive with its single opponent for the last check.
  auto several = shown<UnoBoard>(host.params(three));
  EXPECT_EQ(several->opponents()->roles(), (QStringList{"player2", "player3"}));
  auto* arrow = several->findChild<QLabel*>("playDirection");
  ASSERT_TRUE(arrow);
  // isVisibleTo() asks whether the arrow itself is hidden below the board, whatever the state of
  // the window.
  EXPECT_TRUE(arrow->isVisibleTo(several.get()));
  EXPECT_TRUE(arrow->property("anticlockwise").toBool());
  several->setParams(host.params(QString(three).replace("\"player3\":3", "\"player3\":4")));
  ASSERT_TRUE(waitUntil([&] {
    return lastSnack(several.get()) == QStringLiteral("Ota: Soupeř lízl 1 karet!");
  })) << lastSnack(several.get()).toStdString();
  // One opponent: no arrow.
  EXPECT_FALSE(board->findChild<QLabel*>("playDirection")->isVisibleTo(board.get()));
}

TEST(CardBoardsTest, OpponentHandsAreInSeatOrderNamedOnlyAmongSeveralAndCountTheirBacks) {
  OpponentHandsSection section;
  const QList<GameParticipant> seats = {seat("b", 2, "Bára"), seat("a", 1, "Adam")};
  const auto label = [](int n) { return QString::number(n); };
  // The hands arrive as x, b, a and the seats as b, a, yet the rows follow the seat order 1, 2.
  // The role x has no seat, so it goes last under its role name, and b keeps a row even with no
  // cards.
  section.setHands({{"x", 3}, {"b", 0}, {"a", 5}}, seats, label);
  EXPECT_EQ(section.roles(), (QStringList{"a", "b", "x"}));
  QStringList names;
  for (QLabel* name : section.findChildren<QLabel*>("opponentName")) names << name->text();
  EXPECT_EQ(names, (QStringList{"Adam", "Bára", "x"}));
  QList<int> backs;
  for (OpponentHandRow* row : section.findChildren<OpponentHandRow*>()) backs << row->count();
  EXPECT_EQ(backs, (QList<int>{5, 0, 3}));

  section.setHands({{"a", 1}}, seats, label);
  // The children are counted right after the call, so the old rows must leave the tree at once; a
  // row merely waiting for deleteLater() would still be found.
  EXPECT_TRUE(section.findChildren<QLabel*>("opponentName").isEmpty());
  EXPECT_EQ(section.findChildren<OpponentHandRow*>().size(), 1);
}

TEST(CardBoardsTest, SuitsHaveTheirGlyphAndColourAndAnUnknownSuitShowsItself) {
  struct Case {
    const char* suit;
    const char* glyph;
    QColor color;
  };
  // S and K are red, L and Z dark. The unknown X serves as its own glyph in the dark colour, so an
  // unexpected suit still shows something.
  const QList<Case> cases = {{"S", "♥", QColor(0xE0, 0x31, 0x31)},
                             {"K", "♦", QColor(0xE0, 0x31, 0x31)},
                             {"L", "♣", QColor(0x21, 0x25, 0x29)},
                             {"Z", "♠", QColor(0x21, 0x25, 0x29)},
                             {"X", "X", QColor(0x21, 0x25, 0x29)}};
  for (const Case& c : cases) {
    EXPECT_EQ(cardSuitGlyph(c.suit), QString::fromUtf8(c.glyph)) << c.suit;
    EXPECT_EQ(cardSuitColor(c.suit), c.color) << c.suit;
  }
}

QString prsi(const char* hand, const char* discard, const char* extra = "") {
  return QString::fromUtf8(R"({"hands":{"player1":%1,"player2":4},"deckSize":32,"discard":%2%3})")
      .arg(QString::fromUtf8(hand), QString::fromUtf8(discard), QString::fromUtf8(extra));
}

TEST(CardBoardsTest, PrsiEnablesOnlySevensWhileADrawIsPendingAndOnlyTheWishedSuit) {
  Host host;
  const char* hand = R"([["7","Z"],["9","S"],["Q","L"],["8","K"]])";
  // The 9 of S matches the top suit but is refused while cards are pending; only another seven can
  // answer.
  auto board = shown<PrsiBoard>(host.params(prsi(hand, R"([["7","S"]])", R"(,"pendingDraw":2)")));
  EXPECT_EQ(playable(*board), (QList<bool>{true, false, false, false}));
  EXPECT_EQ(board->bannerText(), QStringLiteral("Musíš líznout 2 karet, nebo přihoď další sedmu!"));

  // A queen fits like any card: not on a seven of another suit.
  board->setParams(host.params(prsi(hand, R"([["7","S"]])")));
  // Without the pending draw the usual match is back: the 7 fits by rank and the 9 by suit, while
  // the queen and the 8 match neither.
  EXPECT_EQ(playable(*board), (QList<bool>{true, true, false, false}));
  EXPECT_TRUE(board->bannerText().isEmpty());

  // A wished suit overrides the top card as in Uno: even the queen on a queen is refused, and only
  // the 8 of K fits.
  board->setParams(host.params(prsi(hand, R"([["Q","S"]])", R"(,"wildSuit":"K")")));
  EXPECT_EQ(playable(*board), (QList<bool>{false, false, false, true}));
  EXPECT_EQ(board->namedText(), QStringLiteral("Kule"));
  // Four cards take the Czech plural "karty", where the pending draw text uses "karet".
  EXPECT_EQ(board->opponents()->findChild<QLabel*>("opponentCount")->text(),
            QStringLiteral("Soupeř má 4 karty"));
}

TEST(CardBoardsTest, PrsiSendsRankAndSuitAndAQueenSendsTheWishedSuit) {
  Host host;
  auto board = shown<PrsiBoard>(host.params(prsi(R"([["7","Z"],["Q","L"]])", R"([["9","L"]])")));
  tapCard(*board, 1);
  ASSERT_TRUE(waitUntil([&] { return picker(board.get()); }));
  auto* hearts = picker(board.get())->findChild<QAbstractButton*>("cardColorOption_S");
  ASSERT_TRUE(hearts);
  EXPECT_EQ(hearts->accessibleName(), QStringLiteral("Srdce"));
  hearts->click();
  // Unlike a wild in Uno, the queen keeps her own suit L in the move and the wished S is added
  // after it. Comparing the whole list also proves that the tap alone sent nothing.
  ASSERT_TRUE(waitUntil([&] { return host.sent == QStringList{QStringLiteral("play:Q:L:S")}; }))
      << host.sent.join(QStringLiteral(",")).toStdString();
  board->setParams(host.params(prsi(R"([["7","Z"],["Q","L"]])", R"([["7","L"]])")));
  // The 7 of Z fits the 7 of L by rank and needs no wish, so its move is sent within the tap and
  // no wait is needed.
  tapCard(*board, 0);
  EXPECT_EQ(host.sent.last(), QStringLiteral("play:7:Z"));
}

TEST(CardBoardsTest, AnUnreadableStateShowsOnlyTheProgressRing) {
  Host host;
  // Each state is valid JSON but breaks the expected form: one lacks the opponent and the
  // deckSize, one has the pending draw as a string, and one claims a billion cards, which must be
  // refused before a row tries to draw them.
  for (const QString& state :
       {QStringLiteral(R"({"hands":{"player1":[]},"discard":[]})"),
        prsi("[]", "[]", R"(,"pendingDraw":"2")"),
        prsi("[]", "[]").replace("\"player2\":4", "\"player2\":1000000000")}) {
    auto board = shown<PrsiBoard>(host.params(state));
    EXPECT_TRUE(board->isLoading()) << state.toStdString();
  }
  // The opponent's count is the only 5 in this state, so the replacement touches nothing else.
  auto board = shown<UnoBoard>(host.params(uno("[]", "[]").replace("5", "109")));
  EXPECT_TRUE(board->isLoading());
  // Loading is not final: the next readable state brings the same board back.
  board->setParams(host.params(uno("[]", "[]")));
  EXPECT_FALSE(board->isLoading());
}

}  // namespace card_boards_test
