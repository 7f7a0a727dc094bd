// The flow layout: items keep their sizes and start a new line when the next would pass the
// width; the height it asks for a width is the height its lines take there.

#include "widgets/common/flow_layout.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QSet>
#include <QWidget>

namespace {

TEST(FlowLayout, WrapsItemsOntoAsManyLinesAsTheWidthNeeds) {
  struct Case {
    int width;
    int lines;
  };
  // Five items 100 wide with gaps of 6: 524 on one line, 206 for two side by side.
  const Case cases[] = {{600, 1}, {524, 1}, {523, 2}, {320, 2}, {311, 3}, {206, 3}, {205, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    QWidget host;
    auto* flow = new FlowLayout(&host, 6);
    QList<QWidget*> items;
    for (int i = 0; i < 5; ++i) {
      auto* item = new QWidget(&host);
      item->setFixedSize(100, 30);
      flow->addWidget(item);
      items << item;
    }
    const int height = flow->heightForWidth(c.width);
    EXPECT_EQ(height, c.lines * 30 + (c.lines - 1) * 6);
    host.resize(c.width, height);
    flow->setGeometry(QRect(0, 0, c.width, height));
    QSet<int> tops;
    for (QWidget* item : items) {
      tops.insert(item->y());
      EXPECT_LE(item->geometry().right(), c.width - 1);
      EXPECT_LE(item->geometry().bottom(), height - 1);
      EXPECT_EQ(item->size(), QSize(100, 30));
    }
    EXPECT_EQ(tops.size(), c.lines);
    // Reading order: left to right, then down.
    for (int i = 1; i < items.size(); ++i) {
      const bool sameLine = items[i]->y() == items[i - 1]->y();
      EXPECT_TRUE(sameLine ? items[i]->x() > items[i - 1]->x() : items[i]->y() > items[i - 1]->y());
    }
  }
}

TEST(FlowLayout, HiddenItemsTakeNoPlaceAndTheHostGrowsByItsLines) {
  QWidget host;
  auto* flow = new FlowLayout(&host, 6);
  QList<QWidget*> items;
  for (int i = 0; i < 4; ++i) {
    auto* item = new QWidget(&host);
    item->setFixedSize(100, 30);
    flow->addWidget(item);
    items << item;
  }
  items[1]->hide();
  EXPECT_EQ(flow->heightForWidth(250), 30 + 6 + 30) << "three shown items, two per line";
  EXPECT_EQ(flow->heightForWidth(320), 30) << "the three on one line";
  EXPECT_TRUE(host.hasHeightForWidth());
  EXPECT_EQ(host.heightForWidth(250), 66);
  EXPECT_EQ(flow->minimumSize(), QSize(100, 30)) << "no narrower than its widest item";
}

}  // namespace
