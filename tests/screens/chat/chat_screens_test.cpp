// The chat's three screens over the real holder and the stand-in server: the connection banner,
// the keys of the input, a queued image turning into its thumbnail, the invite button of the rooms
// page, the members page's removal rules, and pages closed while they wait.

#include <gtest/gtest.h>

#include <cmath>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "models/qorm_for_qt.h"
#include "navigation/chat_navigation_controller.h"
#include "providers/chat_provider.h"
#include "screens/chat/chat_conversation_screen.h"
#include "screens/chat/chat_room_members_screen.h"
#include "screens/chat/chat_rooms_screen.h"
#include "screens/screen_window_env.h"
#include "services/storage/box_catalog.h"
#include "support/chat_env.h"
#include "support/test_home.h"
#include "utils/outside_bounds.h"
#include "widgets/chat/chat_bubble_delegate.h"
#include "widgets/chat/chat_message_model.h"
#include "widgets/common/fullscreen_image_page.h"
#include "widgets/common/growing_list_view.h"

using namespace std::chrono_literals;
using screen_test::ScreenWindowEnv;
using testing_support::ChatEnv;
using testing_support::runTask;
using testing_support::waitUntil;

namespace {

class ChatScreensTest : public ScreenWindowEnv<::testing::Test> {
 protected:
  // The short delay is set before the first connection, so a dropped socket is back well within a
  // waitUntil.
  ChatScreensTest() {
    socket.setReconnectDelay(30ms);
    openWindow();
    showWindow();
  }
  // The window closes first, while the members still live: its pages hold a raw pointer to the
  // provider and lambdas bound to this fixture. The last wait lets events already queued run
  // before the members are destroyed.
  ~ChatScreensTest() override {
    closeWindow();
    chat->disconnect();
    QTest::qWait(30);
  }

  // The ASSERT ends only this helper, so a caller would carry on after a failed connection.
  // Returning void is required by ASSERT.
  void signInAs(qint64 userId) {
    env.signIn(userId);
    runTask(chat->connect());
    ASSERT_TRUE(waitUntil([&] { return chat->status() == ChatSocketStatus::connected; }));
  }

  ChatConversationScreen* openConversation(const QString& room) {
    ChatConversationScreen::Services services;
    services.chat = chat.get();
    services.auth = &env.auth;
    services.pushPage = [this](QWidget* page) { navigator->push(page); };
    // pickedFile is read when the screen asks for an image, not when the services are built, so a
    // test may set it after opening the page but before attachImage.
    services.pickImage = [this](QWidget*) -> QCoro::Task<std::optional<QString>> {
      co_return pickedFile;
    };
    auto* screen = new ChatConversationScreen(services, room, std::nullopt);
    navigator->push(screen);
    return screen;
  }

  // Every confirmation is answered at once with confirmAnswer, so removing a member runs through
  // without a dialog.
  ChatRoomMembersScreen* openMembers(const QString& room) {
    ChatRoomMembersScreen::Services services;
    services.chat = chat.get();
    services.confirm = [this](QWidget*, bool, QString) -> QCoro::Task<std::optional<bool>> {
      co_return confirmAnswer;
    };
    // The screen says how many pages are to go and the real navigator pops them one by one, so
    // tests can check the page stack afterwards.
    services.popPages = [this](int count) {
      for (int i = 0; i < count; ++i) navigator->maybePop();
    };
    auto* screen = new ChatRoomMembersScreen(services, room, std::nullopt);
    navigator->push(screen);
    return screen;
  }

  // The event goes straight to the target and is handled before this returns, so focus does not
  // matter and the outcome can be checked on the next line. Any key but space carries a carriage
  // return as its text.
  void key(QWidget* target, int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, code, modifiers,
                    code == Qt::Key_Space ? QStringLiteral(" ") : QStringLiteral("\r"));
    QApplication::sendEvent(target, &press);
  }

