// The pending changes screen over real queues: what it lists per kind, retry and "sync all",
// discarding with files first, and its texts in both languages.

#include "screens/diary/pending_changes_screen.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QToolButton>

#include "config/server_origin.h"
#include "models/explorer/explorer_records.h"
#include "models/qorm_for_qt.h"
#include "providers/explorer/world_explorer_provider.h"
#include "providers/sync_provider.h"
#include "screens/diary/diary_screens_env.h"
#include "services/diary/pending_changes_service.h"
#include "services/explorer/explorer_trail_service.h"
#include "services/storage/box_catalog.h"
#include "services/storage/settings_service.h"
#include "services/sync/sync_service.h"
#include "support/served_client.h"
#include "support/test_home.h"
#include "utils/spawn.h"
#include "widgets/common/swipe_dismiss_card.h"
#include "widgets/common/theme.h"
#include "widgets/diary/pending_change_cards.h"
#include "widgets/explorer/explorer_pending_rows.h"

namespace pending_changes_screen_test {

// Inside a namespace of the file's own: in a unity batch a using-declaration at file scope, or in
// the batch's one unnamed namespace, reaches the files after this one.
using diary_test::button;
using diary_test::labelTexts;
using diary_test::waitFor;
using testing_support::runTask;

// Each test queues unsent diary or explorer records in real stores, opens the pending changes
// screen over them and reads the result back from its widgets, the database or a served test
// server. The queueing helpers move the test clock, then wait until the record is stored, so a
// screen opened afterwards finds it. Screens made with open() only note the syncs they ask for in
// syncRequests; tests that need a real sync provider or the explorer fill in the services
// themselves. Widgets are looked up by object name and filtered by visibility, and whatever
// happens later is awaited with waitFor before it is checked.
class PendingChangesScreenTest : public diary_test::DiaryScreensEnv {
 protected:
  // Gives the screen neither a sync provider nor an explorer: a requested sync is only appended to
  // syncRequests. The year is read through the fixture at each call, not copied when the screen
  // opens.
  PendingChangesScreen* open() {
    PendingChangesScreen::Services s;
    s.data = data.get();
    s.selectedYear = [this] { return year; };
    s.requestSync = [this](std::optional<int> y) { syncRequests << y; };
    return push(new PendingChangesScreen(s));
  }

  // Status and error are set before the record is added, so the stored record already carries
  // them. An error status with no text is allowed and is a case of its own on the cards. The
  // returned record gives tests the localId by which discard() finds its card.
  std::shared_ptr<PendingEvent> queueEvent(QList<qint64> persons, double points, int status = 0,
                                           std::optional<QString> error = {}) {
    // The clock moves on by a millisecond before each record is made, so records queued in a row
    // do not come from the same instant.
    clock.advanceMs(1);
    auto e = createPendingEvent(QStringLiteral("Hra v lese"), persons, points);
    e->statusIndex = status;
    e->errorMessage = error;
    runTask(data->addPendingEvent(e));
    return e;
  }

  // Writes a real source file first, because the attachment is made from a path. Tests then work
  // with the filePath of the returned record, not with the picked file. Every call overwrites the
  // same picked.jpg, so only the newest content is there.
  std::shared_ptr<PendingAttachment> queueAttachment(const QString& content) {
    clock.advanceMs(1);
    const QString source = QDir(testing_support::testHome()).filePath(QStringLiteral("picked.jpg"));
    QFile file(source);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content.toUtf8());
    // Closing flushes the buffered bytes to disk before the path is handed on; otherwise the
    // attachment could be made from an empty or partial file.
    file.close();
    auto a = runTask(createPendingAttachment(testing_support::testHome(), 12,
                                             QStringLiteral("picked.jpg"), false, source));
    runTask(data->addPendingAttachment(a));
    return a;
  }

  // Sections that are hidden still exist as children and would be found by name, so isVisibleTo
  // drops them. It asks about visibility relative to the screen and so does not depend on the
  // window itself being shown. Titles come in the order of the widget tree, which lets tests
  // compare whole lists.
  static QStringList sectionTitles(QWidget* screen) {
    QStringList titles;
    for (auto* label : screen->findChildren<QLabel*>(QStringLiteral("sectionTitle"))) {
      if (label->isVisibleTo(screen)) titles << label->text();
    }
    return titles;
  }

  // Uses the same visibility filter as sectionTitles, so a card that is hidden but not yet
  // destroyed does not count as listed.
  static QList<PendingChangeDismissibleCard*> cards(QWidget* screen) {
    QList<PendingChangeDismissibleCard*> out;
    for (auto* card : screen->findChildren<PendingChangeDismissibleCard*>()) {
      if (card->isVisibleTo(screen)) out << card;
    }
    return out;
  }

