#pragma once
// A view of a picture from the network, through the shared disk cache.
//
// It shows a placeholder while the picture loads, then the picture (scaled to cover or to fit, with
// rounded corners when asked), or an error state when the download or the decoding failed. Request
// headers (such as the bearer token for the server's own pictures) go with the download; the caller
// decides which origins get them. Changing the source while a load runs drops the old load's
// result.

#include <QImage>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include "platform/image_cache/image_cache.h"
#include "utils/latest_request.h"

ORVIK_LATEST_REQUEST_WINS(kNetworkImageViewLoad, "NetworkImageView::load");

class NetworkImageView : public QWidget {
  Q_OBJECT
 public:
  enum class State { Empty, Loading, Loaded, Failed };
  Q_ENUM(State)
  enum class Fit { Cover, Contain };

  explicit NetworkImageView(QWidget* parent = nullptr);

  // Starts loading `url` (an empty URL shows the placeholder and loads nothing); only http and
  // https addresses load (ImageCache::fetch).
  void setSource(const QUrl& url, HttpHeaders headers = {});
  // The same load, ending when its picture (or its failure) is shown or a newer source took over.
  QCoro::Task<void> load(QUrl url, HttpHeaders headers = {});
  // Shows a picture file the user picked himself (ImageCache::readPickedFile), never an address
  // from an answer.
  void setPickedFile(const QString& path);
  QUrl source() const { return _url; }
  // The cache to load through; the application's shared cache when never set.
  void setCache(ImageCache* cache) { _cache = cache; }
  void setFit(Fit fit);
  void setCornerRadius(qreal radius);
  qreal cornerRadius() const { return _radius; }
  void setPreferredSize(QSize size);

  State state() const { return _state; }
  QString errorText() const { return _error; }
  const QImage& image() const { return _image; }

  QSize sizeHint() const override;

 signals:
  void stateChanged(NetworkImageView::State state);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QCoro::Task<void> loadPicked(QString path, LatestRequest::Ticket ticket);
  void showBytes(QByteArray bytes, QString error);
  void setState(State state);

  QUrl _url;
  QPointer<ImageCache> _cache;
  // A picture file and an address share it: the last source set is the one shown.
  LatestRequest _loads{kNetworkImageViewLoad};
  State _state = State::Empty;
  QString _error;
  QImage _image;
  Fit _fit = Fit::Cover;
  qreal _radius = 0;
  QSize _preferred{160, 120};
};
