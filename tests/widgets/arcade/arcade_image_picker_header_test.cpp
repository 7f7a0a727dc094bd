// The picture picker before an image game: shuffling, the gallery flat or by sections, and a long
// list whose cells are made as they come into view.

#include "widgets/arcade/arcade_image_picker_header.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include "platform/image_cache/image_cache.h"
#include "support/run_task.h"
#include "support/wait_until.h"
#include "widgets/common/bottom_sheet.h"
#include "widgets/common/modal_overlay.h"
#include "widgets/common/network_image_view.h"

namespace {

using testing_support::waitUntil;

class ArcadeImagePickerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    options.directory = dir.path();
    cache = std::make_unique<ImageCache>(options);
    window.resize(500, 700);
    window.show();
  }
  ArcadeImagePickerHeader* header(QStringList files,
                                  std::optional<QList<LabelImageSection>> sections = {}) {
    auto* h = new ArcadeImagePickerHeader(
        QStringLiteral("a.png"), std::move(files),
        [](const QString& file) { return QStringLiteral("file:///nowhere/") + file; },
        [this](const QString& file) { picked << file; }, std::move(sections), &window);
    h->setCache(cache.get());
    h->show();
    return h;
  }

  QTemporaryDir dir;
  ImageCacheOptions options;
  std::unique_ptr<ImageCache> cache;
  QWidget window;
  QStringList picked;
};

TEST_F(ArcadeImagePickerTest, ShufflePicksFromAllAndNothingWithoutFiles) {
  header({})->shuffle();
  EXPECT_TRUE(picked.isEmpty());
  ArcadeImagePickerHeader* h = header({QStringLiteral("a.png"), QStringLiteral("b.png")});
  for (int i = 0; i < 20; ++i) h->shuffle();
  ASSERT_EQ(picked.size(), 20);
  for (const QString& file : picked) EXPECT_TRUE(file == u"a.png" || file == u"b.png");
}

TEST_F(ArcadeImagePickerTest, TheSectionedGalleryLeavesEmptySectionsOut) {
  ArcadeImagePickerHeader* h = header(
      {QStringLiteral("a.png"), QStringLiteral("b.png")},
      QList<LabelImageSection>{
          {{QStringLiteral("a.png"), QStringLiteral("b.png")}, QStringLiteral("Zvířátka a věci")},
          {{}, QStringLiteral("Pozemní značky")}});
  h->pickFromGallery();
  ModalOverlay* sheet = ModalOverlay::topmost(&window);
  ASSERT_NE(sheet, nullptr);
  const QList<QLabel*> headings =
      sheet->findChildren<QLabel*>(QStringLiteral("arcadePickerSection"));
  ASSERT_EQ(headings.size(), 1);
  EXPECT_EQ(headings[0]->text(), QStringLiteral("Zvířátka a věci"));
  QList<QAbstractButton*> cells;
  ASSERT_TRUE(waitUntil([&] {
    cells = sheet->findChildren<QAbstractButton*>(QStringLiteral("arcadePickerCell"));
    return cells.size() == 2;
  }));
  cells[1]->click();
  ASSERT_TRUE(waitUntil([this] { return !picked.isEmpty(); }));
  EXPECT_EQ(picked, QStringList{QStringLiteral("b.png")});
}

TEST_F(ArcadeImagePickerTest, TheGalleryIsASheetOfSquareCellsThatOpensAt60AndDragsTo90Percent) {
  QStringList files;
  for (int i = 0; i < 13; ++i) files << QStringLiteral("p%1.png").arg(i);
  header(files)->pickFromGallery();
  auto* sheet = qobject_cast<BottomSheet*>(ModalOverlay::topmost(&window));
  ASSERT_NE(sheet, nullptr);
  EXPECT_DOUBLE_EQ(sheet->fraction(), 0.6);
  EXPECT_DOUBLE_EQ(sheet->maxFraction(), 0.9);
  EXPECT_EQ(sheet->panelGeometry().height(), 420);
  QList<QAbstractButton*> cells;
  ASSERT_TRUE(waitUntil([&] {
    cells = sheet->findChildren<QAbstractButton*>(QStringLiteral("arcadePickerCell"));
    return cells.size() == 13;
  }));
  ASSERT_TRUE(waitUntil([&cells] { return cells.last()->width() > 0; }));
  QSet<int> rowTops;
  for (QAbstractButton* cell : cells) {
    EXPECT_EQ(cell->width(), cell->height());
    EXPECT_LE(cell->width(), 90);
    EXPECT_GE(cell->width(), 60);
    EXPECT_EQ(cell->findChild<NetworkImageView*>()->cornerRadius(), 8);
    rowTops.insert(cell->y());
  }
  // 468 px between the margins of 16 take five cells of 87 a row: three rows for 13.
  EXPECT_EQ(rowTops.size(), 3);
  sheet->setFraction(1.0);
  EXPECT_EQ(sheet->panelGeometry().height(), 630);
  sheet->finish(std::nullopt);
}

