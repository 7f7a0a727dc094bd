// The wish box screen over the real holder and a scripted server: who loads the messages, what a
// send sends and keeps, the messages tab's states and the creation time in local time.

#include "screens/wish_box/wish_box_screen.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "providers/wish_box_provider.h"
#include "services/api/endpoint_fixture.h"
#include "support/prague_time_zone.h"
#include "support/wait_until.h"
#include "widgets/common/dialogs.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/theme.h"

namespace {

using namespace endpoint_test;
using testing_support::runTask;
using testing_support::waitUntil;

// The scripted server keys its answers and counts by method and path, so this one path serves both
// the loading GET and the sending POST.
const QString kWishes = QStringLiteral("/api/v2/wishes");

// Puts the real provider on the fixture's API client and lets each test open the screen itself,
// because some answers must be scripted before the screen's first load.
class WishBoxScreenTest : public EndpointTest {
 protected:
  void SetUp() override {
    EndpointTest::SetUp();
    provider = std::make_unique<WishBoxProvider>(api.get());
  }
  // Order matters here: the screen was given the provider as a raw pointer and must go first, and
  // the provider was built on the base fixture's API client, so it goes before the base is torn
  // down. A test that opened no screen deletes a null pointer, which does nothing.
  void TearDown() override {
    delete screen.data();
    provider.reset();
    EndpointTest::TearDown();
  }
  // Builds and shows the screen in the chosen role. The fixture keeps ownership and deletes the
  // screen in TearDown, so callers must not delete the returned pointer.
  WishBoxScreen* open(bool manager) {
    WishBoxScreen::Services s;
    s.wishes = provider.get();
    // The flag is captured by value because the screen may ask for it long after this call has
    // returned.
    s.isManager = [manager] { return manager; };
    // Answers every confirmation with yes and shows no dialog, so a test that deletes a message
    // runs on without a click. It captures nothing, so the coroutine cannot outlive a capture.
    s.confirm = [](QWidget*, ConfirmDialogOptions) -> QCoro::Task<std::optional<bool>> {
      co_return true;
    };
    screen = new WishBoxScreen(s);
    screen->resize(420, 700);
    screen->show();
    return screen;
  }
  // Searches from the screen's window, not the screen, and takes the last bar found, since an
  // earlier bar may still be among the children. With no bar it gives an empty text, which a test
  // reads as "nothing was announced".
  QString snack() const {
    const QList<SnackBar*> bars = screen->window()->findChildren<SnackBar*>();
    return bars.isEmpty() ? QString() : bars.last()->text();
  }
  std::unique_ptr<WishBoxProvider> provider;
  // A QPointer turns null when the widget is destroyed, so the delete in TearDown cannot hit a
  // screen that is already gone.
  QPointer<WishBoxScreen> screen;
};

TEST_F(WishBoxScreenTest, CreationTimeInLocalTime) {
  // Sets the zone for this scope, so the result does not depend on the machine. Prague is two
  // hours ahead of UTC in July: 09:05Z becomes 11:05, with no leading zeros in the day and month.
  testing_support::PragueTimeZone prague;
  EXPECT_EQ(wishCreatedText(QStringLiteral("2024-07-03T09:05:00Z")),
            QStringLiteral("3.7.2024 11:05"));
  EXPECT_EQ(wishCreatedText(QStringLiteral("2024-07-03T08:05:00Z")),
            QStringLiteral("3.7.2024 10:05"));
  // A text that cannot be read as a time comes back unchanged instead of becoming empty.
  EXPECT_EQ(wishCreatedText(QStringLiteral("včera")), QStringLiteral("včera"));
}

TEST_F(WishBoxScreenTest, ANonManagerWritesOnlyAndNeverLoads) {
  open(false);
  EXPECT_EQ(screen->tabs(), nullptr);
  // Gives the event loop time to start a load; a count taken straight after opening could miss a
  // request that is sent a little later.
  QTest::qWait(50);
  EXPECT_EQ(server.count("GET", kWishes), 0);
}

TEST_F(WishBoxScreenTest, SendingTrimsSkipsBlanksAndKeepsTextOnFailure) {
  open(false);
  // Only spaces and a line break: after trimming nothing is left, so neither a request nor a snack
  // bar may follow.
  screen->textField()->setPlainText(QStringLiteral("   \n "));
  runTask(screen->send());
  EXPECT_EQ(server.count("POST", kWishes), 0);
  EXPECT_TRUE(snack().isEmpty());

  // Set before the failing send, so the check after the successful one shows that the type
  // survives both.
  screen->setType(WishType::complaint);
  screen->textField()->setPlainText(QStringLiteral("  Málo spánku  "));
  server.on("POST", kWishes, reply(500, Json::object()));
  runTask(screen->send());
  EXPECT_EQ(snack(), QStringLiteral("Nepodařilo se odeslat vzkaz. Zkus to znovu."));
  // The spaces around the text are still there: trimming touches only what is sent, never what the
  // user typed.
  EXPECT_EQ(screen->textField()->toPlainText(), QStringLiteral("  Málo spánku  "));

  server.on("POST", kWishes, empty(201));
  runTask(screen->send());
  // Compared byte for byte, so the trimmed text, the key order and the type's wire name are all
  // fixed here.
  EXPECT_EQ(server.requestsTo("POST", kWishes).last().body,
            QByteArray(R"({"sText":"Málo spánku","sType":"complaint"})"));
  EXPECT_EQ(snack(), QStringLiteral("Vzkaz byl odeslán. Děkujeme!"));
  // Success clears the text but leaves the type, so the next message starts with the same choice.
  EXPECT_TRUE(screen->textField()->toPlainText().isEmpty());
  EXPECT_EQ(screen->type(), WishType::complaint);

  // While sending, the button is off and a ring takes the icon's place; the label stays.
  bool answer = false;
  // The reply is held back until the flag turns true, which keeps the screen in its sending state
  // for as long as the checks need. The flag is captured by reference and must outlive the
  // request.
  server.on("POST", kWishes, [&answer](const RecordedRequest&) {
    ScriptedReply r = empty(201);
    r.readyWhen = [&answer] { return answer; };
    return r;
  });
  screen->textField()->setPlainText(QStringLiteral("Víc her"));
  // The task starts running at once and is kept rather than awaited, so the test can look at the
  // screen halfway through.
  QCoro::Task<void> sending = screen->send();
  // The third POST: one answered 500, one answered 201, and this one. The blank message sent none.
  ASSERT_TRUE(waitUntil([&] { return server.count("POST", kWishes) == 3; }));
  EXPECT_FALSE(screen->sendButton()->isEnabled());
  EXPECT_EQ(screen->sendButton()->text(), QStringLiteral("Odeslat"));
  ASSERT_NE(screen->sendingRing(), nullptr);
  // Asks whether the ring would show if the button did, so the result does not hang on the
  // window's own visibility.
  EXPECT_TRUE(screen->sendingRing()->isVisibleTo(screen->sendButton()));
  answer = true;
  runTask(std::move(sending));
  EXPECT_TRUE(screen->sendButton()->isEnabled());
  EXPECT_FALSE(screen->sendingRing()->isVisibleTo(screen->sendButton()));

  // Input stops at 500 characters.
  screen->textField()->setPlainText(QString(520, u'a'));
  // The limit also holds for text set by code, not only for typing: of 520 characters the first
  // 500 fit.
  EXPECT_EQ(screen->textField()->toPlainText().size(), 500);
}

// A manager who sends a message finds it in the messages tab right away; a failed send asks for
// nothing.
TEST_F(WishBoxScreenTest, AManagersSentMessageShowsInTheMessagesTab) {
  server.on("GET", kWishes, reply(200, Json{{"data", Json::array()}}));
  open(true);
  // Both conditions are needed: the request is counted when it reaches the server, while the
  // provider may still be waiting for or reading the answer.
  ASSERT_TRUE(
      waitUntil([&] { return server.count("GET", kWishes) == 1 && !provider->isLoading(); }));
  EXPECT_EQ(screen->messagesState(), QStringLiteral("empty"));

  server.on("POST", kWishes, reply(500, Json::object()));
  screen->textField()->setPlainText(QStringLiteral("Víc her"));
  runTask(screen->send());
  // The count stays at the one load made on opening, so the failed send did not reload. The text
  // stays in the field too, which is why the next send does not set it again.
  EXPECT_EQ(server.count("GET", kWishes), 1);

  server.on("POST", kWishes, empty(201));
  // Scripted before the send because the reload belongs to it: once the task has finished, the
  // second GET is already counted and the list filled.
  server.on(
      "GET", kWishes,
      reply(200, Json{{"data", {Json{{"nId", 5}, {"sText", "Víc her"}, {"sType", "wish"}}}}}));
  runTask(screen->send());
  EXPECT_EQ(server.count("GET", kWishes), 2);
  EXPECT_EQ(screen->messagesState(), QStringLiteral("list"));
  ASSERT_EQ(provider->wishes().size(), 1);
  EXPECT_EQ(provider->wishes().first().sText, QStringLiteral("Víc her"));
}

TEST_F(WishBoxScreenTest, ManagersSeeTheMessagesTab) {
  testing_support::PragueTimeZone prague;
  server.on("GET", kWishes, reply(500, Json::object()));
  open(true);
  ASSERT_NE(screen->tabs(), nullptr);
  EXPECT_EQ(screen->tabs()->count(), 2);
  ASSERT_TRUE(
      waitUntil([&] { return server.count("GET", kWishes) == 1 && !provider->isLoading(); }));
  EXPECT_EQ(screen->messagesState(), QStringLiteral("error"));

  server.on("GET", kWishes, reply(200, Json{{"data", Json::array()}}));
  // Loads through the provider, not the screen, so the new state shows that the screen follows its
  // provider.
  runTask(provider->loadWishes());
  EXPECT_EQ(screen->messagesState(), QStringLiteral("empty"));

  // The first message has a time and no type, the second a type and no time, so the subtitles
  // below show that a missing time gives an empty text.
  server.on(
      "GET", kWishes,
      reply(200, Json{{"data",
                       {Json{{"nId", 1}, {"sText", "a"}, {"dCreated", "2024-07-03T09:05:00Z"}},
                        Json{{"nId", 2}, {"sText", "b"}, {"sType", "complaint"}}}}}));
  runTask(provider->loadWishes());
  EXPECT_EQ(screen->messagesState(), QStringLiteral("list"));
  EXPECT_EQ(screen->cardSubtitles(), (QStringList{"3.7.2024 11:05", ""}));
  EXPECT_EQ(server.count("GET", kWishes), 3);  // loaded once by the screen

  // The Delete key on a card asks and then deletes that message; the card goes with it.
  server.on("DELETE", QStringLiteral("/api/v2/wishes/2"), empty(204));
  screen->tabs()->setCurrentIndex(1);
  QListView* list = screen->messageList();
  ASSERT_EQ(list->model()->rowCount(), 2);
  // The key acts on the current row; row 1 holds the message with id 2, which is the id in the
  // DELETE path.
  list->setCurrentIndex(list->model()->index(1, 0));
  QTest::keyClick(list, Qt::Key_Delete);
  // The key press only starts the deletion, so the test waits for the provider's list to shrink
  // before it checks the cards and the model.
  ASSERT_TRUE(waitUntil([&] { return provider->wishes().size() == 1; }));
  EXPECT_EQ(server.count("DELETE", "/api/v2/wishes/2"), 1);
  EXPECT_EQ(screen->cardSubtitles().size(), 1);
  EXPECT_EQ(list->model()->rowCount(), 1);
}

// The row the keyboard is on tints its card, not a band across the list beside it.
TEST_F(WishBoxScreenTest, TheKeyboardsRowTintsItsCardNotABandBesideIt) {
  server.on("GET", kWishes,
            reply(200, Json{{"data",
                             {Json{{"nId", 1}, {"sText", "Zpívat u ohně"}},
                              Json{{"nId", 2}, {"sText", "Hrát fotbal"}}}}}));
  open(true);
  ASSERT_TRUE(waitUntil([&] { return provider->wishes().size() == 2; }));
  screen->tabs()->setCurrentIndex(1);
  // A widget can hold the keyboard focus only in an active window, so the test waits for
  // activation before it sets the focus.
  screen->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(screen));
  QListView* list = screen->messageList();
  list->setFocus(Qt::TabFocusReason);
  list->setCurrentIndex(list->model()->index(0, 0));
  // Parks the pointer in the screen's corner, so that hovering cannot colour a card and only the
  // focus can make a difference.
  QTest::mouseMove(screen, QPoint(1, 1));
  QApplication::processEvents();
  ASSERT_TRUE(list->hasFocus());
  // This format has no transparency, so its pixels compare directly with the theme's opaque colour
  // value.
  const QImage image = list->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  // The rectangles are in the viewport's coordinates, the same ones the grabbed picture uses.
  const QRect focused = list->visualRect(list->model()->index(0, 0));
  const QRect plain = list->visualRect(list->model()->index(1, 0));
  const QRgb surface = Theme::instance().colors().surface.rgb();
  // Beside the cards (the rows' side padding): the list's surface in both rows.
  EXPECT_EQ(image.pixel(4, focused.center().y()), surface) << "a band beside the focused card";
  EXPECT_EQ(image.pixel(4, plain.center().y()), surface);
  // Inside the card, between its text and its delete button: the focused card is tinted.
  const int x = focused.right() - 16 - 60;
  EXPECT_NE(image.pixel(x, focused.center().y()), image.pixel(x, plain.center().y()));
}

}  // namespace
