#pragma once
// The on-screen keyboards of the word games: QWERTZ rows of painted keys, each coloured by the
// game's state of its letter. Only taps and clicks type; the hardware keyboard is not read.

#include <QColor>
#include <QHash>
#include <QList>
#include <QRectF>
#include <QStringList>
#include <QWidget>
#include <functional>

struct WordKeyLook {
  QColor fill;
  QColor text = Qt::white;
  bool enabled = true;
};

class WordKeyboard : public QWidget {
  Q_OBJECT
 public:
  // Wordle's rows: the letters, then "⏎" first and "⌫" last in the bottom row.
  static QList<QStringList> wordleRows();
  // Hangman's rows: the 26 letters only.
  static QList<QStringList> hangmanRows();

  // Wordle's keys follow the area's height; hangman's are a tenth of the width each.
  enum class Sizing { byHeight, byWidth };

  using LookOf = std::function<WordKeyLook(const QString& label)>;
  WordKeyboard(QList<QStringList> rows, Sizing sizing, LookOf look,
               std::function<void(const QString&)> onKey, QWidget* parent = nullptr);
  // The height the keys want for a width (hangman's three rows).
  int heightForWidth(int width) const override;
  bool hasHeightForWidth() const override { return _sizing == Sizing::byWidth; }

  // Where a key is drawn (empty for a label not on the keyboard).
  QRectF keyRect(const QString& label) const;
  QSize sizeHint() const override { return {360, 150}; }
  QSize minimumSizeHint() const override { return {220, 90}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void _layout();
  QList<QStringList> _rows;
  Sizing _sizing;
  LookOf _look;
  std::function<void(const QString&)> _onKey;
  QHash<QString, QRectF> _rects;
  qreal _keyHeight = 0;
};