  // Swipes the card of `key` away and answers the confirmation with `answer`.
  void discard(QWidget* screen, const QString& key, const QString& answer) {
    // The ASSERT macros below return from this helper only. After a fatal failure here the calling
    // test still runs on to its next line.
    PendingChangeDismissibleCard* target = nullptr;
    for (auto* card : cards(screen)) {
      if (card->itemKey() == key) target = card;
    }
    ASSERT_NE(target, nullptr) << key.toStdString();
    target->swipeCard()->requestDismiss(DismissDirection::EndToStart);
    // The confirmation opens after the dismiss request, so its button can be looked up only once
    // the overlay exists. Waiting for the overlay to go keeps the next discard from finding the
    // old dialog.
    ASSERT_TRUE(waitFor([&] { return overlay() != nullptr; }));
    button(overlay(), answer)->click();
    ASSERT_TRUE(waitFor([&] { return overlay() == nullptr; }));
    // Lets the event loop run on after the dialog has closed. A refused or failed discard leaves
    // no change to wait for, so a check that the record is still there means something only after
    // this pause.
    QTest::qWait(20);
  }

  // The year a requested sync should carry; the lambdas given to the screen read it from here.
  std::optional<int> year = 2025;
  // One entry per requested sync, in order, so a test can check both how many there were and for
  // which year.
  QList<std::optional<int>> syncRequests;
  // Outlive the screens, which the window closes first.
  std::unique_ptr<ExplorerTrailService> explorerTrails;
  // Declared after explorerTrails on purpose: members are destroyed in reverse order, so the
  // provider goes before the trail service whose raw pointer it was given.
  std::unique_ptr<WorldExplorerProvider> explorer;
};

// With every queue empty there is no section title, only the text of the empty state, and this
// must hold in both layouts.
TEST_F(PendingChangesScreenTest, NothingQueuedShowsOnlyTheEmptyState) {
  PendingChangesScreen* screen = open();
  EXPECT_TRUE(labelTexts(screen).contains(QStringLiteral("Žádné změny nečekají na odeslání")));
  EXPECT_TRUE(sectionTitles(screen).isEmpty());
  // Also in the split layout of a wide landscape window.
  window->resize(1280, 800);
  // The new size has to be delivered before the labels are read, or the second check would still
  // look at the first layout.
  QApplication::processEvents();
  EXPECT_TRUE(labelTexts(screen).contains(QStringLiteral("Žádné změny nečekají na odeslání")));
}

// Covers the normal texts and their fallbacks at once. Person 1 is a stored camper and shows as a
// name, while 99 is unknown and shows as "ID: 99". Attachments are not queued, so no title for
// them may appear among the three expected ones.
TEST_F(PendingChangesScreenTest, ListsEveryDiaryQueueWithItsStatusAndError) {
  storeCampers({diary_test::camper(1, "Adam", "Novák")});
  runTask(database.saveGroups({std::make_shared<Group>(Group{3, QStringLiteral("Vlci"), {}})}));
  // Loads the stored campers and groups into the data provider before the screen looks up names in
  // it. Only group 3 exists, which is why the camper queued below with group 5 shows as "Skupina
  // #5".
  runTask(data->loadData());
  queueEvent({1, 99}, -0.5, kPendingStatusError, QStringLiteral("Server neodpovídá"));
  queueEvent({99}, 0, kPendingStatusError);  // failed without a stored text
  clock.advanceMs(1);
  PendingCamperInput camper;
  camper.name = QStringLiteral("Eva");
  camper.surname = QStringLiteral("Malá");
  camper.groupId = 5;  // no such group here
  runTask(data->addPendingCamper(createPendingCamper(camper)));
  clock.advanceMs(1);
  // 125400 ms is 125.4 s, rounded to 125 s, so the label reads 2:05. The path leads to no file,
  // and the card must still be listed.
  auto voice = createPendingAudioComment(QStringLiteral("/nowhere/rec.m4a"), 125400, 12);
  runTask(data->addPendingComment(voice));

  PendingChangesScreen* screen = open();
  EXPECT_EQ(sectionTitles(screen), (QStringList{"Události", "Táborníci", "Komentáře"}));
  const QStringList texts = labelTexts(screen);
  for (const char* expected :
       {"Adam Novák", "ID: 99", "-0.5 bodů", "0.0 bodů", "Server neodpovídá", "Chyba",
        "Čeká na odeslání", "Eva Malá", "Skupina #5", "Událost #12", "Hlasová zpráva 2:05"}) {
    EXPECT_TRUE(texts.contains(QString::fromUtf8(expected))) << expected;
  }
  // Two events failed but only one has a stored text, so exactly one banner is expected; the other
  // shows just its status.
  EXPECT_EQ(screen->findChildren<QWidget*>(QStringLiteral("errorBanner")).size(), 1);
  // Hidden retry buttons would be found by name as well, so only visible ones are collected.
  QList<QPushButton*> retries;
  for (auto* b : screen->findChildren<QPushButton*>(QStringLiteral("retryButton"))) {
    if (b->isVisibleTo(screen)) retries << b;
  }
  ASSERT_EQ(retries.size(), 2);  // both failed events, the banner only where a text is stored

  // A card's retry and "sync all" run a whole sync for the selected year.
  retries[0]->click();
  screen->syncAllButton()->click();
  // One entry comes from the card and one from the button for everything. Both carry the selected
  // year, and neither is narrowed to a single record.
  EXPECT_EQ(syncRequests, (QList<std::optional<int>>{2025, 2025}));
}

