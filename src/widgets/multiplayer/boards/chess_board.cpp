/*
 * Shows a chess position from the player's side and turns taps or typed text into move strings for
 * the onMove callback. setParams stores the parameters, reads the grid from the session's board
 * state and calls _refresh, which updates the texts and repaints the canvas. A tap on the canvas
 * is converted from display cell to grid square before tapSquare hands it to the tap machine,
 * whose outcome may carry a move or a promotion still to be chosen. Painting and squareRect both
 * rest on _boardRect and squareAt, so what is drawn and what is reported stay aligned.
 */
#include "widgets/multiplayer/boards/chess_board.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "utils/spawn.h"
#include "widgets/common/dialogs.h"
#include "widgets/common/text_role.h"
#include "widgets/common/theme.h"
#include "widgets/multiplayer/boards/board_squares.h"

namespace chess_board_detail {

// Square colours that replace the plain light and dark in squareColor. kCheck is laid on at 75 %
// opacity, the other three are opaque.
const QColor kCheck(0xF4, 0x43, 0x36);
const QColor kSelected(0xFD, 0xD8, 0x35);
const QColor kLastLight(0xCD, 0xD1, 0x6F);
const QColor kLastDark(0xAA, 0xB0, 0x40);
// Room left of and under the board for the rank numbers and file letters.
constexpr int kCoordinates = 16;

// A piece symbol drawn large, for a button's icon.
QPixmap glyphPixmap(const QString& symbol, const QColor& color) {
  // 88 device pixels at ratio 2 make a 44 × 44 logical picture, the icon size set on the promotion
  // buttons. The ratio is set before the painter starts, so the font size and the rectangle below
  // are in logical pixels. The fill is needed because a new pixmap's content is undefined.
  QPixmap pixmap(88, 88);
  pixmap.setDevicePixelRatio(2);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(40);
  painter.setFont(font);
  painter.setPen(color);
  painter.drawText(QRect(0, 0, 44, 44), Qt::AlignCenter, symbol);
  return pixmap;
}

}  // namespace chess_board_detail
using namespace chess_board_detail;

