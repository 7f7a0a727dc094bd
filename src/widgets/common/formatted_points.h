#pragma once
// Camp points as "+1,50 b": formatPoints of the value, then a blank and the suffix when one is
// given, in the given font and in the colour getPointsColor gives the value.

#include <QFont>
#include <QLabel>
#include <QVariant>
#include <optional>

class FormattedPoints : public QLabel {
  Q_OBJECT
 public:
  // `points`: a number or a numeric text. `font`: the base style (its colour is always replaced).
  explicit FormattedPoints(QVariant points, std::optional<QString> suffix = std::nullopt,
                           std::optional<QFont> font = std::nullopt, QWidget* parent = nullptr);

  void setPoints(QVariant points);
  const QVariant& points() const { return _points; }

 private:
  void updateText();

  QVariant _points;
  std::optional<QString> _suffix;
};
