#pragma once
// The bar at the top of a page the navigator pushes: the back button (shown while the page lies on
// top of another one) and the page's title, a plain text in the title style, so that a name from
// the server is never read as markup. The page adds its own actions after the title.

#include <QMargins>

class QHBoxLayout;
class QLabel;
class QWidget;

struct PageTitleBar {
  QHBoxLayout* bar = nullptr;
  QLabel* title = nullptr;
};

// The bar with its back button and title, both children of `page`, `margins` around them; the
// caller adds `bar` to its layout. The usual margins leave less room at the end, where the page's
// actions bring their own padding.
PageTitleBar makePageTitleBar(QWidget* page, QMargins margins = {16, 12, 8, 4});
