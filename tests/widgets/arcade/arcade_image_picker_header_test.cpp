// The picture picker before an image game: shuffling, and the gallery flat or by sections.

#include "widgets/arcade/arcade_image_picker_header.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "platform/image_cache/image_cache.h"
#include "support/run_task.h"
#include "support/wait_until.h"
#include "widgets/common/modal_overlay.h"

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
  const QList<QPushButton*> cells =
      sheet->findChildren<QPushButton*>(QStringLiteral("arcadePickerCell"));
  ASSERT_EQ(cells.size(), 2);
  cells[1]->click();
  ASSERT_TRUE(waitUntil([this] { return !picked.isEmpty(); }));
  EXPECT_EQ(picked, QStringList{QStringLiteral("b.png")});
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
