#include "widgets/common/plain_text_growth.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace {

void fitHeight(QPlainTextEdit* edit, int maximumHeight) {
  // The plain-text layout measures its document in lines, wrapped ones counted.
  const double lines = std::max(1.0, edit->document()->documentLayout()->documentSize().height());
  // What lies around the text (frame, padding of the style sheet, margins) as laid out now: the
  // style sheet's padding is known only once the field is polished.
  const int chrome = std::max(0, edit->height() - edit->viewport()->height());
  const int height = int(std::ceil(lines * edit->fontMetrics().lineSpacing() +
                                   2 * edit->document()->documentMargin())) +
                     chrome;
  const int fitted = std::min(height, maximumHeight);
  // Below the limit every line is in view: a scroll bar would only take room from the text.
  edit->setVerticalScrollBarPolicy(height > maximumHeight ? Qt::ScrollBarAsNeeded
                                                          : Qt::ScrollBarAlwaysOff);
  if (edit->height() != fitted || edit->minimumHeight() != fitted) edit->setFixedHeight(fitted);
}

// Fits the field again after what changes the room around its text: a new style or font, and
// the viewport's new size once the field was laid out.
class GrowthWatcher : public QObject {
 public:
  GrowthWatcher(QPlainTextEdit* edit, int maximumHeight)
      : QObject(edit), _edit(edit), _maximumHeight(maximumHeight) {
    edit->installEventFilter(this);
    edit->viewport()->installEventFilter(this);
  }

  void fitSoon() {
    if (_pending) return;
    _pending = true;
    QTimer::singleShot(0, this, [this] {
      _pending = false;
      if (_edit) fitHeight(_edit, _maximumHeight);
    });
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Polish:
      case QEvent::StyleChange:
      case QEvent::FontChange:
      case QEvent::Show:
        fitSoon();
        break;
      case QEvent::Resize:
        if (_edit && watched == _edit->viewport()) fitSoon();
        break;
      default:
        break;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QPointer<QPlainTextEdit> _edit;
  int _maximumHeight;
  bool _pending = false;
};

}  // namespace

void growWithText(QPlainTextEdit* edit, int maximumHeight) {
  auto* watcher = new GrowthWatcher(edit, maximumHeight);
  QObject::connect(edit->document()->documentLayout(),
                   &QAbstractTextDocumentLayout::documentSizeChanged, watcher,
                   [watcher] { watcher->fitSoon(); });
  fitHeight(edit, maximumHeight);
}
