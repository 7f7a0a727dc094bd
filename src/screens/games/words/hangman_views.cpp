/*
 * Paints Hangman's gallows and word boxes with QPainter, scaled or wrapped to the space the
 * widgets get. The gallows view keeps its own copy of the wrong count and lost flag. The word view
 * holds only a pointer to the game and reads it while measuring and painting, so the game must
 * outlive the pointer, and setGame() has to be called again after a guess to show it.
 */
#include "screens/games/words/hangman_views.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "game_logic/arcade/hangman/hangman_logic.h"
#include "widgets/common/theme.h"

namespace {

constexpr int kBoxWidth = 26;
constexpr int kBoxHeight = 34;
constexpr int kBoxSpacing = 5;
constexpr int kRunSpacing = 6;

}  // namespace

HangmanGallowsView::HangmanGallowsView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("hangmanGallows"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

// Skips the repaint when neither value changed, so it can be called after each guess.
void HangmanGallowsView::setState(int wrongGuesses, bool lost) {
  if (wrongGuesses == _wrong && lost == _lost) return;
  _wrong = wrongGuesses;
  _lost = lost;
  update();
}

void HangmanGallowsView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // A box of aspect ratio 1.3, as large as fits, centred.
  qreal w = width();
  // At 300 × 150 the full width would need a height of 230, so the height limits instead: the box
  // becomes 195 × 150 and starts at x = 52.5.
  qreal h = w / 1.3;
  if (h > height()) {
    h = height();
    w = h * 1.3;
  }
  const QPointF origin((width() - w) / 2, (height() - h) / 2);
  auto at = [&](qreal x, qreal y) { return origin + QPointF(x * w, y * h); };
  const ColorScheme& colors = Theme::instance().colors();
  const QColor gallows = colors.dark ? QColor(0xBC, 0xAA, 0xA4) : QColor(0x5D, 0x40, 0x37);
  QPen pen(gallows, 4, Qt::SolidLine, Qt::RoundCap);
  painter.setPen(pen);
  painter.drawLine(at(0.05, 0.92), at(0.72, 0.92));
  painter.drawLine(at(0.2, 0.92), at(0.2, 0.08));
  painter.drawLine(at(0.2, 0.08), at(0.62, 0.08));
  painter.drawLine(at(0.62, 0.08), at(0.62, 0.2));
  pen.setColor(_lost ? (colors.dark ? colors.error : colors.red700) : colors.onSurface);
  pen.setWidthF(3);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  // The radius uses h both ways to keep the head round. It spans 0.20 to 0.38 of the height,
  // meeting the rope's end and the top of the body. The tests are cumulative, so a count above six
  // draws the full figure.
  if (_wrong >= 1) painter.drawEllipse(at(0.62, 0.29), 0.09 * h, 0.09 * h);
  if (_wrong >= 2) painter.drawLine(at(0.62, 0.38), at(0.62, 0.63));
  if (_wrong >= 3) painter.drawLine(at(0.62, 0.45), at(0.45, 0.57));
  if (_wrong >= 4) painter.drawLine(at(0.62, 0.45), at(0.79, 0.57));
  if (_wrong >= 5) painter.drawLine(at(0.62, 0.63), at(0.45, 0.81));
  if (_wrong >= 6) painter.drawLine(at(0.62, 0.63), at(0.79, 0.81));
}

HangmanWordView::HangmanWordView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("hangmanWord"));
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

void HangmanWordView::setGame(const HangmanGame* game) {
  _game = game;
  // A new word may need another number of rows. The repaint is needed even for the same pointer,
  // as its guesses may have changed.
  updateGeometry();
  update();
}

// n boxes take 31n - 5 pixels, so a width of 300 gives 305 / 31 = 9. The minimum of 1 prevents a
// division by zero in heightForWidth() and an endless loop in paintEvent().
int HangmanWordView::_perRow(int width) const {
  return std::max(1, (width + kBoxSpacing) / (kBoxWidth + kBoxSpacing));
}

int HangmanWordView::heightForWidth(int width) const {
  const int count = _game ? int(_game->word().size()) : 0;
  // Rounds up: 12 letters at 9 per row give 2 rows, 74 pixels high. Without a game it is one row.
  const int rows = std::max(1, (count + _perRow(width) - 1) / _perRow(width));
  return rows * kBoxHeight + (rows - 1) * kRunSpacing;
}

void HangmanWordView::paintEvent(QPaintEvent*) {
  if (!_game) return;
  QPainter painter(this);
  QFont font = this->font();
  font.setBold(true);
  font.setPixelSize(18);
  painter.setFont(font);
  const ColorScheme& colors = Theme::instance().colors();
  const QString& word = _game->word();
  const int perRow = _perRow(width());
  const bool finished = _game->isFinished();
  for (int start = 0, row = 0; start < word.size(); start += perRow, ++row) {
    const int count = std::min<int>(perRow, int(word.size()) - start);
    // Each row is centred by its own count, so a shorter last row sits in the middle.
    const int rowWidth = count * kBoxWidth + (count - 1) * kBoxSpacing;
    int left = (width() - rowWidth) / 2;
    const int top = row * (kBoxHeight + kRunSpacing);
    for (int i = start; i < start + count; ++i) {
      const QChar character = word[i];
      const bool revealed = _game->isLetterRevealed(character);
      // At the end every letter shows; those never revealed in red.
      const QColor missed = colors.dark ? colors.error : colors.red700;
      const QColor colour = finished && !revealed ? missed : colors.onSurface;
      const QRect box(left, top, kBoxWidth, kBoxHeight);
      painter.fillRect(QRect(left, top + kBoxHeight - 2, kBoxWidth, 2), colour);
      if (revealed || finished) {
        painter.setPen(colour);
        painter.drawText(box.adjusted(0, 0, 0, -3), Qt::AlignCenter, QString(character));
      }
      left += kBoxWidth + kBoxSpacing;
    }
  }
}
