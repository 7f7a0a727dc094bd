#pragma once
// Small views the reaction games share: a value over its caption (the counters above a board),
// with the caption in both languages and redrawn on a switch of language or scheme.

#include <QColor>
#include <QString>
#include <QWidget>
#include <optional>

class QLabel;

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
