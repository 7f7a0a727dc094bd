/*
 * Shows a colour-guessing board: a row of pegs with a submit button while the player may act, then
 * two panels with the guesses made by either side. The guess in progress lives in _guess; a click
 * on a peg opens the colour picker, and its answer returns through a callback to setSlot. Changing
 * a peg, submitting or receiving new parameters rebuilds the whole content from _guess and
 * _params. The child widgets therefore hold no lasting state, and pointers such as _row and
 * _submit are good only until the next _rebuild.
 */
#include "widgets/multiplayer/boards/logik_board.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "utils/outside_bounds.h"
#include "utils/spawn.h"
#include "widgets/common/bottom_sheet.h"
#include "widgets/common/flow_layout.h"
#include "widgets/common/theme.h"

// The same limit is kept in two headers; changing just one of them stops the build here.
static_assert(LogikBoardState::kMostGuesses == outside_bounds::kLogikGuesses);

namespace {

QString logikText(const char* cs, const char* en) {
  return AppLocalizations::pair(QString::fromUtf8(cs), QString::fromUtf8(en));
}

const QColor kLogikGrey300(0xE0, 0xE0, 0xE0);
const QColor kLogikGrey400(0xBD, 0xBD, 0xBD);
const QColor kLogikGrey500(0x9E, 0x9E, 0x9E);

// A peg the picker offers: a 48-px circle of the colour.
class ColourOption : public QPushButton {
 public:
  ColourOption(int colour, QWidget* parent) : QPushButton(parent), _colour(colour) {
    setObjectName(QStringLiteral("logikColorOption_%1").arg(colour));
    setFixedSize(48, 48);
    setCursor(Qt::PointingHandCursor);
    // The button shows no text, so assistive tools get the colour's number as its name.
    setAccessibleName(QString::number(colour));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Theme::withOpacity(Qt::black, 0.26), 1));
    painter.setBrush(logikColour(_colour).value_or(kLogikGrey300));
    // The half-pixel inset keeps the 1 px outline within the widget, which would otherwise clip
    // half of it.
    painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    // This paint handler replaces the button's own drawing, so keyboard focus has to be made
    // visible by hand.
    if (hasFocus()) {
      painter.setPen(QPen(Theme::instance().colors().primary, 2));
      painter.setBrush(Qt::NoBrush);
      painter.drawEllipse(QRectF(rect()).adjusted(2, 2, -2, -2));
    }
  }

 private:
  int _colour;
};

// The black and white counts as small dots.
QWidget* feedbackDots(int black, int white, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* flow = new FlowLayout(box, 2);
  flow->setContentsMargins(0, 0, 0, 0);
  // One loop makes both kinds, black first: for 2 black and 1 white, dots 0 and 1 are black and
  // dot 2 is grey.
  for (int i = 0; i < black + white; ++i) {
    auto* dot = new QWidget(box);
    dot->setFixedSize(10, 10);
    // Black stays black; its rim in the scheme's outline colour keeps it visible on a dark board.
    dot->setStyleSheet(QStringLiteral("background: %1; border: 1px solid %2; border-radius: 5px;")
                           .arg(i < black ? QStringLiteral("black") : Theme::css(kLogikGrey400),
                                Theme::css(Theme::instance().colors().outline)));
    flow->addWidget(dot);
  }
  // Four 10 px dots with 2 px between them take 46 px and fit on one line. The fixed width keeps
  // what follows aligned whatever the counts are.
  box->setFixedWidth(4 * 12);
  return box;
}

}  // namespace

std::optional<QColor> logikColour(int colour) {
  static const QColor colours[] = {QColor(0xF4, 0x43, 0x36), QColor(0x21, 0x96, 0xF3),
                                   QColor(0x4C, 0xAF, 0x50), QColor(0xFF, 0xC1, 0x07),
                                   QColor(0x9C, 0x27, 0xB0), QColor(0xFF, 0x98, 0x00)};
  // Colours are numbered from 1, so colour 1 is the table's first entry. The check relies on
  // kColours not exceeding the six entries above; raising it means adding colours there. Callers
  // use the empty result to tell an unknown colour.
  if (colour < 1 || colour > LogikBoardState::kColours) return std::nullopt;
  return colours[colour - 1];
}

QCoro::Task<std::optional<int>> showLogikColourPicker(QWidget* context) {
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("logikColourPicker"));
  auto* flow = new FlowLayout(content, 12);
  flow->setContentsMargins(16, 16, 16, 16);
  for (int colour = 1; colour <= LogikBoardState::kColours; ++colour) {
    auto* option = new ColourOption(colour, content);
    // The option is handed to BottomSheet::close along with its number, which comes back as the
    // result of the awaited sheet below.
    QObject::connect(option, &QPushButton::clicked, option,
                     [option, colour] { BottomSheet::close(option, colour); });
    flow->addWidget(option);
  }
  BottomSheetOptions options;
  options.initialFraction = 0.3;
  options.minFraction = 0.2;
  const std::optional<QVariant> chosen = co_await showModalBottomSheet(context, content, options);
  // A sheet dismissed without a choice gives no value. Nothing after the co_await touches the
  // context or the content, since either may be gone by then.
  if (!chosen) co_return std::nullopt;
  co_return chosen->toInt();
}

