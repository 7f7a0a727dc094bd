// The attachment gallery over a scripted world: its states, the upload procedures with their
// dialogs and sheets, the preview poll in virtual time, opening the pager, the wide layout, and a
// screen closed at any wait.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "devserver/diary/diary_store.h"
#include "navigation/app_navigator.h"
#include "platform/secure_store/fake_secure_store.h"
#include "screens/attachments/attachment_detail_screen.h"
#include "screens/attachments/attachments_screen.h"
#include "screens/screen_window_env.h"
#include "services/attachments/attachment_event_choice.h"
#include "services/storage/database_service.h"
#include "support/run_task.h"
#include "support/served_client.h"
#include "support/virtual_waits.h"
#include "utils/spawn.h"
#include "widgets/attachments/attachment_event_pickers.h"
#include "widgets/attachments/attachments_list_content.h"
#include "widgets/attachments/audio_comment_player.h"
#include "widgets/common/modal_overlay.h"
#include "widgets/common/pull_to_refresh.h"
#include "widgets/common/video_upload_progress_dialog.h"

namespace {

using screen_test::button;
using screen_test::waitFor;
using testing_support::runTask;

// The name doubles as file name and as the tail of the full-size URL. The small URL, MIME type,
// duration and events stay unset, so a test that needs one of them sets it on the returned value.
Attachment galleryAttachment(qint64 id, const QString& name) {
  Attachment a;
  a.nId = id;
  a.sName = name;
  a.sFile = name;
  a.sUrlFull = QStringLiteral("/media/") + name;
  return a;
}

// The day is `id % 9 + 1`, which stays between 1 and 9 and so fits the single digit after the "0":
// id 5 gives 2024-07-06, id 512 gives 2024-07-09.
Event galleryEvent(qint64 id, const QString& note) {
  Event e;
  e.nId = id;
  e.sNote = note;
  e.sPersonName = QStringLiteral("Eva");
  e.dtTimeStamp = EventTimestamp::fromText(QStringLiteral("2024-07-0%1 10:00:00").arg(id % 9 + 1));
  return e;
}

// The scripted backend behind the screen's services. A test sets `answer`, `held` and the failure
// flags, then reads the counters and logs. The coroutines below work through `this`, so the world
// has to outlive each call still suspended in a gate.
struct GalleryWorld {
  ChangeNotifier opened;
  QSet<QString> held;
  QStringList reached;
  // Called anew by each successful fetch, after its gate has opened, so a script can be swapped
  // while a fetch is held or can answer by the virtual clock.
  std::function<QList<Attachment>()> answer = [] {
    return QList<Attachment>{galleryAttachment(1, "a.jpg")};
  };
  bool fetchFails = false;
  QList<Attachment> cached;
  int fetches = 0;
  // Virtual milliseconds at which each quiet fetch began, taken before its gate and therefore also
  // for fetches that are held or fail.
  QList<qint64> quietFetchTimes;
  QList<std::pair<qint64, QString>> uploads;  // event id, name; videos as "video:<name>"
  bool uploadFails = false;
  QList<double> progress;
  int evictions = 0;
  testing_support::VirtualWaits time;

