#pragma once
// Chips (compact, rounded buttons for filters and choices) and badges (small counters on icons and
// tabs).

#include <QAbstractButton>
#include <QWidget>
#include <optional>

#include "widgets/common/icons.h"

// A Material chip: 32 high, rounded 8, outlined; a checkable chip is a filter chip that fills with
// the secondary container and shows a check mark while selected.
class Chip : public QAbstractButton {
  Q_OBJECT
 public:
  explicit Chip(const QString& text = {}, QWidget* parent = nullptr);
  void setIcon(const QString& icon);  // a Material icon name; empty for none
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }
  QColor backgroundColor() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  QString _icon;
  bool _hovered = false;
};

// A badge: a pill in the error colour with a short text or a count; with neither it is a small dot.
class Badge : public QWidget {
  Q_OBJECT
 public:
  explicit Badge(QWidget* parent = nullptr);
  // The count as text; above `maxCount` it shows "<maxCount>+". Zero or less hides the badge.
  void setCount(int count, int maxCount = 999);
  void setText(const QString& text);
  QString text() const { return _text; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString _text;
};