LogikPegDot::LogikPegDot(std::optional<int> value, int size, QWidget* parent)
    : QWidget(parent), _value(value), _size(size) {
  setFixedSize(size, size);
  // The dot sits on top of the slot button in LogikPegRow; letting mouse events through is what
  // makes the button clickable there.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LogikPegDot::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(kLogikGrey500, 1));
  // An empty peg and a number outside the palette both end up without a shade, and both are drawn
  // grey with a question mark.
  const std::optional<QColor> shade = _value ? logikColour(*_value) : std::nullopt;
  painter.setBrush(shade.value_or(kLogikGrey300));
  painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
  if (!shade) {
    QFont font = painter.font();
    font.setPixelSize(12);
    painter.setFont(font);
    painter.setPen(QColor(0x75, 0x75, 0x75));
    painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("?"));
  }
}

LogikPegRow::LogikPegRow(QList<std::optional<int>> values, bool enabled, Changed onChanged,
                         QWidget* parent)
    : QWidget(parent), _enabled(enabled), _onChanged(std::move(onChanged)) {
  // As tall as its pegs: a column around it must not squeeze them.
  setFixedHeight(52);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  row->addStretch(1);
  for (int slot = 0; slot < values.size(); ++slot) {
    auto* button = new QPushButton(this);
    button->setObjectName(QStringLiteral("logikSlot_%1").arg(slot));
    button->setFlat(true);
    // The 52 px button less its 4 px margins leaves exactly the 44 px of the dot.
    button->setFixedSize(52, 52);
    button->setEnabled(enabled);
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    auto* inner = new QHBoxLayout(button);
    inner->setContentsMargins(4, 4, 4, 4);
    inner->addWidget(new LogikPegDot(values[slot], 44, button));
    button->setAccessibleName(values[slot] ? QString::number(*values[slot]) : QStringLiteral("?"));
    // The slot number is captured by value, as the loop variable is gone when the click comes.
    connect(button, &QPushButton::clicked, this, [this, slot] {
      spawn(pick(slot), QStringLiteral("LogikPegRow.pick"), ErrorKind::caught);
    });
    row->addWidget(button);
    _slots << button;
  }
  row->addStretch(1);
}

QCoro::Task<void> LogikPegRow::pick(int slot) {
  if (!_enabled) co_return;
  // The row is rebuilt when a colour is stored: the answer goes through a copy of the callback.
  const Changed changed = _onChanged;
  // The row may be deleted while the picker is open, so no member is used after this line; slot
  // and the copied callback live in the coroutine itself.
  const std::optional<int> colour = co_await showLogikColourPicker(this);
  // Closing the picker without a choice leaves the peg as it was.
  if (colour && changed) changed(slot, *colour);
}

