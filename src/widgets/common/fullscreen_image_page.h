#pragma once
// A server's picture alone on a black page: a black bar holding only the back arrow in white, the
// picture centred and fitted inside the rest, zoomable and pannable. While it loads a white
// progress ring stands in the middle; when it cannot be loaded, a large half-transparent white
// broken-image icon. The request comes made (buildMediaRequest), so the bearer header goes only
// to the current server.

#include <QPointF>
#include <QWidget>

#include "config/media_request.h"

class BackButton;
class NetworkImageView;
class ProgressRing;

// The picture fitted inside the view, zoomed between kMinZoom and kMaxZoom times: by the wheel,
// a pinch, or the keys "+", "-" and "0" (back to 1, as a double click). A zoomed picture is
// panned by dragging, never further than its edges.
class ZoomableImageView : public QWidget {
  Q_OBJECT
 public:
  static constexpr double kMinZoom = 0.5;
  static constexpr double kMaxZoom = 5.0;

  explicit ZoomableImageView(const MediaRequest& request, QWidget* parent = nullptr);

  double zoom() const { return _zoom; }
  // Clamped to kMinZoom … kMaxZoom; at 1 or less the picture is centred again.
  void setZoom(double zoom);
  QPointF pan() const { return _pan; }
  // Moves a zoomed picture by `delta`, kept within its edges.
  void panBy(QPointF delta);
  // "loading", "loaded" or "failed".
  QString state() const;
  const QImage& image() const;
  // The picture's place in the view now (empty until it is loaded).
  QRectF imageRect() const;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void _sync();
  void _clampPan();
  QSizeF _fitted() const;

  NetworkImageView* _loader = nullptr;
  ProgressRing* _ring = nullptr;
  double _zoom = 1.0;
  QPointF _pan;
  QPointF _dragFrom;
};

class FullScreenImagePage : public QWidget {
  Q_OBJECT
 public:
  explicit FullScreenImagePage(MediaRequest request, QWidget* parent = nullptr);

  const MediaRequest& request() const { return _request; }
  ZoomableImageView* imageView() const { return _view; }
  BackButton* backButton() const { return _back; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  MediaRequest _request;
  BackButton* _back = nullptr;
  ZoomableImageView* _view = nullptr;
};