  // Order matters here: the socket takes pointers into env, and the provider takes pointers to
  // both. Members are destroyed in reverse, so the provider goes first and env after the socket.
  ChatEnv env;
  ChatSocketService socket{&env.auth, env.api.get()};
  std::unique_ptr<ChatProvider> chat =
      std::make_unique<ChatProvider>(env.api.get(), &env.auth, &socket);
  // True by default, so removals go ahead unless a test sets another answer.
  std::optional<bool> confirmAnswer = true;
  std::optional<QString> pickedFile;
};

TEST_F(ChatScreensTest, TheBannerFollowsTheStatus) {
  auto* screen = openConversation(QStringLiteral("general"));
  EXPECT_TRUE(screen->banner()->isVisibleTo(screen));
  EXPECT_EQ(screen->banner()->text(), u"Offline — zprávy se odeslou po připojení");
  EXPECT_TRUE(screen->emptyText()->isVisibleTo(screen));
  EXPECT_EQ(screen->emptyText()->text(), u"Zatím žádné zprávy.\nZahajte konverzaci!");
  signInAs(1);
  ASSERT_TRUE(waitUntil([&] { return !screen->banner()->isVisibleTo(screen); }));
  // Raised before the drop: with the 30 ms of the fixture the connecting state could be over
  // between two looks of waitUntil, and the banner would never be seen.
  socket.setReconnectDelay(300ms);
  env.hub().dropAll();
  ASSERT_TRUE(waitUntil([&] { return screen->banner()->isVisibleTo(screen); }));
  EXPECT_EQ(screen->banner()->text(), u"Připojování k chatu…");
  EXPECT_NE(screen->membersAction(), nullptr);
  // The second conversation shows the other case: a room named as a direct one has no members
  // action, while "general" has.
  EXPECT_EQ(openConversation(QStringLiteral("dm-1-2"))->membersAction(), nullptr);
}

// A hostile server's joined frame: the lines that read are shown, a line that is null or names
// its sender with a document is left out alone, and a frame past the socket's bound is refused
// before it is read, the lines shown before staying as they were.
TEST_F(ChatScreensTest, AHostileJoinedFrameShowsItsGoodLinesAndAnOversizedOneLosesNothing) {
  devserver::DevChatRoom* room = env.hub().room(QStringLiteral("general"));
  ASSERT_NE(room, nullptr);
  // Posted on the hub before anyone signs in, so these two lines reach the screen as history of
  // the joined frame and not as live messages.
  env.hub().post(*room, *env.server.store().user(2), QStringLiteral("A"), std::nullopt);
  env.hub().post(*room, *env.server.store().user(2), QStringLiteral("B"), std::nullopt);
  signInAs(1);
  auto* screen = openConversation(QStringLiteral("general"));
  ChatMessageModel* model = screen->model();
  ASSERT_TRUE(waitUntil([&] { return model->rowCount() == 2; }));
  // Builds one well-formed history entry; the time grows with the id, so the expected order is the
  // order of the ids.
  const auto line = [](qint64 id, const std::string& name, const char* text) {
    return Json{{"id", id},     {"room", "general"}, {"personId", 2},
                {"name", name}, {"text", text},      {"ts", 1000 * id}};
  };
  // Reads the model afresh on each call, which lets waitUntil poll it and the failure message
  // print what is really there.
  const auto texts = [&] {
    QStringList out;
    for (int i = 0; i < model->rowCount(); ++i) out << model->messageAt(i).text;
    return out;
  };
  // The prepared answer has to be in place before the drop, since the join sent after reconnecting
  // takes it. Of its four history entries the null and the one with a name of 100000 characters
  // fall out, leaving ids 1 and 4.
  env.hub().answerNextJoinWith(QString::fromStdString(Json{
      {"type", "joined"},
      {"room", "general"},
      {"members", {nullptr, {{"personId", 2}, {"name", "eva"}}}},
      {"history",
       {line(1, "eva", "první"), nullptr, line(3, std::string(100000, 'n'), "dlouhé jméno"),
        line(4, "eva", "čtvrtá")}},
      {"receipts", Json::array()}}.dump()));
  env.hub().dropAll();
  ASSERT_TRUE(waitUntil([&] {
    return texts() == QStringList{"první", "čtvrtá"};
  })) << texts().join(u'|').toStdString();

  // More than a frame may hold: the socket closes the connection before gathering it, and the
  // next connection's joined frame comes as the server has it, with the room's own lines.
  const int joinsBefore =
      static_cast<int>(env.framesReceived().filter(QStringLiteral("\"join\"")).size());
  // The filler is blanks inside an empty array, which JSON allows, so only the size can get this
  // frame refused. The filler alone fills the bound and the text around it goes past it.
  env.hub().answerNextJoinWith(QStringLiteral(R"({"type":"joined","room":"general","history":[)") +
                               QString(outside_bounds::kChatFrameBytes, u' ') +
                               QStringLiteral("]}"));
  env.hub().dropAll();
  // Two more joins are needed: one answered by the oversized frame, one on the connection after
  // it. Status alone would not do, as it may still read connected from before the drop.
  ASSERT_TRUE(waitUntil([&] {
    return env.framesReceived().filter(QStringLiteral("\"join\"")).size() >= joinsBefore + 2 &&
           chat->status() == ChatSocketStatus::connected;
  }));
  // The prepared answer served one join only, so the hub now answers from its own room and the
  // posted lines replace the two shown before.
  ASSERT_TRUE(waitUntil([&] {
    return texts() == QStringList{"A", "B"};
  })) << texts().join(u'|').toStdString();
}