ChessBoard::ChessBoard(const GameBoardParams& params, QWidget* parent)
    : QWidget(parent), _params(params) {
  setObjectName(QStringLiteral("ChessBoard"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  _status = new QLabel(this);
  _status->setObjectName(QStringLiteral("chessStatus"));
  _status->setContentsMargins(8, 8, 8, 0);
  _status->setTextFormat(Qt::PlainText);
  // The board's texts are Czech in both languages.
  _status->setProperty("keepsLanguage", true);
  layout->addWidget(_status);
  // The canvas reports display cells, while tapSquare expects grid squares, so the tap hook goes
  // through squareAt. For Black a tap at the top left (0, 0) thus becomes grid square (7, 7),
  // which is h1.
  SquareBoardCanvas::Hooks hooks;
  hooks.side = ChessGrid::kSide;
  hooks.boardRect = [this](const QRect& area) { return _boardRect(area); };
  hooks.paint = [this](QPainter& painter, const QRect& area) { _paintBoard(painter, area); };
  hooks.tap = [this](int row, int col) { tapSquare(squareAt(row, col)); };
  _canvas = new SquareBoardCanvas(std::move(hooks), this);
  _canvas->setObjectName(QStringLiteral("chessBoardCanvas"));
  layout->addWidget(_canvas, 1);

  _moveRow = new QWidget(this);
  auto* row = new QHBoxLayout(_moveRow);
  row->setContentsMargins(8, 0, 8, 8);
  _field = new QLineEdit(_moveRow);
  _field->setObjectName(QStringLiteral("chessMoveField"));
  _field->setPlaceholderText(QStringLiteral("Nebo zadej tah (UCI, např. e2e4)"));
  _field->setProperty("keepsLanguage", true);
  row->addWidget(_field, 1);
  _sendButton = new QPushButton(QStringLiteral("Táhnout"), _moveRow);
  _sendButton->setObjectName(QStringLiteral("chessMoveButton"));
  _sendButton->setProperty("keepsLanguage", true);
  row->addWidget(_sendButton);
  layout->addWidget(_moveRow);
  connect(_field, &QLineEdit::returnPressed, this, &ChessBoard::_sendTyped);
  connect(_sendButton, &QPushButton::clicked, this, &ChessBoard::_sendTyped);

  _waiting = new QLabel(QStringLiteral("Čeká se na soupeře…"), this);
  _waiting->setObjectName(QStringLiteral("chessWaiting"));
  _waiting->setAlignment(Qt::AlignCenter);
  _waiting->setContentsMargins(8, 4, 8, 8);
  _waiting->setProperty("keepsLanguage", true);
  layout->addWidget(_waiting);

  connect(&Theme::instance(), &Theme::changed, this, [this] { _refresh(); });
  // Comes last because it ends in _refresh, which touches the status, canvas, move row and waiting
  // label created above.
  setParams(params);
}

void ChessBoard::setParams(const GameBoardParams& params) {
  // A stale selection survives a new position until the next tap.
  _params = params;
  _grid = ChessGrid::read(params.session.sBoardState);
  _refresh();
}

QString ChessBoard::statusText() const { return _status->text(); }

void ChessBoard::_refresh() {
  QString text = QStringLiteral("Hraješ jako ") + (_params.role == QStringLiteral("white")
                                                       ? QStringLiteral("Bílí ♔")
                                                       : QStringLiteral("Černí ♚"));
  if (const auto& picked = _taps.selected())
    text +=
        QStringLiteral(" — vybrána ") + chessSquareName(*picked) + QStringLiteral(", tap na cíl");
  _status->setText(text);
  setTextRole(_status, TextRole::secondary);
  // Exactly one of the move row and the waiting label is shown, depending on whether the player
  // may act.
  _moveRow->setVisible(_params.canAct);
  _waiting->setVisible(!_params.canAct);
  _canvas->update();
}

// Only the role "black" turns the board by 180 degrees; any other role sees row 0, the eighth
// rank, at the top.
ChessSquare ChessBoard::squareAt(int displayRow, int displayCol) const {
  if (_params.role == QStringLiteral("black")) return {7 - displayRow, 7 - displayCol};
  return {displayRow, displayCol};
}

// The largest square that fits with its coordinates, in the coordinates of `area`. For an area of
// 411 × 500, room is min(395, 500) − 16 = 379, the edge 47 × 8 = 376, left 17 and top 54. At least
// 16 px then stay free on each side and under the board.
QRect ChessBoard::_boardRect(const QRect& area) const {
  // The rank numbers take the left margin; as much stays free on the right.
  const int room = std::min(area.width() - kCoordinates, area.height()) - kCoordinates;
  // Rounding down to a multiple of 8 gives whole-pixel cells without gaps; the minimum of 8 keeps
  // a cell at least 1 px wide in a tiny or still unsized canvas.
  const int edge = std::max(8, room / 8 * 8);
  const int left = area.left() + (area.width() - edge) / 2;
  const int top = area.top() + (area.height() - edge - kCoordinates) / 2;
  return QRect(left, top, edge, edge);
}

QRect ChessBoard::squareRect(ChessSquare square) const {
  const QRect board = _boardRect(_canvas->rect());
  const int cell = board.width() / 8;
  // The display cell is its own inverse: turning twice is no turn.
  const ChessSquare shown = squareAt(square.row, square.col);
  // _boardRect worked in the canvas's own coordinates, so the canvas position is added to get
  // those of this widget.
  return QRect(board.left() + shown.col * cell, board.top() + shown.row * cell, cell, cell)
      .translated(_canvas->pos());
}

// The first match wins: king in check, selected square, last move, plain colour. An empty check or
// selection equals no square, so those tests simply fall through.
QColor ChessBoard::squareColor(ChessSquare square) const {
  const std::optional<ChessSquare> check =
      _grid.kingInCheck(_params.session.sBoardState, _params.inCheck);
  if (check == square) return Theme::withOpacity(kCheck, 0.75);
  if (_taps.selected() == square) return kSelected;
  const bool light = (square.row + square.col) % 2 == 0;
  // The first two characters are the origin and the next two the target, so "e7e8q" tints e7 and
  // e8 and its fifth character is ignored. A shorter text tints nothing.
  if (_params.highlightLastMove && _params.lastMove && _params.lastMove->size() >= 4) {
    const QString name = chessSquareName(square);
    if (_params.lastMove->left(2) == name || _params.lastMove->mid(2, 2) == name)
      return light ? kLastLight : kLastDark;
  }
  return light ? board_squares::kLight : board_squares::kDark;
}

// Nothing is marked while the player may not act or when no legal moves were supplied, whatever is
// selected.
bool ChessBoard::isTargetMarked(ChessSquare square) const {
  return _params.canAct && !_params.legalMoves.isEmpty() &&
         _taps.isTarget(square, _params.legalMoves);
}

void ChessBoard::_paintBoard(QPainter& painter, const QRect& area) const {
  const ColorScheme& colors = Theme::instance().colors();
  const QRect board = _boardRect(area);
  const int cell = board.width() / 8;
  const bool black = _params.role == QStringLiteral("black");
  QFont small = painter.font();
  small.setPixelSize(10);
  QFont pieceFont = painter.font();
  pieceFont.setFamily(QStringLiteral("DejaVu Sans"));
  // Leaves 4 px of the cell free but stays between 8 and 26: a cell of 20 gives 16, a cell of 46
  // gives 26. The lower bound also keeps the size positive, as QFont requires.
  pieceFont.setPixelSize(std::min(26, std::max(8, cell - 4)));
  for (int r = 0; r < 8; ++r) {
    for (int c = 0; c < 8; ++c) {
      const ChessSquare square = squareAt(r, c);
      const QRect at(board.left() + c * cell, board.top() + r * cell, cell, cell);
      painter.fillRect(at, squareColor(square));
      const QString& letter = _grid.at(square.row, square.col);
      if (isTargetMarked(square)) {
        // A white figurine painted earlier leaves a white brush behind, which would fill the
        // capture ring.
        painter.setBrush(Qt::NoBrush);
        if (letter.isEmpty()) {
          painter.setPen(Qt::NoPen);
          painter.setBrush(Theme::withOpacity(Qt::black, 0.25));
          painter.drawEllipse(QRectF(at.center(), QSizeF(0, 0)).adjusted(-5, -5, 5, 5));
        } else {
          // A 4 px pen reaches 2 px to either side of its path, so the inset of 2 keeps the ring
          // inside the cell. The piece is drawn afterwards and lies over the ring.
          painter.setPen(QPen(Theme::withOpacity(Qt::black, 0.35), 4));
          painter.drawEllipse(QRectF(at).adjusted(2, 2, -2, -2));
        }
      }
      if (letter.isEmpty()) continue;
      const QString symbol = chessPieceSymbol(letter);
      painter.setFont(pieceFont);
      // A symbol equal to its letter means there is no figurine to outline; the letter is then
      // drawn as plain text in the branch below.
      if (chessIsWhitePiece(letter) && symbol != letter) {
        // A white figurine is the black one filled white inside a thin dark outline.
        const QString solid = chessPieceSymbol(letter.toLower());
        QPainterPath path;
        const QFontMetricsF metrics(pieceFont);
        // addText wants the left end of the baseline, not a box. With ascent 24 and descent 6 the
        // baseline lies 9 px under the centre, so the text runs from 15 above to 15 below it.
        const QPointF origin(at.center().x() - metrics.horizontalAdvance(solid) / 2,
                             at.center().y() + (metrics.ascent() - metrics.descent()) / 2);
        path.addText(origin, pieceFont, solid);
        painter.setPen(QPen(QColor(0x21, 0x21, 0x21), 1));
        painter.setBrush(Qt::white);
        painter.drawPath(path);
      } else {
        painter.setPen(chessIsWhitePiece(letter) ? QColor(Qt::white) : QColor(0x21, 0x21, 0x21));
        painter.drawText(at, Qt::AlignCenter, symbol);
      }
    }
  }
  painter.setFont(small);
  painter.setPen(colors.onSurfaceVariant);
  for (int i = 0; i < 8; ++i) {
    // The labels must turn together with squareAt: at i = 0 White gets file a and rank 8, Black
    // file h and rank 1.
    const QString file = QString(QChar(u'a' + (black ? 7 - i : i)));
    const QString rank = QString::number(black ? i + 1 : 8 - i);
    // QRect::bottom() is the last row inside the rectangle, so one more is the first row under the
    // board.
    painter.drawText(QRect(board.left() + i * cell, board.bottom() + 1, cell, kCoordinates),
                     Qt::AlignCenter, file);
    painter.drawText(QRect(board.left() - kCoordinates, board.top() + i * cell, kCoordinates, cell),
                     Qt::AlignCenter, rank);
  }
}

// Ignored when it is not the player's turn to act or the square is off the board; the range is
// checked before the grid is read.
void ChessBoard::tapSquare(ChessSquare square) {
  if (!_params.canAct) return;
  if (square.row < 0 || square.row > 7 || square.col < 0 || square.col > 7) return;
  const ChessTapMachine::Outcome outcome =
      _taps.tap(square, _grid.at(square.row, square.col), _params.role, _params.legalMoves);
  // The outcome is a local value, so refreshing first is harmless and shows the changed selection
  // before a dialog opens or a move goes out.
  _refresh();
  if (outcome.promotion) showPromotionDialog(outcome.promotion->first, outcome.promotion->second);
  if (outcome.move) _send(*outcome.move);
}

// Asks for the piece and sends the move only once one is chosen: from "e7" to "e8" with the queen
// goes out as "e7e8q". Closing the dialog without a choice sends nothing.
void ChessBoard::showPromotionDialog(const QString& from, const QString& to) {
  // Only one choice is open at a time. Ending the earlier one without an answer leaves its
  // "chosen" property unset, so its handler sends no move.
  if (_promotion) _promotion->finish(std::nullopt);
  auto* dialog = new DialogOverlay(this);
  dialog->setObjectName(QStringLiteral("chessPromotionDialog"));
  dialog->setTitle(QStringLiteral("Výběr figurky"));
  auto* choices = new QWidget(dialog);
  auto* row = new QHBoxLayout(choices);
  row->setContentsMargins(0, 0, 0, 0);
  struct Choice {
    const char* letter;
    QString symbol;
    QString name;
  };
  const QList<Choice> list = {{"q", QStringLiteral("♛"), QStringLiteral("Dáma")},
                              {"r", QStringLiteral("♜"), QStringLiteral("Věž")},
                              {"b", QStringLiteral("♝"), QStringLiteral("Střelec")},
                              {"n", QStringLiteral("♞"), QStringLiteral("Kůň")}};
  // The handlers hold this instead of the bare pointer because it turns null when the dialog is
  // deleted.
  QPointer<DialogOverlay> guard(dialog);
  for (const Choice& choice : list) {
    // A large piece over its name: the piece is the button's icon, drawn from the font.
    auto* button = new QToolButton(choices);
    button->setObjectName(QStringLiteral("promotion_") + QLatin1String(choice.letter));
    button->setProperty("variant", QStringLiteral("text"));
    button->setProperty("keepsLanguage", true);
    button->setProperty("symbol", choice.symbol);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setText(choice.name);
    // The colour is baked into the pixmap, so the icon is drawn again at each theme change. The
    // button is the connection's context, which ends the connection with it.
    auto paintIcon = [button, symbol = choice.symbol] {
      button->setIcon(QIcon(glyphPixmap(symbol, Theme::instance().colors().onSurface)));
    };
    paintIcon();
    connect(&Theme::instance(), &Theme::changed, button, paintIcon);
    button->setIconSize(QSize(44, 44));
    button->setMinimumWidth(72);
    const QString letter = QString::fromLatin1(choice.letter);
    connect(button, &QToolButton::clicked, dialog, [guard, letter] {
      if (!guard) return;
      // Has to precede finish, because the finished handler reads the answer from this property.
      guard->setProperty("chosen", letter);
      guard->finish(QVariant(letter));
    });
    row->addWidget(button);
  }
  dialog->body()->addWidget(choices);
  _promotion = dialog;
  // The answer arrives with the dialog's end; a board gone by then sends nothing.
  connect(dialog, &ModalOverlay::finished, this, [this, guard, from, to] {
    if (!guard) return;
    const QString letter = guard->property("chosen").toString();
    if (!letter.isEmpty()) _send(from + to + letter);
  });
  dialog->open();
}

// Sends the trimmed text as it was typed, without comparing it with the legal moves; blank input
// does nothing and leaves the field alone.
void ChessBoard::_sendTyped() {
  const QString move = _field->text().trimmed();
  if (move.isEmpty()) return;
  _field->clear();
  // A typed move drops a half-made tap move, so the next tap starts afresh.
  _taps.clear();
  _refresh();
  _send(move);
}

// Shared end of the tapped, promoted and typed paths. Without an onMove callback the move is
// dropped.
void ChessBoard::_send(const QString& move) {
  // The screen sends it and never fails; the board does not wait for the answer.
  if (_params.onMove) spawn(_params.onMove(move), QStringLiteral("board.move"));
}
