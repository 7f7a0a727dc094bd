// The dashboard's banners, last-sync line, sign-out text and the content list's two layouts.

#include "widgets/dashboard/dashboard_cards.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"

namespace {

// Each row gives three flags and the strips expected from them. The second flag is `online`, so
// the offline strip belongs to false: {true, false, true} shows all three, while {false, true,
// false} shows none.
TEST(DashboardStatusBannersTest, StackUpdateOfflineSyncingInThatOrderOnlyAsNeeded) {
  auto* update = new QLabel(QStringLiteral("update"));
  DashboardStatusBanners banners(update);
  const struct {
    bool update, online, syncing;
    QStringList shown;
  } cases[] = {
      {false, true, false, {}},
      {true, false, true, {"update", "offline", "syncing"}},
      {false, false, true, {"offline", "syncing"}},
      {false, true, true, {"syncing"}},
      {true, true, false, {"update"}},
  };
  for (const auto& c : cases) {
    // One widget goes through the rows in turn, so strips must also disappear again: row two shows
    // three, row three drops the update and row four drops the offline strip.
    banners.setState(c.update, c.online, c.syncing, std::nullopt);
    EXPECT_EQ(banners.shownStrips(), c.shown);
    // With no strip to show, the whole widget must be hidden, not just empty.
    EXPECT_EQ(banners.isHidden(), c.shown.isEmpty());
  }
  // Without a message the syncing strip falls back to its general text; a message replaces that
  // text entirely.
  banners.setState(false, true, true, std::nullopt);
  EXPECT_EQ(banners.syncingText()->text(), QStringLiteral("Synchronizace dat..."));
  banners.setState(false, true, true, QStringLiteral("Stahování událostí"));
  EXPECT_EQ(banners.syncingText()->text(), QStringLiteral("Stahování událostí"));
}

// Whichever strip is needed first, the page stacks them update, offline, syncing from the top.
TEST(DashboardStatusBannersTest, AStripNeededLaterTakesItsPlaceInTheStack) {
  // The flag is passed as both `online` and `syncing`. True means online and syncing, so only the
  // syncing strip is needed at first; false means offline and idle, so only the offline one is.
  for (const bool syncingFirst : {true, false}) {
    SCOPED_TRACE(syncingFirst ? "syncing first" : "offline first");
    auto* update = new QLabel(QStringLiteral("update"));
    DashboardStatusBanners banners(update);
    banners.resize(400, 300);
    banners.setState(false, syncingFirst, syncingFirst, std::nullopt);
    banners.show();
    // The first strip is laid out before the others are asked for. Without this step all three
    // would arrive together and the late insertion would not be tested.
    QApplication::processEvents();
    banners.setState(true, false, true, std::nullopt);
    QApplication::processEvents();
    auto* offline = banners.findChild<QWidget*>(QStringLiteral("offlineBanner"));
    auto* syncing = banners.findChild<QWidget*>(QStringLiteral("syncingBanner"));
    ASSERT_NE(offline, nullptr);
    ASSERT_NE(syncing, nullptr);
    EXPECT_TRUE(update->isVisible() && offline->isVisible() && syncing->isVisible());
    // Tops are relative to the parent widget, so these comparisons count on the three strips
    // sharing one parent.
    EXPECT_LT(update->geometry().top(), offline->geometry().top());
    EXPECT_LT(offline->geometry().top(), syncing->geometry().top());
  }
}

// The line starts hidden and appears once a time is set. Day and month are written without leading
// zeros, hour and minute with them: 5 July, 9:03 becomes "5.7.2025 09:03".
TEST(DashboardLastSyncTextTest, NoTimeNoLineElseTheShortDate) {
  DashboardLastSyncText line;
  EXPECT_TRUE(line.isHidden());
  EXPECT_EQ(dashboardLastSyncText(std::nullopt), QString());
  line.setTime(QDateTime(QDate(2025, 7, 5), QTime(9, 3)));
  EXPECT_FALSE(line.isHidden());
  EXPECT_EQ(line.text(), QStringLiteral("Poslední synchronizace: 5.7.2025 09:03"));
}

// A count of 0 leaves the bare question; otherwise the warning goes in front of it, parted by a
// blank line.
TEST(DashboardLogoutTextTest, NamesTheQueuedChangesWhenThereAreAny) {
  EXPECT_EQ(dashboardLogoutMessage(0), QStringLiteral("Opravdu se chcete odhlásit?"));
  EXPECT_EQ(dashboardLogoutMessage(3),
            QStringLiteral("Máte 3 nevysynchronizovaných změn, které budou ztraceny.\n\n"
                           "Opravdu se chcete odhlásit?"));
}

// Lays the list out in a window of `size` and answers the names of its two columns.
QPair<QStringList, QStringList> columnsIn(QSize size, bool withStats) {
  // The window owns the layout and the list and dies on return, which is why names are handed back
  // and not widget pointers.
  QWidget window;
  window.resize(size);
  auto* layout = new QVBoxLayout(&window);
  auto* list = new DashboardContentList;
  layout->addWidget(list);
  const auto named = [](const char* name) {
    auto* w = new QLabel(QString::fromLatin1(name));
    w->setObjectName(QString::fromLatin1(name));
    return w;
  };
  // The list takes seven slots in a fixed order, and a null marks a part that is absent. Nulls
  // must not turn up in either column.
  list->setItems({withStats ? named("stats") : nullptr, named("quick"), nullptr, nullptr,
                  named("recent"), named("summary"), named("sync")});
  window.show();
  QApplication::processEvents();
  // The columns depend on the list's size, which is settled only once the window is shown and its
  // events have run.
  list->relayout();
  const auto names = [](const QList<QWidget*>& widgets) {
    QStringList out;
    for (auto* w : widgets) out << w->objectName();
    return out;
  };
  return {names(list->leftColumn()), names(list->rightColumn())};
}

// Width alone does not decide: 1280x800 splits into two columns, while 800x1280 stays single
// although it is far wider than the 480 of the phone window.
TEST(DashboardContentListTest, TwoColumnsOnlyInALandscapeTabletWindow) {
  EXPECT_EQ(columnsIn(QSize(1280, 800), true),
            (QPair<QStringList, QStringList>{{"stats", "quick"}, {"recent", "summary", "sync"}}));
  EXPECT_EQ(columnsIn(QSize(480, 820), true),
            (QPair<QStringList, QStringList>{{"stats", "quick", "recent", "summary", "sync"}, {}}));
  // A tablet held upright: one list.
  EXPECT_EQ(columnsIn(QSize(800, 1280), false).second, QStringList{});
  // No camper: the quick actions come first.
  EXPECT_EQ(columnsIn(QSize(480, 820), false).first.first(), QStringLiteral("quick"));
}

// The compact list is one column over the whole width (inset 16), with no empty column beside it;
// the wide one shares the row 5 to 6.
TEST(DashboardContentListTest, TheCompactListUsesTheWholeWidth) {
  for (const QSize size : {QSize(480, 820), QSize(1300, 800)}) {
    SCOPED_TRACE(size.width());
    QWidget window;
    window.resize(size);
    auto* layout = new QVBoxLayout(&window);
    // Without margins the list is as wide as the window, so the compact cards must measure 480 - 2
    // * 16 = 448.
    layout->setContentsMargins(0, 0, 0, 0);
    auto* list = new DashboardContentList;
    layout->addWidget(list);
    auto* quick = new QLabel(QStringLiteral("quick"));
    auto* recent = new QLabel(QStringLiteral("recent"));
    list->setItems({nullptr, quick, nullptr, nullptr, recent, nullptr, nullptr});
    window.show();
    QApplication::processEvents();
    list->relayout();
    // The new arrangement gets its geometry when pending layout events run, so widths are read
    // only after this.
    QApplication::processEvents();
    if (!list->isWide()) {
      EXPECT_EQ(quick->width(), size.width() - 32);
      EXPECT_EQ(recent->width(), size.width() - 32);
    } else {
      EXPECT_GT(recent->x(), quick->x() + quick->width());
      // 5 to 6 is about 0.833, so ratios from 0.783 to 0.883 pass, which leaves room for rounding
      // to whole pixels.
      EXPECT_NEAR(double(quick->width()) / recent->width(), 5.0 / 6.0, 0.05);
    }
  }
}

}  // namespace