TEST_F(ChatScreensTest, EnterSendsAndShiftOrKeypadEnterBreakTheLine) {
  signInAs(1);
  auto* screen = openConversation(QStringLiteral("general"));
  QPlainTextEdit* input = screen->input();
  input->setPlainText(QStringLiteral("   "));
  key(input, Qt::Key_Return);
  EXPECT_EQ(input->toPlainText(), u"   ") << "only blanks: nothing sent, no line break";
  input->setPlainText(QStringLiteral("a"));
  // setPlainText leaves the cursor at the start, so without this the breaks would land before the
  // "a".
  input->moveCursor(QTextCursor::End);
  key(input, Qt::Key_Return, Qt::ShiftModifier);
  // Qt reports the keypad's key as Key_Enter with the keypad modifier; it adds the second of the
  // two breaks expected below.
  key(input, Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(input->toPlainText(), u"a\n\n");
  input->setPlainText(QStringLiteral(" Ahoj "));
  key(input, Qt::Key_Return);
  // Checked without waiting: the field is emptied while the key press is handled, not when the
  // server replies. The room then holds the text without its outer blanks.
  EXPECT_TRUE(input->toPlainText().isEmpty());
  ASSERT_TRUE(waitUntil([&] {
    const auto* r = env.hub().room(QStringLiteral("general"));
    return r && !r->messages.isEmpty() && r->messages.last().text == u"Ahoj";
  }));
  // The row count must still be one, so the echo has to settle the row already shown instead of
  // adding a second.
  ASSERT_TRUE(waitUntil([&] {
    return screen->model()->rowCount() == 1 && screen->model()->checkmark(0) != u"sending";
  }));
}

// A room opens for typing: the focus is in the input, so a first space typed is text and does
// not press the members button; the input is one line high and grows with its lines, up to a limit.
TEST_F(ChatScreensTest, ARoomOpensWithTheFocusInAOneLineInputThatGrows) {
  signInAs(1);
  auto* screen = openConversation(QStringLiteral("general"));
  QPlainTextEdit* input = screen->input();
  ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == input; }))
      << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                      : std::string("no focus"));
  // The keys go to whatever has the focus, not to the input by name; a space on a focused button
  // would press it and could change the top page.
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(" a"));
  EXPECT_EQ(input->toPlainText(), u" a");
  EXPECT_EQ(navigator->topPage(), screen);

  input->clear();
  // One line is what the field shows once it has fitted itself: the style's padding is known only
  // after it was polished, which a scheme applied earlier in the process may leave for later.
  const int lineHeight =
      int(std::ceil(input->fontMetrics().lineSpacing() + 2 * input->document()->documentMargin()));
  ASSERT_TRUE(waitUntil([&] { return input->viewport()->height() == lineHeight; }))
      << input->viewport()->height() << " against " << lineHeight;
  // Taken only after the wait above, because every later height is measured against it.
  const int oneLine = input->height();
  EXPECT_LT(oneLine, 140);
  input->setPlainText(QStringLiteral("1\n2\n3"));
  ASSERT_TRUE(waitUntil([&] { return input->height() > oneLine; }));
  const int threeLines = input->height();
  // Three lines are two more than one, so the field must gain two line spacings; the one pixel
  // allows for rounding.
  EXPECT_GE(threeLines - oneLine, 2 * input->fontMetrics().lineSpacing() - 1);
  // Thirty repeats make 31 lines with the empty last one, far more than fit, so the height stops
  // at exactly 140.
  input->setPlainText(QString(QStringLiteral("x\n")).repeated(30));
  ASSERT_TRUE(waitUntil([&] { return input->height() == 140; }));
  input->clear();
  ASSERT_TRUE(waitUntil([&] { return input->height() == oneLine; }));
}

