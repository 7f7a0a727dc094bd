#pragma once
// A grid of the server's pictures: columns × rows cells with a gap between them, the grid's aspect
// kept and centred, each cell a picture fitted whole on a rounded card. A cell may carry a tint
// (a flash) drawn over it, be marked, or show its picture turned by quarter turns. Pictures come
// through the shared picture cache; one that cannot be fetched leaves its card empty, still
// tappable.

#include <QColor>
#include <QHash>
#include <QImage>
#include <QSet>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

#include "screens/games/pictures/picture_loads.h"

class QPainter;

// `image` fitted whole into `box`, centred, turned clockwise by `quarterTurns` quarter turns.
void drawFittedPicture(QPainter& painter, const QRectF& box, const QImage& image,
                       int quarterTurns = 0);

class PictureGridView : public QWidget {
  Q_OBJECT
 public:
  explicit PictureGridView(std::function<void(int)> onTap, QWidget* parent = nullptr);

  // The cells, row by row; `columns` across (rows follow from the count unless given).
  void setCells(const QStringList& files, int columns, int rows = 0);
  void setTints(const QHash<int, QColor>& tints);
  // Marked cells: the picture faded, a green edge and a check in the middle.
  void setMarked(const QSet<int>& marked);
  // Clockwise quarter turns of cells' pictures (cells not named stand upright).
  void setQuarterTurns(const QHash<int, int>& turns);
  const QHash<int, int>& quarterTurns() const { return _turns; }
  const QHash<int, QColor>& tints() const { return _tints; }
  void setCornerRadius(qreal radius) { _radius = radius; }
  void setGap(qreal gap) { _gap = gap; }
  const QStringList& files() const { return _files; }
  QRectF cellRect(int cell) const;
  // Whether the picture of `file` has been fetched (or failed); for tests and render entries.
  bool isSettled(const QString& file) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  std::function<void(int)> _onTap;
  QStringList _files;
  int _columns = 1;
  int _rows = 1;
  qreal _gap = 6;
  qreal _radius = 8;
  QHash<int, QColor> _tints;
  QSet<int> _marked;
  QHash<int, int> _turns;
  PictureLoads _loads;
};
