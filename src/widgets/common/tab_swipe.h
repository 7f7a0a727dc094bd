#pragma once
// The swipe of a tab view: a horizontal drag across the tabs' content shows the next tab (towards
// the start) or the one before (towards the end), as the narrow window's tab bar would. The drag is
// seen on the content and on everything inside it (lists, cards), also added later; a drag that
// starts up or down belongs to the content (it scrolls), and a press without a drag is a tap as
// before. A drag shorter than a fifth of the content's width (at least 48 px) changes nothing.
// The widget the press went to is told the press ended as soon as the drag is the swipe's (a
// release far outside it, which clicks nothing): a button is no longer drawn down, a slider lets
// its handle go.

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <functional>

#include "widgets/common/horizontal_swipe.h"

class QMouseEvent;
class QWidget;

class TabSwipe : public QObject {
  Q_OBJECT
 public:
  // `count` tabs in `area`; `current` gives the shown tab and `choose` shows another; the swipe
  // works only while `enabled` says so (the wide layout has no swipe).
  TabSwipe(QWidget* area, int count, std::function<int()> current, std::function<void(int)> choose,
           std::function<bool()> enabled = {});

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void watch(QObject* object);
  void endPressOf(QObject* receiver, const QMouseEvent& move);

  QPointer<QWidget> _area;
  int _count = 0;
  std::function<int()> _current;
  std::function<void(int)> _choose;
  std::function<bool()> _enabled;
  HorizontalSwipe _swipe;
  bool _endingPress = false;
};