TEST_F(ChatScreensTest, AFailedSendPutsTheTextBackAndSaysSo) {
  signInAs(1);
  auto* screen = openConversation(QStringLiteral("general"));
  // The failure is brought about in local storage, with the connection up: a message that cannot
  // be put in the pending box counts as not sent.
  openedBox<PendingChatMessage>(DatabaseService::kPendingChatMessagesBox)->close();
  screen->input()->setPlainText(QStringLiteral("nezmizím"));
  // The task is run to its end, so the restored text, the notice and the cleared sending flag can
  // be checked without polling.
  runTask(screen->send());
  EXPECT_EQ(screen->input()->toPlainText(), u"nezmizím");
  EXPECT_EQ(snackBarText(), u"Zprávu se nepodařilo odeslat.");
  EXPECT_FALSE(screen->isSending());
}

TEST_F(ChatScreensTest, AQueuedImageShowsAClockThenItsThumbnailAfterTheEcho) {
  signInAs(1);
  const QString file = QDir(testing_support::testHome()).filePath(QStringLiteral("pic.png"));
  QImage(8, 8, QImage::Format_RGB32).save(file);
  // Only the socket goes down. The upload can still reach the server, while the message that names
  // it has to wait in the queue.
  socket.disconnect(false);
  auto* screen = openConversation(QStringLiteral("general"));
  runTask(chat->uploadAndSendAttachment(QStringLiteral("general"), file));
  ChatMessageModel* model = screen->model();
  ASSERT_EQ(model->rowCount(), 1);
  EXPECT_EQ(model->checkmark(0), u"sending");
  // While queued, the row knows the id its upload was given but has no file yet; the file appears
  // with the echo, and the wait below looks for it.
  EXPECT_EQ(model->messageAt(0).attachmentFile, std::nullopt);
  EXPECT_TRUE(model->messageAt(0).attachmentId.has_value());
  runTask(socket.connect());
  socket.join(QStringLiteral("general"));
  // Still one row: the echo must fill in the queued message, not stand beside it.
  ASSERT_TRUE(
      waitUntil([&] { return model->rowCount() == 1 && model->messageAt(0).attachmentFile; }));
  EXPECT_NE(model->checkmark(0), u"sending");
}

