// The attachment pager: titles and buttons per position, the arrow keys, the players of video and
// audio pages (prepared once, paused and resumed, a failure kept), the view for videos this device
// cannot play, closing mid-preparation, and the linking flow with its summary.

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QWheelEvent>

#include "config/api_config.h"
#include "platform/url_launcher/fake_url_opener.h"
#include "platform/url_launcher/url_opener.h"
#include "screens/attachments/attachment_detail_screen.h"
#include "screens/screen_window_env.h"
#include "services/downloads/private_download.h"
#include "support/run_task.h"
#include "support/scripted_server.h"
#include "utils/spawn.h"
#include "widgets/attachments/fake_attachment_media_player.h"
#include "widgets/common/back_button.h"
#include "widgets/common/modal_overlay.h"
#include "widgets/common/network_image_view.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/theme.h"

namespace {

using screen_test::waitFor;
using testing_support::runTask;

// The name doubles as the file name and the address is server-relative: "clip.mp4" gives
// "/media/clip.mp4", which the screen joins to the current base URL. The file's extension is what
// makes a page a video or a picture in these tests.
EventAttachment detailPage(qint64 id, const QString& file) {
  EventAttachment a;
  a.nId = id;
  a.sName = file;
  a.sFile = file;
  a.sUrlFull = QStringLiteral("/media/") + file;
  return a;
}

// Puts the detail screen above a plain home page and swaps its services for recorders. Link calls
// land in linked, while players and requests grow together, so the same index in both belongs to
// one created player. The service lambdas capture the fixture, so the screen must not use them
// after the fixture is gone.
class AttachmentDetailScreenTest : public screen_test::ScreenWindowEnv<::testing::Test> {
 protected:
  void SetUp() override {
    // The picture pages fetch their files from the current server: a local port nobody listens on
    // refuses them at once, where the build's server name sent a lookup out of the machine that
    // could still be running when the process ended.
    _baseUrl = ApiConfig::currentBaseUrl();
    ApiConfig::setCurrentBaseUrl(QStringLiteral("http://127.0.0.1:9"));
    openWindow();
    auto* home = new QWidget;
    home->setObjectName(QStringLiteral("home"));
    navigator->push(home, QStringLiteral("/home"));
    showWindow();
  }
  void TearDown() override {
    closeWindow();
    // Tests may have pointed the base URL at a server of their own or reset it, so the value saved
    // in SetUp is put back whatever they left.
    ApiConfig::setCurrentBaseUrl(_baseUrl);
  }

  AttachmentDetailScreen* open(QList<EventAttachment> pages, int index,
                               AttachmentEditAction edit = {}) {
    // The token holds an ampersand and a space, which a query string would have to escape; the
    // header checks expect it unchanged after "Bearer ".
    screen = new AttachmentDetailScreen(std::move(pages), index, QStringLiteral("a&b c"), edit);
    AttachmentDetailScreen::Services s;
    // The list is read when the screen asks for it, so a test can fill events after open(), as the
    // linking test does.
    s.events = [this] { return events; };
    s.link = [this](qint64 id, QList<qint64> ids) -> QCoro::Task<EventAttachmentLinkResult> {
      linked.append({id, ids});
      // The answer is fixed whatever ids come in. The linking test sees it as "1 přiřazeno, 1 již
      // přiřazeno", with nothing said about the zero.
      co_return EventAttachmentLinkResult{1, 1, 0};
    };
    // The flag is read here, so a test that wants the system's player must clear it before calling
    // open(); createPlayer then stays unset.
    if (fakePlayers) {
      s.createPlayer = [this](const EventAttachment&, const MediaRequest& request,
                              QObject* parent) -> AttachmentMediaPlayer* {
        auto* player = new FakeAttachmentMediaPlayer(parent);
        players << player;
        requests << request;
        return player;
      };
    }
    // The services go in before the push, so that the first player the screen creates already
    // comes from createPlayer.
    screen->setServices(s);
    navigator->push(screen, QStringLiteral("/home/detail"));
    QApplication::processEvents();
    return screen;
  }
  // Whether the screen took the key.
  bool press(Qt::Key key, bool repeat = false) {
    // QApplication offers a key that the screen ignores to its parent widgets in turn, so a false
    // result means that none of them took it either.
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, QString(), repeat);
    QApplication::sendEvent(screen, &event);
    return event.isAccepted();
  }