// A card's retry runs the sync provider's run without waiting: what escapes it is filed as a caught
// error, not as a crash of the application.
TEST_F(PendingChangesScreenTest, AFailureEscapingARetriedRunIsFiledAsCaught) {
  std::vector<UncaughtError> filed;
  // The handler appends to the local list by reference, so everything filed during the run can be
  // inspected afterwards.
  setUncaughtErrorHandler([&filed](const UncaughtError& e) { filed.push_back(e); });
  SyncProvider sync(nullptr, data.get());
  // The run asks its hold first; a store that cannot be read there fails the whole run.
  sync.setHold([]() -> bool { throw std::runtime_error("Box \"auth\" is closed."); });
  queueEvent({99}, 1, kPendingStatusError, QStringLiteral("Server neodpovídá"));
  // Here sync is set and requestSync is left out, so the retry goes through the real provider
  // instead of the recording stub.
  PendingChangesScreen::Services s;
  s.data = data.get();
  s.sync = &sync;
  s.selectedYear = [this] { return year; };
  PendingChangesScreen* screen = push(new PendingChangesScreen(s));
  QPushButton* retry = nullptr;
  for (auto* b : screen->findChildren<QPushButton*>(QStringLiteral("retryButton"))) {
    if (b->isVisibleTo(screen)) retry = b;
  }
  ASSERT_NE(retry, nullptr);
  retry->click();
  // The click returns without waiting for the run, so the failure is awaited rather than checked
  // at once.
  ASSERT_TRUE(waitFor([&] { return !filed.empty(); }));
  // Replaces the handler that refers to the local list before the test ends and the list is
  // destroyed.
  setUncaughtErrorHandler({});
  ASSERT_EQ(filed.size(), 1u);
  EXPECT_EQ(filed[0].context, QStringLiteral("PendingChangesScreen.sync"));
  EXPECT_EQ(filed[0].kind, ErrorKind::caught);
  EXPECT_FALSE(filed[0].fatal);
  EXPECT_EQ(filed[0].message, QStringLiteral("Box \"auth\" is closed."));
}

// Zero belongs to the green side. The texts keep at least one decimal but do not cut more: 2
// becomes "2.0", while 1.25 stays "1.25".
TEST_F(PendingChangesScreenTest, PointsOnEventCardsAreGreenFromZeroAndRedBelow) {
  struct Case {
    double points;
    const char* text;
    bool green;
  };
  const Case cases[] = {{0, "0.0 bodů", true},
                        {-0.5, "-0.5 bodů", false},
                        {2, "2.0 bodů", true},
                        {1.25, "1.25 bodů", true},
                        {0.1, "0.1 bodů", true}};
  for (const Case& c : cases) {
    EXPECT_EQ(pendingEventPointsText(c.points), QString::fromUtf8(c.text));
    auto record = createPendingEvent(QStringLiteral("x"), {}, c.points);
    // The card is made without a parent here, so the test owns it and deletes it at the end of
    // each round.
    std::unique_ptr<QWidget> card(makePendingEventCard(record, {}, {}, {}));
    const auto color = card->findChild<QLabel*>(QStringLiteral("eventPoints"))
                           ->property("pointsColor")
                           .value<QColor>();
    // One comparison serves both sides: the colour must equal green700 from zero up and differ
    // from it below, as for -0.5.
    EXPECT_EQ(color == Theme::instance().colors().green700, c.green) << c.text;
  }
}

