// The growing list keeps every row where its height puts it while rows come, go, change and move,
// and asks its delegate only for the rows that did: an append to a long list measures the new rows,
// a tick change measures nothing.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <QStringListModel>
#include <QStyledItemDelegate>
#include <QTest>
#include <functional>

#include "widgets/common/growing_list_view.h"

namespace {

constexpr int kTickRole = Qt::UserRole + 7;

// A row is 10 px high per character of its text, one more per 100 px of width.
int rowHeight(const QString& text, int width) {
  return text.isEmpty() ? 0 : 10 * static_cast<int>(text.size()) + width / 100;
}

// Measures rows by rowHeight, counting how often it is asked, and puts index widgets on their rows.
class CountingDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    ++measured;
    width = option.rect.width();
    return {0, rowHeight(index.data().toString(), width)};
  }
  void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                            const QModelIndex&) const override {
    editor->setGeometry(option.rect);
  }
  void paint(QPainter*, const QStyleOptionViewItem&, const QModelIndex& index) const override {
    painted << index.row();
  }
  mutable int measured = 0;
  mutable int width = 0;  // the width asked for last
  mutable QList<int> painted;
};

// A string list that can also say "only the ticks changed".
class TickModel : public QStringListModel {
 public:
  using QStringListModel::QStringListModel;
  void ticksChanged() { emit dataChanged(index(0), index(rowCount() - 1), {kTickRole}); }
};

class GrowingListViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    view.setItemDelegate(delegate);
    view.setModel(&model);
    view.resize(200, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  }

  // Every row's rectangle follows from the heights of the rows above it (no model row left out,
  // none measured for an old text), and indexAt finds each row again.
  void expectRowsInPlace() {
    QCoreApplication::processEvents();  // what the view put off to the event loop is done
    const int offset = view.verticalScrollBar()->value();
    const int width = delegate->width;
    int top = 0;
    for (int row = 0; row < model.rowCount(); ++row) {
      SCOPED_TRACE(row);
      const QModelIndex index = model.index(row);
      const int height = rowHeight(index.data().toString(), width);
      const QRect rect = view.visualRect(index);
      EXPECT_EQ(rect.top(), top - offset);
      EXPECT_EQ(rect.height(), height);
      EXPECT_EQ(rect.width(), view.viewport()->width());
      if (height > 0) {
        EXPECT_EQ(view.indexAt(QPoint(5, rect.top())), index);
        EXPECT_EQ(view.indexAt(QPoint(5, rect.bottom())), index);
      }
      top += height;
    }
    EXPECT_EQ(view.contentHeight(), top);
    EXPECT_EQ(view.verticalScrollBar()->maximum(), std::max(0, top - view.viewport()->height()));
  }

  QStringList texts(int count, const QString& text = QStringLiteral("abc")) {
    return QStringList(count, text);
  }

  TickModel model;
  GrowingListView view;
  CountingDelegate* delegate = new CountingDelegate(&view);
};

TEST_F(GrowingListViewTest, AnAppendToALongListMeasuresOnlyTheNewRows) {
  model.setStringList(texts(10000));
  expectRowsInPlace();
  delegate->measured = 0;
  for (int page = 0; page < 5; ++page) {
    const int end = model.rowCount();
    model.insertRows(end, 50);
    for (int i = 0; i < 50; ++i) model.setData(model.index(end + i), QStringLiteral("ab"));
  }
  // Each new row once as it came (empty) and once for its text; none of the 10,000 before.
  EXPECT_EQ(delegate->measured, 5 * 50 * 2);
  expectRowsInPlace();
}

TEST_F(GrowingListViewTest, RowsStayInPlaceThroughEveryKindOfChange) {
  const struct {
    const char* name;
    std::function<void(TickModel&)> change;
  } changes[] = {
      {"insert at the top", [](TickModel& m) { m.insertRows(0, 3); }},
      {"insert in the middle",
       [](TickModel& m) {
         m.insertRows(4, 2);
         m.setData(m.index(4), QStringLiteral("abcdefgh"));
       }},
      {"remove from the middle", [](TickModel& m) { m.removeRows(2, 3); }},
      {"remove the last", [](TickModel& m) { m.removeRows(m.rowCount() - 1, 1); }},
      {"a row grows", [](TickModel& m) { m.setData(m.index(1), QStringLiteral("abcdefghijk")); }},
      {"a row shrinks to nothing", [](TickModel& m) { m.setData(m.index(3), QString()); }},
      {"reordered (sorted)", [](TickModel& m) { m.sort(0); }},
      {"replaced",
       [](TickModel& m) {
         m.setStringList({"x", "xxxxxxx", "xx"});
       }},
      {"emptied", [](TickModel& m) { m.setStringList({}); }},
  };
  for (const auto& change : changes) {
    SCOPED_TRACE(change.name);
    model.setStringList({"a", "abcd", "ab", "abcdef", "abc", "a", "abcde", "abcdefghij"});
    view.verticalScrollBar()->setValue(15);
    change.change(model);
    expectRowsInPlace();
  }
}