  QPointer<AttachmentDetailScreen> screen;
  QList<Event> events;
  QList<std::pair<qint64, QList<qint64>>> linked;
  bool fakePlayers = true;
  QList<QPointer<FakeAttachmentMediaPlayer>> players;
  QList<MediaRequest> requests;

 private:
  QString _baseUrl;
};

int labelsReading(QWidget* screen, const QString& text) {
  int count = 0;
  // findChildren also returns labels that are hidden or on pages not being shown, so the count
  // covers the whole pager, not just the current page. Each match adds 1 because the comparison
  // converts to an int.
  for (auto* label : screen->findChildren<QLabel*>()) count += label->text() == text;
  return count;
}
bool pageShows(QWidget* screen, const QString& text) { return labelsReading(screen, text) > 0; }

// Starting in the middle lets both ends be reached by key presses. Titles count from one and
// indexes from zero: index 1 reads 2/3, Right leads to 3/3, and two Lefts lead back to index 0.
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
  QWidget* dots = screen->findChild<QWidget*>("pageDots");
  ASSERT_NE(dots, nullptr);
  EXPECT_EQ(dots->property("current").toInt(), 0);
  // The dots pointer found before the jump is read again after it, so the screen has to update
  // that widget in place, not rebuild it.
  screen->goTo(2);
  EXPECT_EQ(dots->property("current").toInt(), 2);
  EXPECT_TRUE(screen->linkButton()->isVisibleTo(screen));
  navigator->maybePop();

  open({detailPage(1, "a.jpg")}, 0);
  EXPECT_EQ(screen->title(), "Obrázek");
  EXPECT_EQ(screen->findChild<QWidget*>("pageDots"), nullptr);
  EXPECT_FALSE(screen->previousButton()->isVisibleTo(screen));
  EXPECT_FALSE(screen->nextButton()->isVisibleTo(screen));
  EXPECT_FALSE(press(Qt::Key_Left));
  EXPECT_FALSE(press(Qt::Key_Right));
}

// The brightest pixel of `widget` in the window's picture.
int detailBrightestIn(QWidget* window, QWidget* widget, const QImage& shot) {
  // Widget coordinates serve directly as pixel coordinates in the picture, which holds at a device
  // pixel ratio of 1. Parts outside the picture are skipped, so a widget wholly outside gives 0.
  // The value() measured is the largest of red, green and blue.
  const QRect area(widget->mapTo(window, QPoint()), widget->size());
  int brightest = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if (shot.rect().contains(x, y))
        brightest = std::max(brightest, shot.pixelColor(x, y).value());
    }
  }
  return brightest;
}

TEST_F(AttachmentDetailScreenTest, TitleTextsAndBackAreLightOnBlackInBothThemes) {
  for (const ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
    SCOPED_TRACE(mode == ThemeMode::light ? "light" : "dark");
    Theme::instance().setMode(mode);
    // Even an edit action that does nothing makes the screen offer its button; with the default
    // empty one, editButton() is null.
    open({detailPage(1, "a.mp4"), detailPage(2, "b.jpg")}, 0, [](const EventAttachment&) {});
    QApplication::processEvents();
    const QImage shot = window->grab().toImage();
    QLabel* title = screen->findChild<QLabel*>("attachmentTitle");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), "Video 1/2");
    QList<QWidget*> texts{title, screen->findChild<BackButton*>()};
    for (QLabel* label : screen->findChildren<QLabel*>()) {
      // The fake player is left unprepared, so the video page keeps its loading text. The picture
      // page adds no such label, which is why title, back button and this label make exactly
      // three.
      if (label->text() == QStringLiteral("Načítání videa...")) texts << label;
    }
    ASSERT_EQ(texts.size(), 3);
    for (QWidget* text : texts) {
      ASSERT_TRUE(text && text->isVisible());
      EXPECT_GE(detailBrightestIn(window.get(), text, shot), 200)
          << text->metaObject()->className();
    }
    // On a picture's page the edit action is a light pencil on the black bar, not on a light fill.
    screen->goTo(1);
    QApplication::processEvents();
    QPushButton* edit = screen->editButton();
    ASSERT_TRUE(edit && edit->isVisible());
    const QImage pictureShot = window->grab().toImage();
    EXPECT_GE(detailBrightestIn(window.get(), edit, pictureShot), 200);
    // This point lies 4 pixels inside the left edge at half height, beside the pencil, so a light
    // button fill would show here as a value above 60.
    const QPoint edge = edit->mapTo(window.get(), QPoint(4, edit->height() / 2));
    EXPECT_LE(pictureShot.pixelColor(edge).value(), 60);
    navigator->maybePop();
  }
  // The theme is one shared instance, so light mode is restored for the tests that follow.
  Theme::instance().setMode(ThemeMode::light);
}

