#pragma once
// Small views the karma cards share: the status pill, a chip in one colour, and the line chart of a
// karma history.

#include <QLabel>
#include <QLayout>
#include <QList>
#include <QWidget>

#include "models/karma_models.h"

// The status label on a pill: light amber with dark amber text for a gold status, light grey with
// dark grey text otherwise. Clickable when `onClick` is set.
class KarmaStatusBadge : public QLabel {
  Q_OBJECT
 public:
  explicit KarmaStatusBadge(const KarmaStatus& status, QWidget* parent = nullptr);
  bool isGold() const { return _gold; }

 signals:
  void clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool _gold;
};

// Lays its items out in rows, left to right, starting a new row when the next item would not fit
// the width: the karma cards' chips wrap instead of widening the card.
class KarmaWrapLayout : public QLayout {
 public:
  explicit KarmaWrapLayout(int spacing = 8, QWidget* parent = nullptr);
  ~KarmaWrapLayout() override;

  void addItem(QLayoutItem* item) override;
  int count() const override { return int(_items.size()); }
  QLayoutItem* itemAt(int index) const override { return _items.value(index); }
  QLayoutItem* takeAt(int index) override;
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return _place(QRect(0, 0, width, 0), false); }
  QSize sizeHint() const override { return minimumSize(); }
  QSize minimumSize() const override;
  void setGeometry(const QRect& rect) override;

 private:
  // Places the items within `rect` (when `apply`) and gives the height they take.
  int _place(const QRect& rect, bool apply) const;

  QList<QLayoutItem*> _items;
  int _gap;
};

// Removes every item of `layout` (nested layouts with their items); the widgets are deleted later,
// as they may be the sender of the event being handled.
void clearKarmaLayout(QLayout* layout);

// A text in `color` on a light tint of it with a border in it.
QLabel* makeKarmaColorChip(const QString& text, const QColor& color, QWidget* parent);

// The course of a karma: one point per entry at x = its position, joined by a straight line in the
// karma colour of the current karma, no dots, the area below filled with a tint of it. With axes:
// light horizontal grid lines and integer labels on the left side only; without: nothing else.
class KarmaLineChart : public QWidget {
  Q_OBJECT
 public:
  KarmaLineChart(const KarmaHistory& history, double currentKarma, bool withAxes,
                 QWidget* parent = nullptr);

  // The labels on the left side, bottom to top (each value cut to an integer); empty without axes.
  QStringList leftAxisLabels() const;
  bool hasVerticalGrid() const { return false; }
  QColor lineColor() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QList<double> _values;
  double _current;
  bool _withAxes;
  double _min = 0;
  double _max = 0;
};
