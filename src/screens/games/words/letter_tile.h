#pragma once
// A letter tile of the word games (anagram's pool and answer, word lottery's drawn letters): a
// 44 × 44 square, corner radius 8, with a 1.5 border in the primary colour and the letter bold at
// size 18. A filled tile (a letter in the answer) takes the primary colour; the others the primary
// container colour. Colours are read at paint time, so a scheme switch needs nothing.

#include <QAbstractButton>
#include <QPainter>
#include <QPainterPath>

#include "widgets/common/theme.h"

class LetterTile : public QAbstractButton {
 public:
  LetterTile(const QString& letter, bool filled, QWidget* parent = nullptr)
      : QAbstractButton(parent), _filled(filled) {
    setText(letter);
    setAccessibleName(letter);
    setFixedSize(44, 44);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
  }
  bool isFilled() const { return _filled; }

 protected:
  void paintEvent(QPaintEvent*) override {
    const ColorScheme& colors = Theme::instance().colors();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    painter.setPen(QPen(colors.primary, 1.5));
    painter.setBrush(_filled ? colors.primary : colors.primaryContainer);
    painter.drawRoundedRect(box, 8, 8);
    QFont font = this->font();
    font.setPixelSize(18);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(_filled ? colors.onPrimary : colors.onPrimaryContainer);
    painter.drawText(rect(), Qt::AlignCenter, text());
  }

 private:
  bool _filled;
};
