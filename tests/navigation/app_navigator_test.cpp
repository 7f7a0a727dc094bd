// What the navigator does for its pages beyond stacking them: the back control of every page that
// lies on another, and a pushed page awaited until it leaves, with the value it popped with.

#include <gtest/gtest.h>

#include <QTimer>
#include <functional>
#include <optional>
#include <vector>

#include "navigation/app_navigator.h"
#include "navigation/page_result.h"
#include "support/run_task.h"
#include "widgets/common/back_button.h"
#include "widgets/common/collapsible_header_scaffold.h"

namespace {

using testing_support::runTask;

QWidget* pageWithBack(const char* name) {
  auto* page = new QWidget;
  page->setObjectName(QString::fromLatin1(name));
  new BackButton(page);
  return page;
}

BackButton* backOf(QWidget* page) { return page->findChild<BackButton*>(); }

TEST(AppNavigatorTest, EveryStackedPageButTheFirstShowsABackControlThatPopsIt) {
  AppNavigator navigator;
  QWidget* first = pageWithBack("first");
  auto* framed = new CollapsibleHeaderScaffold(QStringLiteral("Second"), new QWidget);
  navigator.push(first);
  navigator.push(framed);
  EXPECT_FALSE(backOf(first)->canGoBack());
  EXPECT_TRUE(backOf(framed)->canGoBack());
  EXPECT_EQ(framed->titlePadding().left(), 64) << "the header makes room for its back control";

  backOf(first)->click();  // the control of a page below the shown one does nothing
  EXPECT_EQ(navigator.pages().size(), 2);
  backOf(framed)->click();
  ASSERT_EQ(navigator.pages().size(), 1);
  EXPECT_EQ(navigator.topPage(), first);

  QWidget* replacing = pageWithBack("replacing");
  navigator.setPages({{first, {}}, {replacing, {}}});
  EXPECT_TRUE(backOf(replacing)->canGoBack());
  navigator.setPages({{replacing, {}}});
  EXPECT_FALSE(backOf(replacing)->canGoBack());
}

TEST(AppNavigatorTest, APushedPageIsAwaitedUntilItLeavesWithTheValueItPoppedWith) {
  AppNavigator navigator;
  navigator.push(new QWidget);
  struct Case {
    const char* how;
    std::function<void()> leave;
    std::optional<int> expected;
  };
  const std::vector<Case> cases = {
      {"popped with a value", [&] { navigator.popWith(7); }, 7},
      {"popped with a value of another type", [&] { navigator.popWith(QStringLiteral("7")); },
       std::nullopt},
      {"its back control", [&] { backOf(navigator.topPage())->click(); }, std::nullopt},
      {"Escape's pop", [&] { navigator.maybePop(); }, std::nullopt},
      {"a new stack", [&] { navigator.setPages({navigator.pages().first()}); }, std::nullopt},
  };
  for (const Case& c : cases) {
    QTimer::singleShot(0, &navigator, c.leave);
    EXPECT_EQ(runTask(pushForResult<int>(&navigator, pageWithBack(c.how))), c.expected) << c.how;
    EXPECT_EQ(navigator.pages().size(), 1) << c.how;
  }
}

TEST(AppNavigatorTest, AnAwaitedPageEndsTheWaitWhenTheNavigatorGoesAway) {
  auto* navigator = new AppNavigator;
  navigator->push(new QWidget);
  QTimer::singleShot(0, [navigator] { delete navigator; });
  EXPECT_EQ(runTask(pushForResult<int>(navigator, pageWithBack("page"))), std::nullopt);
}

TEST(AppNavigatorTest, ANavigatorEndingRightAfterAPopOfAnAwaitedPageIsLeftAlone) {
  auto* navigator = new AppNavigator;
  navigator->push(new QWidget);
  // The popped page's deletion is deferred; the navigator goes first (ASan watches).
  QTimer::singleShot(0, [navigator] {
    navigator->maybePop();
    delete navigator;
  });
  EXPECT_EQ(runTask(pushForResult<int>(navigator, pageWithBack("page"))), std::nullopt);
}

TEST(AppNavigatorTest, APageMayRefuseABackPopButNotItsOwnResult) {
  AppNavigator navigator;
  navigator.push(new QWidget);
  QWidget* page = pageWithBack("guarded");
  navigator.push(page);
  int asked = 0;
  bool allow = false;
  navigator.setPopGuard(page, [&] {
    ++asked;
    return allow;
  });
  EXPECT_FALSE(navigator.maybePop());
  backOf(page)->click();
  EXPECT_EQ(navigator.topPage(), page);
  EXPECT_EQ(asked, 2);
  EXPECT_TRUE(navigator.popWith(7));  // the page leaving by itself is not asked
  EXPECT_EQ(asked, 2);

  // The guard went with its page: the next page is popped without asking.
  navigator.push(pageWithBack("next"));
  EXPECT_TRUE(navigator.maybePop());
  EXPECT_EQ(asked, 2);
}

}  // namespace
