// The explorer map's small views: the area texts at the unit boundaries, the bar's collapsed and
// expanded forms (which items show, which react to taps, the region cut at " · ", the switch
// animated from the top), the banners' texts and actions.

#include "widgets/explorer/world_explorer_stats_bar.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVariantAnimation>

#include "providers/explorer/world_explorer_provider.h"
#include "support/wait_until.h"
#include "widgets/explorer/world_explorer_banners.h"
#include "widgets/explorer/world_explorer_stats_format.h"

using testing_support::waitFor;

namespace {

// The tap callbacks write through the caller's int pointers, so the counters must outlive any bar
// given this data. The tests declare them before the bar for that reason.
WorldExplorerStatsBarData barData(bool expanded, QString region, int* cellTaps, int* trackingTaps,
                                  int* toggles, bool tracking = true) {
  WorldExplorerStatsBarData data;
  data.cellCount = 42;
  data.cellsLabel = QStringLiteral("Buňky");
  data.onCellsTap = [cellTaps] { ++*cellTaps; };
  data.stepsLabel = QStringLiteral("Kroky");
  data.stepsValue = QStringLiteral("0");
  data.areaLabel = QStringLiteral("Plocha");
  // The value comes from the same formatter and cell area as the first test, so the expected
  // "631995 m²" is 42 cells of 15047.5 m².
  data.areaValue = formatWorldExplorerArea(42 * WorldExplorerProvider::kCellAreaKm2);
  data.isTracking = tracking;
  data.trackingLabel = QStringLiteral("Sledování");
  data.activeLabel = QStringLiteral("Aktivní");
  data.inactiveLabel = QStringLiteral("Neaktivní");
  data.onTrackingTap = [trackingTaps] { ++*trackingTaps; };
  data.regionLabel = QStringLiteral("Oblast");
  data.regionValue = std::move(region);
  data.expanded = expanded;
  data.onToggleExpanded = [toggles] { ++*toggles; };
  return data;
}

}  // namespace

