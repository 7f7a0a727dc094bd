// Breakpoints, the adaptive page and the collapsible header's geometry.

#include <gtest/gtest.h>

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "widget_test_support.h"
#include "widgets/common/adaptive_breakpoints.h"
#include "widgets/common/adaptive_page.h"
#include "widgets/common/collapsible_header_scaffold.h"
#include "widgets/common/theme.h"

namespace {

TEST(AdaptiveBreakpoints, ClassifiesWindows) {
  struct Case {
    QSizeF size;
    bool tablet, tabletOrLarger, desktop;
    double padding;
  };
  const Case cases[] = {
      {{800, 500}, false, false, false, 16}, {{1024, 500}, false, true, true, 32},
      {{700, 900}, true, true, false, 24},   {{599, 2000}, false, false, false, 16},
      {{600, 600}, true, true, false, 24},
  };
  for (const Case& c : cases) {
    const AdaptiveBreakpoints b(c.size);
    EXPECT_EQ(b.isTablet(), c.tablet) << c.size.width() << "x" << c.size.height();
    EXPECT_EQ(b.isTabletOrLarger(), c.tabletOrLarger) << c.size.width();
    EXPECT_EQ(b.isDesktopWidth(), c.desktop) << c.size.width();
    EXPECT_EQ(b.horizontalPadding(), c.padding) << c.size.width();
  }
  EXPECT_EQ(AdaptiveBreakpoints({600, 400}).arcadeLandscapePanelWidth(), 240);
  EXPECT_EQ(AdaptiveBreakpoints({900, 400}).arcadeLandscapePanelWidth(), 300);
  EXPECT_EQ(AdaptiveBreakpoints({1500, 400}).arcadeLandscapePanelWidth(), 360);
}

TEST(AdaptivePage, PadsByTheWindowAndCentresWithinTheMaximumWidth) {
  auto* child = new QLabel(QStringLiteral("x"));
  AdaptivePage page(child, AdaptivePage::kFormWidth);
  page.resize(1400, 300);
  page.show();
  QApplication::processEvents();
  EXPECT_EQ(page.effectivePadding(), QMargins(32, 0, 32, 0));
  EXPECT_EQ(child->width(), 840);
  EXPECT_EQ(child->x(), (1400 - 840) / 2);
  EXPECT_EQ(child->y(), 0);

  page.resize(500, 300);
  QApplication::processEvents();
  EXPECT_EQ(child->geometry(), QRect(16, 0, 500 - 32, 300));

  page.setPadding(QMargins(8, 4, 8, 4));
  page.resize(501, 300);
  QApplication::processEvents();
  EXPECT_EQ(child->geometry(), QRect(8, 4, 501 - 16, 292));
}

TEST(CollapsibleHeaderScaffold, TitlePaddingFollowsLeadingBackAndActions) {
  CollapsibleHeaderScaffold page(QStringLiteral("Titulek"), new QLabel(QStringLiteral("body")));
  EXPECT_EQ(page.titlePadding(), QMargins(16, 0, 16, 16)) << "first route, no leading view";
  page.setCanGoBack(true);
  EXPECT_EQ(page.titlePadding().left(), 64) << "pushed on top of another page";
  page.setCanGoBack(false);
  page.setLeading(new QToolButton());
  EXPECT_EQ(page.titlePadding().left(), 64);
  page.setActions({new QToolButton(), new QToolButton(), new QToolButton()});
  EXPECT_EQ(page.titlePadding().right(), 160);
  page.setTitleEndPadding(20);
  EXPECT_EQ(page.titlePadding().right(), 20);
}

// A header action wider than an icon button (a row of buttons, a count beside an icon) keeps its
// own room, collapsed and expanded; the title stops before the first action wherever it shares the
// toolbar row with them, and below that row it has the line up to 48 per action.
TEST(CollapsibleHeaderScaffold, WideActionsKeepTheirWidthAndTheTitleStopsBeforeThem) {
  auto* body = new QLabel(QStringLiteral("body"));
  body->setMinimumHeight(2000);
  const QString text = QStringLiteral("ORVIK - vedoucí Demo");
  CollapsibleHeaderScaffold page(text, body);
  auto* row = new QWidget;
  row->setFixedWidth(200);
  auto* icon = new QToolButton;
  page.setActions({row, icon});
  page.resize(480, 600);
  page.show();
  QApplication::processEvents();
  EXPECT_EQ(page.titlePadding().right(), 2 * 48 + 16) << "expanded, below the actions";
  EXPECT_EQ(page.titleLabel()->text(), text) << "a title with the line to itself is not cut";
  page.scrollArea()->verticalScrollBar()->setValue(400);
  EXPECT_EQ(page.titlePadding().right(), 200 + 48 + 16) << "collapsed into the toolbar row";
  for (int scrolled = 0; scrolled <= 60; scrolled += 2) {
    page.scrollArea()->verticalScrollBar()->setValue(scrolled);
    SCOPED_TRACE(scrolled);
    EXPECT_EQ(row->geometry(), QRect(480 - 4 - 48 - 200, 4, 200, 48));
    EXPECT_EQ(icon->geometry(), QRect(480 - 4 - 48, 4, 48, 48));
    const QRect title = page.titleLabel()->geometry();
    if (title.top() < row->geometry().bottom()) {
      EXPECT_LE(title.right(), row->geometry().left()) << "the title runs under an action";
    }
  }
  // A row that grows (a longer count) is placed again.
  row->setFixedWidth(240);
  QApplication::processEvents();
  EXPECT_EQ(row->geometry().left(), 480 - 4 - 48 - 240);
}

// The header's parts are shown whether they are handed over before the page is first shown or
// while it is up, and also when their maker had hidden them.
TEST(CollapsibleHeaderScaffold, PartsHandedOverBeforeOrAfterTheFirstShowingAreShown) {
  for (const bool shownFirst : {false, true}) {
    for (const bool hiddenByMaker : {false, true}) {
      SCOPED_TRACE(testing::Message()
                   << "page shown first " << shownFirst << ", part hidden " << hiddenByMaker);
      CollapsibleHeaderScaffold page(QStringLiteral("Titulek"), new QLabel(QStringLiteral("body")));
      page.resize(480, 600);
      if (shownFirst) page.show();
      auto* leading = new QToolButton;
      auto* action = new QToolButton;
      auto* fab = new QToolButton;
      if (hiddenByMaker) {
        for (QWidget* part : {static_cast<QWidget*>(leading), static_cast<QWidget*>(action),
                              static_cast<QWidget*>(fab)})
          part->hide();
      }
      page.setLeading(leading);
      page.setActions({action});
      page.setFloatingActionButton(fab);
      page.show();
      QApplication::processEvents();
      EXPECT_TRUE(leading->isVisible());
      EXPECT_TRUE(action->isVisible());
      EXPECT_TRUE(fab->isVisible());
    }
  }
}

TEST(CollapsibleHeaderScaffold, CollapsesToThePinnedToolbarAsTheBodyScrolls) {
  auto* body = new QLabel(QStringLiteral("body"));
  body->setMinimumHeight(2000);
  CollapsibleHeaderScaffold page(
      QStringLiteral("Velmi dlouhý titulek stránky, který se do řádku nevejde celý"), body);
  page.resize(400, 500);
  page.show();
  QApplication::processEvents();
  EXPECT_EQ(page.headerHeight(), 112);
  EXPECT_DOUBLE_EQ(page.titleScale(), 1.35);
  auto* bar = page.scrollArea()->verticalScrollBar();
  bar->setValue(28);
  EXPECT_EQ(page.headerHeight(), 84);
  bar->setValue(400);
  EXPECT_EQ(page.headerHeight(), 56);
  EXPECT_DOUBLE_EQ(page.titleScale(), 1.0);
  bar->setValue(0);
  EXPECT_EQ(page.headerHeight(), 112);
  // One line, cut with an ellipsis within the padding.
  QLabel* title = nullptr;
  for (auto* label : page.findChildren<QLabel*>()) {
    if (label != body) title = label;
  }
  ASSERT_NE(title, nullptr);
  EXPECT_TRUE(title->text().endsWith(QChar(0x2026)));
  EXPECT_LE(title->geometry().right(), 400 - 16);
}

// The start-up loads the expanded title's font while it waits for the keyring: a page first shown
// with its header expanded and a title that fits draws it in that very font.
TEST(CollapsibleHeaderScaffold, TheExpandedTitleIsInTheFontLoadedAhead) {
  CollapsibleHeaderScaffold page(QStringLiteral("ORVIK - vedoucí Demo"),
                                 new QLabel(QStringLiteral("body")));
  page.setActions({new QToolButton});
  page.resize(1100, 760);
  page.show();
  QApplication::processEvents();
  ASSERT_EQ(page.headerHeight(), CollapsibleHeaderScaffold::kExpandedHeight);
  EXPECT_EQ(page.titleLabel()->font(), CollapsibleHeaderScaffold::expandedTitleFont());
  EXPECT_EQ(page.titleLabel()->font().pixelSize(),
            int(std::round(Theme::font(TextStyle::TitleLarge).pixelSize() *
                           CollapsibleHeaderScaffold::kExpandedTitleScale)));
}

// At 480 px, with a back button and an action, an enlarged title that would not fit is drawn
// smaller rather than cut; one too long even at the collapsed size is still cut.
TEST(CollapsibleHeaderScaffold, ATitleShrinksToItsCollapsedSizeBeforeItIsCut) {
  for (const auto& [title, cut] :
       {std::pair{"Correspondence games", false},
        {"Korespondenční hry a jiné velmi dlouhé názvy stránek", true}}) {
    SCOPED_TRACE(title);
    CollapsibleHeaderScaffold page(QString::fromUtf8(title), new QLabel(QStringLiteral("body")));
    page.setCanGoBack(true);
    page.setActions({new QToolButton});
    page.resize(480, 600);
    page.show();
    QApplication::processEvents();
    EXPECT_EQ(page.titleLabel()->text().endsWith(QChar(0x2026)), cut)
        << page.titleLabel()->text().toStdString();
    const int collapsed = Theme::font(TextStyle::TitleLarge).pixelSize();
    EXPECT_GE(page.titleLabel()->font().pixelSize(), collapsed);
    // At its enlarged size it would not have fit: it was drawn smaller.
    EXPECT_LT(page.titleLabel()->font().pixelSize(),
              int(std::round(collapsed * CollapsibleHeaderScaffold::kExpandedTitleScale)));
  }
}

// The title's size is the one trying every size from the enlarged one down finds, for any room:
// none (a page not laid out yet), less than the collapsed size needs, and every width up to more
// than the enlarged size needs.
TEST(CollapsibleHeaderScaffold, AFittedTitleTakesTheLargestSizeThatFits) {
  const QFont expanded = CollapsibleHeaderScaffold::expandedTitleFont();
  const int collapsed = Theme::font(TextStyle::TitleLarge).pixelSize();
  for (const char* title : {"Correspondence games", "ORVIK - vedoucí Demo",
                            "Korespondenční hry a jiné velmi dlouhé názvy stránek", "Ý", ""}) {
    const QString text = QString::fromUtf8(title);
    SCOPED_TRACE(title);
    const int full = QFontMetrics(expanded).horizontalAdvance(text);
    for (int available = 0; available <= full + 7; available += 3) {
      QFont tried = expanded;
      while (tried.pixelSize() > collapsed &&
             QFontMetrics(tried).horizontalAdvance(text) > available) {
        tried.setPixelSize(tried.pixelSize() - 1);
      }
      const QFont fitted =
          CollapsibleHeaderScaffold::fittedTitleFont(expanded, collapsed, text, available);
      EXPECT_EQ(fitted.pixelSize(), tried.pixelSize()) << "room " << available;
      EXPECT_EQ(fitted.families(), expanded.families());
      EXPECT_EQ(fitted.weight(), expanded.weight());
    }
  }
}

// Scrolled to its end, the content's last tile lies above the floating button, not under it.
TEST(CollapsibleHeaderScaffold, TheLastTileScrollsClearOfTheFloatingButton) {
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  QLabel* last = nullptr;
  for (int i = 0; i < 12; ++i) {
    last = new QLabel(QStringLiteral("Dlaždice %1").arg(i));
    last->setMinimumHeight(80);
    column->addWidget(last);
  }
  CollapsibleHeaderScaffold page(QStringLiteral("Přehled"), body);
  auto* fab = new QToolButton;
  fab->setFixedSize(56, 56);
  page.setFloatingActionButton(fab);
  page.resize(480, 600);
  page.show();
  QApplication::processEvents();
  auto* bar = page.scrollArea()->verticalScrollBar();
  bar->setValue(bar->maximum());
  QApplication::processEvents();
  const QRect tile(last->mapTo(&page, QPoint()), last->size());
  EXPECT_FALSE(tile.intersects(fab->geometry()))
      << tile.bottom() << " reaches the button at " << fab->geometry().top();
}

// The type scale sets pixel sizes: scaling goes by them (a point size would be -1 and end as a
// 1-point font with a warning), a point-sized font by its point size, and a factor that is no
// positive number changes nothing.
TEST(ScaledFont, ScalesPixelAndPointSizedFontsWithoutWarnings) {
  static QStringList warnings;
  warnings.clear();
  const QtMessageHandler previous = qInstallMessageHandler(
      [](QtMsgType, const QMessageLogContext&, const QString& message) { warnings << message; });
  for (TextStyle style : {TextStyle::TitleLarge, TextStyle::LabelLarge, TextStyle::BodySmall}) {
    const QFont base = Theme::font(style);
    ASSERT_GT(base.pixelSize(), 0);
    for (double factor : {0.85, 0.9, 1.2, 1.6}) {
      const QFont scaled = scaledFont(base, factor);
      EXPECT_EQ(scaled.pixelSize(), int(std::lround(base.pixelSize() * factor)))
          << base.pixelSize() << " x " << factor;
      EXPECT_EQ(factor < 1, QFontMetricsF(scaled).height() < QFontMetricsF(base).height());
      EXPECT_EQ(scaled.weight(), base.weight());
    }
  }
  QFont points;
  points.setPointSizeF(10);
  EXPECT_DOUBLE_EQ(scaledFont(points, 1.3).pointSizeF(), 13);
  EXPECT_EQ(scaledFont(Theme::font(TextStyle::LabelSmall), 0.01).pixelSize(), 1);
  for (double factor : {0.0, -1.0, std::nan("")})
    EXPECT_EQ(scaledFont(Theme::font(TextStyle::TitleLarge), factor).pixelSize(), 22);
  qInstallMessageHandler(previous);
  EXPECT_TRUE(warnings.filter(QStringLiteral("Point size")).isEmpty())
      << warnings.join(u'\n').toStdString();
}

}  // namespace
