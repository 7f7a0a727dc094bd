#pragma once
// The statistics bar at the bottom of the explorer map: explored cells, area, tracking state and
// the current region, in a collapsed form (one row of compact items that ignore taps) and an
// expanded form (stat items, the cells and tracking ones tappable). A tap on the handle strip at
// its top asks to switch; the height follows the new form over 200 ms, easing out, anchored at
// the top. The bar keeps no state of its own: every value is handed over by its creator.

#include <QAbstractButton>
#include <QColor>
#include <QWidget>
#include <functional>
#include <optional>

class QHBoxLayout;
class QLabel;
class QVariantAnimation;
class QStackedLayout;
class QVBoxLayout;

struct WorldExplorerStatsBarData {
  int cellCount = 0;
  QString cellsLabel;
  std::function<void()> onCellsTap;
  bool showSteps = false;
  QString stepsLabel, stepsValue;
  QString areaLabel, areaValue;
  bool isTracking = false;
  QString trackingLabel, activeLabel, inactiveLabel;
  std::function<void()> onTrackingTap;
  QString regionLabel, regionValue;
  bool expanded = true;
  std::function<void()> onToggleExpanded;
};

// The green of an active tracking state, readable on the bar in either scheme.
QColor worldExplorerActiveGreen();

// An icon over a bold value over a dimmed label; with a tap action a rounded tappable area.
class WorldExplorerStatItem : public QAbstractButton {
  Q_OBJECT
 public:
  WorldExplorerStatItem(QString icon, QString label, QString value,
                        std::optional<QColor> valueColor = std::nullopt,
                        std::function<void()> onTap = {}, QWidget* parent = nullptr);
  QString iconName() const { return _icon; }
  QString value() const;
  QString label() const;
  std::optional<QColor> valueColor() const { return _valueColor; }
  bool isTappable() const { return bool(_onTap); }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void applyColors();
  QString _icon;
  std::optional<QColor> _valueColor;
  std::function<void()> _onTap;
  QLabel* _iconLabel;
  QLabel* _valueLabel;
  QLabel* _labelLabel;
};

class WorldExplorerStatsBar : public QWidget {
  Q_OBJECT
 public:
  explicit WorldExplorerStatsBar(QWidget* parent = nullptr);

  void setData(WorldExplorerStatsBarData data);
  const WorldExplorerStatsBarData& data() const { return _data; }

  // The items of the form shown (the collapsed ones are plain widgets of an icon and a text).
  QList<WorldExplorerStatItem*> expandedItems() const;
  QList<QWidget*> collapsedItems() const;
  // The texts of the collapsed items, left to right.
  QStringList collapsedTexts() const;
  QWidget* handle() const { return _handle; }
  QVariantAnimation* heightAnimation() const { return _animation; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void rebuild();
  int formHeight(bool expanded) const;

  WorldExplorerStatsBarData _data;
  bool _shownExpanded = true;
  bool _first = true;
  QWidget* _handle;
  QWidget* _collapsed;
  QWidget* _expanded;
  QHBoxLayout* _collapsedRow;
  QHBoxLayout* _expandedRow;
  QWidget* _body;
  QVariantAnimation* _animation;
};

class WorldExplorerProvider;

// The map's filling of the bar from the state holder: the cell count, the explored area, the
// tracking state (a tap stops tracking while it runs and starts it otherwise) and the region,
// "…" while the map has no place label yet. Texts in the active language.
WorldExplorerStatsBarData explorerStatsBarData(WorldExplorerProvider* explorer,
                                               const std::optional<QString>& locationLabel,
                                               bool expanded, std::function<void()> onCellsTap,
                                               std::function<void()> onToggleExpanded);
