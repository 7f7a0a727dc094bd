#pragma once
// The server's pictures a game view shows, decoded, by file name: each fetched once through the
// shared picture cache. `changed` runs on the owner after every fetch that ends; one that fails
// leaves its file settled without a picture (the view draws its card empty). A fetch that ends
// after its owner is gone touches nothing.

#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <functional>

class PictureLoads {
 public:
  PictureLoads(QObject* owner, std::function<void()> changed);

  // Starts fetching `file` unless it is fetched, failed or on its way.
  void request(const QString& file);
  // The decoded picture, or null until it has arrived (or for one that failed).
  const QImage* image(const QString& file) const;
  bool isSettled(const QString& file) const;

 private:
  void _settle(const QString& file, const QImage& image);
  QPointer<QObject> _owner;
  std::function<void()> _changed;
  QHash<QString, QImage> _images;
  QSet<QString> _failed;
  QSet<QString> _loading;
};
