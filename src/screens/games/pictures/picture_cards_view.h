#pragma once
// Pictures of the server's sets on cards with a border of their own each (an answer's green or
// red, a candidate's frame), and a picture's silhouette. Both fetch through the shared picture
// cache; a picture that cannot be fetched leaves its card empty, still tappable.

#include <QColor>
#include <QHash>
#include <QImage>
#include <QSet>
#include <QStringList>
#include <QWidget>
#include <functional>

#include "screens/games/pictures/picture_loads.h"

// The picture black over every pixel that is not fully transparent (alpha kept), clear elsewhere:
// black painted in source-atop blending.
QImage pictureSilhouette(const QImage& picture);

// Fetches each picture once for a view and keeps it while the view lives.
class GamePictureStore {
 public:
  explicit GamePictureStore(QWidget* owner) : _loads(owner, [owner] { owner->update(); }) {}
  // The decoded picture, or a null image while it is fetched (it is then asked for) or failed.
  QImage get(const QString& file);
  bool isSettled(const QString& file) const { return _loads.isSettled(file); }

 private:
  PictureLoads _loads;
};

class PictureCardsView : public QWidget {
  Q_OBJECT
 public:
  struct Border {
    QColor color;
    qreal width = 1;
  };

  explicit PictureCardsView(std::function<void(int)> onTap, QWidget* parent = nullptr);

  // Cards row by row, `columns` across; square cards as large as the view allows, centred.
  void setCards(const QStringList& files, int columns);
  // The border of each card (missing ones: `defaultBorder`).
  void setBorders(const QHash<int, Border>& borders);
  void setDefaultBorder(const Border& border) { _defaultBorder = border; }
  // Cover (the picture fills the card, cut to it) or contain (fitted whole).
  void setCover(bool cover) { _cover = cover; }
  void setGap(qreal gap) { _gap = gap; }
  void setRadii(qreal card, qreal picture) {
    _cardRadius = card;
    _pictureRadius = picture;
  }
  const QStringList& files() const { return _files; }
  Border borderOf(int cell) const { return _borders.value(cell, _defaultBorder); }
  QRectF cardRect(int cell) const;
  bool isSettled(const QString& file) const { return _store.isSettled(file); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  std::function<void(int)> _onTap;
  GamePictureStore _store{this};
  QStringList _files;
  int _columns = 1;
  QHash<int, Border> _borders;
  Border _defaultBorder{QColor(0xE0, 0xE0, 0xE0), 1};
  bool _cover = true;
  qreal _gap = 8;
  qreal _cardRadius = 8;
  qreal _pictureRadius = 6;
};

// One picture as its black silhouette, fitted whole into the view on a light panel (so that the
// black shape reads on a dark theme too).
class PictureSilhouetteView : public QWidget {
  Q_OBJECT
 public:
  explicit PictureSilhouetteView(QWidget* parent = nullptr);
  void setFile(const QString& file);
  const QString& file() const { return _file; }
  bool isSettled() const { return _file.isEmpty() || _store.isSettled(_file); }
  // The silhouette as drawn (null before the picture has arrived).
  QImage silhouette();
  // Where the silhouette is drawn.
  QRectF shapeRect();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  GamePictureStore _store{this};
  QString _file;
  QString _silhouetteOf;
  QImage _silhouette;
};
