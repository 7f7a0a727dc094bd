// The black full-screen picture page against a scripted server: the picture arrives with the
// header, its zoom stays within 0.5 … 5 however it is asked for, a zoomed picture pans no further
// than its edges, and a picture that cannot be loaded shows the broken-image icon.

#include <gtest/gtest.h>

#include <QLayout>
#include <QTest>
#include <QWheelEvent>

#include "config/api_config.h"
#include "support/painted_area.h"
#include "support/scripted_server.h"
#include "support/wait_until.h"
#include "widgets/common/back_button.h"
#include "widgets/common/fullscreen_image_page.h"

namespace {

using testing_support::ScriptedReply;
using testing_support::ScriptedServer;
using testing_support::waitUntil;

class FullScreenImagePageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server.on(
        "GET", QStringLiteral("/m/p.png"),
        ScriptedReply::text(200, testing_support::plainPng(Qt::red, QSize(200, 100)), "image/png"));
    server.on("GET", QStringLiteral("/m/gone.png"), ScriptedReply::text(404, "gone"));
    ApiConfig::setCurrentBaseUrl(server.baseUrl());
  }
  void TearDown() override { ApiConfig::resetForTests(); }

  std::unique_ptr<FullScreenImagePage> open(const QString& path) {
    auto page = std::make_unique<FullScreenImagePage>(buildMediaRequest(path, QStringLiteral("t")));
    page->resize(400, 448);
    page->show();
    page->layout()->activate();  // the view has its size before anything is measured
    EXPECT_TRUE(waitUntil([&] { return page->imageView()->state() != u"loading"; }));
    return page;
  }

  void wheel(QWidget* target, int steps) {
    for (int i = 0; i < std::abs(steps); ++i) {
      const QPointF at(target->width() / 2.0, target->height() / 2.0);
      QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, steps > 0 ? 120 : -120),
                        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
      QApplication::sendEvent(target, &event);
    }
  }

  ScriptedServer server;
};

TEST_F(FullScreenImagePageTest, ThePictureComesWithTheHeaderAndZoomStaysWithinHalfAndFive) {
  auto page = open(QStringLiteral("/m/p.png"));
  ZoomableImageView* view = page->imageView();
  ASSERT_EQ(view->state(), u"loaded");
  const QList<testing_support::RecordedRequest> asked = server.requestsTo("GET", "/m/p.png");
  ASSERT_EQ(asked.size(), 1);
  EXPECT_EQ(asked[0].header("authorization"), "Bearer t");
  EXPECT_FALSE(page->request().url.hasQuery());
  // Fitted inside the view: as wide as the view, half as high, in the middle.
  EXPECT_EQ(view->imageRect().size().toSize(), QSize(view->width(), view->width() / 2));

  const struct {
    const char* how;
    std::function<void()> ask;
    double expected;
  } cases[] = {
      {"far below the least", [&] { view->setZoom(0.01); }, 0.5},
      {"far above the most", [&] { view->setZoom(40); }, 5.0},
      {"within", [&] { view->setZoom(2.5); }, 2.5},
      {"the wheel turned far up", [&] { wheel(view, 40); }, 5.0},
      {"the wheel turned far down", [&] { wheel(view, -40); }, 0.5},
      {"the key + many times",
       [&] {
         for (int i = 0; i < 20; ++i) QTest::keyClick(view, Qt::Key_Plus);
       },
       5.0},
      {"the key - many times",
       [&] {
         for (int i = 0; i < 20; ++i) QTest::keyClick(view, Qt::Key_Minus);
       },
       0.5},
      {"the key 0", [&] { QTest::keyClick(view, Qt::Key_0); }, 1.0},
  };
  for (const auto& c : cases) {
    c.ask();
    EXPECT_DOUBLE_EQ(view->zoom(), c.expected) << c.how;
  }

  // A picture within the view does not move; a zoomed one moves until its edge meets the view's.
  view->setZoom(1.0);
  view->panBy(QPointF(300, 300));
  EXPECT_EQ(view->pan(), QPointF());
  view->setZoom(5.0);
  view->panBy(QPointF(100000, -100000));
  const QRectF shown = view->imageRect();
  EXPECT_DOUBLE_EQ(shown.left(), 0.0);
  EXPECT_DOUBLE_EQ(shown.bottom(), view->height());
  // Back to 1: centred again.
  view->setZoom(1.0);
  EXPECT_EQ(view->pan(), QPointF());
}

TEST_F(FullScreenImagePageTest, APictureThatCannotBeLoadedShowsTheBrokenIconOnBlack) {
  auto page = open(QStringLiteral("/m/gone.png"));
  EXPECT_EQ(page->imageView()->state(), u"failed");
  // Another server's address is never asked for at all.
  auto foreign = open(QStringLiteral("//elsewhere.example/p.png"));
  EXPECT_EQ(foreign->imageView()->state(), u"failed");
  EXPECT_EQ(server.requests().size(), 1);
  // The page is black around a half-transparent white icon, whatever the scheme.
  const QImage shot = page->grab().toImage();
  EXPECT_EQ(shot.pixelColor(2, shot.height() - 2), QColor(Qt::black));
  EXPECT_FALSE(testing_support::paintedArea(page.get(), QColor(138, 138, 138), 20).isEmpty());
}

}  // namespace
