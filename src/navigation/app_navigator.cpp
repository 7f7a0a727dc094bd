#include "navigation/app_navigator.h"

#include <QTimer>
#include <algorithm>

#include "navigation/page_result.h"
#include "widgets/common/back_button.h"
#include "widgets/common/mounted.h"

namespace {
// The navigator of the run. A QPointer so that a navigator gone with its window reads as none.
QPointer<AppNavigator> gNavigator;

// A page's answer to "may a back action close you?".
class PagePopGuard : public QObject {
 public:
  explicit PagePopGuard(QObject* page) : QObject(page) {}
  std::function<bool()> allowPop;
};

constexpr char kPopGuardName[] = "_orvikPopGuard";

PagePopGuard* popGuardOf(const QWidget* page) {
  return dynamic_cast<PagePopGuard*>(
      page->findChild<QObject*>(QLatin1String(kPopGuardName), Qt::FindDirectChildrenOnly));
}

}  // namespace

AppNavigator::AppNavigator(QWidget* parent) : QStackedWidget(parent) {
  setObjectName(QStringLiteral("appNavigator"));
  gNavigator = this;
}

AppNavigator::~AppNavigator() {
  // Pages are children and die with the stack; mark them first so nothing resumes into them. Their
  // deletion comes after this body, so nothing of theirs may call back into the navigator.
  for (const Page& page : std::as_const(_pages)) {
    if (!page.widget) continue;
    setMounted(page.widget, false);
    disconnect(page.widget, nullptr, this, nullptr);
  }
  // Whoever awaits a page still on the stack learns that it left without a result.
  for (const auto& outcome : std::as_const(_outcomes)) outcome->complete({});
}

void PageOutcome::complete(std::any result) {
  if (done) return;
  done = true;
  value = std::move(result);
  if (const std::coroutine_handle<> awaiting = std::exchange(waiting, {})) {
    // After the current event: the page is leaving (or the navigator ending) right now.
    QTimer::singleShot(0, [awaiting] { awaiting.resume(); });
  }
}

std::shared_ptr<PageOutcome> AppNavigator::outcomeOf(QWidget* page) {
  const bool onStack = std::any_of(_pages.cbegin(), _pages.cend(),
                                   [page](const Page& entry) { return entry.widget == page; });
  if (!page || !onStack) return nullptr;
  auto& outcome = _outcomes[page];
  if (!outcome) {
    outcome = std::make_shared<PageOutcome>();
    // A page deleted by other means than the stack still ends the wait.
    connect(page, &QObject::destroyed, this, [this, page] {
      if (const auto left = _outcomes.take(page)) left->complete({});
    });
  }
  return outcome;
}

AppNavigator* appNavigatorKey() { return gNavigator.data(); }

void AppNavigator::push(QWidget* page, const QString& location, const void* route) {
  if (!page) return;
  setMounted(page, true);
  _pages.append(Page{page, location, route});
  addWidget(page);
  setCurrentWidget(page);
  _updateBackControls();
  emit pagesChanged();
}

bool AppNavigator::canPop() const { return _pages.size() > 1; }

bool AppNavigator::maybePop() {
  if (!canPop()) return false;
  if (const auto* guard = popGuardOf(topPage())) {
    // A copy: the guard may replace itself or close the page.
    const std::function<bool()> allow = guard->allowPop;
    if (allow && !allow()) return false;
  }
  return popWith({});
}

void AppNavigator::setPopGuard(QWidget* page, std::function<bool()> allowPop) {
  if (!page) return;
  // Kept as a child of the page, so it goes with the page however the page goes.
  delete popGuardOf(page);
  if (!allowPop) return;
  auto* guard = new PagePopGuard(page);
  guard->setObjectName(QLatin1String(kPopGuardName));
  guard->allowPop = std::move(allowPop);
}

bool AppNavigator::popWith(std::any result) {
  if (!canPop()) return false;
  const Page top = _pages.takeLast();
  setCurrentWidget(_pages.last().widget);
  _detach(top.widget, std::move(result));
  _updateBackControls();
  emit pagesChanged();
  return true;
}

void AppNavigator::setPages(const QList<Page>& pages) {
  QList<QWidget*> kept;
  for (const Page& page : pages) kept.append(page.widget);
  const QList<Page> old = std::exchange(_pages, pages);
  for (const Page& page : pages) {
    if (indexOf(page.widget) < 0) addWidget(page.widget);
    setMounted(page.widget, true);
  }
  if (!_pages.isEmpty()) setCurrentWidget(_pages.last().widget);
  for (const Page& page : old) {
    if (!kept.contains(page.widget)) _detach(page.widget);
  }
  _updateBackControls();
  emit pagesChanged();
}

void AppNavigator::_updateBackControls() {
  for (qsizetype i = 0; i < _pages.size(); ++i) {
    QWidget* page = _pages[i].widget;
    if (!page) continue;
    for (BackButton* back : page->findChildren<BackButton*>()) {
      back->setCanGoBack(i > 0);
      connect(back, &BackButton::clicked, this, &AppNavigator::_backPressed, Qt::UniqueConnection);
    }
  }
}

void AppNavigator::_backPressed() {
  // Only the shown page's control pops; a control of a page further down does nothing.
  const auto* back = qobject_cast<const QWidget*>(sender());
  const QWidget* top = topPage();
  if (back && top && top->isAncestorOf(back)) maybePop();
}

void AppNavigator::_detach(QWidget* page, std::any result) {
  if (!page) return;
  if (const auto outcome = _outcomes.take(page)) outcome->complete(std::move(result));
  // Its wait has ended: the page's later deletion, which may come after the navigator's own end,
  // must not reach back into the navigator.
  disconnect(page, &QObject::destroyed, this, nullptr);
  setMounted(page, false);
  removeWidget(page);
  page->hide();
  // Deferred: the page may be the one whose button started this navigation.
  page->deleteLater();
}

bool AppNavigator::isMounted(const QWidget* widget) { return ::isMounted(widget); }