  // The step is logged before the wait, so a test can wait for `reached` to contain it and know
  // the call stands at the gate. All gates share one signal, hence the loop: a release of another
  // name wakes this one too and it has to check again. The pointer is read after a suspension, so
  // callers pass string literals.
  QCoro::Task<void> gate(const char* name) {
    reached << QString::fromUtf8(name);
    while (held.contains(name)) co_await qCoro(&opened, &ChangeNotifier::changed);
  }
  // The name leaves `held` before the signal goes out; the other way round a woken gate would
  // still find itself held and go back to waiting.
  void release(const QString& name) {
    held.remove(name);
    emit opened.changed();
  }
  QCoro::Task<QList<Attachment>> fetch(bool quiet) {
    ++fetches;
    if (quiet) quietFetchTimes << time.now().count();
    const char* step = quiet ? "quiet" : "fetch";
    co_await gate(step);
    // Checked after the gate, so a test can still decide the outcome while the fetch is held.
    if (fetchFails) throw std::runtime_error("offline");
    const QList<Attachment> list = answer();
    co_return list;
  }
  // Name and callback are taken by value because the coroutine can outlive the caller's arguments
  // while it waits. Only the video path calls `onProgress`; image uploads pass an empty one.
  QCoro::Task<qint64> upload(qint64 eventId, QString name, bool video,
                             ApiService::UploadProgress onProgress) {
    if (video) {
      // All progress is reported before the gate, so a video upload that is being held already
      // stands at 100 %.
      for (double f : {1.0 / 3, 2.0 / 3, 1.0}) {
        onProgress(f);
        progress << f;
      }
    }
    co_await gate("upload");
    if (uploadFails) throw std::runtime_error("boom");
    // Reached only on success: a failing upload throws above and leaves no entry.
    uploads.append({eventId, video ? "video:" + name : name});
    co_return 77;
  }
};

// Answers at once with `path` and opens no dialog. The video choice returns the same path, which
// is why a video upload in these tests carries a picture's name.
class PickedGalleryFile : public MediaPicker {
 public:
  QString path;
  QCoro::Task<std::optional<QString>> chooseImageFile(QWidget*) override {
    const QString chosen = path;
    co_return chosen;
  }
  QCoro::Task<std::optional<QString>> chooseVideoFile(QWidget*) override {
    const QString chosen = path;
    co_return chosen;
  }
};

class AttachmentsScreenTest : public screen_test::ScreenWindowEnv<::testing::Test> {
 protected:
  void SetUp() override {
    openWindow();
    auto* home = new QWidget;
    home->setObjectName(QStringLiteral("home"));
    // The gallery is pushed on top of this page, so popping it has somewhere to return to, and the
    // closing test can recognise the page by its object name.
    navigator->push(home, QStringLiteral("/home"));
    showWindow();
    picture = QDir(files.path()).filePath("foto.png");
    // A real, readable PNG, since the edit path opens the picked file in the drawing editor.
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(picture));
    picker.path = picture;
  }
  void TearDown() override {
    closeWindow();
    // Six steps of 4 s make 24 virtual seconds, more than the 20 s of a full preview poll (five
    // attempts, 4 s apart). Waits left over from a test thus run out while `world` is still alive.
    // Events are processed after each step so that a resumed coroutine can register its next wait
    // before the clock moves again.
    for (int i = 0; i < 6; ++i) {
      world.time.advance(std::chrono::milliseconds(4000));
      QApplication::processEvents();
    }
  }

  // The functions capture the fixture and its world by pointer, so the screen must be gone before
  // the fixture is. `closeWindow()` in `TearDown` comes before the members are destroyed for that
  // reason.
  AttachmentsScreen::Services services() {
    GalleryWorld* w = &world;
    AttachmentsScreen::Services s;
    s.fetchAndCache = [w] { return w->fetch(false); };
    s.fetch = [w] { return w->fetch(true); };
    s.cached = [w] { return w->cached; };
    s.accessToken = []() -> QCoro::Task<std::optional<QString>> {
      co_return QStringLiteral("tok");
    };
    s.userName = []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("Jana"); };
    // The middle argument is dropped, so the world records only the event id and the name.
    s.upload = [w](qint64 id, QString, QString name) { return w->upload(id, name, false, {}); };
    s.uploadVideo = [w](qint64 id, QString, QString name, ApiService::UploadProgress p) {
      return w->upload(id, name, true, std::move(p));
    };
    // Reads the member at each call, which lets a test empty or restore the events after the
    // screen is open.
    s.events = [this] { return events; };
    // Only notes the id and whether a stored event came with it; no page is pushed.
    s.openEvent = [this](qint64 id, std::optional<Event> stored) {
      openedEvents.append({id, stored.has_value()});
    };
    s.evict = [w](QStringList) -> QCoro::Task<void> {
      ++w->evictions;
      co_return;
    };
    s.wait = [w](std::chrono::milliseconds d) { return w->time.wait(d); };
    s.picker = &picker;
    return s;
  }

  // Returns after one round of events, when the first load may still be running. Tests that hold
  // the fetch use this; the others go through `openLoaded()`.
  AttachmentsScreen* open() {
    screen = new AttachmentsScreen(services());
    navigator->push(screen, QStringLiteral("/home/attachments"));
    QApplication::processEvents();
    return screen;
  }
  // Waits for any state other than loading, so an empty or failed load ends the wait as well.
  AttachmentsScreen* openLoaded() {
    open();
    EXPECT_TRUE(waitFor([&] { return screen->view() != AttachmentsScreen::View::loading; }));
    return screen;
  }
  // Detaches the flow instead of waiting for its end as `runTask` does. It is meant for flows
  // whose screen closes before they finish.
  void start(QCoro::Task<void>&& task) { spawn(std::move(task), "test", ErrorKind::caught); }
  // Picks the event `id` in the open event dialog.
  bool chooseEvent(qint64 id) {
    if (!waitFor([&] { return overlay() && overlay()->findChild<QListWidget*>("eventList"); })) {
      return false;
    }
    auto* list = overlay()->findChild<QListWidget*>("eventList");
    for (int i = 0; i < list->count(); ++i) {
      if (list->item(i)->data(Qt::UserRole).toLongLong() == id) {
        // The signal is emitted directly, so the row needs no visible position or mouse event.
        emit list->itemClicked(list->item(i));
        return true;
      }
    }
    // The dialog is open but does not list this id.
    return false;
  }
  // Null while any other kind of page is on top, so tests can poll it until the editor appears.
  DrawingEditorScreen* editor() { return qobject_cast<DrawingEditorScreen*>(navigator->topPage()); }

  GalleryWorld world;
  PickedGalleryFile picker;
  QTemporaryDir files;
  QString picture;
  QList<Event> events{galleryEvent(5, "Hra"), galleryEvent(6, "Výlet")};
  QList<std::pair<qint64, bool>> openedEvents;
  // Turns null by itself when the screen is deleted, which the closing test uses as its proof of
  // destruction.
  QPointer<AttachmentsScreen> screen;
};