TEST_F(ChatScreensTest, ATappedThumbnailOpensTheFullImageFromTheServer) {
  signInAs(1);
  const QString file = QDir(testing_support::testHome()).filePath(QStringLiteral("big.png"));
  QImage picture(40, 30, QImage::Format_RGB32);
  picture.fill(Qt::red);
  picture.save(file);
  auto* screen = openConversation(QStringLiteral("general"));
  runTask(chat->uploadAndSendAttachment(QStringLiteral("general"), file));
  ChatMessageModel* model = screen->model();
  ASSERT_TRUE(
      waitUntil([&] { return model->rowCount() == 1 && model->messageAt(0).attachmentFile; }));
  // Copied now, as the request looked for at the end is recognised by this stored name.
  const QString stored = *model->messageAt(0).attachmentFile;
  GrowingListView* list = screen->messageList();
  QTest::qWait(20);  // laid out
  QStyleOptionViewItem option;
  // The delegate works out the thumbnail from the row's rectangle, so the real one is passed. Both
  // are in viewport coordinates, which is why the click goes to the viewport and not to the list.
  option.rect = list->visualRect(model->index(0));
  auto* delegate = qobject_cast<ChatBubbleDelegate*>(list->itemDelegate());
  ASSERT_NE(delegate, nullptr);
  const std::optional<QRect> thumb = delegate->thumbnailRect(option, model->index(0));
  ASSERT_TRUE(thumb.has_value());
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, thumb->center());
  auto* viewer = qobject_cast<ChatAttachmentViewerScreen*>(navigator->topPage());
  ASSERT_NE(viewer, nullptr);
  // Waits for any end of the loading, so a failed load shows up at once in the next check with its
  // state instead of as a timeout.
  ASSERT_TRUE(waitUntil([&] { return viewer->imageView()->state() != u"loading"; }));
  EXPECT_EQ(viewer->imageView()->state(), u"loaded");
  // The size tells the original from a reduced copy, and the middle pixel shows that the picture
  // was really decoded; PNG keeps the red exact.
  EXPECT_EQ(viewer->imageView()->image().size(), QSize(40, 30));
  EXPECT_EQ(viewer->imageView()->image().pixelColor(20, 15), QColor(Qt::red));
  // Asked at the server's own path, the token in the header and never in the address.
  EXPECT_FALSE(viewer->request().url.hasQuery());
  QList<devserver::RecordedRequest> asked;
  for (const auto& request : env.server.requests()) {
    if (request.path == QStringLiteral("/media/") + stored + u'=') asked << request;
  }
  // Exactly one request at the full image's path: the thumbnail shown earlier did not ask there,
  // and opening the viewer asked once.
  ASSERT_EQ(asked.size(), 1);
  EXPECT_TRUE(asked[0].header("authorization").startsWith("Bearer "));
}

TEST_F(ChatScreensTest, InviteOnlyOnOnesOwnPrivateRoom) {
  // The creator is the third argument and the members follow. User 1 is thus creator of "mine" and
  // "open" but only a member of "theirs", which separates being the creator from the room being
  // private.
  env.hub().createRoom(QStringLiteral("mine"), QStringLiteral("private"), 1, {2});
  env.hub().createRoom(QStringLiteral("theirs"), QStringLiteral("private"), 2, {1});
  env.hub().createRoom(QStringLiteral("open"), QStringLiteral("public"), 1, {});
  signInAs(1);
  ChatRoomsScreen::Services services;
  services.chat = chat.get();
  QStringList pushed;
  services.push = [&pushed](const QString& location, std::any) { pushed << location; };
  auto* screen = new ChatRoomsScreen(services);
  navigator->push(screen);
  ASSERT_TRUE(waitUntil([&] { return screen->roomsState() == u"rooms"; }));
  // Four are the three rooms made here and "general", which the server already has. Rows are
  // looked up only once all have come.
  ASSERT_TRUE(waitUntil([&] { return chat->roomSummaries().size() == 4; }));
  for (const auto& [room, invite] :
       {std::pair{"mine", true}, {"theirs", false}, {"open", false}, {"general", false}}) {
    QWidget* row = screen->roomRows()->findChild<QWidget*>(QStringLiteral("room_") + room);
    ASSERT_NE(row, nullptr) << room;
    EXPECT_EQ(row->findChild<QToolButton*>(QStringLiteral("inviteButton")) != nullptr, invite)
        << room;
  }
  // The slash must be encoded as well as the blank, or the room's name would split into two path
  // segments.
  EXPECT_EQ(ChatRoomsScreen::roomLocation(QStringLiteral("a b/c")), u"/home/chat/a%20b%2Fc");
}

