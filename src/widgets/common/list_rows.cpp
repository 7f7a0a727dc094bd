#include "widgets/common/list_rows.h"

#include <QEvent>
#include <QListView>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTimer>
#include <algorithm>

#include "widgets/common/growing_list_view.h"

namespace {

constexpr char kListRowsWatched[] = "orvikListRowsWatched";

// Lays the watched list out again after a change of its width; several changes in one pass of
// the event loop cost one layout.
class ListRowsWidthWatcher : public QObject {
 public:
  explicit ListRowsWidthWatcher(QListView* view) : QObject(view), _view(view) {
    view->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == _view && event->type() == QEvent::Resize) {
      const auto* resize = static_cast<const QResizeEvent*>(event);
      if (resize->oldSize().width() != resize->size().width() && !_pending) {
        _pending = true;
        QTimer::singleShot(0, this, [this] {
          _pending = false;
          if (_view) _view->doItemsLayout();
        });
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QPointer<QListView> _view;
  bool _pending = false;
};

const QAbstractItemView* listRowsViewOf(const QStyleOptionViewItem& option) {
  return qobject_cast<const QAbstractItemView*>(option.widget);
}

// Whether the view stretches every row to its viewport, so a hint need not give a width.
bool listRowsStretched(const QAbstractItemView* view) {
  if (qobject_cast<const GrowingListView*>(view)) return true;
  const auto* list = qobject_cast<const QListView*>(view);
  return list && list->viewMode() == QListView::ListMode &&
         list->flow() == QListView::TopToBottom && !list->isWrapping();
}

}  // namespace

int listRowWidth(const QStyleOptionViewItem& option) {
  const QAbstractItemView* view = listRowsViewOf(option);
  if (const auto* growing = qobject_cast<const GrowingListView*>(view)) return growing->rowWidth();
  if (!qobject_cast<const QListView*>(view)) return std::max(0, option.rect.width());
  return listRowWidth(static_cast<const QAbstractScrollArea*>(view));
}

int listRowWidth(const QAbstractScrollArea* view) {
  // The viewport as wide as it gets; a bar that is always on is already taken off.
  int width = view->maximumViewportSize().width();
  if (view->verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded &&
      !view->style()->pixelMetric(QStyle::PM_ScrollView_ScrollBarOverlap, nullptr,
                                  view->verticalScrollBar())) {
    width -=
        view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view->verticalScrollBar());
  }
  return std::max(0, width);
}

QSize listRowHint(const QStyleOptionViewItem& option, int height) {
  return {listRowsStretched(listRowsViewOf(option)) ? 0 : option.rect.width(), height};
}

void fitListRowsToViewport(QListView* view) {
  if (!view) return;
  view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  if (view->property(kListRowsWatched).toBool()) return;
  view->setProperty(kListRowsWatched, true);
  new ListRowsWidthWatcher(view);
}