// The attachment passed in is a separate object with the same fields as the page, so it cannot be
// found by its address in memory. Id 9 is not in the list and falls back to index 0. This path
// bypasses open(), so the fixture's screen pointer stays null and the page is read from the
// navigator.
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

// A player is created on the first visit to its page: the audio page at index 2 shows the loading
// text from the start, yet players stays at one entry until goTo(2). Later visits reuse the
// player, so plays rises to 2 while prepares stays at 1.
TEST_F(AttachmentDetailScreenTest, PagingAwayPausesAndBackResumesWithoutPreparingAgain) {
  ApiConfig::setCurrentBaseUrl(QStringLiteral("http://127.0.0.1:9"));
  open({detailPage(1, "clip.mp4"), detailPage(2, "a.jpg"), detailPage(3, "voice.m4a")}, 0);
  ASSERT_EQ(players.size(), 1);
  EXPECT_EQ(players[0]->prepares, 1);
  // The stream is asked for with the header, never with the token in the address.
  EXPECT_EQ(requests[0].url.toString(), "http://127.0.0.1:9/media/clip.mp4");
  ASSERT_EQ(requests[0].headers.size(), 1);
  EXPECT_EQ(requests[0].headers[0].second, QByteArray("Bearer a&b c"));
  EXPECT_EQ(labelsReading(screen, "Načítání videa..."), 2) << "the video and the audio page";

  players[0]->finishPreparing();
  EXPECT_TRUE(screen->isPlayerReady(0));
  EXPECT_EQ(players[0]->plays, 1) << "the current page starts at once";
  EXPECT_NE(screen->findChild<QWidget*>("fakePlayerView"), nullptr);
  // The ready video page has swapped its loading text for the player's view, so the count drops
  // from 2 to the audio page's 1.
  EXPECT_EQ(labelsReading(screen, "Načítání videa..."), 1);

  screen->goTo(1);
  EXPECT_EQ(players[0]->pauses, 1);
  EXPECT_FALSE(players[0]->playing);
  screen->goTo(0);
  EXPECT_EQ(players[0]->plays, 2);
  EXPECT_EQ(players[0]->prepares, 1);
  EXPECT_EQ(players.size(), 1);

  // An audio page gets a player of its own; one that gets ready after the user left waits.
  screen->goTo(2);
  EXPECT_EQ(screen->title(), "Obrázek 3/3");
  ASSERT_EQ(players.size(), 2);
  screen->goTo(1);
  players[1]->finishPreparing();
  EXPECT_TRUE(screen->isPlayerReady(2));
  EXPECT_EQ(players[1]->plays, 0);
  ApiConfig::resetForTests();
}

TEST_F(AttachmentDetailScreenTest, AFailedPreparationKeepsItsText) {
  open({detailPage(1, "clip.mp4"), detailPage(2, "a.jpg")}, 0);
  ASSERT_EQ(players.size(), 1);
  // An ordinary failure is put behind a fixed prefix and offers no browser button. The
  // kDesktopUnsupportedVideo text is handled differently: pageError() returns it unchanged and the
  // page gets the button, as unsupportedPage() checks.
  players[0]->failPreparing(QStringLiteral("HTTP 404"));
  EXPECT_EQ(screen->pageError(0), QStringLiteral("Nepodařilo se načíst video: HTTP 404"));
  EXPECT_TRUE(pageShows(screen, "Nepodařilo se načíst video: HTTP 404"));
  EXPECT_TRUE(pageShows(screen, "Video je dostupné pouze online"));
  screen->goTo(1);
  screen->goTo(0);
  EXPECT_EQ(screen->pageError(0), QStringLiteral("Nepodařilo se načíst video: HTTP 404"));
  EXPECT_EQ(players[0]->prepares, 1) << "not prepared again while the screen is open";
  EXPECT_EQ(players.size(), 1);
  EXPECT_EQ(screen->findChild<QPushButton*>("openInBrowser"), nullptr);
}

