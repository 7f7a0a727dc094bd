/*
 * Lays out, paints and hit-tests a keyboard without a child widget per key. `_layout` turns the
 * rows and the widget's size into a rectangle per label in `_rects`; painting and mouse presses
 * both read that map, so a key is hit where it is drawn. Colours and the enabled state are asked
 * of `_look` again on every paint and press, so a changed letter state shows only after a repaint.
 * Presses on enabled keys leave through `_onKey`.
 */
#include "screens/games/words/word_keyboard.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

QList<QStringList> WordKeyboard::wordleRows() {
  return {QStringLiteral("Q W E R T Z U I O P").split(u' '),
          QStringLiteral("A S D F G H J K L").split(u' '),
          QStringLiteral("⏎ Y X C V B N M ⌫").split(u' ')};
}

QList<QStringList> WordKeyboard::hangmanRows() {
  return {QStringLiteral("Q W E R T Z U I O P").split(u' '),
          QStringLiteral("A S D F G H J K L").split(u' '),
          QStringLiteral("Y X C V B N M").split(u' ')};
}

WordKeyboard::WordKeyboard(QList<QStringList> rows, Sizing sizing, LookOf look,
                           std::function<void(const QString&)> onKey, QWidget* parent)
    : QWidget(parent),
      _rows(std::move(rows)),
      _sizing(sizing),
      _look(std::move(look)),
      _onKey(std::move(onKey)) {
  setObjectName(QStringLiteral("wordKeyboard"));
  QSizePolicy policy(QSizePolicy::Expanding,
                     sizing == Sizing::byWidth ? QSizePolicy::Fixed : QSizePolicy::Expanding);
  // With a fixed vertical policy the height comes from `heightForWidth`, which a parent layout
  // consults only when this flag is set.
  policy.setHeightForWidth(sizing == Sizing::byWidth);
  setSizePolicy(policy);
}

namespace {

// Hangman's key: a tenth of the width less its spacing, 1.2 times as high within 32 to 44.
std::pair<qreal, qreal> hangmanKeySize(qreal width) {
  // At 360 wide a key is 352 / 10 - 4 = 31.2 wide and 37.44 high; the floor of 8 keeps the width
  // positive in a very narrow widget.
  const qreal keyWidth = std::max(8.0, (width - 8) / 10 - 4);
  return {keyWidth, std::clamp(1.2 * keyWidth, 32.0, 44.0)};
}

}  // namespace

// Counts three rows whatever `_rows` holds: at 360 wide, 3 * 37.44 + 12 = 124.32, rounded up to
// 125 so the last row is not cut.
int WordKeyboard::heightForWidth(int width) const {
  const qreal keyHeight = hangmanKeySize(width).second;
  return int(std::ceil(3 * keyHeight + 3 * 4));
}

QRectF WordKeyboard::keyRect(const QString& label) const { return _rects.value(label); }

void WordKeyboard::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  _layout();
}

void WordKeyboard::_layout() {
  // Labels are the keys of this map, so they must be unique across the rows: a repeated one would
  // overwrite the first rectangle.
  _rects.clear();
  const qreal h = height();
  const qreal w = width();
  if (_sizing == Sizing::byWidth) {
    const auto [keyWidth, keyHeight] = hangmanKeySize(w);
    _keyHeight = keyHeight;
    qreal top = 0;
    for (const QStringList& row : _rows) {
      const qreal total = row.size() * (keyWidth + 4);
      qreal left = (w - total) / 2 + 2;
      for (const QString& label : row) {
        _rects.insert(label, QRectF(left, top, keyWidth, keyHeight));
        left += keyWidth + 4;
      }
      top += keyHeight + 4;
    }
    update();
    return;
  }
  // Keys grow with the area, no taller than 52 and narrow enough for ten in the widest row.
  qreal k = std::clamp(0.85 * h / 3, 20.0, 52.0);
  // Wordle's bottom row sets the 9.5: seven letters of 0.9k and two wide keys of 1.6k, margins
  // included. At 360 wide, k is at most 348 / 9.5 = 36.6. The inner max keeps the upper bound from
  // falling below 20, as std::clamp requires.
  k = std::clamp(k, 20.0, std::max(20.0, (w - 12) / 9.5));
  _keyHeight = k;
  const qreal gap = std::clamp(h / 3 - k, 2.0, 10.0);
  const qreal margin = 0.05 * k;
  qreal top = (h - 3 * (k + gap)) / 2 + gap / 2;
  for (const QStringList& row : _rows) {
    QList<qreal> widths;
    qreal total = 0;
    for (const QString& label : row) {
      const bool wide = label == u"⏎" || label == u"⌫";
      widths << (wide ? 1.5 * k : 0.8 * k);
      total += widths.last() + 2 * margin;
    }
    qreal left = (w - total) / 2;
    for (qsizetype i = 0; i < row.size(); ++i) {
      _rects.insert(row[i], QRectF(left + margin, top, widths[i], k));
      left += widths[i] + 2 * margin;
    }
    top += k + gap;
  }
  update();
}

void WordKeyboard::paintEvent(QPaintEvent*) {
  if (_rects.isEmpty()) _layout();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QFont font = this->font();
  font.setBold(true);
  font.setPixelSize(_sizing == Sizing::byWidth ? 16
                                               : int(std::clamp(0.35 * _keyHeight, 11.0, 15.0)));
  painter.setFont(font);
  for (const QStringList& row : _rows) {
    for (const QString& label : row) {
      const QRectF rect = _rects.value(label);
      const WordKeyLook look = _look(label);
      painter.setPen(Qt::NoPen);
      painter.setBrush(look.fill);
      painter.drawRoundedRect(rect, 4, 4);
      painter.setPen(look.text);
      painter.drawText(rect, Qt::AlignCenter, label);
    }
  }
}

void WordKeyboard::mousePressEvent(QMouseEvent* event) {
  for (auto it = _rects.cbegin(); it != _rects.cend(); ++it) {
    if (it.value().contains(event->position())) {
      // A press on a disabled key ends here without a call; only a press between the keys reaches
      // the base class.
      if (_look(it.key()).enabled) _onKey(it.key());
      return;
    }
  }
  QWidget::mousePressEvent(event);
}
