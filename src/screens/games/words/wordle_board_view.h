#pragma once
// Wordle's board: six rows of five tiles, the submitted guesses coloured by their marks, the row
// being typed outlined, the rest empty.

#include <QColor>
#include <QWidget>

#include "game_logic/arcade/wordle/wordle_logic.h"

// The fill of an evaluated tile or key.
QColor wordleStateColor(WordleLetterState state);

class WordleBoardView : public QWidget {
  Q_OBJECT
 public:
  explicit WordleBoardView(QWidget* parent = nullptr);
  // Not owned; null draws six empty rows.
  void setGame(const WordleGame* game);
  // The side of one tile at the current height.
  qreal tileSide() const;
  QSize sizeHint() const override { return {300, 330}; }
  QSize minimumSizeHint() const override { return {150, 130}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const WordleGame* _game = nullptr;
};