// The page of a video nothing here plays, on a server that serves `clip`; the opener records.
class AttachmentOutsideOpenTest : public AttachmentDetailScreenTest {
 protected:
  // The base SetUp has to run first: it saves the current base URL and then sets the closed port,
  // which would otherwise replace the scripted server's address.
  void SetUp() override {
    AttachmentDetailScreenTest::SetUp();
    ApiConfig::setCurrentBaseUrl(server.baseUrl());
    UrlOpener::install(&opener);
  }
  void TearDown() override {
    // The installed opener is a member of this fixture, so the global pointer has to be cleared
    // before the fixture is destroyed.
    UrlOpener::install(nullptr);
    ApiConfig::resetForTests();
    AttachmentDetailScreenTest::TearDown();
  }
  // Opens the clip and makes its fake player report that the format is unsupported, then returns
  // the button that page offers. It expects exactly one player, so a test that calls it again must
  // empty players first.
  QPushButton* unsupportedPage(const EventAttachment& clip) {
    open({clip, detailPage(2, "a.jpg")}, 0);
    EXPECT_EQ(players.size(), 1);
    // GoogleTest's ASSERT macros need a function returning void, so the empty list is caught by
    // hand and callers assert on the returned pointer.
    if (players.isEmpty()) return nullptr;
    players[0]->failPreparing(kDesktopUnsupportedVideo);
    EXPECT_EQ(screen->pageError(0), kDesktopUnsupportedVideo);
    EXPECT_TRUE(pageShows(screen, "Přehrávání videa není na tomto zařízení podporováno"));
    return screen->findChild<QPushButton*>("openInBrowser");
  }
  // Whether a snack bar other than `before` shows `text`.
  bool showsNewSnack(const QString& text, const SnackBar* before) {
    SnackBarHost* host = SnackBarHost::of(window.get());
    return host && host->current() && host->current() != before && host->current()->text() == text;
  }

  testing_support::ScriptedServer server;
  FakeUrlOpener opener;
};

TEST_F(AttachmentOutsideOpenTest, AnUnplayableVideoIsDownloadedWithTheHeaderAndOpenedLocally) {
  bool release = false;
  auto held = testing_support::ScriptedReply::text(200, "....ftyp", "video/mp4");
  // Holding the reply until release turns true keeps the download unfinished, which gives the test
  // time to check the button's busy state.
  held.readyWhen = [&] { return release; };
  server.on("GET", QStringLiteral("/media/clip.mp4"), held);
  QPushButton* browser = unsupportedPage(detailPage(1, "clip.mp4"));
  ASSERT_NE(browser, nullptr);
  browser->click();
  // While the file comes, the button says so and takes no second tap.
  ASSERT_TRUE(waitFor([&] { return server.count("GET", QStringLiteral("/media/clip.mp4")) == 1; }));
  EXPECT_FALSE(browser->isEnabled());
  EXPECT_EQ(browser->text(), QStringLiteral("Stahování videa..."));
  // Saves four pictures, two widths in two themes, for people to look at; nothing compares them.
  // Events are processed after each theme change so that the grab shows the new look.
  for (const int width : {480, 1300}) {
    window->resize(width, 820);
    for (const ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
      Theme::instance().setMode(mode);
      QApplication::processEvents();
      const QString folder = QStringLiteral(ORVIK_SCREENSHOT_DIR);
      QDir().mkpath(folder);
      window->grab().save(folder + QStringLiteral("/attachment-download-%1-%2.png")
                                       .arg(width)
                                       .arg(mode == ThemeMode::dark ? "dark" : "light"));
    }
  }
  Theme::instance().setMode(ThemeMode::light);
  release = true;
  ASSERT_TRUE(waitFor([&] { return !opener.opened.isEmpty(); }));
  const auto fetched = server.requestsTo("GET", QStringLiteral("/media/clip.mp4"));
  ASSERT_EQ(fetched.size(), 1);
  EXPECT_EQ(fetched.first().header("authorization"), QByteArray("Bearer a&b c"));
  ASSERT_EQ(opener.opened.size(), 1);
  const QUrl local = opener.opened[0];
  ASSERT_TRUE(local.isLocalFile()) << local.toString().toStdString();
  EXPECT_FALSE(local.toString(QUrl::FullyEncoded).contains(QStringLiteral("token")));
  EXPECT_EQ(QFileInfo(local.toLocalFile()).absolutePath(), privateDownloadDir());
  EXPECT_EQ(QFileInfo(local.toLocalFile()).fileName(), QStringLiteral("clip.mp4"));
  EXPECT_TRUE(waitFor([&] { return browser->isEnabled(); }));
  EXPECT_EQ(browser->text(), QStringLiteral("Otevřít v prohlížeči"));
}

