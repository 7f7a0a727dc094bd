#pragma once
// The equipment items' pictures: the thumbnails the lists' delegates paint (the group's cards, the
// barcode search's items, the attachments) and the item card's main photo. Every picture is
// requested through buildMediaRequest, so the bearer header goes only to the current server, and
// loaded through the shared image cache.

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <optional>

#include <QCoro/QCoroTask>

#include "config/media_request.h"
#include "utils/latest_request.h"

class QAbstractItemView;
class QPainter;
class ProgressRing;
struct ColorScheme;

// The square sizes of the thumbnails: the group's cards, the barcode search's item rows and the
// attachments' rows.
inline constexpr int kEquipmentCardThumbnail = 52;
inline constexpr int kEquipmentSearchThumbnail = 48;
inline constexpr int kEquipmentAttachmentThumbnail = 56;

// The thumbnails of one list, by media path, for its delegate to paint. Nothing is requested
// until the token is known (setToken, with or without a token); a picture then loads the first
// time it is asked for, and the list repaints when it arrives. While any loads, the list repaints
// now and then, so a spinner turns.
class EquipmentThumbnails : public QObject {
  Q_OBJECT
 public:
  enum class State { waiting, loading, loaded, failed };

  explicit EquipmentThumbnails(QAbstractItemView* view);

  // The token of the user now (none: requests without the header). A changed token loads the
  // failed pictures again.
  void setToken(std::optional<QString> token);
  bool tokenKnown() const { return _tokenKnown; }
  // The request of `path`: the picture at the current server with the bearer header.
  MediaRequest requestFor(const QString& path) const;

  // The state of `path`'s picture, starting its load when the token is known and it was never
  // asked for. An empty or refused path is failed.
  State state(const QString& path) const;
  // The picture of a loaded `path`, or a null image.
  QImage image(const QString& path) const;
  // Turns of the spinner, for painting it.
  int spinnerPhase() const { return _phase; }
  // A load's answer for the picture `key` (none: it failed).
  void deliver(const QString& key, std::optional<QImage> image);

 signals:
  void changed();

 private:
  QPointer<QAbstractItemView> _view;
  std::optional<QString> _token;
  bool _tokenKnown = false;
  mutable QHash<QString, QImage> _images;
  mutable QSet<QString> _loading;
  mutable QSet<QString> _failed;
  QTimer _spin;
  int _phase = 0;
};

// Paints `image` cropped to fill `box`, its corners rounded by `radius`.
void paintEquipmentThumbnail(QPainter& painter, const QRectF& box, const QImage& image,
                             qreal radius);
// A small turning arc in the middle of `box`, in `color`, at `phase` (turns of the spinner).
void paintEquipmentSpinner(QPainter& painter, const QRectF& box, const QColor& color, int phase);

ORVIK_LATEST_REQUEST_WINS(kEquipmentMainPhotoLoad, "EquipmentMainPhoto::load");

// The item card's main photo: as wide as the card and at most 300 high, the picture fitted inside.
// Before the token is known and while the picture loads, an area 120 high with a progress ring;
// when it fails, an area 80 high with a grey broken-image icon. Once the token is known it can be
// clicked (or pressed with Enter or Space) to open the picture full size.
class EquipmentMainPhoto : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kMaxHeight = 300;
  static constexpr int kLoadingHeight = 120;
  static constexpr int kFailedHeight = 80;

  explicit EquipmentMainPhoto(QString path, QWidget* parent = nullptr);

  // Starts the load with the token (none: without the header).
  void setToken(std::optional<QString> token);
  const QString& path() const { return _path; }
  // "waiting", "loading", "loaded" or "failed".
  QString state() const;
  const MediaRequest& request() const { return _request; }
  // The photo's load for a request made (setToken makes it from the path), ending when its picture
  // or its failure is shown or a newer load took over.
  QCoro::Task<void> load(MediaRequest request);

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 signals:
  void opened();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void _setState(int state);
  QRectF _pictureRect() const;

  QString _path;
  MediaRequest _request;
  int _state = 0;  // 0 waiting, 1 loading, 2 loaded, 3 failed
  QImage _image;
  LatestRequest _loads{kEquipmentMainPhotoLoad};
  ProgressRing* _ring = nullptr;
};
