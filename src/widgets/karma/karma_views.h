#pragma once
// Small views the karma cards share: the status pill, a chip in one colour, and the line chart of a
// karma history.

#include <QLabel>
#include <QLayout>
#include <QList>
#include <QWidget>

#include "models/karma_models.h"
#include "widgets/common/flow_layout.h"

// The status label on a pill: an amber tint with deep orange text for a gold status, a raised grey
// with the variant ink otherwise, in the current scheme (painted again when it changes). Emits
// `clicked` on a click.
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
  void paintScheme();

  bool _gold;
};

// The karma cards' chips wrap instead of widening the card.
class KarmaWrapLayout : public FlowLayout {
 public:
  explicit KarmaWrapLayout(int spacing = 8, QWidget* parent = nullptr)
      : FlowLayout(parent, spacing) {}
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
