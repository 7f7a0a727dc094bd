#include "screens/games/pictures/picture_blur_cache.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>
#include <algorithm>
#include <cmath>
#include <mutex>

#include "screens/games/pictures/picture_blur.h"

// What a job and its cache share: the blurs still to do, taken one at a time by the worker, and
// whether a newer request made the rest pointless.
struct PictureBlurCache::Job {
  std::mutex mutex;
  QList<double> todo;
  std::optional<double> inProgress;
  bool stale = false;
  bool finished = false;
};

namespace {

// How much smaller the preview of a blur is worked out: σ of at least four pixels at its size
// keeps it as smooth as the real one once scaled up.
int previewShrink(double sigma) { return std::max(1, int(std::floor(sigma / 4))); }

}  // namespace

PictureBlurCache::PictureBlurCache(QObject* parent) : QObject(parent) {}

PictureBlurCache::~PictureBlurCache() {
  if (_job) {
    std::lock_guard lock(_job->mutex);
    _job->stale = true;
  }
}

void PictureBlurCache::prepare(const QString& file, const QImage& picture, QSize pixels,
                               QList<double> sigmas) {
  if (file == _file && pixels == _pixels && sigmas == _sigmas) return;
  if (file != _file) {
    _images.clear();
    _previews.clear();
  }
  const bool sameShape = file == _file && pixels == _pixels;
  _file = file;
  _pixels = pixels;
  _sigmas = sigmas;
  QList<double> missing;
  for (double sigma : sigmas)
    if (!_images.contains(Key{pixels, sigma}) && !missing.contains(sigma)) missing << sigma;

  if (sameShape && _job) {
    // The same picture at the same size: the running job takes the new list, without the blur it
    // is working on.
    std::lock_guard lock(_job->mutex);
    if (!_job->finished) {
      if (_job->inProgress) missing.removeAll(*_job->inProgress);
      _job->todo = missing;
      return;
    }
  }
  if (_job) {
    std::lock_guard lock(_job->mutex);
    _job->stale = true;
  }
  _job.reset();
  _working = false;
  if (missing.isEmpty() || picture.isNull() || pixels.isEmpty()) return;

  const double first = missing.first();
  bool shownAlready = _previews.contains(first);
  for (auto it = _images.cbegin(); it != _images.cend() && !shownAlready; ++it)
    shownAlready = it.key().sigma == first;
  const std::optional<double> preview =
      first > 0 && !shownAlready && previewShrink(first) > 1 ? std::optional(first) : std::nullopt;

  auto job = std::make_shared<Job>();
  job->todo = missing;
  _job = job;
  _working = true;
  const quint64 generation = ++_generation;
  QPointer<PictureBlurCache> self(this);
  // Hands an image to the cache on the UI thread; one for a cache gone meanwhile is dropped.
  const auto deliver = [self, generation, file](Key key, QImage image, bool full) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, generation, file, key, image = std::move(image), full] {
          if (self) self->_arrived(generation, file, key, image, full);
        },
        Qt::QueuedConnection);
  };
  QThreadPool::globalInstance()->start([job, picture, pixels, preview, deliver] {
    if (preview) {
      const int shrink = previewShrink(*preview);
      const QSize small((pixels.width() + shrink - 1) / shrink,
                        (pixels.height() + shrink - 1) / shrink);
      deliver(
          Key{small, *preview},
          gaussianBlurred(picture.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
                          *preview / shrink),
          false);
    }
    const QImage scaled = picture.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    for (;;) {
      double sigma = 0;
      {
        std::lock_guard lock(job->mutex);
        job->inProgress.reset();
        if (job->stale || job->todo.isEmpty()) {
          job->finished = true;
          break;
        }
        sigma = job->todo.takeFirst();
        job->inProgress = sigma;
      }
      deliver(Key{pixels, sigma}, sigma > 0 ? gaussianBlurred(scaled, sigma) : scaled, true);
    }
    deliver(Key{}, QImage(), true);  // the end of the job
  });
}

void PictureBlurCache::_arrived(quint64 generation, const QString& file, Key key,
                                const QImage& image, bool full) {
  if (image.isNull()) {
    if (generation == _generation) _working = false;
    return;
  }
  if (file != _file) return;  // a picture no longer shown
  if (!full) {
    _previews.insert(key.sigma, image);
  } else {
    // Kept under the size it was worked out for, whichever size is asked for now.
    _images.insert(key, image);
    if (key.sigma > 0) {
      ++_blurCount;
      ++_blurCountBySize[_sizeKey(key.pixels)];
    }
    if (key.pixels == _pixels) {
      // The stand-ins of this blur are no longer needed.
      _previews.remove(key.sigma);
      for (auto it = _images.begin(); it != _images.end();) {
        if (it.key().sigma == key.sigma && it.key().pixels != key.pixels)
          it = _images.erase(it);
        else
          ++it;
      }
    }
  }
  emit ready();
}

bool PictureBlurCache::isReady(const QString& file, QSize pixels, double sigma) const {
  return file == _file && _images.contains(Key{pixels, sigma});
}

QImage PictureBlurCache::phase(const QString& file, QSize pixels, double sigma) const {
  if (file != _file) return {};
  if (const auto exact = _images.constFind(Key{pixels, sigma}); exact != _images.constEnd())
    return *exact;
  // A stand-in: the least blurred image at least as blurred as asked, at any size, then the
  // previews; never a sharper one, which would show the picture before its phase.
  const QImage* best = nullptr;
  double bestSigma = 0;
  for (auto it = _images.cbegin(); it != _images.cend(); ++it) {
    if (it.key().sigma < sigma) continue;
    if (!best || it.key().sigma < bestSigma) {
      best = &it.value();
      bestSigma = it.key().sigma;
    }
  }
  if (best) return *best;
  for (auto it = _previews.cbegin(); it != _previews.cend(); ++it) {
    if (it.key() < sigma) continue;
    if (!best || it.key() < bestSigma) {
      best = &it.value();
      bestSigma = it.key();
    }
  }
  return best ? *best : QImage();
}
