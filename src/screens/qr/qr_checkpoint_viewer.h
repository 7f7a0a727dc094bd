#pragma once
// The pictures of a game's checkpoints full screen on a black page, one at a time: stepped with
// the arrows over the picture or the left and right keys, each zoomable (0.5 to 5 times) and, once
// zoomed, pannable. A double click puts a zoomed picture back to its fitted view.

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <optional>

#include "widgets/common/fullscreen_image_page.h"

class QLabel;
class QStackedWidget;
class QToolButton;
class BackButton;

// One picture of the viewer: a double click resets only a picture zoomed beyond 1.01 times; a
// picture at its fitted size is not panned, so a sideways drag across it is a swipe to the next
// or the previous one.
class QrZoomablePage : public ZoomableImageView {
  Q_OBJECT
 public:
  static constexpr double kZoomedAbove = 1.01;
  // How far a drag must go sideways (and more than up or down) to count as a swipe.
  static constexpr double kSwipeDistance = 64.0;
  using ZoomableImageView::ZoomableImageView;
  bool isZoomed() const { return zoom() > kZoomedAbove; }

 signals:
  // +1: towards the next picture (dragged to the left); -1: towards the previous one.
  void swiped(int direction);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  std::optional<QPointF> _swipeFrom;
};

class QrCheckpointViewer : public QWidget {
  Q_OBJECT
 public:
  // `token` goes only with the pictures of the current server.
  QrCheckpointViewer(QStringList urls, int start, std::optional<QString> token,
                     QWidget* parent = nullptr);

  int currentIndex() const { return _current; }
  int count() const { return static_cast<int>(_pages.size()); }
  // "2 / 5"; empty for a single picture.
  QString title() const;
  QrZoomablePage* page(int index) const { return _pages.value(index); }
  QToolButton* previousArrow() const { return _prev; }
  QToolButton* nextArrow() const { return _next; }
  void next();
  void previous();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void _show(int index);
  void _placeArrows();

  QList<QrZoomablePage*> _pages;
  int _current = 0;
  BackButton* _back = nullptr;
  QLabel* _title = nullptr;
  QStackedWidget* _pager = nullptr;
  QToolButton* _prev = nullptr;
  QToolButton* _next = nullptr;
  // The step's slide while it runs.
  QPointer<QWidget> _slide;
};
