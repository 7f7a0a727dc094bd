/*
 * Drives the event detail screen through loading, comments, uploads, linking, printing, deleting
 * and closing, with its collaborators replaced by fakes. The fixture hands the screen a set of
 * callbacks that lead into one shared fake world, which records what arrives and decides what is
 * answered. A test usually shuts a named gate, starts an action, waits until the action has
 * reached the gate, checks the state in between, then opens the gate and checks the end. Delays
 * run on virtual time that moves when a test advances it. Tests that open the screen several times
 * must set the fetch count back, since waiting for a load relies on it.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoro/QCoroSignal>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "diary_screens_env.h"
#include "navigation/page_result.h"
#include "platform/audio/audio_recorder.h"
#include "platform/audio/fake_audio_recorder.h"
#include "platform/preferences/fake_preference_store.h"
#include "printing/printer_exception.h"
#include "printing/receipt/esc_pos_receipt_builder.h"
#include "providers/printer_settings_provider.h"
#include "screens/attachments/drawing_editor_screen.h"
#include "screens/diary/event_detail_screen.h"
#include "support/served_client.h"
#include "support/virtual_waits.h"
#include "utils/change_notifier.h"
#include "utils/spawn.h"
#include "widgets/attachments/voice_comment_button.h"
#include "widgets/common/pull_to_refresh.h"
#include "widgets/diary/event_attachments_section.h"
#include "widgets/diary/event_comments_section.h"
#include "widgets/diary/event_detail_cards.h"
#include "widgets/diary/event_dialogs.h"
#include "widgets/diary/event_print_dialog.h"
#include "widgets/diary/event_reactions_bar.h"

namespace {

using diary_test::button;
using diary_test::waitFor;
using testing_support::runTask;

// The id 42 is the one open() gives the screen. With persons at 0 the list stays unset instead of
// empty; detailEvent(7, 2) gives Osoba1 with id 1 as the primary person and Osoba2 with id 2.
Event detailEvent(qint64 originator = 7, int persons = 0, const QString& note = "Úklid") {
  Event event;
  event.nId = 42;
  event.sNote = note;
  event.points = "1.5";
  event.nOriginatorId = originator;
  if (persons > 0) {
    QList<EventPerson> list;
    for (int i = 1; i <= persons; ++i) {
      EventPerson person;
      person.personId = i;
      person.sName = QStringLiteral("Osoba%1").arg(i);
      person.bPrimary = i == 1;
      list << person;
    }
    event.aPersons = list;
  }
  return event;
}

// The server and the outside world of the screen. Every operation passes a gate that a test can
// hold shut, to close the screen while the operation waits.
struct FakeDetailWorld {
  // Wakes the operations waiting at a gate; it carries no name, so a woken one has to look at
  // `held` again.
  ChangeNotifier opened;
  // Names of the gates now shut.
  QSet<QString> held;
  // Gate names in order of arrival, noted before any waiting, so a test can tell that an operation
  // has started while it is still held.
  QStringList reached;
  EventDetailAuthContext auth{QStringLiteral("tok"), 7};
  // What the next fetches answer, in order; the last one repeats.
  QList<std::function<std::optional<Event>()>> fetches;
  // Counts fetches that got past the gate, those that then throw included, and also picks the next
  // answer from `fetches`.
  int fetchCount = 0;
  // Virtual milliseconds at which the fetches passed their gate; the entry at index n belongs to
  // fetch n, counted from 0 since the last reset.
  QList<qint64> fetchTimes;
  int reactionFetches = 0;
  QStringList uploads;  // "<name>" in order; videos as "video:<name>"
  bool uploadFails = false;
  QList<std::optional<int>> syncs;
  QList<QByteArray> receipts;
  int failReceiptAt = -1;  // 0-based index of the receipt that fails
  QList<QList<qint64>> linkRequests;
  EventAttachmentLinkResult linkResult;
  int deletes = 0;
  testing_support::VirtualWaits time;

  // Back to the start, the event answered by every fetch.
  void reset() {
    // linkResult and the virtual time are not part of the reset. Clearing `held` wakes no waiting
    // operation either; release() does that.
    held.clear();
    reached.clear();
    auth = {QStringLiteral("tok"), 7};
    // Without an entry here fetch() would answer that there is no event.
    fetches = {[] { return std::optional<Event>(detailEvent()); }};
    fetchCount = 0;
    fetchTimes.clear();
    reactionFetches = 0;
    uploads.clear();
    uploadFails = false;
    syncs.clear();
    receipts.clear();
    failReceiptAt = -1;
    linkRequests.clear();
    deletes = 0;
  }

  QCoro::Task<void> gate(const char* name) {
    // Noted even when the gate is open. The wait below is a loop because opening one gate wakes
    // the waiters of all: with auth and fetch held, release("auth") also wakes the fetch, which
    // finds its own name still held and waits on.
    reached << QString::fromUtf8(name);
    while (held.contains(name)) co_await qCoro(&opened, &ChangeNotifier::changed);
  }
  void release(const QString& name) {
    // The name has to go before the signal is sent, or the woken operation would find its gate
    // still shut and wait again.
    held.remove(name);
    opened.notifyListeners();
  }

  QCoro::Task<EventDetailAuthContext> loadAuth() {
    co_await gate("auth");
    // Read after the gate, so a test may still change `auth` while the operation is held.
    const EventDetailAuthContext answer = auth;
    co_return answer;
  }
  QCoro::Task<std::optional<Event>> fetch() {
    co_await gate("fetch");
    fetchTimes << time.now().count();
    // The index stops at the last entry: with two answers, calls 1, 2 and 3 take entries 0, 1 and
    // 1. An empty list gives -1, which means no event.
    const int index = std::min<int>(fetchCount++, int(fetches.size()) - 1);
    if (index < 0) co_return std::nullopt;
    // The entry may throw, which is how a test plays a lost connection; the count has gone up by
    // then.
    co_return fetches[index]();
  }
  QCoro::Task<std::optional<ReactionData>> reactions() {
    co_await gate("reactions");
    ++reactionFetches;
    co_return ReactionData{{{"like", 2}}, std::nullopt};
  }
  QCoro::Task<void> upload(QString name, bool video) {
    // Images and videos share this function but have separate gates, so a test can hold one kind
    // alone.
    const char* const step = video ? "video" : "upload";
    co_await gate(step);
    // Thrown after the gate, so a test can close the screen first and let the failure arrive
    // afterwards. A failed upload leaves no entry in `uploads`.
    if (uploadFails) throw std::runtime_error("offline");
    uploads << (video ? "video:" + name : name);
  }
  QCoro::Task<void> sync(std::optional<int> year) {
    co_await gate("sync");
    syncs << year;
  }
  QCoro::Task<void> print(QByteArray bytes, QString address) {
    co_await gate("print");
    // The number of receipts stored so far is the index of the one being sent. With failReceiptAt
    // 1 the first is stored and the second throws; -1 never matches.
    if (receipts.size() == failReceiptAt) {
      throw PrinterException("Nelze se připojit k BT tiskárně (" + address + ")");
    }
    receipts << bytes;
  }
  QCoro::Task<QList<Attachment>> linkable() {
    co_await gate("linkable");
    Attachment a;
    // The linking test ticks this id in the sheet.
    a.nId = 3;
    a.sName = "a.jpg";
    co_return QList<Attachment>{a};
  }
  QCoro::Task<EventAttachmentLinkResult> link(QList<qint64> ids) {
    co_await gate("link");
    linkRequests << ids;
    const EventAttachmentLinkResult answer = linkResult;
    co_return answer;
  }
  QCoro::Task<void> remove() {
    co_await gate("delete");
    // Counted once the gate is open, so a delete still held has not happened yet.
    ++deletes;
  }
  QCoro::Task<QString> download(QString path) {
    co_await gate("download");
    co_return path;
  }
};

// Answers both choosers at once with the same path and opens no file dialog, so a video test sends
// the picture file as its video.
class PickedFile : public MediaPicker {
 public:
  QString path;
  // A copy: returning the member itself would move it out.
  QCoro::Task<std::optional<QString>> chooseImageFile(QWidget*) override {
    const QString chosen = path;
    co_return chosen;
  }
  QCoro::Task<std::optional<QString>> chooseVideoFile(QWidget*) override {
    const QString chosen = path;
    co_return chosen;
  }
};

// Opens the screen over the diary environment and owns what its callbacks point to: the fake
// world, the picker, the printer settings and a temporary directory. These must outlive operations
// that are still running after the screen has closed.
class EventDetailScreenTest : public diary_test::DiaryScreensEnv {
 protected:
  void SetUp() override {
    DiaryScreensEnv::SetUp();
    // Needs the base SetUp first, which makes the window, the page stack and the data provider.
    // The picture is a real file, since the upload and drawing flows are given its path.
    picture = QDir(files.path()).filePath("foto.png");
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs without its
    // picture.
    ASSERT_TRUE(image.save(picture));
    picker.path = picture;
    printer = std::make_unique<PrinterSettingsProvider>(std::make_shared<FakePreferenceStore>());
    runTask(printer->ensureLoaded());
    // With an address set, printing gets as far as the print gate; the test for a missing printer
    // clears it again.
    runTask(printer->setReceiptPrinterAddress(QStringLiteral("AA:BB")));
    // Puts in the default fetch answer; the world starts with an empty list.
    world.reset();
  }

  void TearDown() override {
    // The window goes first, so that the waits released below resume with the screen already
    // closed. The base TearDown calls this once more.
    closeWindow();
    // Preview polls still waiting end at their next attempt, the screen being gone.
    for (int i = 0; i < 6; ++i) {
      // Six steps of 4 s move the virtual time by 24 s. Events are processed after each step so
      // that a resumed poll can run on before the next one.
      world.time.advance(std::chrono::milliseconds(4000));
      QApplication::processEvents();
    }
    // The services hand out a raw pointer to these settings, so they go after the window.
    printer.reset();
    DiaryScreensEnv::TearDown();
  }

  EventDetailScreen::Services services() {
    // The capturing lambdas below are plain functions that return the task of a member coroutine.
    // A capturing lambda that was itself a coroutine would read its captures from the closure
    // object, which may be gone when it resumes; those written as coroutines here capture nothing.
    FakeDetailWorld* w = &world;
    EventDetailScreen::Services s;
    s.loadAuthContext = [w] { return w->loadAuth(); };
    s.fetchEventDetail = [w](qint64) { return w->fetch(); };
    s.fetchReactions = [w](qint64) { return w->reactions(); };
    // Answers no data to a sent reaction; the step that clicks a reaction chip relies on this and
    // waits for the choice to be undone.
    s.sendReaction = [](qint64, bool, QString) -> QCoro::Task<std::optional<ReactionData>> {
      co_return std::nullopt;
    };
    s.uploadAttachment = [w](qint64, QString, QString name) { return w->upload(name, false); };
    // The progress callback is dropped, so no progress is reported during a fake video upload.
    s.uploadVideo = [w](qint64, QString, QString name, ApiService::UploadProgress) {
      return w->upload(name, true);
    };
    s.fetchLinkableAttachments = [w] { return w->linkable(); };
    s.linkAttachments = [w](QList<qint64> ids, qint64) { return w->link(ids); };
    s.updateEvent = [](qint64, QString, double, QList<qint64>, QList<qint64>,
                       QList<Json>) -> QCoro::Task<void> { co_return; };
    s.deleteEvent = [w](qint64) { return w->remove(); };
    s.userName = []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("Jana"); };
    // Asks for the provider at the time of the call instead of holding a pointer from the start.
    s.data = [this] { return data.get(); };
    // Differs from the fixed clock's 2026, so a sync for 2024 shows that the year came from the
    // selection and not from the date.
    s.selectedYear = [] { return std::optional<int>(2024); };
    s.sync = [w](std::optional<int> year) { return w->sync(year); };
    // Lies in the temporary directory, which is removed together with the fixture.
    s.documentsDirectory = [this] { return QDir(files.path()).filePath("docs"); };
    s.printerSettings = [this] { return printer.get(); };
    s.sendReceipt = [w](QByteArray bytes, QString address) { return w->print(bytes, address); };
    // Ignores the address and the attachment and answers with the local picture once the download
    // gate is open.
    s.downloadEditableImage = [w, this](std::optional<QString>, EventAttachment) {
      return w->download(picture);
    };
    // Polling delays run on virtual time: without advance() they stay pending, and no test has to
    // sleep through them.
    s.wait = [w](std::chrono::milliseconds d) { return w->time.wait(d); };
    s.openAddEvent = [this](QString note, double points) { copied = {note, points}; };
    s.picker = &picker;
    s.recorder = [this] {
      auto made = std::make_unique<FakeAudioRecorder>();
      // Ownership goes to the caller; the fixture keeps a QPointer, which turns null when the
      // recorder is destroyed. It has to be taken before the move empties `made`.
      recorder = made.get();
      return std::unique_ptr<AudioRecorder>(std::move(made));
    };
    return s;
  }

  EventDetailScreen* open(std::optional<Event> initial = std::nullopt) {
    return open(services(), std::move(initial));
  }
  EventDetailScreen* open(EventDetailScreen::Services with,
                          std::optional<Event> initial = std::nullopt) {
    // 42 matches the id that detailEvent() gives. push() also processes events, so the first load
    // may be under way on return.
    screen = push(new EventDetailScreen(std::move(with), 42, initial));
    return screen;
  }
  // The screen's own gateway over the stand-in server; the rest as services() gives it.
  EventDetailScreen::Services servedServices(testing_support::ServedClient& served) {
    // Sign-in, event, reactions, uploads, linking and deleting stay with the gateway that talks to
    // the served client. What is copied below are the local collaborators, whose gates the closing
    // test holds by name.
    EventDetailScreen::Services s =
        EventDetailScreen::Services::overServer(served.api.get(), &served.auth);
    const EventDetailScreen::Services fake = services();
    s.data = fake.data;
    s.selectedYear = fake.selectedYear;
    s.sync = fake.sync;
    s.documentsDirectory = fake.documentsDirectory;
    s.printerSettings = fake.printerSettings;
    s.sendReceipt = fake.sendReceipt;
    s.downloadEditableImage = fake.downloadEditableImage;
    s.wait = fake.wait;
    s.openAddEvent = fake.openAddEvent;
    s.picker = fake.picker;
    return s;
  }
  // Opens the screen and waits for the first load.
  EventDetailScreen* openLoaded(std::optional<Event> initial = std::nullopt) {
    open(initial);
    // An old count would satisfy this at once, so a test that opens the screen in a loop sets
    // fetchCount to 0 first. EXPECT is used because gtest's ASSERT macros need a function that
    // returns void.
    EXPECT_TRUE(waitFor([&] { return world.fetchCount >= 1 && !screen->isLoading(); }));
    QApplication::processEvents();
    return screen;
  }
  // Runs a screen action without waiting for it.
  void start(QCoro::Task<void>&& task) { spawn(std::move(task), "test", ErrorKind::caught); }

  // Null while another kind of page is on top, so it can serve as a wait condition.
  DrawingEditorScreen* editor() { return qobject_cast<DrawingEditorScreen*>(navigator->topPage()); }
  bool screenShown() { return navigator->topPage() == screen.data(); }

  FakeDetailWorld world;
  PickedFile picker;
  QTemporaryDir files;
  QString picture;
  std::unique_ptr<PrinterSettingsProvider> printer;
  // Turns null when the screen is destroyed, so a closed screen is not reached through a dangling
  // pointer.
  QPointer<EventDetailScreen> screen;
  std::optional<std::pair<QString, double>> copied;
  QPointer<FakeAudioRecorder> recorder;
};

TEST_F(EventDetailScreenTest, LoadsFromTheServerElseTheLocalCopyElseTheShownEvent) {
  struct Case {
    const char* name;
    int fetch;  // 0 event, 1 none, 2 raises
    bool stored;
    bool initial;
    QString title;
    std::optional<QString> note;  // the shown event's note; none: no event
    bool errorView;
    int reactionFetches;
  };
  // The three possible sources carry different notes, so the note shown tells which one was used.
  // In the second case the server has no event and both a stored and a passed one exist: the
  // stored one wins and the title says offline. With no source at all the title stays plain and
  // the error view appears.
  const QList<Case> cases = {
      {"server", 0, true, true, "Detail události", "server", false, 1},
      {"404, stored", 1, true, true, "Detail události (offline)", "stored", false, 0},
      {"offline, stored", 2, true, false, "Detail události (offline)", "stored", false, 0},
      {"offline, passed", 2, false, true, "Detail události (offline)", "passed", false, 0},
      {"offline, nothing", 2, false, false, "Detail události", std::nullopt, true, 0},
  };
  for (const Case& c : cases) {
    world.reset();
    // Captured by value, as the function stays in the world after this round of the loop.
    world.fetches = {[c]() -> std::optional<Event> {
      if (c.fetch == 2) throw std::runtime_error("offline");
      if (c.fetch == 1) return std::nullopt;
      return detailEvent(7, 0, "server");
    }};
    storeCampers({});
    if (c.stored) {
      runTask(database.saveEvents({std::make_shared<Event>(detailEvent(7, 0, "stored"))}));
    } else {
      // Saves an empty list so that the copy stored by an earlier case does not answer for this
      // one.
      runTask(database.saveEvents({}));
    }
    // The provider has to reload to see what was just written to the database.
    runTask(data->loadData());
    openLoaded(c.initial ? std::optional<Event>(detailEvent(7, 0, "passed")) : std::nullopt);
    EXPECT_EQ(screen->title(), c.title) << c.name;
    EXPECT_EQ(screen->event() ? screen->event()->sNote : std::nullopt, c.note) << c.name;
    EXPECT_EQ(screen->errorMessage().has_value(), c.errorView) << c.name;
    // The retry button belongs to the error view, so both must appear and disappear together.
    EXPECT_EQ(button(screen, "Zkusit znovu") != nullptr, c.errorView) << c.name;
    QApplication::processEvents();
    // Reactions are asked for after an answer from the server, not for an offline copy.
    EXPECT_EQ(world.reactionFetches, c.reactionFetches) << c.name;
    // Back to home, so that the next case opens its own screen.
    navigator->maybePop();
    QApplication::processEvents();
  }
}

TEST_F(EventDetailScreenTest, AnInitialEventShowsOnceTheAuthContextIsReadAndARetryFindsTheEvent) {
  // Two gates, so that the passed event can be checked first without the auth context and then
  // with it, while the fetch is still out.
  world.held = {"auth", "fetch"};
  open(detailEvent(7, 0, "passed"));
  EXPECT_FALSE(screen->authLoaded());
  EXPECT_FALSE(screen->appBarActions() == nullptr);  // the event is there, its content not yet
  EXPECT_TRUE(screen->content()->findChild<QWidget*>("loading"));
  // This signal wakes the held fetch as well; it finds its own gate shut and waits on.
  world.release("auth");
  ASSERT_TRUE(waitFor([&] { return screen->authLoaded(); }));
  QApplication::processEvents();
  EXPECT_FALSE(screen->content()->findChild<QWidget*>("loading"));
  EXPECT_EQ(screen->event()->sNote, "passed");

  // Not found, then the retry reaches the server.
  world.fetches = {[]() -> std::optional<Event> { throw std::runtime_error("offline"); },
                   [] { return std::optional<Event>(detailEvent(7, 0, "server")); }};
  // The fetch waiting since the screen opened picks its answer after the gate, so it gets the
  // throwing entry set just above. The load started by hand further down gets the second entry.
  world.release("fetch");
  ASSERT_TRUE(waitFor([&] { return world.fetchCount == 1; }));
  EXPECT_EQ(screen->event()->sNote, "passed");  // a reload keeps the shown event
  EXPECT_TRUE(screen->isOffline());
  runTask(screen->loadEventDetail());
  EXPECT_EQ(screen->event()->sNote, "server");
  EXPECT_EQ(screen->title(), "Detail události");
}

TEST_F(EventDetailScreenTest, OnlyTheOriginatorChangesTheEvent) {
  struct Case {
    const char* name;
    std::optional<qint64> user;
    qint64 originator;
    int persons;
    QStringList tooltips;
  };
  const QStringList all = {"Tisknout", "Kopírovat událost", "Spravovat osoby", "Upravit událost",
                           "Smazat událost"};
  // Managing persons also needs persons on the event. In the system case both ids are 0, and being
  // equal is not enough to allow changes; a missing user id allows none either.
  const QList<Case> cases = {
      {"originator with persons", 7, 7, 2, all},
      {"originator without persons",
       7,
       7,
       0,
       {"Tisknout", "Kopírovat událost", "Upravit událost", "Smazat událost"}},
      {"someone else", 8, 7, 2, {"Tisknout", "Kopírovat událost"}},
      {"system event", 0, 0, 2, {"Tisknout", "Kopírovat událost"}},
      {"no integer user id", std::nullopt, 7, 2, {"Tisknout", "Kopírovat událost"}},
  };
  for (const Case& c : cases) {
    world.auth.currentUserId = c.user;
    world.fetches = {[c] { return std::optional<Event>(detailEvent(c.originator, c.persons)); }};
    // Without this, openLoaded() would take the previous case's fetch for its own.
    world.fetchCount = 0;
    openLoaded();
    // Stops here when there is no app bar, before the next line would use a null pointer.
    ASSERT_TRUE(screen->appBarActions()) << c.name;
    EXPECT_EQ(screen->appBarActions()->tooltips(), c.tooltips) << c.name;
    navigator->maybePop();
    QApplication::processEvents();
  }
}

TEST_F(EventDetailScreenTest, TwoColumnsOnlyInALandscapeTabletWindowAndTheCardColourFollowsPoints) {
  // Sized before opening, so the first layout is already the wide one. 1100 x 700 is landscape and
  // gives two columns; 800 x 1000 is portrait and gives one.
  window->resize(1100, 700);
  openLoaded();
  EXPECT_TRUE(screen->usesTwoColumns());
  window->resize(800, 1000);
  QApplication::processEvents();
  EXPECT_FALSE(screen->usesTwoColumns());
  EXPECT_TRUE(screen->content()->findChild<EventCommentsSection*>());

  const QColor blue("#E3F2FD"), red("#FFEBEE"), green("#E8F5E9");
  // Both limits belong to blue: 0.1 and -0.1 are still blue, 0.11 is red and -0.11 is green.
  const QList<std::pair<double, QColor>> bands = {
      {0.1, blue}, {-0.1, blue}, {0, blue}, {0.11, red}, {-0.11, green}};
  for (const auto& [points, colour] : bands) {
    EXPECT_EQ(eventDetailCardColor(points, false), colour) << points;
  }
  // With true as the second argument, 0.5 gives another colour than the light red of its band.
  EXPECT_EQ(eventDetailCardColor(0.5, true), QColor("#2D1515"));
}

TEST_F(EventDetailScreenTest, ADeleteWhoseDialogWasDismissedMidRunStillClosesWithTrue) {
  // Opened through an awaited push, so its result can be read.
  screen = new EventDetailScreen(services(), 42);
  // The task ends when the page is popped and yields the value it was popped with, or none.
  auto awaited = pushForResult<bool>(navigator, screen);
  ASSERT_TRUE(waitFor([&] { return screen && !screen->isLoading() && screen->event(); }));
  // Keeps the request open long enough to dismiss the dialog in the middle of it.
  world.held = {"delete"};
  // Started without waiting, since the action does not end before the dialog is answered.
  start(screen->showDeleteConfirmation());
  ASSERT_TRUE(waitFor([&] { return overlay() != nullptr; }));
  auto* dialog = qobject_cast<EventDeleteConfirmationDialog*>(overlay());
  // The cast gives null for another kind of overlay, which must stop the test before confirm().
  ASSERT_TRUE(dialog);
  dialog->confirm();
  ASSERT_TRUE(waitFor([&] { return world.reached.contains("delete"); }));
  dialog->finish(std::nullopt);  // dismissed while the request runs
  world.release("delete");
  const std::optional<bool> closed = runTask(std::move(awaited));
  // Compared as an optional, so a page closed without a result fails here as well.
  EXPECT_EQ(closed, true);
  EXPECT_EQ(world.deletes, 1);
}

TEST_F(EventDetailScreenTest, CommentsShowTheLastTwoAndQueueTheTrimmedTextWithTheSelectedYear) {
  Event event = detailEvent();
  QList<EventComment> comments;
  for (int i = 1; i <= 3; ++i) {
    EventComment comment;
    comment.nId = i;
    comment.sName = "Jana";
    comment.sNote = QStringLiteral("k%1").arg(i);
    comments << comment;
  }
  event.aComments = comments;
  world.fetches = {[event] { return std::optional<Event>(event); }};
  openLoaded();
  // Of three comments the last two are shown, which leaves 3 - 2 = 1 behind the button; the badge
  // counts all three.
  EXPECT_EQ(screen->commentsSection()->olderButtonText(), "Zobrazit starší komentáře (1)");
  EXPECT_EQ(screen->commentsSection()->badgeText(), "3");
  EXPECT_EQ(screen->commentsSection()->shownBodies(), (QStringList{"k2", "k3"}));

  button(screen, "Přidat komentář")->click();
  ASSERT_TRUE(screen->showCommentInput());
  // Blanks trim to nothing, so no comment is queued and the input stays open for the user.
  screen->commentField()->setText("   ");
  runTask(screen->submitComment());
  EXPECT_TRUE(data->pendingComments().isEmpty());
  EXPECT_TRUE(screen->showCommentInput());

  // Holds the run between the local store and its end, so that the queued comment, the closed
  // input and the message can be seen together.
  world.held = {"sync"};
  screen->commentField()->setText(" ahoj ");
  start(screen->submitComment());
  ASSERT_TRUE(waitFor([&] { return world.reached.contains("sync"); }));
  EXPECT_EQ(data->pendingComments().size(), 1);
  EXPECT_EQ(data->pendingComments().first()->text, "ahoj");
  EXPECT_FALSE(screen->showCommentInput());
  EXPECT_EQ(snackBarText(), "Odesílání komentáře...");
  world.release("sync");
  ASSERT_TRUE(waitFor([&] { return world.syncs.size() == 1; }));
  EXPECT_EQ(world.syncs.first(), 2024);

  // A sound comment's run carries the selected year too.
  runTask(screen->submitSoundComment("s1"));
  // The gate stayed open after the release, so this run went straight through, and the first
  // comment is still in the queue beside it.
  EXPECT_EQ(data->pendingComments().size(), 2);
  EXPECT_EQ(world.syncs, (QList<std::optional<int>>{2024, 2024}));
}

// A sound comment whose answer names only its sound shows the sound as the library the client
// holds has it; a described one keeps its own words, and an unknown sound its text.
TEST_F(EventDetailScreenTest, ASoundCommentAnsweredByItsIdAloneIsShownFromTheLibrary) {
  const auto sound = [](qint64 id, const QString& soundId, std::optional<QString> url,
                        std::optional<QString> name) {
    EventComment comment;
    comment.nId = id;
    comment.sName = "Jana";
    // The empty note leaves the sound fields as the one source of a text.
    comment.sNote = "";
    comment.sType = "sound";
    comment.soundId = soundId;
    comment.soundUrl = url;
    comment.soundNameCs = name;
    return comment;
  };
  Event event = detailEvent();
  // The three differ in what is known: an id found in the library, the same id with its own
  // address and name, and an id the library does not hold.
  event.aComments = QList<EventComment>{
      sound(1, "potlesk", std::nullopt, std::nullopt),
      sound(2, "potlesk", QStringLiteral("/media/vlastni.wav"), QStringLiteral("Vlastní")),
      sound(3, "neznamy", std::nullopt, std::nullopt)};
  world.fetches = {[event] { return std::optional<Event>(event); }};
  SoundEntry applause;
  applause.id = "potlesk";
  applause.nameCs = "Potlesk";
  applause.emoji = "👏";
  applause.url = "/media/sounds/potlesk.wav";
  applause.durationMs = 800;
  EventDetailScreen::Services with = services();
  // services() sets no library, so it is added here before the services are moved into the screen.
  with.soundLibrary = [applause] { return QList<SoundEntry>{applause}; };
  open(std::move(with));
  ASSERT_TRUE(waitFor([&] { return world.fetchCount >= 1 && !screen->isLoading(); }));
  QApplication::processEvents();
  // The first of the three comments is hidden until the older ones are asked for.
  button(screen, "Zobrazit starší komentáře (1)")->click();
  QApplication::processEvents();
  // The first takes emoji and name from the library, the second keeps its own name, and the third
  // falls back to its empty note.
  EXPECT_EQ(screen->commentsSection()->shownBodies(), (QStringList{"👏 Potlesk", "Vlastní", ""}));
}

// After a comment's run the page shows the event as the server has it: the new comment, and the
// attachments uploaded here that the local copy (one attachment fewer) does not hold yet.
TEST_F(EventDetailScreenTest, AfterACommentsRunThePageShowsTheServersEventNotTheLocalCopy) {
  // Gives the event `count` attachments and at most one comment; an empty text leaves the comment
  // list unset.
  const auto withAttachments = [](int count, const QString& comment) {
    Event event = detailEvent();
    QList<EventAttachment> attachments;
    for (int i = 1; i <= count; ++i) {
      EventAttachment attachment;
      attachment.nId = i;
      attachment.sName = QStringLiteral("a%1.jpg").arg(i);
      attachments << attachment;
    }
    event.aAttachments = attachments;
    if (!comment.isEmpty()) {
      EventComment added;
      added.nId = 9;
      added.sName = "Jana";
      added.sNote = comment;
      event.aComments = QList<EventComment>{added};
    }
    return event;
  };
  struct Case {
    const char* name;
    std::function<void()> submit;
  };
  const Case cases[] = {
      {"text",
       [&] {
         screen->commentField()->setText("ahoj");
         runTask(screen->submitComment());
       }},
      {"sound", [&] { runTask(screen->submitSoundComment("potlesk")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    world.reset();
    // One attachment here against two from the server, so the number on the page tells which copy
    // it shows.
    runTask(database.saveEvents({std::make_shared<Event>(withAttachments(1, {}))}));
    runTask(data->loadData());
    const Event before = withAttachments(2, {});
    const Event after = withAttachments(2, QStringLiteral("nový"));
    // The opening load gets the first answer and the reload after the comment gets the second, the
    // one with the new comment.
    world.fetches = {[before] { return std::optional<Event>(before); },
                     [after] { return std::optional<Event>(after); }};
    openLoaded();
    ASSERT_EQ(screen->event()->aAttachments->size(), 2);
    c.submit();
    // The second fetch is the reload after the comment's sync. Waiting for isLoading() alone could
    // succeed before it has begun.
    ASSERT_TRUE(waitFor([&] { return world.fetchCount == 2 && !screen->isLoading(); }));
    QApplication::processEvents();
    EXPECT_EQ(world.syncs.size(), 1);
    EXPECT_EQ(screen->event()->aAttachments->size(), 2);
    EXPECT_EQ(screen->commentsSection()->shownBodies(), QStringList{"nový"});
    navigator->maybePop();
    QApplication::processEvents();
  }
}

// A change goes into the cards where they stand: the same card widgets, the page where the user
// scrolled it, and a voice recording under way goes on.
TEST_F(EventDetailScreenTest, ChangesUpdateTheCardsWhereTheyStand) {
  // One person, so that the printing step needs no dialog to choose persons.
  Event event = detailEvent(7, 1);
  QList<EventComment> comments;
  for (int i = 1; i <= 8; ++i) {
    EventComment comment;
    comment.nId = i;
    comment.sName = "Jana";
    comment.sNote = QStringLiteral("komentář %1").arg(i);
    comments << comment;
  }
  event.aComments = comments;
  world.fetches = {[event] { return std::optional<Event>(event); }};
  // Small enough that eight comments make the page scroll; without a scroll range the position
  // check would prove nothing.
  window->resize(480, 520);
  openLoaded();
  // The reactions arrive after the event, so they are awaited before the widgets are noted down
  // for comparison.
  ASSERT_TRUE(waitFor([&] { return world.reactionFetches == 1 && screen->reactions(); }));
  button(screen, "Zobrazit starší komentáře (6)")->click();
  QApplication::processEvents();
  // Finds the cards afresh at each call, so comparing two results compares widget identity and not
  // content.
  const auto cards = [&] {
    QWidget* body = screen->content();
    return QList<QWidget*>{body->findChild<EventDetailMainCard*>(),
                           body->findChild<EventDetailMetaCard*>(), screen->commentsSection(),
                           screen->attachmentsSection(), body->findChild<EventReactionsBar*>()};
  };
  const QList<QWidget*> before = cards();
  // A card missing in both lists would compare as equal, so a null is ruled out at the start.
  ASSERT_FALSE(before.contains(nullptr));
  QScrollBar* scroll = screen->scrollArea()->verticalScrollBar();
  ASSERT_TRUE(waitFor([&] { return scroll->maximum() > 100; }))
      << "the page is taller than the window: " << scroll->maximum() << " "
      << screen->content()->height() << " " << screen->scrollArea()->height();
  // In the middle, so that a jump to the top or to the bottom would both show.
  scroll->setValue(scroll->maximum() / 2);
  const int position = scroll->value();
  // Set by the first step and checked after all of them; it turns null if the button is destroyed.
  QPointer<VoiceCommentButton> voice;

  struct Step {
    const char* name;
    std::function<void()> change;
  };
  // The steps build on each other and must run in this order: the recording begun in the first
  // goes on through the rest.
  const QList<Step> steps = {
      {"the comment input opens",
       [&] {
         button(screen, "Přidat komentář")->click();
         ASSERT_TRUE(screen->showCommentInput());
         voice = screen->commentsSection()->voiceButton();
         ASSERT_TRUE(voice);
         voice->startRecording();
         ASSERT_TRUE(voice->isRecording());
       }},
      {"a reaction",
       [&] {
         QPushButton* chip = nullptr;
         for (auto* b : screen->content()->findChildren<QPushButton*>("reactionChip")) {
           // Looked up anew and filtered by visibility, as hidden chips may carry the same name.
           if (b->accessibleName() == "like" && b->isVisibleTo(screen)) chip = b;
         }
         ASSERT_TRUE(chip);
         chip->click();
         ASSERT_TRUE(waitFor([&] { return !screen->reactions()->myType; })) << "undone";
       }},
      {"an upload starts",
       [&] {
         // Holds the upload so that the step can end, and the cards be compared, while it is still
         // running.
         world.held = {"upload"};
         start(screen->pickAndUploadImage(MediaSource::gallery));
         ASSERT_TRUE(waitFor([&] { return button(overlay(), "Odeslat bez úprav"); }));
         button(overlay(), "Odeslat bez úprav")->click();
         ASSERT_TRUE(waitFor([&] { return world.reached.contains("upload"); }));
         EXPECT_TRUE(screen->isUploadingAttachment());
         EXPECT_FALSE(screen->attachmentsSection()->addButton()->isVisibleTo(screen));
       }},
      {"the upload ends and the event reloads",
       [&] {
         // Taken before the release, so that the reload can be told from earlier fetches.
         const int fetches = world.fetchCount;
         world.release("upload");
         ASSERT_TRUE(waitFor(
             [&] { return !screen->isUploadingAttachment() && world.fetchCount > fetches; }));
         EXPECT_TRUE(screen->attachmentsSection()->addButton()->isVisibleTo(screen));
       }},
      {"printing",
       [&] {
         world.held = {"print"};
         start(screen->printEvent());
         ASSERT_TRUE(waitFor([&] { return world.reached.contains("print"); }));
         EXPECT_TRUE(screen->isPrinting());
         world.release("print");
         ASSERT_TRUE(waitFor([&] { return !screen->isPrinting(); }));
       }},
      {"a reload", [&] { runTask(screen->loadEventDetail()); }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.change();
    QApplication::processEvents();
    // Compares pointers: a card that was rebuilt with the same content would fail here.
    EXPECT_EQ(cards(), before);
    EXPECT_EQ(scroll->value(), position);
    ASSERT_TRUE(voice);
    EXPECT_EQ(screen->commentsSection()->voiceButton(), voice.data());
    EXPECT_TRUE(voice->isRecording());
  }
  // A recording could also have been cancelled and started again, which isRecording() alone would
  // not show.
  EXPECT_EQ(recorder->cancels, 0);
  voice->cancelRecording();
}

// Pulling the page down runs the load once; the event stays on screen while it runs.
TEST_F(EventDetailScreenTest, PullingDownRunsTheLoadOnceAndKeepsTheEventShown) {
  openLoaded();
  const int before = world.fetchCount;
  world.held = {"fetch"};
  world.fetches = {[] { return std::optional<Event>(detailEvent(7, 0, "nová")); }};
  // The task runs up to the held fetch and is kept, so that its end can be awaited further down.
  auto pulled = screen->pullToRefresh()->refresh();
  // The first arrival was the opening load, the second is the pull. `reached` is used because
  // fetchCount does not move until the gate opens.
  ASSERT_TRUE(waitFor([&] { return world.reached.count("fetch") == 2; }));
  EXPECT_TRUE(screen->pullToRefresh()->isRefreshing());
  EXPECT_EQ(screen->event()->sNote, "Úklid");
  EXPECT_FALSE(screen->content()->findChild<QWidget*>("loading"));
  EXPECT_TRUE(screen->commentsSection()->isVisibleTo(screen));
  world.release("fetch");
  runTask(std::move(pulled));
  // One more than before, so the pull did not start a second load.
  EXPECT_EQ(world.fetchCount, before + 1);
  EXPECT_EQ(screen->event()->sNote, "nová");
  EXPECT_FALSE(screen->pullToRefresh()->isRefreshing());
}

TEST_F(EventDetailScreenTest, AVoiceCommentUnderThreeHundredMillisecondsQueuesNothing) {
  openLoaded();
  // The limit itself is accepted: 299 ms is dropped and 300 ms is queued. The picture stands in
  // for the audio file, as the test needs just an existing file.
  runTask(screen->submitAudioComment(VoiceCommentRecording{picture, 299}));
  EXPECT_TRUE(data->pendingComments().isEmpty());
  EXPECT_FALSE(screen->isSubmittingComment());
  runTask(screen->submitAudioComment(VoiceCommentRecording{picture, 300}));
  ASSERT_EQ(data->pendingComments().size(), 1);
  EXPECT_TRUE(QFile::exists(*data->pendingComments().first()->audioFilePath));
  // The queued comment points to a file in the pending folder and not to the path that was passed
  // in.
  EXPECT_TRUE(data->pendingComments().first()->audioFilePath->contains("pending_audio_comments"));
}

TEST_F(EventDetailScreenTest, AFailedLocalStoreShowsTheErrorAndKeepsTheText) {
  // Without its data provider the store fails.
  EventDetailScreen::Services broken = services();
  broken.data = [] { return static_cast<DataProvider*>(nullptr); };
  // Pushed by hand with an event passed in, so the screen has content although it has no provider
  // to read from.
  screen = push(new EventDetailScreen(broken, 42, detailEvent()));
  ASSERT_TRUE(waitFor([&] { return screen->authLoaded() && !screen->isLoading(); }));
  button(screen, "Přidat komentář")->click();
  screen->commentField()->setText("ahoj");
  runTask(screen->submitComment());
  EXPECT_FALSE(screen->isSubmittingComment());
  EXPECT_EQ(screen->commentField()->text(), "ahoj");
  EXPECT_TRUE(snackBarText().startsWith("Chyba: "));
  EXPECT_EQ(SnackBarHost::of(window.get())->current()->options().variant, SnackBarVariant::Error);
  // No sync may follow a failed store, since nothing was queued for it to send.
  EXPECT_TRUE(world.syncs.isEmpty());
}

TEST_F(EventDetailScreenTest, AFailedUploadIsQueuedAndASuccessfulOnePollsForItsPreview) {
  openLoaded();
  world.uploadFails = true;
  start(screen->pickAndUploadImage(MediaSource::gallery));
  ASSERT_TRUE(waitFor([&] { return button(overlay(), "Odeslat bez úprav"); }));
  button(overlay(), "Odeslat bez úprav")->click();
  ASSERT_TRUE(waitFor([&] { return data->pendingAttachments().size() == 1; }));
  // The queue may fill before the message shows, so the message gets its own wait.
  ASSERT_TRUE(waitFor([&] { return !snackBarText().isEmpty(); }));
  EXPECT_EQ(snackBarText(), "Příloha bude nahrána po připojení k internetu");
  EXPECT_EQ(data->pendingAttachments().first()->fileName, "foto.png");
  EXPECT_FALSE(data->pendingAttachments().first()->isVideo);

  // A successful upload reloads at once, then at 4, 8 and 12 s, when the preview is there.
  world.uploadFails = false;
  // Doubles as an index into fetchTimes, which grows together with the count.
  const int before = world.fetchCount;
  world.fetches = {[this] {
    Event event = detailEvent();
    EventAttachment attachment;
    attachment.nId = 9;
    attachment.sName = "foto.png";
    attachment.sUrlFull = "/media/foto.png";
    // The preview address appears once 12 s of virtual time have passed, which is what ends the
    // polling.
    if (world.time.now() >= std::chrono::milliseconds(12000)) attachment.sUrlMini = "/m/mini.png";
    event.aAttachments = QList<EventAttachment>{attachment};
    return std::optional<Event>(event);
  }};
  start(screen->pickAndUploadImage(MediaSource::gallery));
  ASSERT_TRUE(waitFor([&] { return button(overlay(), "Odeslat bez úprav"); }));
  button(overlay(), "Odeslat bez úprav")->click();
  ASSERT_TRUE(waitFor([&] { return world.fetchCount == before + 1; }));
  // One second at a time, with events processed in between, so that each poll fetches at its due
  // time and can set its next wait. One jump of 25 s would put a later time on the fetches.
  for (int second = 0; second < 25; ++second) {
    world.time.advance(std::chrono::milliseconds(1000));
    QApplication::processEvents();
  }
  // No wait is left over, so the polling has stopped by itself.
  ASSERT_TRUE(waitFor([&] { return world.time.pending() == 0; }));
  EXPECT_EQ(world.uploads, QStringList{"foto.png"});
  // The list would hold 16000 too if the polling went on after the preview was found at 12000.
  EXPECT_EQ(world.fetchTimes.mid(before), (QList<qint64>{0, 4000, 8000, 12000}));
}

TEST_F(EventDetailScreenTest, EditingBeforeSendingUploadsTheOriginalThenTheEditedCopy) {
  openLoaded();
  for (const bool saved : {false, true}) {
    world.uploads.clear();
    // Kept as a task because it goes on after the editor closes; runTask() below waits for its
    // uploads.
    auto flow = screen->pickAndUploadImage(MediaSource::gallery);
    ASSERT_TRUE(waitFor([&] { return button(overlay(), "Upravit před odesláním"); }));
    button(overlay(), "Upravit před odesláním")->click();
    ASSERT_TRUE(waitFor([&] { return editor() != nullptr; }));
    // The edited copy gets a suffix before the extension, so both files can be told apart among
    // the uploads.
    EXPECT_EQ(editor()->fileName(), QString("foto_upraveno.png"));
    EXPECT_EQ(editor()->canvasSize(), QSize(2048, 2048));
    if (saved) {
      // Closing with a result means saved. Leaving by maybePop() gives none, and then the original
      // is not sent either.
      navigator->popWith(DrawingEditorResult{picture, "foto_upraveno.png"});
    } else {
      navigator->maybePop();
    }
    runTask(std::move(flow));
    const QStringList expected =
        saved ? QStringList{"foto.png", "foto_upraveno.png"} : QStringList{};
    EXPECT_EQ(world.uploads, expected) << saved;
  }
}

TEST_F(EventDetailScreenTest, LinkingReloadsOnlyAfterANewLink) {
  openLoaded();
  for (const int linked : {0, 1}) {
    const int before = world.fetchCount;
    // The first number is the count of new links: round one answers {0, 1, 0} and round two {1, 0,
    // 0}.
    world.linkResult = {linked, 1 - linked, 0};
    auto flow = screen->showLinkAttachmentSheet();
    ASSERT_TRUE(waitFor([&] { return overlay() != nullptr; }));
    auto* sheet = overlay()->findChild<EventLinkAttachmentSheet*>();
    ASSERT_TRUE(sheet);
    // The id of the one attachment that linkable() offers.
    sheet->toggle(3);
    sheet->linkButton()->click();
    runTask(std::move(flow));
    EXPECT_EQ(world.linkRequests.last(), QList<qint64>{3});
    // `linked` is 0 or 1 and equals the number of reloads expected.
    EXPECT_EQ(world.fetchCount - before, linked);
    EXPECT_EQ(snackBarText(), world.linkResult.summary());
  }
}

TEST_F(EventDetailScreenTest, ReceiptsGoOutOneAfterAnotherInTickingOrder) {
  struct Case {
    const char* name;
    int persons;
    QList<int> ticks;  // box indices ticked in the dialog, when there is one
    int failAt;
    int sent;
    QString message;
  };
  // Ticking 2 and then 0 prints two receipts, that of index 2 first. In the last case three are
  // ticked and failAt is 1: the first goes out, the second throws and the third is not tried, so
  // one is sent.
  const QList<Case> cases = {
      {"no person", 0, {}, -1, 1, "Vytištěno 1× ✓"},
      {"one person", 1, {}, -1, 1, "Vytištěno 1× ✓"},
      {"three persons", 3, {2, 0}, -1, 2, "Vytištěno 2× ✓"},
      {"the first failure stops",
       3,
       {2, 0, 1},
       1,
       1,
       "Tisk selhal: PrinterException: Nelze se připojit k BT tiskárně (AA:BB)"},
  };
  for (const Case& c : cases) {
    world.receipts.clear();
    world.failReceiptAt = c.failAt;
    world.fetches = {[c] { return std::optional<Event>(detailEvent(7, c.persons)); }};
    world.fetchCount = 0;
    openLoaded();
    world.held = {"print"};
    auto run = screen->printEvent();
    // A choice of persons is asked for from two persons on; with none or one the receipt goes out
    // directly.
    if (c.persons > 1) {
      ASSERT_TRUE(waitFor([&] { return qobject_cast<EventPrintPersonDialog*>(overlay()); }));
      auto* dialog = qobject_cast<EventPrintPersonDialog*>(overlay());
      // Nothing is ticked yet, so there is nothing to print.
      EXPECT_FALSE(dialog->printButton()->isEnabled());
      for (int index : c.ticks) dialog->boxes()[index]->setChecked(true);
      EXPECT_EQ(dialog->printButton()->text(),
                QStringLiteral("Tisknout (%1×)").arg(c.ticks.size()));
      dialog->printButton()->click();
    } else {
      EXPECT_FALSE(overlay()) << c.name;
    }
    // While the run goes, no second one can start.
    ASSERT_TRUE(waitFor([&] { return world.reached.contains("print"); })) << c.name;
    EXPECT_TRUE(screen->isPrinting()) << c.name;
    EXPECT_FALSE(screen->appBarActions()->button("Tisknout")->isEnabled()) << c.name;
    world.release("print");
    runTask(std::move(run));
    EXPECT_EQ(world.receipts.size(), c.sent) << c.name;
    EXPECT_EQ(snackBarText(), c.message) << c.name;
    // Printing must be possible again after a failed run as well as after a good one.
    EXPECT_TRUE(screen->appBarActions()->button("Tisknout")->isEnabled()) << c.name;
    if (c.persons == 3 && c.failAt < 0) {
      const EventPerson third = detailEvent(7, 3).aPersons->at(2);
      // Index 2 was ticked first, so the first receipt must match, byte for byte, one built for
      // that person.
      EXPECT_EQ(world.receipts.first(),
                EscPosReceiptBuilder::buildEventReceipt(detailEvent(7, 3), &third));
    }
    navigator->maybePop();
    QApplication::processEvents();
  }
}

TEST_F(EventDetailScreenTest, NoReceiptPrinterOnlyTellsSo) {
  // Undoes the address set in SetUp.
  runTask(printer->setReceiptPrinterAddress(std::nullopt));
  openLoaded();
  // Ends without a held gate or an overlay to answer, since the run stops at the missing address.
  runTask(screen->printEvent());
  EXPECT_TRUE(world.receipts.isEmpty());
  EXPECT_EQ(snackBarText(),
            "Účtenková tiskárna není nastavena. Nastavte ji v Nastavení → Tiskárny.");
}

TEST_F(EventDetailScreenTest, AVideoWhoseUploadFailsAfterTheScreenClosedIsStillQueued) {
  openLoaded();
  world.uploadFails = true;
  world.held = {"video"};
  // Unlike an image, a video goes to its upload without a question about editing it first.
  start(screen->pickAndUploadVideo(MediaSource::gallery));
  ASSERT_TRUE(waitFor([&] { return world.reached.contains("video"); }));
  navigator->maybePop();
  QApplication::processEvents();
  // The failure now reaches a run whose screen is closed; the queue and the message must work
  // without it.
  world.release("video");
  ASSERT_TRUE(waitFor([&] { return data->pendingAttachments().size() == 1; }));
  EXPECT_TRUE(data->pendingAttachments().first()->isVideo);
  // The message is read from the window, which is still there after the page has gone.
  ASSERT_TRUE(waitFor([&] { return !snackBarText().isEmpty(); }));
  EXPECT_EQ(snackBarText(), "Video bude nahráno po připojení k internetu");
  EXPECT_FALSE(overlay());  // the progress dialog closed with it
}

// Closing the screen while each wait is open, with the screen's own gateway over the stand-in
// server and the token store (their answers held back), and the other collaborators held at their
// gates: nothing of the screen is touched afterwards, and the gateway's calls still end on live
// memory (the sanitizers watch for both).
TEST_F(EventDetailScreenTest, ClosingTheScreenAtAnyWaitIsClean) {
  // Shares the fixture's secure store, so holding that store's operations also holds the gateway's
  // reads of the token.
  testing_support::ServedClient served(secure);
  struct Case {
    const char* name;
    // The server path whose answers are held; "keyring": the token store's reads; empty: the
    // wait is the fake gate of `name`.
    QString held;
    std::function<void()> run;  // none: the wait comes while the screen opens
  };
  const QList<Case> cases = {
      {"auth", "keyring", {}},
      {"fetch", "/api/v2/event/42", {}},
      {"reactions", "/api/v2/reactions/42", {}},
      {"sync",
       {},
       [this] {
         screen->commentField()->setText("ahoj");
         start(screen->submitComment());
       }},
      {"upload", "/data/attachments/42",
       [this] {
         start(screen->pickAndUploadImage(MediaSource::gallery));
         ASSERT_TRUE(waitFor([&] { return button(overlay(), "Odeslat bez úprav"); }));
         button(overlay(), "Odeslat bez úprav")->click();
       }},
      {"download",
       {},
       [this] {
         EventAttachment attachment;
         attachment.nId = 1;
         attachment.sName = "a.jpg";
         start(screen->editExistingImageAttachment(attachment));
       }},
      {"linkable", "/data/attachments", [this] { start(screen->showLinkAttachmentSheet()); }},
      {"print", {}, [this] { start(screen->printEvent()); }},
      {"delete", "/api/v2/event/42",
       [this] {
         start(screen->showDeleteConfirmation());
         ASSERT_TRUE(waitFor([&] { return overlay() != nullptr; }));
         qobject_cast<EventDeleteConfirmationDialog*>(overlay())->confirm();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    world.reset();
    devserver::DevEvent stored;
    stored.id = 42;
    stored.note = QStringLiteral("Úklid");
    stored.points = 1.5;
    // The signed-in user must be the originator for the delete case to be allowed.
    stored.originatorId = testing_support::ServedClient::kLeaderId;
    stored.originatorName = QStringLiteral("Jana");
    stored.timeUtc = QDateTime::currentDateTimeUtc();
    // Put in anew for every case, under the same id 42 that the screen asks for.
    served.diary().putEvent(stored);
    const auto hold = [&] {
      if (c.held == "keyring") {
        secure.holdOperations();
      } else if (!c.held.isEmpty()) {
        served.server.holdAnswers(c.held);
      } else {
        world.held = {c.name};
      }
    };
    const auto waiting = [&] {
      if (c.held == "keyring") return secure.heldCount() > 0;
      if (!c.held.isEmpty()) return served.server.heldCount() > 0;
      return world.reached.contains(c.name);
    };
    // Waits that belong to opening are held before the screen exists. The others are held after
    // the load: the delete case uses the same path as the event fetch, and holding it earlier
    // would block the load itself.
    if (!c.run) hold();
    open(servedServices(served));
    if (c.run) {
      ASSERT_TRUE(waitFor([&] { return screen->event() && !screen->isLoading(); }));
      hold();
      c.run();
    }
    ASSERT_TRUE(waitFor(waiting));
    QPointer<EventDetailScreen> gone = screen;
    // An open dialog is ended first, so that the pops below are not taken up by it.
    if (ModalOverlay* modal = overlay()) modal->finish(std::nullopt);
    while (navigator->topPage() != nullptr && navigator->topPage()->objectName() != "home") {
      navigator->maybePop();
    }
    // Objects passed to deleteLater() are destroyed when their deferred delete event is delivered;
    // this delivers those events now instead of waiting for the event loop.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The answers must not be let go before the screen is really destroyed, or the case would not
    // test a late answer.
    ASSERT_TRUE(waitFor([&] { return gone.isNull(); }));
    // Emptied before the release, so that the read looked for below is one made after the screen
    // was gone.
    secure.clearLog();
    // Which of the three places holds the wait depends on the case, so all are released.
    secure.releaseHeld();
    served.server.releaseHeld();
    world.release(c.name);
    if (c.held == "keyring") {
      // The gateway goes on to its second read once the first has answered.
      ASSERT_TRUE(waitFor([&] { return secure.log().contains("read:user_id"); }));
    }
    // Gives late continuations time to run, so that a touch on the destroyed screen would happen
    // inside this case.
    QTest::qWait(100);
    EXPECT_EQ(navigator->topPage()->objectName(), "home");
  }
}

}  // namespace