// Back from a conversation the rooms page asks for the rooms and the unread counts again: what was
// read there, and what came meanwhile, would otherwise stay as it was when the page was left.
TEST_F(ChatScreensTest, TheRoomsPageIsAskedAgainWhenAConversationCloses) {
  signInAs(1);
  ChatRoomsScreen::Services services;
  services.chat = chat.get();
  services.push = [](const QString&, std::any) {};
  auto* screen = new ChatRoomsScreen(services);
  navigator->push(screen);
  ASSERT_TRUE(waitUntil([&] { return screen->roomsState() == u"rooms"; }));
  const auto asked = [this](const char* path) {
    return env.server.countRequests(QStringLiteral("GET"), QString::fromLatin1(path));
  };
  // The page's first unread request may come after the rooms are shown; counted later, it would
  // pass for the repeat this test looks for.
  ASSERT_TRUE(waitUntil([&] { return asked("/api/v2/chat/unread") >= 1; }));
  const int rooms = asked("/api/v2/chat/rooms");
  const int unread = asked("/api/v2/chat/unread");
  openConversation(QStringLiteral("general"));
  // Gives the covered page a chance to send something, so the unchanged count below means
  // something.
  QApplication::processEvents();
  EXPECT_EQ(asked("/api/v2/chat/rooms"), rooms) << "nothing is asked while the page is covered";
  navigator->maybePop();
  // Compared with exactly one more, not with at least one.
  EXPECT_TRUE(waitUntil([&] { return asked("/api/v2/chat/rooms") == rooms + 1; }));
  EXPECT_TRUE(waitUntil([&] { return asked("/api/v2/chat/unread") == unread + 1; }));
}

TEST_F(ChatScreensTest, TheInviteDialogGivesWhomWasTickedInTickingOrder) {
  QList<ChatPerson> people;
  for (const auto& [id, nickname] : {std::pair{1, "Ája"}, {2, "Bob"}, {3, "Cyril"}}) {
    ChatPerson person;
    person.nId = id;
    person.sNickname = QString::fromUtf8(nickname);
    people << person;
  }
  // A QCoro task starts running when called, so the dialog is already there for the lookup below.
  // The task is kept and its result taken after the click.
  QCoro::Task<std::optional<QList<qint64>>> answer = showChatInviteDialog(navigator, people);
  QWidget* dialog = window->findChild<QWidget*>(QStringLiteral("chatInviteDialog"));
  ASSERT_NE(dialog, nullptr);
  auto* invite = dialog->findChild<QPushButton*>(QStringLiteral("inviteButton"));
  ASSERT_NE(invite, nullptr);
  // With nobody ticked there is nothing to invite, so the button starts disabled.
  EXPECT_FALSE(invite->isEnabled());
  auto box = [&](int id) {
    return dialog->findChild<QCheckBox*>(QStringLiteral("person_%1").arg(id));
  };
  // Ticked 3, 1, 2, then 1 is unticked: the answer is 3, 2, neither sorted by id nor in the order
  // of the list.
  box(3)->click();
  box(1)->click();
  box(2)->click();
  box(1)->click();  // unticked again
  EXPECT_TRUE(invite->isEnabled());
  invite->click();
  EXPECT_EQ(runTask(std::move(answer)), std::optional(QList<qint64>{3, 2}));
}

