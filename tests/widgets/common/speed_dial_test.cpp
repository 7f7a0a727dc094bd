// The speed dial in the page frame: it opens upwards in full the first time as every other, keeps
// its corner, labels every entry beside its button (only the button reacts), and retitles itself
// on a switch of language.

#include "widgets/common/speed_dial.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "l10n/app_localizations.h"
#include "widget_test_support.h"
#include "widgets/common/collapsible_header_scaffold.h"

namespace {

// Builds a 480 by 700 page with a two-entry speed dial as its floating button, then checks where
// the parts land and which clicks count. Each test makes its own SpeedDialPage, drives the dial by
// clicks or setOpen, and mostly leaves the check of the open layout to expectShownInFull. The
// entries' callbacks only raise firstRuns and secondRuns, which a test reads afterwards. The
// language outlives a page, so the destructor puts it back to Czech for whatever runs next.
struct SpeedDialPage {
  SpeedDialPage() {
    auto* body = new QLabel(QStringLiteral("body"));
    body->setMinimumHeight(1500);
    page = std::make_unique<CollapsibleHeaderScaffold>(QStringLiteral("Stránka"), body);
    dial = new SpeedDial([](bool open) {
      return open ? AppLocalizations::pair(QStringLiteral("Zavřít"), QStringLiteral("Close"))
                  : AppLocalizations::pair(QStringLiteral("Přidat"), QStringLiteral("Add"));
    });
    first = dial->addEntry(
        QStringLiteral("first"), QStringLiteral("event_note"), QColor(0x4c, 0xaf, 0x50),
        [] {
          return AppLocalizations::pair(QStringLiteral("Přidat dlouhou událost"),
                                        QStringLiteral("Add an event"));
        },
        [this] { ++firstRuns; });
    second = dial->addEntry(
        QStringLiteral("second"), QStringLiteral("person_add"), QColor(0x21, 0x96, 0xf3),
        [] { return AppLocalizations::pair(QStringLiteral("Táborník"), QStringLiteral("Camper")); },
        [this] { ++secondRuns; });
    // The owner of the dial does the toggling: without this connection a click on the main button
    // would leave isOpen() as it was.
    QObject::connect(dial, &SpeedDial::mainClicked, dial,
                     [this] { dial->setOpen(!dial->isOpen()); });
    page->setFloatingActionButton(dial);
    page->resize(480, 700);
    page->show();
    // EXPECT, since googletest's ASSERT macros return from the function and cannot be used in a
    // constructor.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(page.get()));
  }
  ~SpeedDialPage() { AppLocalizations::setLocale(QStringLiteral("cs")); }

  // The widget's rectangle in the page.
  QRect inPage(const QWidget* w) const { return QRect(w->mapTo(page.get(), QPoint()), w->size()); }

  // Everything the open dial shows lies inside the dial and the page, each label whole.
  void expectShownInFull() const {
    // Relative to the dial's parent, whereas inPage maps to the page; comparing the two below
    // needs both origins to coincide.
    const QRect dialRect = dial->geometry();
    EXPECT_TRUE(page->rect().contains(dialRect)) << "dial out of the page";
    // QRect's bottomRight is the last pixel inside, hence the extra 1: with a 16 pixel margin the
    // corner is (463, 683), closed or open.
    EXPECT_EQ(dialRect.bottomRight(), QPoint(480 - 16 - 1, 700 - 16 - 1)) << "kept its corner";
    for (const QAbstractButton* entry : {first, second}) {
      const QLabel* label = dial->entryLabel(entry);
      // A failed ASSERT leaves only this helper; the calling test goes on.
      ASSERT_NE(label, nullptr);
      EXPECT_TRUE(label->isVisible() && entry->isVisible());
      EXPECT_FALSE(label->text().isEmpty());
      EXPECT_TRUE(dialRect.contains(inPage(label))) << label->text().toStdString();
      EXPECT_TRUE(dialRect.contains(inPage(entry)));
      EXPECT_GE(label->width(), label->sizeHint().width()) << "label cut";
      // Measured from the font as well, so that a size hint too small for the text cannot hide a
      // cut label.
      EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()));
      EXPECT_LE(inPage(label).right() + 12, inPage(entry).left()) << "label beside its button";
    }
    // The second entry is the one next to the main button, with at least 15 free pixels between
    // them.
    EXPECT_LT(inPage(second).bottom(), inPage(dial->mainButton()).top() - 15);
  }

  std::unique_ptr<CollapsibleHeaderScaffold> page;
  SpeedDial* dial = nullptr;
  QAbstractButton* first = nullptr;
  QAbstractButton* second = nullptr;
  int firstRuns = 0;
  int secondRuns = 0;
};

