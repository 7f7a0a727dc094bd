#pragma once
// The picture shown before an image game starts, with "Přelosovat" (a random picture of all, the
// current one not excluded) and "Vybrat obrázek" (a gallery, flat or by sections; empty sections
// show nothing). The caller owns the choice: the header only reports it through `onSelected`.
//
// The gallery is a bottom sheet over 60 % of the window that drags up to 90 %; its grids hold
// square cells at most 90 wide, 8 apart, as many to a row as the sheet's width takes. A list may
// hold a thousand pictures: a grid makes the cells of the rows in view and of a view's height
// around them, and more as they scroll in (a cell once made stays).

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <optional>

#include "services/arcade/label_image_service.h"

class ImageCache;
class NetworkImageView;
class QAbstractButton;

// One grid of the gallery: a square cell a picture, rows as long as the width allows, each cell
// made once its row comes near the part of the grid in view.
class ArcadePickerGrid : public QWidget {
  Q_OBJECT
 public:
  ArcadePickerGrid(QStringList files, QList<QUrl> urls, ImageCache* cache,
                   QWidget* parent = nullptr);
  // The columns and the cells' side for a grid `width` wide.
  static int columnsFor(int width);
  static int cellSizeFor(int width);
  // The pictures of the grid, and the cells made so far, in the pictures' order.
  qsizetype pictureCount() const { return _files.size(); }
  QList<QAbstractButton*> cells() const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The part of the grid its ancestors leave in view, in its own coordinates.
  QRect _areaInView() const;
  // Makes and places the cells of the rows in view and of a view's height above and below.
  void _makeCellsInView();
  void _watchScrolling();

  QStringList _files;
  QList<QUrl> _urls;
  ImageCache* _cache;
  QList<QAbstractButton*> _cells;  // one place per picture, null until made
  bool _watching = false;
};

class ArcadeImagePickerHeader : public QWidget {
  Q_OBJECT
 public:
  ArcadeImagePickerHeader(QString currentFile, QStringList allFiles,
                          std::function<QString(const QString&)> imageUrl,
                          std::function<void(const QString&)> onSelected,
                          std::optional<QList<LabelImageSection>> sections = std::nullopt,
                          QWidget* parent = nullptr);
  // Pictures load through this cache (the shared picture cache when never set).
  void setCache(ImageCache* cache);
  NetworkImageView* preview() const { return _preview; }

  void shuffle();
  // Opens the gallery; a picked file is reported when it closes.
  void pickFromGallery();

 private:
  void _recolour();
  QString _currentFile;
  QStringList _allFiles;
  std::function<QString(const QString&)> _imageUrl;
  std::function<void(const QString&)> _onSelected;
  std::optional<QList<LabelImageSection>> _sections;
  ImageCache* _cache = nullptr;
  NetworkImageView* _preview = nullptr;
};