TEST_F(AttachmentOutsideOpenTest, AFailedOrForeignVideoIsReportedAndNothingOpens) {
  testing_support::ScriptedServer other;
  other.on("GET", QStringLiteral("/clip.mp4"),
           testing_support::ScriptedReply::text(200, "....ftyp", "video/mp4"));
  server.on("GET", QStringLiteral("/media/clip.mp4"),
            testing_support::ScriptedReply::text(404, ""));
  EventAttachment foreign = detailPage(1, "clip.mp4");
  // Appended to the base address, this text turns the server's own host and port into user name
  // and password, and makes the other server the host. The test expects a failure message and no
  // request there, so the bearer token does not reach a foreign host.
  foreign.sUrlFull = QStringLiteral("@127.0.0.1:%1/clip.mp4").arg(other.port());
  for (const EventAttachment& clip : {detailPage(1, "clip.mp4"), foreign}) {
    SCOPED_TRACE(clip.sUrlFull.toStdString());
    QPushButton* browser = unsupportedPage(clip);
    ASSERT_NE(browser, nullptr);
    // Both rounds end with the same message, so a bar left over from the first must not satisfy
    // the wait in the second. The QPointer turns null if that bar is deleted meanwhile.
    const QPointer<SnackBar> before = SnackBarHost::of(window.get())->current();
    browser->click();
    EXPECT_TRUE(waitFor(
        [&] { return showsNewSnack(QStringLiteral("Video se nepodařilo otevřít"), before); }));
    navigator->maybePop();
    // The popped screen is deleted some time after maybePop(), so the test waits for the pointer
    // to clear. Emptying players then restores the count that unsupportedPage() expects.
    ASSERT_TRUE(waitFor([&] { return screen.isNull(); }));
    players.clear();
  }
  EXPECT_TRUE(opener.opened.isEmpty());
  EXPECT_EQ(other.requests().size(), 0);
}

// A video that arrived but that no program here opens is no failed download: the message says so
// and names the local file, which is still there, as the report cards and documents do.
TEST_F(AttachmentOutsideOpenTest, AVideoNothingOpensIsNamedWhereItWaits) {
  server.on("GET", QStringLiteral("/media/clip.mp4"),
            testing_support::ScriptedReply::text(200, "....ftyp", "video/mp4"));
  // The fake still records the address when it reports failure, which is how the test learns the
  // local path.
  opener.succeeds = false;
  QPushButton* browser = unsupportedPage(detailPage(1, "clip.mp4"));
  ASSERT_NE(browser, nullptr);
  browser->click();
  ASSERT_TRUE(waitFor([&] { return !opener.opened.isEmpty(); }));
  const QString local = opener.opened[0].toLocalFile();
  EXPECT_TRUE(QFileInfo::exists(local));
  EXPECT_TRUE(waitFor([&] {
    return snackBarText() ==
           QStringLiteral("Soubor je stažený, ale žádný program ho tu neumí otevřít: ") +
               QDir::toNativeSeparators(local);
  })) << snackBarText().toStdString();
  EXPECT_NE(SnackBarHost::of(window.get())->current()->options().variant, SnackBarVariant::Error);
}

