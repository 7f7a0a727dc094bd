#pragma once
// A time as "před 5 min  (14:32)": the relative text in the main style, then two blanks (or a line
// break) and the absolute time in brackets in the secondary style.

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QLabel>
#include <optional>

class RelativeTime : public QLabel {
  Q_OBJECT
 public:
  struct Style {
    QFont font;
    std::optional<QColor> color;  // none: the label's own text colour (the theme's)
  };

  // Main: 14 px, weight 500. Secondary: 11 px, grey 500.
  static Style defaultMainStyle();
  static Style defaultSecondaryStyle();

  explicit RelativeTime(QDateTime time, std::optional<Style> mainStyle = std::nullopt,
                        std::optional<Style> secondaryStyle = std::nullopt, bool twoLines = false,
                        QWidget* parent = nullptr);

  void setTime(QDateTime time);
  const QDateTime& time() const { return _time; }
  // The shown text without styling.
  QString plainText() const;

 private:
  void updateText();

  QDateTime _time;
  Style _main;
  Style _secondary;
  bool _twoLines;
};
