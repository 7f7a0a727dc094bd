/*
 * Assembles a title row for a page; the title's stretch of 1 takes the spare width, which pushes
 * widgets added later to the far end.
 */
#include "widgets/common/page_title_bar.h"

#include <QHBoxLayout>
#include <QLabel>

#include "widgets/common/back_button.h"
#include "widgets/common/theme.h"

PageTitleBar makePageTitleBar(QWidget* page, QMargins margins) {
  PageTitleBar made;
  made.bar = new QHBoxLayout;
  made.bar->setContentsMargins(margins);
  made.bar->addWidget(new BackButton(page));
  made.title = new QLabel(page);
  made.title->setTextFormat(Qt::PlainText);
  made.title->setFont(Theme::font(TextStyle::TitleLarge));
  made.bar->addWidget(made.title, 1);
  return made;
}