TEST_F(AttachmentsScreenTest, StatesFollowTheLoadAndTheOfflineCopy) {
  // Holding the first fetch keeps the loading state in place long enough to be examined.
  world.held.insert("fetch");
  open();
  ASSERT_TRUE(waitFor([&] { return world.reached.contains("fetch"); }));
  EXPECT_EQ(screen->view(), AttachmentsScreen::View::loading);
  EXPECT_TRUE(screen->uploadButton()->isVisibleTo(screen)) << "present while loading";
  world.release("fetch");
  ASSERT_TRUE(waitFor([&] { return screen->view() == AttachmentsScreen::View::list; }));
  EXPECT_EQ(screen->title(), "Přílohy");
  EXPECT_FALSE(screen->offlineBanner()->isVisibleTo(screen));

  struct Case {
    const char* name;
    bool fails;
    QList<Attachment> answer;
    QList<Attachment> cached;
    AttachmentsScreen::View view;
    QString title;
    bool uploadButton;
  };
  // An empty answer from the server is the empty state, while an empty offline copy after a failed
  // fetch is an error. The upload button disappears only when an offline copy is shown.
  const QList<Case> cases = {
      {"empty answer", false, {}, {}, AttachmentsScreen::View::empty, "Přílohy", true},
      {"offline, empty copy", true, {}, {}, AttachmentsScreen::View::error, "Přílohy", true},
      {"offline with copy",
       true,
       {},
       {galleryAttachment(3, "c.jpg")},
       AttachmentsScreen::View::list,
       "Přílohy (offline)",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    world.fetchFails = c.fails;
    const QList<Attachment> answer = c.answer;
    world.answer = [answer] { return answer; };
    world.cached = c.cached;
    // The same screen reloads for each case, so the table also covers the changes from list to
    // empty, to error and to the offline list.
    runTask(screen->load());
    EXPECT_EQ(screen->view(), c.view);
    EXPECT_EQ(screen->title(), c.title);
    EXPECT_EQ(screen->uploadButton()->isVisibleTo(screen), c.uploadButton);
    if (c.view == AttachmentsScreen::View::error) {
      EXPECT_EQ(screen->errorText(), QString("Nepodařilo se načíst přílohy"));
    }
    if (c.title.endsWith("(offline)")) {
      EXPECT_TRUE(screen->offlineBanner()->isVisibleTo(screen));
    }
  }

  // Pulling the offline copy down runs the full load, which reaches the server again.
  world.fetchFails = false;
  world.answer = [] { return QList<Attachment>{galleryAttachment(4, "d.jpg")}; };
  // Taken after the table's loads, so the difference below counts just the pull.
  const int fetches = world.fetches;
  runTask(screen->content()->pullToRefresh()->refresh());
  EXPECT_EQ(world.fetches, fetches + 1);
  EXPECT_EQ(screen->title(), "Přílohy");
  EXPECT_FALSE(screen->offlineBanner()->isVisibleTo(screen));
}

TEST_F(AttachmentsScreenTest, AnImageGoesToTheChosenEventOnlyWhenTheEditorSaves) {
  openLoaded();
  // No events stored: nothing uploads.
  const QList<Event> stored = events;
  events.clear();
  // Runs to its end without any help from the test, which shows that no dialog waits for an answer
  // when there are no events.
  runTask(screen->pickAndUploadImage(MediaSource::gallery));
  EXPECT_EQ(snackBarText(), "Nejsou k dispozici žádné události");
  EXPECT_TRUE(world.uploads.isEmpty());
  events = stored;

  for (const bool saved : {false, true}) {
    SCOPED_TRACE(saved);
    world.uploads.clear();
    // The flow is kept in a variable and advances while the waits below run the event loop;
    // `runTask` at the end waits for whatever remains of it.
    auto flow = screen->pickAndUploadImage(MediaSource::gallery);
    ASSERT_TRUE(chooseEvent(6));
    ASSERT_TRUE(waitFor([&] { return button(overlay(), "Upravit před odesláním"); }));
    button(overlay(), "Upravit před odesláním")->click();
    ASSERT_TRUE(waitFor([&] { return editor() != nullptr; }));
    EXPECT_EQ(editor()->fileName(), QString("foto_upraveno.png"));
    // The canvas is 2048 on each side although the picked picture is only 8 x 8.
    EXPECT_EQ(editor()->canvasSize(), QSize(2048, 2048));
    if (saved) {
      // Delivers the editor's result as a save would. The path can be that of the untouched
      // picture because the scripted upload looks only at the name.
      navigator->popWith(DrawingEditorResult{picture, "foto_upraveno.png"});
    } else {
      navigator->maybePop();
    }
    runTask(std::move(flow));
    using Uploads = QList<std::pair<qint64, QString>>;
    // A save uploads two files to event 6, first the original and then the edited one. Leaving the
    // editor uploads neither, not even the original.
    const Uploads expected = saved ? Uploads{{6, "foto.png"}, {6, "foto_upraveno.png"}} : Uploads{};
    EXPECT_EQ(world.uploads, expected);
  }
}

TEST_F(AttachmentsScreenTest, AnImageUploadTurnsTheButtonOffAndAFailureOnlyTellsSo) {
  openLoaded();
  // The upload has to stand still for the busy state to be seen; the failure is thrown only after
  // the release.
  world.held.insert("upload");
  world.uploadFails = true;
  auto flow = screen->pickAndUploadImage(MediaSource::gallery);
  ASSERT_TRUE(chooseEvent(5));
  ASSERT_TRUE(waitFor([&] { return button(overlay(), "Odeslat bez úprav"); }));
  button(overlay(), "Odeslat bez úprav")->click();
  ASSERT_TRUE(waitFor([&] { return world.reached.contains("upload"); }));
  EXPECT_TRUE(screen->isUploading());
  EXPECT_FALSE(screen->uploadButton()->isEnabled());
  // Read while the upload is held, so a reload after the failure would raise the count.
  const int fetchesBefore = world.fetches;
  world.release("upload");
  runTask(std::move(flow));
  EXPECT_EQ(snackBarText(), "Chyba při nahrávání: boom");
  EXPECT_FALSE(screen->isUploading());
  EXPECT_TRUE(screen->uploadButton()->isEnabled());
  EXPECT_EQ(world.fetches, fetchesBefore) << "nothing reloads, nothing is queued";
}

TEST_F(AttachmentsScreenTest, AVideoShowsItsProgressAndAFailureClosesTheDialog) {
  openLoaded();
  for (const bool fails : {false, true}) {
    SCOPED_TRACE(fails);
    world.uploadFails = fails;
    world.progress.clear();
    // `release` removed the name in the previous round, so it is held again. `reached` is cleared
    // as well, otherwise the old "upload" entry would end the wait below before the second upload
    // began.
    world.held.insert("upload");
    world.reached.clear();
    auto flow = screen->pickAndUploadVideo(MediaSource::gallery);
    ASSERT_TRUE(chooseEvent(5));
    ASSERT_TRUE(waitFor([&] { return world.reached.contains("upload"); }));
    // The event choice leads straight to the upload, with no question about editing, and the
    // topmost overlay is then the progress dialog.
    auto* dialog = qobject_cast<VideoUploadProgressDialog*>(overlay());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(world.progress, (QList<double>{1.0 / 3, 2.0 / 3, 1.0}));
    EXPECT_EQ(dialog->percentText(), "100 %");
    EXPECT_FALSE(screen->isUploading()) << "the dialog blocks the screen instead";
    world.release("upload");
    runTask(std::move(flow));
    // Holds in both rounds: success and failure alike take the dialog away.
    EXPECT_EQ(qobject_cast<VideoUploadProgressDialog*>(overlay()), nullptr);
    if (fails) {
      EXPECT_EQ(snackBarText(), "Chyba při nahrávání videa: boom");
    }
  }
  // The list is not cleared between the rounds, so a single entry shows that the failed one
  // recorded nothing.
  EXPECT_EQ(world.uploads, (QList<std::pair<qint64, QString>>{{5, "video:foto.png"}}));
}

TEST_F(AttachmentsScreenTest, ThePreviewPollFindsTheUploadByNameAndStopsAtItsFirstPreview) {
  openLoaded();
  // The upload is listed at once; its preview appears on the server after 8 s.
  world.answer = [this] {
    // The listed attachment has id 2 while `upload` returned 77, so the poll can match it only by
    // its name.
    Attachment uploaded = galleryAttachment(2, "foto.png");
    // The quiet fetch at 4000 still sees no small URL; the one at 8000 does, and the poll ends
    // there.
    if (world.time.now() >= std::chrono::milliseconds(8000)) uploaded.sUrlSmall = "/s.png";
    return QList<Attachment>{galleryAttachment(1, "a.jpg"), uploaded};
  };
  auto flow = screen->pickAndUploadImage(MediaSource::gallery);
  ASSERT_TRUE(chooseEvent(5));
  ASSERT_TRUE(waitFor([&] { return button(overlay(), "Odeslat bez úprav"); }));
  button(overlay(), "Odeslat bez úprav")->click();
  // The flow finishes without the clock moving, so the poll runs on its own after the upload has
  // been reported.
  runTask(std::move(flow));
  EXPECT_EQ(snackBarText(), "Příloha byla nahrána");
  // 25 s reach past the fifth possible attempt at 20 s, so a poll that went on after finding the
  // preview would leave further entries.
  for (int second = 0; second < 25; ++second) {
    world.time.advance(std::chrono::milliseconds(1000));
    QApplication::processEvents();
  }
  ASSERT_TRUE(waitFor([&] { return world.time.pending() == 0; }));
  EXPECT_EQ(world.quietFetchTimes, (QList<qint64>{4000, 8000}));
  EXPECT_EQ(world.evictions, 2);
  EXPECT_FALSE(screen->isOffline());

  // Without a preview ever: five attempts, 4 s apart, then silence.
  world.quietFetchTimes.clear();
  world.answer = [] { return QList<Attachment>{galleryAttachment(2, "foto.png")}; };
  auto again = screen->pickAndUploadImage(MediaSource::gallery);
  ASSERT_TRUE(chooseEvent(5));
  ASSERT_TRUE(waitFor([&] { return button(overlay(), "Odeslat bez úprav"); }));
  button(overlay(), "Odeslat bez úprav")->click();
  runTask(std::move(again));
  // The clock stands at 25000 after the loop above, so the five attempts are expected at 29000,
  // 33000, 37000, 41000 and 45000.
  const qint64 from = world.time.now().count();
  // 30 s leave room for a sixth attempt at 24 s, which must not come.
  for (int second = 0; second < 30; ++second) {
    world.time.advance(std::chrono::milliseconds(1000));
    QApplication::processEvents();
  }
  ASSERT_TRUE(waitFor([&] { return world.time.pending() == 0; }));
  QList<qint64> expected;
  for (int i = 1; i <= 5; ++i) expected << from + 4000 * i;
  EXPECT_EQ(world.quietFetchTimes, expected);
}

TEST_F(AttachmentsScreenTest, OpeningUnderVideosPagesOverTheWholeListAndEventsOpenByRoute) {
  Attachment video = galleryAttachment(2, "clip.mp4");
  AttachmentEvent linked;
  linked.nId = 99;
  video.aEvents = QList<AttachmentEvent>{linked};
  world.answer = [video] {
    return QList<Attachment>{galleryAttachment(1, "a.jpg"), video, galleryAttachment(3, "b.jpg")};
  };
  openLoaded();
  screen->content()->selectFilter(AttachmentTypeFilter::videos);
  EXPECT_EQ(screen->content()->proxy()->rowCount(), 1);
  screen->openAttachment(video);
  auto* detail = qobject_cast<AttachmentDetailScreen*>(navigator->topPage());
  ASSERT_NE(detail, nullptr);
  // The pager starts at the attachment that was opened, not at the first one of the list.
  EXPECT_EQ(detail->current().nId, 2);
  EXPECT_EQ(detail->editButton(), nullptr) << "no edit action from the gallery";
  navigator->maybePop();
  QApplication::processEvents();

  // Event 99 is not among the stored events, so only its id is passed on. Event 5 is stored and
  // goes along with the call.
  screen->openLinkedEvent(99);
  screen->openLinkedEvent(5);
  EXPECT_EQ(openedEvents, (QList<std::pair<qint64, bool>>{{99, false}, {5, true}}));
}

TEST_F(AttachmentsScreenTest, AWideLandscapeWindowShowsThePanelAndAGridOfAtMostTheCount) {
  world.answer = [] {
    return QList<Attachment>{galleryAttachment(1, "clip.mp4"), galleryAttachment(2, "a.jpg")};
  };
  // Resized before the screen opens, so its first layout is already the wide one.
  window->resize(1400, 900);
  openLoaded();
  QApplication::processEvents();
  AttachmentsListContent* content = screen->content();
  ASSERT_TRUE(content->usesGrid());
  QList<int> counts;
  for (AttachmentTypeFilter f : kAttachmentTypeFilters) counts << content->counts().of(f);
  // The 2 counts both files, the two 1s are the clip and the picture, and the other kinds have
  // none. The helper sets no MIME type, so the kind comes from the file name.
  EXPECT_EQ(counts, (QList<int>{2, 1, 1, 0, 0}));
  // Two attachments give two columns: the number of items caps the columns however wide the window
  // is.
  EXPECT_EQ(content->gridColumns(), 2);
  content->selectFilter(AttachmentTypeFilter::game);
  EXPECT_TRUE(content->emptyFilterLabel()->isVisibleTo(content));
  EXPECT_TRUE(content->filterButton(AttachmentTypeFilter::all, true)->isEnabled());

  // Three linked events: the grid's card lists one and "+ 2", the list's all three.
  Attachment a = galleryAttachment(1, "a.jpg");
  a.aEvents = QList<AttachmentEvent>{AttachmentEvent{1}, AttachmentEvent{2}, AttachmentEvent{3}};
  // Both delegates get the same rectangle, so the different number of event rows comes from the
  // delegates and not from the space.
  const QRect card(0, 0, 400, 600);
  const auto grid = content->gridDelegate()->layoutFor(a, card);
  EXPECT_EQ(grid.eventRows.size(), 1);
  EXPECT_FALSE(grid.moreEvents.isEmpty());
  const auto list = content->listDelegate()->layoutFor(a, card);
  EXPECT_EQ(list.eventRows.size(), 3);
  EXPECT_TRUE(list.moreEvents.isEmpty());

  // The open screen goes back to the list on a resize alone.
  window->resize(480, 820);
  QApplication::processEvents();
  EXPECT_FALSE(content->usesGrid());
}

TEST_F(AttachmentsScreenTest, AudioCardsPlayInlineWithTheirLengthAndOpenNothing) {
  // A length up to 1000 counts as seconds, above as milliseconds.
  world.answer = [] {
    Attachment seconds = galleryAttachment(1, "voice.m4a");
    seconds.nDuration = 45;
    seconds.sMimeType = QStringLiteral("audio/mp4");
    Attachment millis = galleryAttachment(2, "song.mp3");
    // Has no MIME type, so it has to be recognised as audio by its name.
    millis.nDuration = 45000;
    return QList<Attachment>{seconds, millis, galleryAttachment(3, "a.jpg")};
  };
  openLoaded();
  QApplication::processEvents();
  AttachmentsListContent* content = screen->content();
  QListView* view = content->view();
  for (int row = 0; row < 2; ++row) {
    SCOPED_TRACE(row);
    const QModelIndex index = content->proxy()->index(row, 0);
    auto* player = qobject_cast<AudioCommentPlayer*>(view->indexWidget(index));
    ASSERT_NE(player, nullptr);
    // Both rows end at the same length: 45 is taken as seconds and becomes 45 * 1000, while 45000
    // is above the limit and stays as it is.
    EXPECT_EQ(player->args().durationMs, 45000);
    EXPECT_TRUE(player->args().compact);
    EXPECT_EQ(player->args().token, QStringLiteral("tok"));
    EXPECT_EQ(player->args().label, std::nullopt);
    // Inside its card, below the title.
    const QRect card = view->visualRect(index);
    EXPECT_TRUE(card.contains(player->geometry())) << player->geometry().y() << " " << card.y();
    // Leaves more than 30 pixels above the player for the title; the click further down depends on
    // that strip.
    EXPECT_GT(player->geometry().top(), card.top() + 30);
  }
  EXPECT_EQ(qobject_cast<const AudioCommentPlayer*>(
                content->view()->indexWidget(content->proxy()->index(0, 0)))
                ->args()
                .mimeType,
            QStringLiteral("audio/mp4"));
  EXPECT_EQ(view->indexWidget(content->proxy()->index(2, 0)), nullptr);

  // A tap on an audio card opens nothing; the picture's preview opens the pager.
  const QModelIndex audio = content->proxy()->index(0, 0);
  // 20 pixels into the card lies above the player, so the click meets the card itself and not the
  // player's controls.
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                    view->visualRect(audio).topLeft() + QPoint(20, 20));
  QApplication::processEvents();
  EXPECT_EQ(qobject_cast<AttachmentDetailScreen*>(navigator->topPage()), nullptr);

  content->selectFilter(AttachmentTypeFilter::audioComments);
  QApplication::processEvents();
  EXPECT_EQ(content->proxy()->rowCount(), 2);
  // The players have to be in place again after the filter has changed the rows.
  EXPECT_NE(view->indexWidget(content->proxy()->index(1, 0)), nullptr);
}

