#pragma once
// The blurred phases of one shown picture, worked out on a worker thread ahead of the moment they
// are shown: a phase of a large picture takes tens to hundreds of milliseconds to blur, which
// inside a paint froze the window at every phase and every resize.
//
// The view says which picture it shows, at what size in device pixels, and the blurs it will need
// in the order it needs them (the current phase first); a worker scales the picture once and
// blurs it by each in turn. Painting only asks for what is ready and never blurs.
//
// Until the phase asked for is ready the view gets a stand-in of the same blur or a stronger one,
// never the picture sharper than its phase: the same phase at the size shown before (after a
// resize), or else a preview blurred at a fraction of the size, which takes a millisecond, so the
// first blurred frame follows the decoded picture within a frame.
// A newer request (another picture, another size) makes a running job stop after the phase it is
// in, and what it finished is kept under the size it was worked out for, never the new one. The
// job holds its own copies: a cache destroyed while it runs (the page closed) only drops its
// result.

#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSize>
#include <QString>
#include <memory>

class PictureBlurCache : public QObject {
  Q_OBJECT
 public:
  explicit PictureBlurCache(QObject* parent = nullptr);
  ~PictureBlurCache() override;

  // `picture` (the decoded `file`) is to be shown at `pixels`, blurred by each of `sigmas` in
  // device pixels (0: sharp), in this order of need. The same request again changes nothing.
  void prepare(const QString& file, const QImage& picture, QSize pixels, QList<double> sigmas);
  // What to paint for `file` at `pixels` blurred by `sigma`: the phase itself once ready, or the
  // stand-in (another size, the preview; the painter scales it into place); null while neither is
  // there.
  QImage phase(const QString& file, QSize pixels, double sigma) const;
  // Whether the phase itself is ready.
  bool isReady(const QString& file, QSize pixels, double sigma) const;

  // Blurs worked out in full (σ > 0), in all and at one size.
  int blurCount() const { return _blurCount; }
  int blurCountAt(QSize pixels) const { return _blurCountBySize.value(_sizeKey(pixels)); }
  // Whether a job is still running for the latest request.
  bool isWorking() const { return _working; }

 signals:
  // An image arrived: what `phase` answers may have changed.
  void ready();

 private:
  struct Job;
  struct Key {
    QSize pixels;
    double sigma = 0;
    bool operator==(const Key& other) const {
      return pixels == other.pixels && sigma == other.sigma;
    }
  };
  friend size_t qHash(const Key& key, size_t seed) {
    return qHashMulti(seed, key.pixels.width(), key.pixels.height(), key.sigma);
  }
  static qint64 _sizeKey(QSize pixels) { return (qint64(pixels.width()) << 32) | pixels.height(); }
  void _arrived(quint64 generation, const QString& file, Key key, const QImage& image, bool full);

  QString _file;
  QSize _pixels;
  QList<double> _sigmas;
  std::shared_ptr<Job> _job;
  quint64 _generation = 0;
  QHash<Key, QImage> _images;       // the phases of `_file`, by the size they were worked out for
  QHash<double, QImage> _previews;  // the small previews of `_file`, by blur
  int _blurCount = 0;
  QHash<qint64, int> _blurCountBySize;
  bool _working = false;
};