TEST_F(ChatScreensTest, WhoMayRemoveWhom) {
  env.hub().createRoom(QStringLiteral("club"), QStringLiteral("private"), 1, {2, 3});
  const struct {
    std::optional<qint64> user;  // none: no own person id
    bool addButton;
    // The creator may add people and remove the others but has no button on their own row; a plain
    // member may remove only themselves; without an own id nobody can be removed.
    QList<qint64> removable;
  } cases[] = {{1, true, {2, 3}}, {2, false, {2}}, {std::nullopt, false, {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.user.value_or(0));
    // The previous case's connection is ended before the next user signs in.
    chat->disconnect();
    env.signIn(c.user.value_or(3));
    // The sign-in needs some user, so person 3 is used and the stored id is taken away again
    // before connecting.
    if (!c.user) env.store.values().remove(QStringLiteral("user_id"));
    runTask(chat->connect());
    auto* screen = openMembers(QStringLiteral("club"));
    ASSERT_TRUE(waitUntil([&] { return !screen->isLoading() && screen->members(); }));
    EXPECT_EQ(screen->addAction()->isVisibleTo(screen), c.addButton);
    for (const qint64 id : {1, 2, 3}) {
      EXPECT_EQ(screen->removeButton(id) != nullptr, c.removable.contains(id)) << id;
    }
    EXPECT_TRUE(screen->subtitleOf(1).startsWith(u"Zakladatel"));
    // Pops this case's page, so they do not pile up on the navigator across the loop.
    navigator->maybePop();
  }
}

TEST_F(ChatScreensTest, LeavingClosesBothPagesAndRemovingAnotherReloads) {
  env.hub().createRoom(QStringLiteral("club"), QStringLiteral("private"), 1, {2, 3});
  // A page beneath the two chat pages: after leaving, the stack must go from three to one, which
  // shows that both were closed and nothing more.
  navigator->push(new QWidget);
  signInAs(2);
  openConversation(QStringLiteral("club"));
  auto* members = openMembers(QStringLiteral("club"));
  ASSERT_TRUE(waitUntil([&] { return members->members().has_value(); }));
  // Index 1 is person 2, the signed-in user, so this removal is a leave; the hub check below
  // confirms who went.
  runTask(members->removeMember(members->members()->at(1)));
  ASSERT_TRUE(waitUntil([&] { return navigator->pages().size() == 1; }));
  EXPECT_FALSE(env.hub().room(QStringLiteral("club"))->members.contains(2));

  chat->disconnect();
  signInAs(1);
  auto* creator = openMembers(QStringLiteral("club"));
  ASSERT_TRUE(waitUntil([&] { return creator->members().has_value(); }));
  // The same index is now person 3, since 2 has left. Removing someone else keeps the page open,
  // so the stack stays at two and the reloaded list holds the creator alone.
  runTask(creator->removeMember(creator->members()->at(1)));
  EXPECT_EQ(navigator->pages().size(), 2);
  ASSERT_TRUE(waitUntil([&] { return creator->members()->size() == 1; }));
}

TEST_F(ChatScreensTest, APageClosedDuringAWaitIsTouchedNoMore) {
  env.hub().createRoom(QStringLiteral("club"), QStringLiteral("private"), 1, {2});
  navigator->push(new QWidget);
  signInAs(1);
  // Set before the page opens, so that the request it makes on opening is the one held.
  env.server.holdAnswers(QStringLiteral("/api/v2/chat/rooms/"));
  openMembers(QStringLiteral("club"));
  ASSERT_TRUE(waitUntil([&] { return env.server.heldCount() == 1; }));
  navigator->maybePop();
  // A deferred delete otherwise waits for the event loop; forcing it here makes sure the page is
  // gone before its answer is released.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  env.server.releaseHeld();
  // Time for the late answer to arrive; code that still used the page would do so here.
  QTest::qWait(100);

  auto* screen = openConversation(QStringLiteral("general"));
  env.server.holdAnswers(QStringLiteral("/api/v2/chat/attachment"));
  const QString file = QDir(testing_support::testHome()).filePath(QStringLiteral("p.png"));
  QImage(4, 4, QImage::Format_RGB32).save(file);
  pickedFile = file;
  // Started but not awaited: it has to be stopped halfway, with its upload held, when the page
  // closes.
  auto task = screen->attachImage();
  ASSERT_TRUE(waitUntil([&] { return env.server.heldCount() == 1; }));
  navigator->maybePop();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  env.server.releaseHeld();
  // The coroutine must still come to its end with its screen destroyed, without hanging or using
  // it.
  runTask(std::move(task));
  EXPECT_EQ(socket.room(), std::nullopt) << "the closed conversation left its room";
}

// Runs without the fixture, so there is no navigator and the room can only be remembered. There is
// one slot, not a queue: the second call replaces the first, and the name is kept as given, not
// encoded.
TEST(ChatNavigation, WithoutANavigatorTheRoomWaitsAndTheLaterOneWins) {
  navigateToChatRoom(QStringLiteral("first"));
  navigateToChatRoom(QStringLiteral("a b/c"));
  EXPECT_EQ(pendingChatRoom(), QStringLiteral("a b/c"));
  // The slot is the process's: left full, the room would open at the next test's sign-in.
  forgetPendingChatRoom();
  EXPECT_EQ(pendingChatRoom(), std::nullopt);
}

}  // namespace