// The gallery's own gateway over the stand-in server, its answers held back while the screen
// closes: nothing of the screen is touched afterwards, and the gateway still finishes its work on
// live memory (the full load stores its offline copy after the answer came).
TEST_F(AttachmentsScreenTest, ClosingTheScreenAtAnyWaitTouchesNothingAfter) {
  FakeSecureStore secure;
  // Uninstalls the store on every way out, including a failed ASSERT that returns early. It is
  // declared after `secure` and so destroyed before it, which means the installed pointer never
  // outlives the store. The client and the database below are destroyed earlier still.
  struct Installed {
    explicit Installed(SecureStore* store) { SecureStore::install(store); }
    ~Installed() { SecureStore::install(nullptr); }
  } installed(&secure);
  testing_support::ServedClient served(secure);
  DatabaseService database;
  runTask(database.init());
  // One stored attachment makes the first load end in the list state that the later cases wait
  // for.
  devserver::DevAttachment stored;
  stored.name = QStringLiteral("a.jpg");
  stored.file = QStringLiteral("a.jpg");
  stored.mediaType = QStringLiteral("image");
  stored.mimeType = QStringLiteral("image/jpeg");
  stored.insertedUtc = QDateTime::currentDateTimeUtc();
  served.diary().addAttachment(stored, {QByteArray("jpeg"), QByteArray("image/jpeg")});
  // The server gets the same ids as the scripted choice, so the upload to event 5 finds its event.
  for (const Event& event : events) {
    devserver::DevEvent put;
    put.id = event.nId;
    put.note = *event.sNote;
    put.timeUtc = QDateTime::currentDateTimeUtc();
    served.diary().putEvent(put);
  }
  // Only the screen may hold the gateway: a copy kept here would keep it alive.
  const auto servedServices = [&] {
    AttachmentsScreen::Services real =
        AttachmentsScreen::Services::overServer(served.api.get(), &database, &served.auth);
    // Data calls go to the served client, while the picker, the events and above all the waits
    // stay scripted, so the test decides when the poll fires.
    AttachmentsScreen::Services with = services();
    with.fetchAndCache = real.fetchAndCache;
    with.fetch = real.fetch;
    with.cached = real.cached;
    with.accessToken = real.accessToken;
    with.userName = real.userName;
    with.upload = real.upload;
    with.uploadVideo = real.uploadVideo;
    return with;
  };

  struct Case {
    const char* name;
    QString held;  // the path whose answers are held
  };
  // Each case closes the screen at another wait: the first load, the upload itself, and the poll's
  // quiet fetch. The first and the last share a path and differ only in when the hold begins.
  const QList<Case> cases = {{"fetch", "/data/attachments"},
                             {"upload", "/data/attachments/5"},
                             {"quiet", "/data/attachments"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Empties the offline copy, so a copy found after the release can only come from this round's
    // load.
    runTask(database.saveAttachments({}));
    const bool first = QString(c.name) == "fetch";
    // The first load must be held before the screen exists. The other cases need that load to
    // finish and start holding later.
    if (first) served.server.holdAnswers(c.held);
    screen = new AttachmentsScreen(servedServices());
    navigator->push(screen, QStringLiteral("/home/attachments"));
    if (!first) {
      ASSERT_TRUE(waitFor([&] { return screen->view() == AttachmentsScreen::View::list; }));
      if (QString(c.name) == "upload") served.server.holdAnswers(c.held);
      start(screen->pickAndUploadImage(MediaSource::gallery));
      ASSERT_TRUE(chooseEvent(5));
      ASSERT_TRUE(waitFor([&] { return button(overlay(), "Odeslat bez úprav"); }));
      button(overlay(), "Odeslat bez úprav")->click();
      if (QString(c.name) == "quiet") {
        ASSERT_TRUE(waitFor([&] { return world.time.pending() > 0; })) << "the poll waits";
        runTask(database.saveAttachments({}));
        // The hold begins only once the poll is asleep, and the next 4 s step then sends the quiet
        // fetch into it.
        served.server.holdAnswers(c.held);
        world.time.advance(std::chrono::milliseconds(4000));
      }
    }
    // The request has reached the server and its answer is held back, so the screen is certain to
    // be closed in the middle of the wait.
    ASSERT_TRUE(waitFor([&] { return served.server.heldCount() > 0; }));
    navigator->maybePop();
    // Delivers the pending deletion right here, so the screen is destroyed before the answers are
    // released.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(screen.isNull());
    served.server.releaseHeld();
    if (first) {
      ASSERT_TRUE(waitFor([&] { return !database.getAttachments().isEmpty(); }))
          << "the offline copy is stored once the answer came";
    }
    // The served client answers in real time, which the virtual clock does not move, so late
    // replies get 100 ms to arrive. The loop after it runs out any poll waits.
    QTest::qWait(100);
    for (int i = 0; i < 6; ++i) {
      world.time.advance(std::chrono::milliseconds(4000));
      QApplication::processEvents();
    }
    // No late continuation pushed a page, and the next case starts from the home page again.
    EXPECT_EQ(navigator->topPage()->objectName(), "home");
  }
}

TEST_F(AttachmentsScreenTest, TheEventChoosersSearchAndKeepHiddenChoices) {
  const QList<Event> list = {galleryEvent(512, "Výlet"), galleryEvent(7, "Hra"),
                             galleryEvent(8, "Hra 12")};
  auto picked = showAttachmentEventPickerDialog(window.get(), list);
  ASSERT_TRUE(waitFor([&] { return overlay() != nullptr; }));
  auto* rows = overlay()->findChild<QListWidget*>("eventList");
  // "12" matches event 512 by its id and event 8 by its note; event 7 matches in neither.
  overlay()->findChild<QLineEdit*>("eventSearch")->setText("12");
  QList<qint64> found;
  for (int i = 0; i < rows->count(); ++i) found << rows->item(i)->data(Qt::UserRole).toLongLong();
  // Sorted so that the check does not depend on the order in which the dialog lists the events.
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (QList<qint64>{8, 512}));
  emit rows->itemClicked(rows->item(0));
  EXPECT_TRUE(runTask(std::move(picked)).has_value());

  auto linked = showAttachmentLinkEventSheet(window.get(), list);
  ASSERT_TRUE(
      waitFor([&] { return overlay() && overlay()->findChild<QListWidget*>("eventList"); }));
  // Looked up again because the earlier pointer belongs to the list of the first dialog.
  rows = overlay()->findChild<QListWidget*>("eventList");
  for (int i = 0; i < rows->count(); ++i) {
    const qint64 id = rows->item(i)->data(Qt::UserRole).toLongLong();
    if (id == 7 || id == 512) rows->item(i)->setCheckState(Qt::Checked);
  }
  // The search hides event 7, whose note does not match, while its check mark has to survive. The
  // button therefore still counts two, and the confirmed result contains both ids.
  overlay()->findChild<QLineEdit*>("eventSearch")->setText("Výlet");
  auto* confirm = overlay()->findChild<QPushButton*>("linkConfirm");
  EXPECT_EQ(confirm->text(), "Přiřadit (2)");
  confirm->click();
  const std::optional<QList<qint64>> ids = runTask(std::move(linked));
  ASSERT_TRUE(ids.has_value());
  // Compared as sets, since the order of the returned ids does not matter here.
  EXPECT_EQ(QSet<qint64>(ids->begin(), ids->end()), (QSet<qint64>{7, 512}));
}

}  // namespace
