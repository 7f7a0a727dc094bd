#pragma once
// The picture shown before an image game starts, with "Přelosovat" (a random picture of all, the
// current one not excluded) and "Vybrat obrázek" (a gallery, flat or by sections; empty sections
// show nothing). The caller owns the choice: the header only reports it through `onSelected`.
//
// The gallery is a bottom sheet over 60 % of the window that drags up to 90 %; its grids hold
// square cells at most 90 wide, 8 apart, as many to a row as the sheet's width takes.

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

// One grid of the gallery: a square cell a picture, rows as long as the width allows.
class ArcadePickerGrid : public QWidget {
  Q_OBJECT
 public:
  ArcadePickerGrid(const QStringList& files, const QList<QUrl>& urls, ImageCache* cache,
                   QWidget* parent = nullptr);
  // The columns and the cells' side for a grid `width` wide.
  static int columnsFor(int width);
  static int cellSizeFor(int width);
  const QList<QAbstractButton*>& cells() const { return _cells; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QList<QAbstractButton*> _cells;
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
