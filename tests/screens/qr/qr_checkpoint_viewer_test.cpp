// The checkpoints' picture viewer: the title, paging within the ends by arrows and keys, a
// picture that fails paged past, and a double click that resets only a zoomed picture.

#include <gtest/gtest.h>

#include <QTest>
#include <QToolButton>

#include "screens/qr/qr_checkpoint_viewer.h"
#include "screens/screen_window_env.h"

namespace {

class QrCheckpointViewerTest : public screen_test::ScreenWindowEnv<::testing::Test> {
 protected:
  void SetUp() override {
    openWindow();
    showWindow();
  }
  void TearDown() override { closeWindow(); }
};

TEST_F(QrCheckpointViewerTest, TheViewerPagesWithinItsEndsAndResetsOnlyAZoomedPicture) {
  auto* single = new QrCheckpointViewer({QStringLiteral("http://127.0.0.1:1/a.png")}, 0, {});
  navigator->push(single);
  EXPECT_TRUE(single->title().isEmpty());
  EXPECT_FALSE(single->nextArrow()->isVisibleTo(single));
  QTest::keyClick(single, Qt::Key_Right);
  EXPECT_EQ(single->currentIndex(), 0);

  QStringList urls;
  for (int i = 0; i < 5; ++i) urls << QStringLiteral("http://127.0.0.1:1/%1.png").arg(i);
  auto* viewer = new QrCheckpointViewer(urls, 1, {});
  navigator->push(viewer);
  EXPECT_EQ(viewer->title(), QStringLiteral("2 / 5"));
  QTest::keyClick(viewer, Qt::Key_Left);
  EXPECT_EQ(viewer->currentIndex(), 0);
  EXPECT_FALSE(viewer->previousArrow()->isEnabled());
  QTest::keyClick(viewer, Qt::Key_Left);
  viewer->previousArrow()->click();
  EXPECT_EQ(viewer->currentIndex(), 0);
  // A picture that fails is paged past like any other.
  EXPECT_TRUE(screen_test::waitFor([&] { return viewer->page(0)->state() == u"failed"; }));
  for (int i = 0; i < 6; ++i) viewer->nextArrow()->click();
  EXPECT_EQ(viewer->currentIndex(), 4);
  EXPECT_EQ(viewer->title(), QStringLiteral("5 / 5"));
  EXPECT_FALSE(viewer->nextArrow()->isEnabled());
  // The arrows stay over the picture shown while and after it slides in.
  EXPECT_TRUE(viewer->previousArrow()->isVisible());
  EXPECT_TRUE(viewer->page(4)->isAncestorOf(viewer->previousArrow()));

  // A sideways drag across a fitted picture pages; a short or mostly upright one does not, nor
  // one across a zoomed picture (that pans it).
  struct Drag {
    QPoint by;
    double zoom;
    int index;
  };
  const Drag drags[] = {{{120, 0}, 1.0, 3}, {{30, 0}, 1.0, 3},    {{80, 120}, 1.0, 3},
                        {{120, 0}, 2.0, 3}, {{-120, 10}, 1.0, 4}, {{-120, 0}, 1.0, 4}};
  for (const Drag& d : drags) {
    QrZoomablePage* shown = viewer->page(viewer->currentIndex());
    shown->setZoom(d.zoom);
    const QPoint from = shown->rect().center();
    QTest::mousePress(shown, Qt::LeftButton, {}, from);
    QTest::mouseMove(shown, from + d.by);
    QTest::mouseRelease(shown, Qt::LeftButton, {}, from + d.by);
    shown->setZoom(1.0);
    EXPECT_EQ(viewer->currentIndex(), d.index) << d.by.x() << "," << d.by.y() << " " << d.zoom;
  }

  QrZoomablePage* page = viewer->page(4);
  struct Zoom {
    double zoom;
    double after;
  };
  const Zoom zooms[] = {{1.01, 1.01}, {0.5, 0.5}, {1.02, 1.0}, {3.0, 1.0}};
  for (const Zoom& z : zooms) {
    page->setZoom(z.zoom);
    QTest::mouseDClick(page, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(page->zoom(), z.after) << z.zoom;
  }
}

}  // namespace