// Every body row of a card leads with the icon of what it tells, beside that text.
TEST_F(PendingChangesScreenTest, CardBodyRowsLeadWithTheIconOfWhatTheyTell) {
  PendingCamperInput withMail;
  withMail.name = "Eva";
  withMail.surname = "Malá";
  withMail.email = "eva@example.cz";
  withMail.groupId = 3;
  // A copy that differs only in the e-mail, so a missing mail row can come from nothing else.
  PendingCamperInput withoutMail = withMail;
  withoutMail.email.clear();
  auto sound = std::make_shared<PendingComment>(
      PendingComment::createPendingSoundComment(12, QStringLiteral("potlesk")));
  // Each case holds a function instead of a finished card, so the card is built inside the loop,
  // under the trace that names the case.
  struct Case {
    const char* name;
    std::function<QWidget*()> make;
    QStringList icons;    // in order, top to bottom
    QStringList besides;  // the object name of the text beside each icon
  };
  const Case cases[] = {
      {"event",
       [] { return makePendingEventCard(createPendingEvent("x", {}, 1), {}, {}, {}); },
       {"emoji_events"},
       {"eventPoints"}},
      {"camper with e-mail",
       [&] { return makePendingCamperCard(createPendingCamper(withMail), "Vlci", {}, {}); },
       {"person", "group", "mail"},
       {"", "camperGroup", "camperEmail"}},
      {"camper without e-mail",
       [&] { return makePendingCamperCard(createPendingCamper(withoutMail), "Vlci", {}, {}); },
       {"person", "group"},
       {"", "camperGroup"}},
      {"text comment",
       [] { return makePendingCommentCard(createPendingComment(12, "ahoj"), {}, {}); },
       {"event"},
       {"commentEvent"}},
      {"sound comment",
       [&] { return makePendingCommentCard(sound, {}, {}); },
       {"event", "music_note"},
       {"commentEvent", "commentBody"}},
      {"voice comment",
       [] { return makePendingCommentCard(createPendingAudioComment("/x.m4a", 7600, 12), {}, {}); },
       {"event", "mic"},
       {"commentEvent", "commentBody"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<QWidget> card(c.make());
    // The rows are matched by position below, so the card needs a real size, must be shown and
    // must have had its layout run. Before that the geometry and isVisible say nothing useful.
    card->resize(400, 300);
    card->show();
    QApplication::processEvents();
    QStringList icons;
    QStringList besides;
    for (QLabel* icon : card->findChildren<QLabel*>(QStringLiteral("rowIcon"))) {
      icons << icon->property("iconName").toString();
      EXPECT_FALSE(icon->pixmap().isNull());
      // The text of the row: the widget right of the icon at its height.
      QWidget* parent = icon->parentWidget();
      // Stays empty if the matching text has no object name, which is what the camper's first row
      // expects.
      QString beside;
      for (QWidget* other : parent->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        // A widget counts as beside the icon if it starts right of it and their vertical ranges
        // overlap. With an icon spanning y 40 to 59, a text at 42 to 57 matches, while one in the
        // next row starting at 66 fails since 66 is past 59. Only direct children of the same
        // parent are compared, so labels nested deeper do not match.
        if (other != icon && other->isVisible() &&
            other->geometry().left() > icon->geometry().right() &&
            other->geometry().top() <= icon->geometry().bottom() &&
            other->geometry().bottom() >= icon->geometry().top()) {
          beside = other->objectName();
        }
      }
      besides << beside;
    }
    EXPECT_EQ(icons, c.icons);
    EXPECT_EQ(besides, c.besides);
  }
}

// The same screen is resized from narrow to wide, so this also checks that the chips flow again
// when the width changes, not just when the screen is built.
TEST_F(PendingChangesScreenTest, PersonChipsFlowOntoMoreLinesInANarrowWindow) {
  RecordList<Camper> campers;
  QList<qint64> ids;
  for (int i = 1; i <= 6; ++i) {
    campers << diary_test::camper(i, QStringLiteral("Bohumila"),
                                  QStringLiteral("Nováková %1").arg(i));
    ids << i;
  }
  storeCampers(campers);
  queueEvent(ids, 1);
  PendingChangesScreen* screen = open();
  QList<qsizetype> lineCounts;
  for (const int width : {480, 1300}) {
    SCOPED_TRACE(width);
    window->resize(width, 820);
    QApplication::processEvents();
    // Cards are looked up again for every width, so no pointer from before the resize is used.
    ASSERT_EQ(cards(screen).size(), 1);
    PendingChangeDismissibleCard* card = cards(screen).first();
    const QList<QLabel*> chips = card->findChildren<QLabel*>(QStringLiteral("personChip"));
    ASSERT_EQ(chips.size(), 6);
    // Chips on one line share the same top edge, so the number of different tops is the number of
    // lines.
    QSet<int> lines;
    for (QLabel* chip : chips) {
      // A chip's own position is relative to its direct parent. Mapping it into the card makes the
      // tops comparable and lets the next check see whether the chip sticks out.
      const QRect inCard(chip->mapTo(card, QPoint(0, 0)), chip->size());
      EXPECT_TRUE(card->rect().contains(inCard)) << chip->text().toStdString();
      EXPECT_GE(chip->width(), chip->sizeHint().width()) << "a chip is never cut";
      lines.insert(inCard.top());
    }
    lineCounts << lines.size();
  }
  EXPECT_GT(lineCounts[0], 1) << "six names do not fit one line of a phone";
  EXPECT_LT(lineCounts[1], lineCounts[0]) << "a wide window takes more of them on a line";
}

// No length and a length of zero both give the label without a time. Otherwise milliseconds are
// rounded to whole seconds before they are split: 500 gives 0:01, 1499 also gives 0:01, 7600 gives
// 0:08, and 75000 gives 1:15.
TEST_F(PendingChangesScreenTest, VoiceLabelsRoundSecondsHalfAwayFromZero) {
  const QList<QPair<std::optional<qint64>, QString>> cases = {
      {std::nullopt, "Hlasová zpráva"}, {0, "Hlasová zpráva"},
      {1499, "Hlasová zpráva 0:01"},    {500, "Hlasová zpráva 0:01"},
      {7600, "Hlasová zpráva 0:08"},    {75000, "Hlasová zpráva 1:15"},
      {125400, "Hlasová zpráva 2:05"},
  };
  for (const auto& [ms, expected] : cases) EXPECT_EQ(pendingAudioCommentLabel(ms), expected);
}

// Runs through the three kinds of record in one screen: an event with no file, an attachment and a
// voice comment with one each. Each discard must remove its own record, and its file if it has
// one.
TEST_F(PendingChangesScreenTest, DiscardAsksFirstAndDeletesTheFileBeforeTheRecord) {
  auto event = queueEvent({1}, 1);
  auto attachment = queueAttachment(QStringLiteral("not really a picture"));
  ASSERT_TRUE(QFile::exists(attachment->filePath));
  clock.advanceMs(1);
  const QString recording = QDir(testing_support::testHome()).filePath(QStringLiteral("rec.m4a"));
  {
    // The block ends the life of the file object, which closes it and flushes the bytes before the
    // comment is made from the path.
    QFile f(recording);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("voice");
  }
  auto voice = createPendingAudioComment(recording, 3000, 12);
  runTask(data->addPendingComment(voice));
  PendingChangesScreen* screen = open();
  // The attachment's thumbnail could not be decoded: the broken-image box stands in.
  auto* thumb = screen->findChild<QLabel*>(QStringLiteral("attachmentThumbnail"));
  ASSERT_NE(thumb, nullptr);
  EXPECT_FALSE(thumb->property("decoded").toBool());

  discard(screen, event->localId, QStringLiteral("Zrušit"));
  // Refusing must leave the record in the database, and the card must remain usable, since the
  // next line swipes it again.
  EXPECT_EQ(database.getPendingEvents().size(), 1);
  discard(screen, event->localId, QStringLiteral("Smazat"));
  EXPECT_TRUE(waitFor([&] { return database.getPendingEvents().isEmpty(); }));

  discard(screen, attachment->localId, QStringLiteral("Smazat"));
  // The file and the record are awaited separately because the removal runs on after the dialog
  // has closed.
  EXPECT_TRUE(waitFor([&] { return !QFile::exists(attachment->filePath); }));
  EXPECT_TRUE(waitFor([&] { return database.getPendingAttachments().isEmpty(); }));

  discard(screen, voice->localId, QStringLiteral("Smazat"));
  EXPECT_TRUE(waitFor([&] { return !QFile::exists(recording); }));
  EXPECT_TRUE(waitFor([&] { return database.getPendingComments().isEmpty(); }));
  // With the last record gone no section title may remain visible.
  EXPECT_TRUE(waitFor([&] { return sectionTitles(screen).isEmpty(); }));
}

TEST_F(PendingChangesScreenTest, AFileThatCannotBeDeletedKeepsItsRecord) {
  auto attachment = queueAttachment(QStringLiteral("x"));
  // A folder where the copy was: it exists and cannot be removed as a file.
  ASSERT_TRUE(QFile::remove(attachment->filePath));
  // The inner folder makes the path a non-empty directory, so it still exists but deleting it as a
  // file fails.
  ASSERT_TRUE(QDir().mkpath(attachment->filePath + QStringLiteral("/inner")));
  PendingChangesScreen* screen = open();
  discard(screen, attachment->localId, QStringLiteral("Smazat"));
  // The record must outlive the failed deletion; without it nothing would point to what was left
  // on disk and the user could not try again.
  EXPECT_EQ(database.getPendingAttachments().size(), 1);
  EXPECT_TRUE(waitFor([&] { return !snackBarText().isEmpty(); }));
  EXPECT_TRUE(waitFor([&] { return cards(screen).size() == 1; }));  // the card is back
}

TEST_F(PendingChangesScreenTest, SplitLayoutKeepsTheSelectedIndexWhenASectionEmpties) {
  auto event = queueEvent({1}, 1);
  clock.advanceMs(1);
  runTask(data->addPendingComment(createPendingComment(12, QStringLiteral("Super"))));
  // Resized before the screen opens, so the screen starts in the split layout and has a picker.
  window->resize(1280, 800);
  PendingChangesScreen* screen = open();
  QApplication::processEvents();
  ASSERT_NE(screen->content()->picker(), nullptr);
  screen->content()->picker()->setCurrentRow(1);
  ASSERT_TRUE(waitFor([&] { return screen->content()->selectedIndex() == 1; }));
  // The split layout shows the selected section alone, so the events title is hidden although an
  // event is queued.
  EXPECT_EQ(sectionTitles(screen), (QStringList{"Komentáře"}));
  // Removes the record through the data provider, not through the card, so the screen has to react
  // to a change from outside. Of two sections one is left, and the selected index 1 no longer
  // exists.
  runTask(data->deletePendingComment(data->pendingComments()[0]->localId));
  QApplication::processEvents();
  // The last section emptied: the selection moves to the last visible one.
  EXPECT_EQ(screen->content()->selectedIndex(), 0);
  EXPECT_EQ(sectionTitles(screen), (QStringList{"Události"}));
}

// Opens the screen in English and then switches to Czech while it is open, so both the first texts
// and the change of a live screen are checked.
TEST_F(PendingChangesScreenTest, TextsFollowTheLanguageExceptTheCzechCards) {
  queueEvent({7}, 1);
  AppLocalizations::setLocale(QStringLiteral("en"));
  QApplication::processEvents();
  PendingChangesScreen* screen = open();
  EXPECT_EQ(sectionTitles(screen), (QStringList{"Events"}));
  EXPECT_TRUE(labelTexts(screen).contains(QStringLiteral("Pending changes")));
  EXPECT_TRUE(labelTexts(screen).contains(QStringLiteral("ID: 7")));
  EXPECT_EQ(screen->syncAllButton()->toolTip(), QStringLiteral("Sync all"));
  AppLocalizations::setLocale(QStringLiteral("cs"));
  // The titles are awaited because the open screen takes over the new language after the switch.
  ASSERT_TRUE(waitFor([&] { return sectionTitles(screen) == QStringList{"Události"}; }));
  EXPECT_EQ(screen->syncAllButton()->toolTip(), QStringLiteral("Synchronizovat vše"));
}

// Czech needs three forms where English needs two: 1, 3 and 5 each select a different noun ending,
// and the verb is plural only for 3.
TEST_F(PendingChangesScreenTest, QueueSummaryCardsUseThePluralOfTheLanguage) {
  struct Case {
    const char* locale;
    int n;
    const char* arcade;
    const char* stopwatch;
  };
  const Case cases[] = {
      {"cs", 1, "1 herní výsledek čeká na odeslání.", "1 výsledek stopek čeká na odeslání."},
      {"cs", 3, "3 herní výsledky čekají na odeslání.", "3 výsledky stopek čekají na odeslání."},
      {"cs", 5, "5 herních výsledků čeká na odeslání.", "5 výsledků stopek čeká na odeslání."},
      {"en", 1, "1 game result is waiting to be sent.",
       "1 stopwatch result is waiting to be sent."},
      {"en", 3, "3 game results are waiting to be sent.",
       "3 stopwatch results are waiting to be sent."},
  };
  for (const Case& c : cases) {
    AppLocalizations::setLocale(QString::fromLatin1(c.locale));
    // Starts from zero in each case and is declared before the cards, whose callbacks refer to it.
    int retried = 0;
    PendingChangeQueueSummaryCard arcade(QStringLiteral("sports_esports"),
                                         AppLocalizations::of().pendingChangesArcadeSummary(c.n),
                                         false, [&] { ++retried; });
    // The true marks this queue as being synced, which must disable its retry button; the arcade
    // card gets false and stays clickable.
    PendingChangeQueueSummaryCard stopwatch(
        QStringLiteral("timer"), AppLocalizations::of().pendingChangesStopwatchSummary(c.n), true,
        [&] { ++retried; });
    EXPECT_EQ(arcade.findChild<QLabel*>(QStringLiteral("summaryText"))->text(),
              QString::fromUtf8(c.arcade));
    EXPECT_EQ(stopwatch.findChild<QLabel*>(QStringLiteral("summaryText"))->text(),
              QString::fromUtf8(c.stopwatch));
    arcade.retryButton()->click();
    EXPECT_FALSE(stopwatch.retryButton()->isEnabled());  // its own sync is running
    EXPECT_EQ(retried, 1);
  }
}

TEST_F(PendingChangesScreenTest, TheExplorerListsItsCellsThenItsRevisitsNewestFirst) {
  // Ten minutes before the test clock's time, shown as 08:50:00. The listed times follow from it:
  // 95 s later is 08:51:35 and 200 s later is 08:53:20.
  const QDateTime at = clock.now().addSecs(-600);
  auto cells = openedBox<ExploredCell>(DatabaseService::kExplorerCellsBox);
  cells->add(std::make_shared<ExploredCell>(QStringLiteral("8a1e32a5a6a7fff"), at,
                                            QStringLiteral("walk"), false, 140));
  cells->add(std::make_shared<ExploredCell>(QStringLiteral("8a1e32a5a617fff"), at.addSecs(95),
                                            QStringLiteral("run")));
  // The true marks this cell as synced, so it must be missing from the list although its time lies
  // between the two others.
  cells->add(std::make_shared<ExploredCell>(QStringLiteral("8a1e32a5a6f7fff"), at.addSecs(30),
                                            QStringLiteral("walk"), true));
  openedBox<CellRevisit>(DatabaseService::kExplorerRevisitsBox)
      ->add(std::make_shared<CellRevisit>(QStringLiteral("8a1e32a5a6a7fff"), at.addSecs(200),
                                          QStringLiteral("vehicle")));
  explorerTrails = std::make_unique<ExplorerTrailService>();
  explorer = std::make_unique<WorldExplorerProvider>(nullptr, nullptr, explorerTrails.get(),
                                                     std::make_unique<SettingsService>());
  PendingChangesScreen::Services s;
  s.data = data.get();
  s.selectedYear = [this] { return year; };
  s.explorer = explorer.get();
  QWidget* screen = push(new PendingChangesScreen(s));
  // The explorer's list turns up after the screen has opened, so it is awaited before its model is
  // read.
  ASSERT_TRUE(waitFor([&] { return screen->findChild<ExplorerPendingListView*>() != nullptr; }));

  // The rows are items of a model rather than labels of their own, so title and subtitle are read
  // from the model's roles and joined by a space.
  const QAbstractItemModel* rows = screen->findChild<ExplorerPendingListView*>()->model();
  QStringList shown;
  for (int i = 0; i < rows->rowCount(); ++i) {
    shown << rows->index(i, 0).data().toString() + u' ' +
                 rows->index(i, 0).data(explorer_pending_rows::SubtitleRole).toString();
  }
  // The synced cell is not listed; the revisit comes after the older cell.
  EXPECT_EQ(shown, QStringList({"8a1e32a5a617fff 10.7. 08:51:35 · běh",
                                "8a1e32a5a6a7fff 10.7. 08:50:00 · chůze · 140 kroků",
                                "8a1e32a5a6a7fff 10.7. 08:53:20 · vozidlo"}));
  // The section's header counts the rows.
  EXPECT_TRUE(labelTexts(screen).contains(QStringLiteral("3")));
  // Two cells and one revisit share one count of 3; a separate "1" for the revisit must not show
  // up.
  EXPECT_FALSE(labelTexts(screen).contains(QStringLiteral("1")));
}

// What the explorer counts as unsent (the badge, the section's count) is what its section lists: a
// finished trail that waits is a row of its own; a trail still recording is neither.
TEST_F(PendingChangesScreenTest, TheExplorerListsEveryRecordItCountsItsFinishedTrailsToo) {
  const QDateTime at = clock.now().addSecs(-600);
  openedBox<ExploredCell>(DatabaseService::kExplorerCellsBox)
      ->add(std::make_shared<ExploredCell>(QStringLiteral("8a1e32a5a6a7fff"), at,
                                           QStringLiteral("walk")));
  explorerTrails = std::make_unique<ExplorerTrailService>();
  const ExplorerTrailService::Trail finished = runTask(explorerTrails->createTrail(at));
  runTask(explorerTrails->appendPoint(finished, 49.34, 18.0));
  runTask(explorerTrails->appendPoint(finished, 49.341, 18.001));
  runTask(explorerTrails->appendPoint(finished, 49.342, 18.002));
  ASSERT_TRUE(runTask(explorerTrails->finalizeTrail(finished, at.addSecs(300))));
  // This second trail is never finalized, so it stands for one still recording and must be missing
  // from both the rows and the count.
  runTask(explorerTrails->createTrail(at.addSecs(400)));
  explorer = std::make_unique<WorldExplorerProvider>(nullptr, nullptr, explorerTrails.get(),
                                                     std::make_unique<SettingsService>());
  PendingChangesScreen::Services s;
  s.data = data.get();
  s.selectedYear = [this] { return year; };
  s.explorer = explorer.get();
  QWidget* screen = push(new PendingChangesScreen(s));
  ASSERT_TRUE(waitFor([&] { return screen->findChild<ExplorerPendingListView*>() != nullptr; }));

  const QAbstractItemModel* rows = screen->findChild<ExplorerPendingListView*>()->model();
  QStringList shown;
  for (int i = 0; i < rows->rowCount(); ++i) {
    shown << rows->index(i, 0).data().toString() + u' ' +
                 rows->index(i, 0).data(explorer_pending_rows::SubtitleRole).toString();
  }
  // The trail is shown with the time it was finished, 300 s after 08:50:00, and not with its
  // start.
  EXPECT_EQ(shown, QStringList({"8a1e32a5a6a7fff 10.7. 08:50:00 · chůze",
                                "Trasa 10.7. 08:55:00 · 3 bodů"}));
  // One cell and one finished trail make 2 on both sides. Comparing the provider's count with the
  // rows catches a kind that is counted but not listed.
  EXPECT_EQ(explorer->pendingCount(), rows->rowCount());
  EXPECT_TRUE(labelTexts(screen).contains(QStringLiteral("2")));
}

// "Synchronizovat vše" sends everything the page lists, the explorer's finished trails too, and
// the trail goes once: the run's send and the explorer's own, started while the run's is out,
// make one request.
TEST_F(PendingChangesScreenTest, SyncAllSendsTheListedTrailOnce) {
  testing_support::ServedClient served(secure);
  const QString trailsPath = QStringLiteral("/api/v2/explorer/trails/sync");
  explorerTrails = std::make_unique<ExplorerTrailService>();
  const QDateTime at = clock.now().addSecs(-600);
  const ExplorerTrailService::Trail trail = runTask(explorerTrails->createTrail(at));
  // The trail is tied to the served address and to the leader's id, so that it belongs to the
  // account that sends it.
  trail->ownerOrigin = serverOriginKey(served.api->baseUrl());
  trail->ownerUserId = QString::number(testing_support::ServedClient::kLeaderId);
  for (int i = 0; i < 3; ++i) runTask(explorerTrails->appendPoint(trail, 49.34 + i * 0.001, 18.0));
  ASSERT_TRUE(runTask(explorerTrails->finalizeTrail(trail, at.addSecs(300))));
  // Unlike in the tests above, the provider gets a real client here, because it has to send the
  // trail.
  explorer = std::make_unique<WorldExplorerProvider>(
      served.api.get(), nullptr, explorerTrails.get(), std::make_unique<SettingsService>());
  SyncService service(served.api.get(), &database, nullptr, nullptr, nullptr, nullptr);
  SyncProvider sync(&service, data.get());
  PendingChangesScreen::Services s;
  s.data = data.get();
  s.sync = &sync;
  s.selectedYear = [this] { return year; };
  s.explorer = explorer.get();
  QWidget* screen = push(new PendingChangesScreen(s));
  ASSERT_TRUE(waitFor([&] { return screen->findChild<ExplorerPendingListView*>() != nullptr; }));
  ASSERT_EQ(screen->findChild<ExplorerPendingListView*>()->model()->rowCount(), 1);

  // Holding starts before the click, so the run's request is sure to stay unanswered while the
  // second send begins.
  served.server.holdAnswers(trailsPath);
  static_cast<PendingChangesScreen*>(screen)->syncAllButton()->click();
  // One held request proves that the run's send is already out; only then is the explorer's own
  // send started.
  ASSERT_TRUE(waitFor([&] { return served.server.heldCount() == 1; }));
  bool explorerDone = false;
  // The lambda captures nothing and takes its pointers as arguments. Arguments are copied into the
  // coroutine's frame, while captures would live in the temporary lambda, which is gone before the
  // coroutine resumes.
  spawn(
      [](WorldExplorerProvider* e, bool* done) -> QCoro::Task<void> {
        co_await e->syncPendingTrails();
        *done = true;
      }(explorer.get(), &explorerDone),
      QStringLiteral("test.explorerTrails"));
  served.server.releaseHeld();
  // Both the explorer's send and the whole sync run must have ended before requests are counted,
  // or a late second request would be missed.
  ASSERT_TRUE(waitFor([&] { return explorerDone && sync.status() != SyncStatus::syncing; }));
  EXPECT_EQ(served.server.countRequests(QStringLiteral("POST"), trailsPath), 1);
  // Filled from the matching request; the count above has shown that there is just one.
  Json body;
  for (const auto& request : served.server.requests()) {
    if (request.path == trailsPath) body = request.json().value();
  }
  ASSERT_EQ(body["trails"].size(), 1u);
  EXPECT_EQ(body["trails"][0]["id"], trail->id.toStdString());
  // The answer must also mark the trail as sent: nothing is left to count, and the open screen
  // then changes to its empty state by itself.
  EXPECT_EQ(explorer->pendingCount(), 0);
  EXPECT_TRUE(waitFor([&] {
    return labelTexts(screen).contains(QStringLiteral("Žádné změny nečekají na odeslání"));
  }));
}

}  // namespace pending_changes_screen_test
