#pragma once
// The drawn parts of the screen light and Morse tabs: the round torch button, the blinking symbol
// while sending, the large keying buttons, the decision tree of the letters, and the keys that key
// Morse by hand.

#include <QAbstractButton>
#include <QString>
#include <QWidget>

class QKeyEvent;

// What a key does on the receive panel.
enum class MorseKey { none, dot, dash, wordSpace };

// Space and 1 key a dot, Enter and 3 a dash, Shift, Tab and 2 a word space (the numeric keypad's
// keys alike); any other key is none.
MorseKey morseKeyOf(int key);

// The grey of the screen light at `brightness` (0.05 to 1): red, green and blue all round(b · 255).
int lightGreyLevel(double brightness);

// The 180 px round button of the torch tab: amber with a glow while lit.
class TorchButton : public QAbstractButton {
  Q_OBJECT
 public:
  explicit TorchButton(QWidget* parent = nullptr);
  void setLit(bool lit);
  bool lit() const { return _lit; }
  QSize sizeHint() const override { return {220, 220}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool _lit = false;
};

// The 60 px circle showing the symbol being sent, amber while the light is on.
class BlinkIndicator : public QWidget {
  Q_OBJECT
 public:
  explicit BlinkIndicator(QWidget* parent = nullptr);
  void show(const QString& symbol, bool lit);
  bool lit() const { return _lit; }
  QSize sizeHint() const override { return {84, 84}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString _symbol;
  bool _lit = false;
};

// A large keying button: a bold symbol above a hint, in its colour.
class MorseKeyButton : public QAbstractButton {
  Q_OBJECT
 public:
  MorseKeyButton(QString symbol, QString hint, bool dash, QWidget* parent = nullptr);
  QSize sizeHint() const override { return {160, 90}; }
  QSize minimumSizeHint() const override { return {80, 90}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString _symbol;
  QString _hint;
  bool _dash;
};

// The letters' tree, dots to the left and dashes to the right, with the path of the code keyed so
// far and its node marked.
class MorseTreeView : public QWidget {
  Q_OBJECT
 public:
  explicit MorseTreeView(QWidget* parent = nullptr);
  void setCode(const QString& code);
  QString code() const { return _code; }
  // The index in morse::treeNodes() of the node matching the code exactly, or -1.
  int currentNode() const;
  QSize sizeHint() const override { return {360, 280}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString _code;
};