TEST(SpeedDial, OpensInFullTheFirstTimeAndKeepsItsCorner) {
  SpeedDialPage p;
  // Closed, the dial is just its 56 pixel button, at (408, 628).
  EXPECT_EQ(p.dial->geometry(), QRect(480 - 16 - 56, 700 - 16 - 56, 56, 56));
  EXPECT_EQ(p.dial->mainButton()->accessibleName(), QStringLiteral("Přidat"));
  QTest::mouseClick(p.dial->mainButton(), Qt::LeftButton);
  ASSERT_TRUE(p.dial->isOpen());
  // No event loop turn in between: the first frame after the click shows the whole column.
  p.expectShownInFull();
  EXPECT_EQ(p.dial->mainButton()->accessibleName(), QStringLiteral("Zavřít"));
  // The turn is animated, so it is waited for, unlike the layout, which must be right at once.
  ASSERT_TRUE(widget_test::waitFor([&] { return p.dial->turn() == 45; }));

  QTest::mouseClick(p.dial->mainButton(), Qt::LeftButton);
  EXPECT_FALSE(p.first->isVisible());
  EXPECT_EQ(p.dial->geometry(), QRect(480 - 16 - 56, 700 - 16 - 56, 56, 56));
  ASSERT_TRUE(widget_test::waitFor([&] { return p.dial->turn() == 0; }));

  // A hidden entry takes no room; shown again it is laid out in full.
  p.dial->setEntryShown(p.first, false);
  // The first entry was hidden while the dial was closed; opening must not bring it back.
  p.dial->setOpen(true);
  EXPECT_FALSE(p.first->isVisible());
  EXPECT_TRUE(p.second->isVisible());
  // Shown while the dial is already open, so the column has to grow without another setOpen.
  p.dial->setEntryShown(p.first, true);
  p.expectShownInFull();
}

TEST(SpeedDial, OnlyTheButtonOfAnEntryReacts) {
  SpeedDialPage p;
  p.dial->setOpen(true);
  QTest::mouseClick(p.dial->entryLabel(p.first), Qt::LeftButton);
  EXPECT_EQ(p.firstRuns, 0);
  QTest::mouseClick(p.first, Qt::LeftButton);
  QTest::mouseClick(p.second, Qt::LeftButton);
  EXPECT_EQ(p.firstRuns, 1);
  EXPECT_EQ(p.secondRuns, 1);
  EXPECT_EQ(p.first->accessibleName(), QStringLiteral("Přidat dlouhou událost"));
}

TEST(SpeedDial, RetitlesOnASwitchOfLanguageAndStaysWhole) {
  SpeedDialPage p;
  p.dial->setOpen(true);
  AppLocalizations::setLocale(QStringLiteral("en"));
  // The new texts may arrive only with later events. Once the first label has changed, the others
  // are read without waiting.
  ASSERT_TRUE(widget_test::waitFor(
      [&] { return p.dial->entryLabel(p.first)->text() == QStringLiteral("Add an event"); }));
  EXPECT_EQ(p.dial->entryLabel(p.second)->text(), QStringLiteral("Camper"));
  EXPECT_EQ(p.second->accessibleName(), QStringLiteral("Camper"));
  EXPECT_EQ(p.dial->mainButton()->accessibleName(), QStringLiteral("Close"));
  p.expectShownInFull();
}

}  // namespace
