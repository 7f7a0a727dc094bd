#include "widgets/common/themed_row_delegate.h"

#include <QAbstractItemView>
#include <QFocusEvent>
#include <QPainter>

#include "widgets/common/list_rows.h"
#include "widgets/common/theme.h"

namespace {

// Set on a list whose current row was last reached by the pointer.
const char* const kPointerFocus = "rowFocusByPointer";

// Watches how the list's current row was reached: a press of the pointer, or the keyboard (Tab
// into the list, a key in it).
class FocusOriginWatch : public QObject {
 public:
  static constexpr const char* kName = "focusOriginWatch";

  explicit FocusOriginWatch(QAbstractItemView* view) : QObject(view), _view(view) {
    setObjectName(QLatin1String(kName));
    view->installEventFilter(this);
    view->viewport()->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
      case QEvent::TouchBegin:
        setByPointer(true);
        break;
      case QEvent::KeyPress:
        setByPointer(false);
        break;
      case QEvent::FocusIn: {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
            reason == Qt::ShortcutFocusReason) {
          setByPointer(false);
        } else if (reason == Qt::MouseFocusReason) {
          setByPointer(true);
        }
        break;
      }
      default:
        break;
    }
    return false;
  }

 private:
  void setByPointer(bool pointer) {
    if (_view->property(kPointerFocus).toBool() == pointer) return;
    _view->setProperty(kPointerFocus, pointer);
    _view->viewport()->update();
  }

  QAbstractItemView* _view;
};

}  // namespace

ThemedRowDelegate::ThemedRowDelegate(int rowHeight, QObject* parent)
    : QStyledItemDelegate(parent), _rowHeight(rowHeight) {
  auto* view = qobject_cast<QAbstractItemView*>(parent);
  if (view && !view->findChild<QObject*>(QLatin1String(FocusOriginWatch::kName),
                                         Qt::FindDirectChildrenOnly)) {
    new FocusOriginWatch(view);
  }
}

void ThemedRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
  const ColorScheme& colors = Theme::instance().colors();
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  painter->fillRect(option.rect,
                    _tintsCards ? colors.surface : tinted(colors.surface, option, colors));
  const QRect content = option.rect.adjusted(kSidePadding, 0, -kSidePadding, 0);
  paintRow(painter, option, content, index, colors);
  painter->restore();
}

QColor ThemedRowDelegate::tinted(const QColor& fill, const QStyleOptionViewItem& option,
                                 const ColorScheme& colors) {
  QColor color = fill;
  if (option.state & QStyle::State_MouseOver) color = Theme::blend(color, colors.onSurface, 0.08);
  // The focus tint marks the row the keyboard is on; a row clicked keeps none once the pointer
  // has left it.
  const bool byPointer = option.widget && option.widget->property(kPointerFocus).toBool();
  if ((option.state & QStyle::State_HasFocus) && !byPointer) {
    color = Theme::blend(color, colors.onSurface, 0.12);
  }
  return color;
}

QSize ThemedRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  return listRowHint(option, _rowHeight);
}
