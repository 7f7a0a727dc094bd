#pragma once
// The discovered elements as a grid of tiles (emoji over the Czech name, at most two lines). The
// columns follow the width: floor((W − 24 + s) ÷ (t + s)) for the tile width t and spacing s of
// the orientation, held within 4 to 6 in portrait and 4 to 14 in landscape. The selected tile is
// drawn in the primary container colour with a primary frame. A tap reports the tile's element.

#include <QWidget>
#include <functional>
#include <optional>

#include "game_logic/arcade/alchemy/alchemy_logic.h"

class AlchemyGridView : public QWidget {
  Q_OBJECT
 public:
  struct Metrics {
    int insetX, insetY, spacing, tileWidth, minColumns, maxColumns;
    double aspect;  // width ÷ height
    int emojiSize, gap, nameSize;
  };
  explicit AlchemyGridView(std::function<void(const QString&)> onTap, QWidget* parent = nullptr);

  void setElements(const QList<AlchemyElement>& elements, const std::optional<QString>& selected);
  // Landscape metrics; `shortSide` is the shorter side of the window.
  void setLandscape(bool landscape, int shortSide);
  static Metrics metricsFor(bool landscape, int shortSide);
  static int columnsFor(const Metrics& metrics, int width);
  int columns() const { return columnsFor(_metrics, width()); }
  QRectF tileRect(int index) const;
  const QList<AlchemyElement>& elements() const { return _elements; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override { return {360, heightForWidth(360)}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  std::function<void(const QString&)> _onTap;
  QList<AlchemyElement> _elements;
  std::optional<QString> _selected;
  Metrics _metrics = metricsFor(false, 0);
};