TEST_F(AttachmentDetailScreenTest, ClosingMidPreparationTouchesNothingAfter) {
  // The system's player against a server that holds its answer until the screen is gone.
  testing_support::ScriptedServer server;
  bool release = false;
  auto held = testing_support::ScriptedReply::text(206, "abcd", "video/mp4");
  // The four bytes "abcd" are announced as bytes 0 to 3 of 4, so this partial answer covers the
  // whole file.
  held.headers.append(std::pair<QByteArray, QByteArray>("Content-Range", "bytes 0-3/4"));
  held.readyWhen = [&] { return release; };
  server.on("GET", QStringLiteral("/media/clip.mp4"), held);
  ApiConfig::setCurrentBaseUrl(server.baseUrl());
  fakePlayers = false;
  open({detailPage(1, "clip.mp4")}, 0);
  ASSERT_TRUE(waitFor([&] { return server.count("GET", QStringLiteral("/media/clip.mp4")) == 1; }));
  EXPECT_EQ(server.requests().last().header("authorization"), QByteArray("Bearer a&b c"));
  navigator->maybePop();
  ASSERT_TRUE(waitFor([&] { return screen.isNull(); }));
  release = true;
  // Gives the released answer time to arrive after the screen is gone. Nothing is asserted
  // afterwards: the test passes if no late callback touches the deleted page.
  QTest::qWait(100);
  ApiConfig::resetForTests();
}

TEST_F(AttachmentDetailScreenTest, PicturesZoomWithinTheirBoundsAndAFailedOneSaysSo) {
  testing_support::ScriptedServer server;
  QImage image(40, 30, QImage::Format_RGB32);
  image.fill(Qt::green);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  server.on("GET", QStringLiteral("/media/a.png"),
            testing_support::ScriptedReply::text(200, png, "image/png"));
  server.on("GET", QStringLiteral("/media/b.jpg"), testing_support::ScriptedReply::empty(404));
  ApiConfig::setCurrentBaseUrl(server.baseUrl());
  open({detailPage(1, "a.png"), detailPage(2, "b.jpg")}, 0);
  // The two pictures, in page order.
  QList<QWidget*> pictures(2);
  for (auto* picture : screen->findChildren<QWidget*>("detailPicture")) {
    auto* loader = picture->findChild<NetworkImageView*>();
    ASSERT_NE(loader, nullptr);
    // Pictures are placed by the address they load, since the order in which findChildren returns
    // them need not be the page order.
    pictures[loader->source().path().endsWith("a.png") ? 0 : 1] = picture;
  }
  ASSERT_TRUE(pictures[0] && pictures[1]);
  auto wheel = [&](int delta) {
    QWheelEvent event(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(pictures[0], &event);
    return pictures[0]->property("zoom").toDouble();
  };
  // Once loaded, the wheel zooms up to 4 times and down to half.
  EXPECT_TRUE(waitFor([&] { return wheel(2000) == 4.0; }));
  EXPECT_EQ(wheel(-20000), 0.5);

  QLabel* failure = nullptr;
  for (auto* label : pictures[1]->findChildren<QLabel*>()) {
    if (label->text() == "Nepodařilo se načíst obrázek") failure = label;
  }
  ASSERT_NE(failure, nullptr);
  // The label exists from the start and is hidden until the load fails. isVisibleTo() asks about
  // visibility within its own page, which matters because the first page is the current one.
  EXPECT_TRUE(waitFor([&] { return failure->isVisibleTo(pictures[1]); }));
  EXPECT_TRUE(pageShows(pictures[1], "Obrázek není dostupný offline"));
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
  // The QCoro task starts running when called and then waits for the dialog, so the test keeps it
  // and works the dialog first. Handing it to runTask() before the confirm click would wait for an
  // answer that nobody gives.
  auto flow = screen->linkCurrentAttachment();
  ASSERT_TRUE(
      waitFor([&] { return overlay() && overlay()->findChild<QListWidget*>("eventList"); }));
  auto* rows = overlay()->findChild<QListWidget*>("eventList");
  // Both rows are ticked, including the event without a person's name, so the link call must carry
  // two ids.
  for (int i = 0; i < rows->count(); ++i) rows->item(i)->setCheckState(Qt::Checked);
  overlay()->findChild<QPushButton*>("linkConfirm")->click();
  runTask(std::move(flow));
  ASSERT_EQ(linked.size(), 1);
  EXPECT_EQ(linked[0].first, 4);
  EXPECT_EQ(linked[0].second.size(), 2);
  EXPECT_EQ(snackBarText(), "1 přiřazeno, 1 již přiřazeno");
}

}  // namespace
