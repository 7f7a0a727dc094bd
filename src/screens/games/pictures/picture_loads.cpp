/*
 * Fetches pictures in coroutines and keeps each outcome by file name. A name waits in _loading
 * until _settle moves it to _images or _failed, and then the owner is told.
 */
#include "screens/games/pictures/picture_loads.h"

#include <QCoro/QCoroTask>
#include <QUrl>

#include "platform/image_cache/image_cache.h"
#include "services/arcade/label_image_service.h"
#include "utils/spawn.h"

namespace {

// The owner and file are taken by value because the coroutine outlives the call that started it.
QCoro::Task<void> fetchPicture(QPointer<QObject> owner, QString file,
                               std::function<void(const QImage&)> done) {
  const QImage image = co_await LabelImageService::fetchImage(file);
  if (owner) done(image);
}

}  // namespace

PictureLoads::PictureLoads(QObject* owner, std::function<void()> changed)
    : _owner(owner), _changed(std::move(changed)) {}

void PictureLoads::request(const QString& file) {
  if (_images.contains(file) || _failed.contains(file) || _loading.contains(file)) return;
  _loading.insert(file);
  // The loads live inside their owner, so a living owner means they live too.
  spawn(fetchPicture(_owner, file, [this, file](const QImage& image) { _settle(file, image); }),
        QStringLiteral("PictureLoads.fetch"), ErrorKind::caught);
}

// The pointer leads into the hash, so use it at once: a later insert may move the images.
const QImage* PictureLoads::image(const QString& file) const {
  const auto it = _images.constFind(file);
  return it == _images.constEnd() ? nullptr : &*it;
}

bool PictureLoads::isSettled(const QString& file) const {
  return _images.contains(file) || _failed.contains(file);
}

void PictureLoads::_settle(const QString& file, const QImage& image) {
  _loading.remove(file);
  if (image.isNull())
    _failed.insert(file);
  else
    _images.insert(file, image);
  // Called last, so a callback that asks about this file already finds it settled.
  if (_changed) _changed();
}
