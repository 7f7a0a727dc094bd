#pragma once
// Small views the reaction games share: a value over its caption (the counters above a board),
// with the caption in both languages and redrawn on a switch of language or scheme.

#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;

// Colours a label's text (the application's style sheet sets every label's colour, so a palette
// would not show).
void setReactionLabelColor(QLabel* label, const QColor& color);
// The green of a good value (points, a finished target), deep enough to read on either scheme.
QColor reactionGreen();

class ReactionInfoChip : public QWidget {
  Q_OBJECT
 public:
  ReactionInfoChip(QString czech, QString english, int valuePixels, QWidget* parent = nullptr);
  // The value, in the text colour or `color`.
  void setValue(const QString& text, std::optional<QColor> color = std::nullopt);
  QLabel* valueLabel() const { return _value; }
  QLabel* captionLabel() const { return _caption; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void _restyle();
  QString _czech;
  QString _english;
  std::optional<QColor> _color;
  QLabel* _value;
  QLabel* _caption;
};

// A game's view that tells its game of a language switch, for texts the game shows outside it
// (the status line under the title).
class ReactionGameView : public QWidget {
  Q_OBJECT
 public:
  explicit ReactionGameView(std::function<void()> onLanguageChange, QWidget* parent = nullptr)
      : QWidget(parent), _onLanguageChange(std::move(onLanguageChange)) {}

 protected:
  void changeEvent(QEvent* event) override;

 private:
  std::function<void()> _onLanguageChange;
};
