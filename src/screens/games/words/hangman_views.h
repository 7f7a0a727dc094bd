#pragma once
// Hangman's board: the gallows with one part of the figure per wrong letter, and the word as a
// row of letter boxes, blank until revealed (the missed ones red at the end).

#include <QWidget>

class HangmanGame;

class HangmanGallowsView : public QWidget {
  Q_OBJECT
 public:
  explicit HangmanGallowsView(QWidget* parent = nullptr);
  void setState(int wrongGuesses, bool lost);
  int wrongGuesses() const { return _wrong; }
  QSize sizeHint() const override { return {260, 200}; }
  QSize minimumSizeHint() const override { return {80, 60}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int _wrong = 0;
  bool _lost = false;
};

class HangmanWordView : public QWidget {
  Q_OBJECT
 public:
  explicit HangmanWordView(QWidget* parent = nullptr);
  // Not owned; null shows nothing.
  void setGame(const HangmanGame* game);
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override { return {300, 40}; }
  QSize minimumSizeHint() const override { return {60, 40}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int _perRow(int width) const;
  const HangmanGame* _game = nullptr;
};