TEST_F(GrowingListViewTest, ATickChangeRepaintsAndMeasuresNothing) {
  model.setStringList(texts(2000));
  view.setRolesKeepingHeight({kTickRole});
  expectRowsInPlace();
  QTest::qWait(50);  // the scroll bar has come and the view is painted
  delegate->measured = 0;
  delegate->painted.clear();
  model.ticksChanged();
  QTest::qWait(20);
  EXPECT_EQ(delegate->measured, 0);
  // Only the rows in sight are painted again (under 300 px of 30 px rows).
  EXPECT_FALSE(delegate->painted.isEmpty());
  EXPECT_LE(delegate->painted.size(), 12);
  // Any other change is measured: the rows it names and no others.
  delegate->measured = 0;
  emit model.dataChanged(model.index(5), model.index(7), {Qt::DisplayRole});
  EXPECT_EQ(delegate->measured, 3);
}

// A delegate's word that one row's height changed measures that row, and nothing more once the
// event loop has run the layout every view puts off after such a word; a word for all rows and a
// new font measure every row.
TEST_F(GrowingListViewTest, ADelegatesWordForOneRowMeasuresThatRowOnly) {
  model.setStringList(texts(3000));
  expectRowsInPlace();
  QTest::qWait(20);
  delegate->measured = 0;
  emit delegate->sizeHintChanged(model.index(7));
  QTest::qWait(20);
  EXPECT_EQ(delegate->measured, 1);
  expectRowsInPlace();

  for (const auto& [name, word] : {
           std::pair<const char*, std::function<void()>>{
               "all rows", [&] { emit delegate->sizeHintChanged(QModelIndex()); }},
           {"a new font",
            [&] {
              QFont font = view.font();
              font.setPointSize(font.pointSize() + 2);
              view.setFont(font);
            }},
       }) {
    SCOPED_TRACE(name);
    delegate->measured = 0;
    word();
    QTest::qWait(20);
    EXPECT_GE(delegate->measured, 3000);
    expectRowsInPlace();
  }
}

TEST_F(GrowingListViewTest, AnIndexWidgetFollowsItsRowThroughInsertsAndScrolls) {
  model.setStringList(texts(40));
  expectRowsInPlace();
  auto* card = new QLabel(QStringLiteral("card"));
  view.setIndexWidget(model.index(5), card);
  QTest::qWait(10);
  EXPECT_EQ(card->geometry(), view.visualRect(model.index(5)));
  model.insertRows(0, 2);  // every row from the top moves down by two empty rows
  model.setData(model.index(0), QStringLiteral("abcd"));
  model.setData(model.index(1), QStringLiteral("ab"));
  QTest::qWait(10);
  EXPECT_EQ(card->geometry(), view.visualRect(model.index(7)));
  view.verticalScrollBar()->setValue(120);
  QTest::qWait(10);
  EXPECT_EQ(card->geometry(), view.visualRect(model.index(7)));
  const int extra = delegate->width / 100;
  EXPECT_EQ(card->geometry().top(), (40 + extra) + (20 + extra) + 5 * (30 + extra) - 120);
}

TEST_F(GrowingListViewTest, ScrollingToARowAndToTheEndShowsIt) {
  model.setStringList(texts(100));
  expectRowsInPlace();
  view.scrollTo(model.index(50), QAbstractItemView::PositionAtTop);
  EXPECT_EQ(view.visualRect(model.index(50)).top(), 0);
  view.scrollTo(model.index(10));  // above the view: brought to its top
  EXPECT_EQ(view.visualRect(model.index(10)).top(), 0);
  view.scrollTo(model.index(30));  // below: brought to its bottom
  EXPECT_EQ(view.visualRect(model.index(30)).bottom(), view.viewport()->height() - 1);
  view.scrollToBottom();
  EXPECT_EQ(view.visualRect(model.index(99)).bottom(), view.viewport()->height() - 1);
  EXPECT_EQ(view.indexAt(QPoint(5, view.viewport()->height() - 1)), model.index(99));
}

TEST_F(GrowingListViewTest, ANewWidthMeasuresEveryRowAgain) {
  model.setStringList(texts(30));
  expectRowsInPlace();
  int measuredAt = delegate->width;
  for (const int width : {420, 150}) {
    SCOPED_TRACE(width);
    view.resize(width, 300);
    QTest::qWait(20);
    EXPECT_NE(delegate->width, measuredAt);
    measuredAt = delegate->width;
    expectRowsInPlace();
  }
}

}  // namespace
