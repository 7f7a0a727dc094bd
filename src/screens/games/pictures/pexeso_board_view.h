#pragma once
// The cards of a memory-pairs game: a grid of the variant's columns, 4 between cards, the grid's
// aspect kept and centred. A card turns about its upright axis when it flips; the back is a
// gradient with a question mark, the face the picture on white, faded with a green edge once
// matched. Pictures come through the shared picture cache.

#include <QHash>
#include <QImage>
#include <QSet>
#include <QWidget>
#include <functional>

#include "game_logic/arcade/pexeso/pexeso_logic.h"

class QVariantAnimation;

class PexesoBoardView : public QWidget {
  Q_OBJECT
 public:
  explicit PexesoBoardView(std::function<void(int)> onTap, QWidget* parent = nullptr);

  void setState(const PexesoState* state);
  // The card under the keyboard cursor.
  int cursor() const { return _cursor; }
  void moveCursor(int dx, int dy);
  QRectF cardRect(int index) const;
  // The flip position of the card with `id`: 0 back, 1 face.
  qreal flipOf(int id) const { return _flip.value(id, 0.0); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void _fetch(const QString& file);
  void _paintCard(QPainter& p, const PexesoCard& card, const QRectF& rect) const;
  std::function<void(int)> _onTap;
  PexesoState _state;
  bool _hasState = false;
  int _cursor = 0;
  QHash<int, qreal> _flip;
  QHash<int, QVariantAnimation*> _animations;
  QHash<QString, QImage> _images;
  QSet<QString> _failed;
  QSet<QString> _loading;
};
