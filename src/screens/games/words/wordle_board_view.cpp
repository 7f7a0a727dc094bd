/*
 * Paints the Wordle grid from a game it only points to, so that game must stay alive until setGame
 * replaces it. Each paint works out the geometry anew from the widget's size, centres the grid and
 * walks the rows: submitted guesses as filled tiles, then the letters typed so far, then blanks. A
 * change inside the game shows only after a repaint.
 */
#include "screens/games/words/wordle_board_view.h"

#include <QPainter>
#include <algorithm>

#include "widgets/common/theme.h"

QColor wordleStateColor(WordleLetterState state) {
  switch (state) {
    case WordleLetterState::correct:
      return QColor(0x53, 0x8D, 0x4E);
    case WordleLetterState::present:
      return QColor(0xB5, 0x9F, 0x3B);
    case WordleLetterState::absent:
      return QColor(0x3A, 0x3A, 0x3C);
    case WordleLetterState::unknown:
      break;
  }
  return QColor(0x81, 0x83, 0x84);
}

WordleBoardView::WordleBoardView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("wordleBoard"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void WordleBoardView::setGame(const WordleGame* game) {
  _game = game;
  update();
}

// Height alone sets the size: a sixth of it per row, 87% of that for the tile. At 330 high that is
// 47.85; at 420 it would be 60.9 and is held at 52.
qreal WordleBoardView::tileSide() const { return std::clamp(0.87 * height() / 6, 20.0, 52.0); }

void WordleBoardView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const qreal s = tileSide();
  // The gap takes what the tile leaves of its row, half above and half below: at 330 high (55 -
  // 47.85) / 2 = 3.575, so six rows fill the height exactly.
  const qreal rowGap = std::clamp((height() / 6.0 - s) / 2, 1.0, 6.0);
  const qreal margin = 0.06 * s;
  const qreal rowWidth = 5 * (s + 2 * margin);
  const qreal boardHeight = 6 * (s + 2 * rowGap);
  const qreal left = (width() - rowWidth) / 2;
  qreal top = (height() - boardHeight) / 2;
  QFont font = this->font();
  font.setBold(true);
  font.setPixelSize(int(std::clamp(0.45 * s, 14.0, 22.0)));
  painter.setFont(font);
  const QColor text = Theme::instance().colors().onSurface;
  const qsizetype guesses = _game ? _game->guesses().size() : 0;
  for (int row = 0; row < WordleGame::kGuesses; ++row) {
    top += rowGap;
    const bool active = _game && row == guesses && !_game->isFinished();
    for (int column = 0; column < WordleGame::kLetters; ++column) {
      const QRectF tile(left + margin + column * (s + 2 * margin), top, s, s);
      QString letter;
      WordleLetterState state = WordleLetterState::unknown;
      if (_game && row < guesses) {
        const WordleGuess& guess = _game->guesses()[row];
        letter = guess.word.mid(column, 1);
        state = guess.states.value(column, WordleLetterState::absent);
      } else if (active) {
        letter = _game->currentInput().mid(column, 1);
      }
      if (state == WordleLetterState::unknown) {
        painter.setBrush(Qt::NoBrush);
        const QColor border =
            active && !letter.isEmpty() ? QColor(0x56, 0x57, 0x58) : QColor(0x3A, 0x3A, 0x3C);
        painter.setPen(QPen(border, 2));
        // The 2-pixel pen is centred on the path, so the inset of 1 keeps the outline inside the
        // tile.
        painter.drawRect(tile.adjusted(1, 1, -1, -1));
        painter.setPen(text);
      } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(wordleStateColor(state));
        painter.drawRect(tile);
        painter.setPen(Qt::white);
      }
      if (!letter.isEmpty()) painter.drawText(tile, Qt::AlignCenter, letter);
    }
    top += s + rowGap;
  }
}
