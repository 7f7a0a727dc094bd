#include "app_navigator.h"

namespace {
// The navigator of the run. A QPointer so that a navigator gone with its window reads as none.
QPointer<AppNavigator> gNavigator;

// Set on a page when it leaves the stack: it may still exist until its deferred deletion, but code
// resuming after a wait must treat it as gone.
constexpr char kUnmounted[] = "_orvikUnmounted";
}  // namespace

AppNavigator::AppNavigator(QWidget* parent) : QStackedWidget(parent) {
  setObjectName(QStringLiteral("appNavigator"));
  gNavigator = this;
}

AppNavigator::~AppNavigator() {
  // Pages are children and die with the stack; mark them first so nothing resumes into them.
  for (const Page& page : std::as_const(_pages)) {
    if (page.widget) page.widget->setProperty(kUnmounted, true);
  }
}

AppNavigator* appNavigatorKey() { return gNavigator.data(); }

void AppNavigator::push(QWidget* page, const QString& location, const void* route) {
  if (!page) return;
  page->setProperty(kUnmounted, false);
  _pages.append(Page{page, location, route});
  addWidget(page);
  setCurrentWidget(page);
  emit pagesChanged();
}

bool AppNavigator::canPop() const { return _pages.size() > 1; }

bool AppNavigator::maybePop() {
  if (!canPop()) return false;
  const Page top = _pages.takeLast();
  setCurrentWidget(_pages.last().widget);
  _detach(top.widget);
  emit pagesChanged();
  return true;
}

void AppNavigator::setPages(const QList<Page>& pages) {
  QList<QWidget*> kept;
  for (const Page& page : pages) kept.append(page.widget);
  const QList<Page> old = std::exchange(_pages, pages);
  for (const Page& page : pages) {
    if (indexOf(page.widget) < 0) addWidget(page.widget);
    page.widget->setProperty(kUnmounted, false);
  }
  if (!_pages.isEmpty()) setCurrentWidget(_pages.last().widget);
  for (const Page& page : old) {
    if (!kept.contains(page.widget)) _detach(page.widget);
  }
  emit pagesChanged();
}

void AppNavigator::_detach(QWidget* page) {
  if (!page) return;
  page->setProperty(kUnmounted, true);
  removeWidget(page);
  page->hide();
  // Deferred: the page may be the one whose button started this navigation.
  page->deleteLater();
}

bool AppNavigator::isMounted(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    if (w->property(kUnmounted).toBool()) return false;
  }
  return widget != nullptr;
}
