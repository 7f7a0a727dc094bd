#pragma once
// Pull to refresh over a scrolling view (a QScrollArea, a QListView or any QAbstractScrollArea).
//
// When the view is scrolled to its top, dragging its content down with the mouse, or scrolling
// further up with the wheel or touchpad, pulls a round indicator down from the top edge; letting go
// past the threshold runs the refresh task with a spinning indicator until the task ends. One
// refresh at a time: a pull while one runs does nothing. `refresh()` starts the same from code.

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>

class QAbstractScrollArea;
class PullIndicator;

class PullToRefresh : public QWidget {
  Q_OBJECT
 public:
  using Refresh = std::function<QCoro::Task<void>()>;

  // Takes ownership of `view` and lays it out to fill this widget.
  explicit PullToRefresh(QAbstractScrollArea* view, QWidget* parent = nullptr);

  void setOnRefresh(Refresh refresh) { _refresh = std::move(refresh); }
  QAbstractScrollArea* view() const { return _view; }
  bool isRefreshing() const { return _refreshing; }
  // How far the indicator has been pulled (0 when idle).
  double pullDistance() const { return _pull; }
  static constexpr double kThreshold = 80.0;
  // Where the indicator's travel starts: below a header that lies over the top of the view.
  void setTopInset(int inset);

  // Runs the refresh (with the indicator) and waits for it; returns at once while one already runs.
  // An exception of the refresh task passes through, after the indicator has gone.
  QCoro::Task<void> refresh();

 signals:
  void refreshStarted();
  void refreshFinished();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  bool atTop() const;
  void setPull(double pull);
  void release();
  void placeIndicator();

  QAbstractScrollArea* _view;
  PullIndicator* _indicator;
  Refresh _refresh;
  bool _refreshing = false;
  bool _pressed = false;
  bool _pulling = false;
  double _pressY = 0;
  double _pull = 0;
  int _topInset = 0;
  QTimer _wheelSettle;
};