// One cell is 15047.5 m², which the table shows rounded up to 15048. 66 cells make 993135 m² and
// stay in square metres, while 67 make 1008182.5 m² and are shown as 1.01 km².
TEST(WorldExplorerStatsFormat, AreaSwitchesUnitsAtOneSquareKilometre) {
  const struct {
    int cells;
    const char* text;
  } cases[] = {
      {0, "0 m²"}, {1, "15048 m²"}, {66, "993135 m²"}, {67, "1.01 km²"}, {1000, "15.05 km²"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(formatWorldExplorerArea(c.cells * WorldExplorerProvider::kCellAreaKm2),
              QString::fromUtf8(c.text))
        << c.cells;
  // The steps text takes no argument and is a fixed "0".
  EXPECT_EQ(formatWorldExplorerSteps(), QStringLiteral("0"));
}

TEST(WorldExplorerStatsBar, CollapsedFormShowsCompactItemsThatIgnoreTaps) {
  int cellTaps = 0, trackingTaps = 0, toggles = 0;
  WorldExplorerStatsBar bar;
  bar.resize(480, 120);
  // The region goes in whole as "Lhota · 12 %"; the cut is the bar's work, so the same data can
  // serve both forms.
  bar.setData(barData(false, QStringLiteral("Lhota · 12 %"), &cellTaps, &trackingTaps, &toggles));
  bar.show();
  // The steps value "0" is absent here, and the region keeps just the part before " · ".
  EXPECT_EQ(bar.collapsedTexts(),
            QStringList({"42", QString::fromUtf8("631995 m²"), "Aktivní", "Lhota"}));
  // A click on every compact item reaches no action.
  for (QWidget* item : bar.collapsedItems()) QTest::mouseClick(item, Qt::LeftButton);
  // The callbacks can only count upwards, so a sum of 0 proves that none of the three ran.
  EXPECT_EQ(cellTaps + trackingTaps + toggles, 0);
  // Two outcomes are accepted: expanded items that were not built, or items that exist but are
  // hidden.
  EXPECT_TRUE(bar.expandedItems().isEmpty() || !bar.expandedItems().first()->isVisible());

  // Without " · " the region stands whole; without a label the adapter hands "…".
  bar.setData(barData(false, QStringLiteral("Lhota"), &cellTaps, &trackingTaps, &toggles, false));
  // value() gives an empty string for a missing index, so a shorter list fails the comparison
  // instead of stopping the program as [] could.
  EXPECT_EQ(bar.collapsedTexts().value(2), QStringLiteral("Neaktivní"));
  EXPECT_EQ(bar.collapsedTexts().value(3), QStringLiteral("Lhota"));
  EXPECT_EQ(explorerStatsBarData(nullptr, std::nullopt, false, {}, {}).regionValue,
            QStringLiteral("…"));

  // The handle is the one place that toggles in this form. The count is exactly 1 because the
  // clicks on the items above added nothing.
  QTest::mouseClick(bar.handle(), Qt::LeftButton);
  EXPECT_EQ(toggles, 1);
}

TEST(WorldExplorerStatsBar, ExpandedFormTapsOnlyCellsAndTracking) {
  int cellTaps = 0, trackingTaps = 0, toggles = 0;
  WorldExplorerStatsBar bar;
  bar.resize(800, 140);
  bar.setData(barData(true, QStringLiteral("Lhota · 12 %"), &cellTaps, &trackingTaps, &toggles));
  bar.show();
  const QList<WorldExplorerStatItem*> items = bar.expandedItems();
  // An ASSERT, because the lines below index up to items[3].
  ASSERT_EQ(items.size(), 4);  // no steps item
  QStringList shown;
  for (WorldExplorerStatItem* item : items) shown << item->label() + u'=' + item->value();
  // Unlike the collapsed form, the expanded one keeps the region's full text with its percentage.
  EXPECT_EQ(shown, QStringList({"Buňky=42", QString::fromUtf8("Plocha=631995 m²"),
                                "Sledování=Aktivní", QString::fromUtf8("Oblast=Lhota · 12 %")}));
  // Active tracking has a colour of its own; the area has none set, which shows as an empty
  // optional.
  EXPECT_EQ(items[2]->valueColor(), worldExplorerActiveGreen());
  EXPECT_FALSE(items[1]->valueColor().has_value());
  // All four items are clicked, yet just two counters move, each by 1. The area and region items
  // report that they are not tappable.
  for (WorldExplorerStatItem* item : items) QTest::mouseClick(item, Qt::LeftButton);
  EXPECT_EQ(cellTaps, 1);
  EXPECT_EQ(trackingTaps, 1);
  EXPECT_FALSE(items[1]->isTappable());
  EXPECT_FALSE(items[3]->isTappable());

  // Switching to the collapsed form animates the height over 200 ms, easing out.
  const int expandedHeight = bar.sizeHint().height();
  // Going from expanded to collapsed data on a bar already shown is what starts the animation, so
  // the old height has to be read before this call.
  bar.setData(barData(false, QStringLiteral("Lhota"), &cellTaps, &trackingTaps, &toggles));
  QVariantAnimation* animation = bar.heightAnimation();
  EXPECT_EQ(animation->duration(), 200);
  EXPECT_EQ(animation->easingCurve().type(), QEasingCurve::OutCubic);
  EXPECT_EQ(animation->state(), QAbstractAnimation::Running);
  // The height is compared after the animation has stopped, so the smaller value is the final one
  // and not a step on the way.
  ASSERT_TRUE(waitFor([&] { return animation->state() == QAbstractAnimation::Stopped; }));
  EXPECT_LT(bar.sizeHint().height(), expandedHeight);
}

// The two close actions add different amounts to one counter: 1 for the warning and 10 for the
// peer banner. The final 11 therefore shows that each close button ran its own action once.
TEST(WorldExplorerBanners, CarryTheirTextsAndActions) {
  int closed = 0, acted = 0, retried = 0;
  WorldExplorerBackgroundGpsWarningBanner warning(
      QStringLiteral("GPS sleduje jen…"), QStringLiteral("Nastavit"), [&] { ++closed; },
      [&] { ++acted; });
  WorldExplorerPeerTrackingBanner peer(QStringLiteral("Hodinky právě zaznamenávají procházku."),
                                       [&] { closed += 10; });
  WorldExplorerPermissionError error(QStringLiteral("Přístup k poloze byl odepřen."),
                                     QStringLiteral("Zkusit znovu"), [&] { ++retried; });
  // Checked with ASSERT because the button is dereferenced next. The peer banner is made without
  // an action and gives a null button.
  ASSERT_NE(warning.actionButton(), nullptr);
  EXPECT_EQ(warning.actionButton()->text(), QStringLiteral("Nastavit"));
  EXPECT_EQ(peer.actionButton(), nullptr);
  EXPECT_EQ(peer.message(), QStringLiteral("Hodinky právě zaznamenávají procházku."));
  warning.actionButton()->click();
  warning.closeButton()->click();
  peer.closeButton()->click();
  error.retryButton()->click();
  EXPECT_EQ(acted, 1);
  EXPECT_EQ(closed, 11);
  EXPECT_EQ(retried, 1);
  EXPECT_NE(warning.background(), peer.background());
}
