// The attachment pager: titles and buttons per position, the arrow keys, the view for videos this
// device cannot play, and the linking flow with its summary.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QUrlQuery>

#include "config/api_config.h"
#include "screens/attachments/attachment_detail_screen.h"
#include "screens/screen_window_env.h"
#include "support/run_task.h"
#include "utils/spawn.h"
#include "widgets/common/modal_overlay.h"

namespace {

using screen_test::waitFor;
using testing_support::runTask;

EventAttachment detailPage(qint64 id, const QString& file) {
  EventAttachment a;
  a.nId = id;
  a.sName = file;
  a.sFile = file;
  a.sUrlFull = QStringLiteral("/media/") + file;
  return a;
}

class AttachmentDetailScreenTest : public screen_test::ScreenWindowEnv<::testing::Test> {
 protected:
  void SetUp() override {
    openWindow();
    auto* home = new QWidget;
    home->setObjectName(QStringLiteral("home"));
    navigator->push(home, QStringLiteral("/home"));
    showWindow();
  }
  void TearDown() override { closeWindow(); }

  AttachmentDetailScreen* open(QList<EventAttachment> pages, int index,
                               AttachmentEditAction edit = {}) {
    screen = new AttachmentDetailScreen(std::move(pages), index, QStringLiteral("a&b c"), edit);
    AttachmentDetailScreen::Services s;
    s.events = [this] { return events; };
    s.link = [this](qint64 id, QList<qint64> ids) -> QCoro::Task<EventAttachmentLinkResult> {
      linked.append({id, ids});
      co_return EventAttachmentLinkResult{1, 1, 0};
    };
    s.openExternally = [this](const QUrl& url) { opened << url; };
    screen->setServices(s);
    navigator->push(screen, QStringLiteral("/home/detail"));
    QApplication::processEvents();
    return screen;
  }
  // Whether the screen took the key.
  bool press(Qt::Key key, bool repeat = false) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, QString(), repeat);
    QApplication::sendEvent(screen, &event);
    return event.isAccepted();
  }

  QPointer<AttachmentDetailScreen> screen;
  QList<Event> events;
  QList<std::pair<qint64, QList<qint64>>> linked;
  QList<QUrl> opened;
};

TEST_F(AttachmentDetailScreenTest, TitlesButtonsAndArrowKeysFollowThePosition) {
  open({detailPage(1, "a.jpg"), detailPage(2, "b.jpg"), detailPage(3, "c.mp4")}, 1);
  EXPECT_EQ(screen->title(), "Obrázek 2/3");
  EXPECT_TRUE(screen->previousButton()->isVisibleTo(screen));
  EXPECT_TRUE(screen->nextButton()->isVisibleTo(screen));
  EXPECT_FALSE(press(Qt::Key_Right, true)) << "a held key's repeat is passed on";
  EXPECT_EQ(screen->currentIndex(), 1);
  EXPECT_TRUE(press(Qt::Key_Right));
  EXPECT_EQ(screen->title(), "Video 3/3");
  EXPECT_FALSE(screen->nextButton()->isVisibleTo(screen));
  EXPECT_FALSE(press(Qt::Key_Right)) << "passed on at the end";
  EXPECT_FALSE(press(Qt::Key_Escape));
  EXPECT_TRUE(press(Qt::Key_Left));
  EXPECT_TRUE(press(Qt::Key_Left));
  EXPECT_EQ(screen->currentIndex(), 0);
  EXPECT_FALSE(press(Qt::Key_Left));
  EXPECT_EQ(screen->editButton(), nullptr) << "no edit action without an operation";
  EXPECT_TRUE(screen->linkButton()->isVisibleTo(screen));
  navigator->maybePop();

  open({detailPage(1, "a.jpg")}, 0);
  EXPECT_EQ(screen->title(), "Obrázek");
  EXPECT_FALSE(screen->previousButton()->isVisibleTo(screen));
  EXPECT_FALSE(screen->nextButton()->isVisibleTo(screen));
  EXPECT_FALSE(press(Qt::Key_Left));
  EXPECT_FALSE(press(Qt::Key_Right));
}

TEST_F(AttachmentDetailScreenTest, OpeningFindsTheAttachmentElseTheFirstPage) {
  const QList<EventAttachment> pages = {detailPage(1, "a.jpg"), detailPage(2, "b.jpg")};
  openAttachmentDetail(pages, window.get(), detailPage(2, "b.jpg"));
  auto* detail = qobject_cast<AttachmentDetailScreen*>(navigator->topPage());
  ASSERT_NE(detail, nullptr);
  EXPECT_EQ(detail->currentIndex(), 1);
  navigator->maybePop();
  openAttachmentDetail(pages, window.get(), detailPage(9, "x.jpg"));
  detail = qobject_cast<AttachmentDetailScreen*>(navigator->topPage());
  ASSERT_NE(detail, nullptr);
  EXPECT_EQ(detail->currentIndex(), 0);
}

TEST_F(AttachmentDetailScreenTest, AVideoHereOffersTheBrowserWithTheTokenEncoded) {
  ApiConfig::setCurrentBaseUrl(QStringLiteral("https://camp.example"));
  open({detailPage(1, "clip.mp4"), detailPage(2, "a.jpg")}, 0);
  EXPECT_EQ(screen->pageError(0), kDesktopUnsupportedVideo);
  EXPECT_EQ(screen->pageError(1), std::nullopt);
  // Paging away and back keeps the stored text.
  screen->goTo(1);
  screen->goTo(0);
  EXPECT_EQ(screen->pageError(0), kDesktopUnsupportedVideo);
  auto* browser = screen->findChild<QPushButton*>("openInBrowser");
  ASSERT_NE(browser, nullptr);
  browser->click();
  ASSERT_EQ(opened.size(), 1);
  EXPECT_EQ(opened[0].host(), "camp.example");
  EXPECT_EQ(QUrlQuery(opened[0]).queryItemValue("token", QUrl::FullyDecoded), "a&b c");
  ApiConfig::resetForTests();
}

TEST_F(AttachmentDetailScreenTest, LinkingAsksForEventsAndSummarisesTheRun) {
  open({detailPage(4, "a.jpg")}, 0);
  runTask(screen->linkCurrentAttachment());
  EXPECT_EQ(snackBarText(), "Žádné události k dispozici");
  EXPECT_TRUE(linked.isEmpty());

  Event first;
  first.nId = 10;
  first.sPersonName = QStringLiteral("Eva");
  Event second;
  second.nId = 11;
  events = {first, second};
  auto flow = screen->linkCurrentAttachment();
  ASSERT_TRUE(
      waitFor([&] { return overlay() && overlay()->findChild<QListWidget*>("eventList"); }));
  auto* rows = overlay()->findChild<QListWidget*>("eventList");
  for (int i = 0; i < rows->count(); ++i) rows->item(i)->setCheckState(Qt::Checked);
  overlay()->findChild<QPushButton*>("linkConfirm")->click();
  runTask(std::move(flow));
  ASSERT_EQ(linked.size(), 1);
  EXPECT_EQ(linked[0].first, 4);
  EXPECT_EQ(linked[0].second.size(), 2);
  EXPECT_EQ(snackBarText(), "1 přiřazeno, 1 již přiřazeno");
}

}  // namespace
