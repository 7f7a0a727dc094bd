#include "widgets/common/plain_text_growth.h"

#include <QAbstractTextDocumentLayout>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <algorithm>
#include <cmath>

namespace {

void fitHeight(QPlainTextEdit* edit, int maximumHeight) {
  // The plain-text layout measures its document in lines, wrapped ones counted.
  const double lines = std::max(1.0, edit->document()->documentLayout()->documentSize().height());
  const QMargins margins = edit->contentsMargins();
  const int height = int(std::ceil(lines * edit->fontMetrics().lineSpacing() +
                                   2 * edit->document()->documentMargin())) +
                     margins.top() + margins.bottom() + 2 * edit->frameWidth();
  edit->setFixedHeight(std::min(height, maximumHeight));
}

}  // namespace

void growWithText(QPlainTextEdit* edit, int maximumHeight) {
  edit->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  QObject::connect(edit->document()->documentLayout(),
                   &QAbstractTextDocumentLayout::documentSizeChanged, edit,
                   [edit, maximumHeight] { fitHeight(edit, maximumHeight); });
  fitHeight(edit, maximumHeight);
}