// A server's list of a thousand pictures once made a thousand cells, each loading its picture, at
// the opening: the cells are made for the rows in view (and a view's height around them), more as
// the sheet scrolls or grows, each where its picture belongs and picking it.
TEST_F(ArcadeImagePickerTest, ALongGalleryMakesTheCellsOfTheRowsInViewAndMoreAsItScrolls) {
  QStringList files;
  for (int i = 0; i < 1000; ++i) files << QStringLiteral("p%1.png").arg(i);
  header(files)->pickFromGallery();
  auto* sheet = qobject_cast<BottomSheet*>(ModalOverlay::topmost(&window));
  ASSERT_NE(sheet, nullptr);
  auto* grid = sheet->findChild<ArcadePickerGrid*>();
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->pictureCount(), 1000);
  const auto made = [grid] { return grid->cells().size(); };
  ASSERT_TRUE(waitUntil([&] { return made() > 0; }));
  // About 420 px of view and as much below: five rows of five cells 95 apart, and a few more.
  EXPECT_LE(made(), 60);
  EXPECT_EQ(grid->cells().first()->accessibleName(), QStringLiteral("p0.png"));
  const qsizetype atOpening = made();

  // Dragged up, the sheet shows more rows.
  sheet->setFraction(0.9);
  ASSERT_TRUE(waitUntil([&] { return made() > atOpening; }));

  // At the end of the list: the last picture's cell, in the last row, picks it.
  auto* scroll = sheet->findChild<QScrollArea*>();
  ASSERT_NE(scroll, nullptr);
  scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
  QAbstractButton* last = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    const QList<QAbstractButton*> cells = grid->cells();
    last = cells.isEmpty() ? nullptr : cells.last();
    return last && last->accessibleName() == QStringLiteral("p999.png");
  }));
  EXPECT_LT(made(), 200);
  const int columns = ArcadePickerGrid::columnsFor(grid->width());
  const int pitch = ArcadePickerGrid::cellSizeFor(grid->width()) + 8;
  EXPECT_EQ(last->geometry().topLeft(), QPoint((999 % columns) * pitch, (999 / columns) * pitch));
  last->click();
  ASSERT_TRUE(waitUntil([this] { return !picked.isEmpty(); }));
  EXPECT_EQ(picked, QStringList{QStringLiteral("p999.png")});
}

TEST(ArcadePickerGrid, CellsStayAtMostNinetyWideAndFillTheRow) {
  struct Case {
    int width, columns, side;
  };
  const Case cases[] = {{90, 1, 90}, {91, 2, 41}, {188, 2, 90}, {468, 5, 87}, {608, 7, 80}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    EXPECT_EQ(ArcadePickerGrid::columnsFor(c.width), c.columns);
    EXPECT_EQ(ArcadePickerGrid::cellSizeFor(c.width), c.side);
  }
}

TEST_F(ArcadeImagePickerTest, ADismissedGalleryChangesNothing) {
  ArcadeImagePickerHeader* h = header({QStringLiteral("a.png")});
  h->pickFromGallery();
  ModalOverlay* sheet = ModalOverlay::topmost(&window);
  ASSERT_NE(sheet, nullptr);
  sheet->finish(std::nullopt);
  QTest::qWait(20);
  EXPECT_TRUE(picked.isEmpty());
}

}  // namespace