LogikBoard::LogikBoard(const GameBoardParams& params, QWidget* parent)
    : QWidget(parent), _params(params) {
  setObjectName(QStringLiteral("logikBoard"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  // The content follows the viewport's width and scrolls only vertically. It stays for the board's
  // whole life, and _rebuild replaces just what its layout holds.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _content = new QWidget(scroll);
  _layout = new QVBoxLayout(_content);
  _layout->setContentsMargins(12, 12, 12, 12);
  _layout->setSpacing(0);
  scroll->setWidget(_content);
  outer->addWidget(scroll);
  _rebuild();
}

// The guess in progress is left alone, so pegs already chosen survive a new state arriving from
// the server.
void LogikBoard::setParams(const GameBoardParams& params) {
  _params = params;
  _rebuild();
}

void LogikBoard::setSlot(int slot, int colour) {
  // Slots outside the guess and colours outside the palette are ignored, so _guess only ever
  // receives colours that logikColour knows.
  if (slot < 0 || slot >= _guess.size() || !logikColour(colour)) return;
  _guess[slot] = colour;
  _rebuild();
}

void LogikBoard::submitGuess() {
  QList<int> colours;
  for (const std::optional<int>& peg : _guess) {
    // One empty peg stops the whole submission and changes nothing. The button is disabled in that
    // case, but this method can also be called directly.
    if (!peg) return;
    colours << *peg;
  }
  const auto onMove = _params.onMove;
  // The pegs are emptied before the move goes out, so a second press while the answer is pending
  // finds an incomplete guess and sends nothing.
  _guess = QList<std::optional<int>>(LogikBoardState::kPegs);
  _rebuild();
  if (onMove) spawn(onMove(logikMoveText(colours)), QStringLiteral("LogikBoard.move"));
}

// Panel 0 holds the player's own guesses and panel 1 the opponent's, in the order _rebuild adds
// them; any other index gives an empty list.
QStringList LogikBoard::panelLines(int panel) const { return _lines.value(panel); }

void LogikBoard::_rebuild() {
  // takeAt hands the layout item to the caller, but deleting the item does not delete its widget.
  // The widget goes through deleteLater because this may run inside the submit button's own click
  // signal, and it is hidden at once so that it does not linger over the new content. Spacers have
  // no widget and are simply deleted.
  while (QLayoutItem* item = _layout->takeAt(0)) {
    if (QWidget* widget = item->widget()) {
      widget->hide();
      widget->deleteLater();
    }
    delete item;
  }
  // The old widgets are on their way out, so both pointers are cleared; they stay null when the
  // player may not act.
  _submit = nullptr;
  _row = nullptr;
  _lines.clear();
  if (_params.canAct) {
    // The peg row's callback can outlive the board, because a waiting pick keeps a copy of it, so
    // the board is reached through a guarded pointer.
    QPointer<LogikBoard> self(this);
    _row = new LogikPegRow(
        _guess, true,
        [self](int slot, int colour) {
          if (self) self->setSlot(slot, colour);
        },
        _content);
    _layout->addWidget(_row);
    _layout->addSpacing(8);
    _submit = new QPushButton(logikText("Odeslat hádanku", "Submit guess"), _content);
    _submit->setObjectName(QStringLiteral("logikSubmit"));
    _submit->setEnabled(std::all_of(_guess.cbegin(), _guess.cend(),
                                    [](const std::optional<int>& peg) { return peg.has_value(); }));
    connect(_submit, &QPushButton::clicked, this, [this] { submitGuess(); });
    _layout->addWidget(_submit, 0, Qt::AlignHCenter);
    _layout->addSpacing(20);
  }
  // Builds one panel and records its lines as text at the same time. Text that cannot be parsed
  // looks the same as a game without guesses: a single dash.
  const auto panel = [this](const QString& title, const std::optional<QString>& text) {
    const std::optional<LogikBoardState> state = LogikBoardState::parse(text);
    QStringList lines;
    auto* box = new QWidget(_content);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* heading = new QLabel(title, box);
    QFont font = heading->font();
    font.setPixelSize(14);
    font.setBold(true);
    heading->setFont(font);
    column->addWidget(heading);
    column->addSpacing(8);
    // Adds one line of pegs to the panel and its text to lines; feedback of 2 black and 1 white
    // appends " 2/1". The captures by reference hold because it is called only while the panel is
    // being built.
    const auto row = [&](const QList<int>& pegs, std::optional<std::pair<int, int>> feedback) {
      auto* line = new QWidget(box);
      auto* layout = new QHBoxLayout(line);
      layout->setContentsMargins(0, 4, 0, 4);
      layout->setSpacing(4);
      for (int peg : pegs) layout->addWidget(new LogikPegDot(peg, 28, line));
      layout->addSpacing(8);
      QString text = logikMoveText(pegs);
      if (feedback) {
        layout->addWidget(feedbackDots(feedback->first, feedback->second, line));
        text += QStringLiteral(" %1/%2").arg(feedback->first).arg(feedback->second);
      }
      layout->addStretch(1);
      column->addWidget(line);
      lines << text;
    };
    // A known secret goes above the guesses, set off by a divider and without feedback dots.
    if (state && state->secret) {
      row(*state->secret, std::nullopt);
      auto* divider = new QFrame(box);
      divider->setFrameShape(QFrame::HLine);
      column->addWidget(divider);
    }
    if (!state || state->guesses.isEmpty()) {
      auto* none = new QLabel(QStringLiteral("—"), box);
      none->setStyleSheet(
          QStringLiteral("color: %1;").arg(Theme::css(Theme::instance().colors().outline)));
      none->setContentsMargins(0, 8, 0, 8);
      column->addWidget(none);
      lines << QStringLiteral("—");
    } else {
      // The newest guess comes first. The index must be signed, or the test i >= 0 would never end
      // the loop.
      for (qsizetype i = state->guesses.size() - 1; i >= 0; --i) {
        const LogikGuess& guess = state->guesses[i];
        row(guess.guess, std::pair{guess.black, guess.white});
      }
    }
    _layout->addWidget(box);
    // The position in _lines is the panel number that panelLines takes, so the order of the two
    // calls below matters.
    _lines << lines;
  };
  panel(logikText("Moje tahy proti soupeři", "My guesses against opponent"),
        _params.session.sOpponentBoardState);
  _layout->addSpacing(20);
  panel(logikText("Soupeřovy tahy proti mně", "Opponent's guesses against me"),
        _params.session.sMyBoardState);
  // The stretch takes up spare height at the bottom, keeping the panels together at the top.
  _layout->addStretch(1);
}
