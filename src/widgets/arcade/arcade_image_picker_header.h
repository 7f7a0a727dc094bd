#pragma once
// The picture shown before an image game starts, with "Přelosovat" (a random picture of all, the
// current one not excluded) and "Vybrat obrázek" (a gallery, flat or by sections; empty sections
// show nothing). The caller owns the choice: the header only reports it through `onSelected`.

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

#include "services/arcade/label_image_service.h"

class ImageCache;
class NetworkImageView;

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
