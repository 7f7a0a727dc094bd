// The diary's shared views: avatars and indicators, the edit and delete dialogs, the persons
// sheet, the attachments card and link sheet, the dashboard card and the reactions bar.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCheckBox>
#include <QCoro/QCoroSignal>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include "config/media_request.h"
#include "models/diary/event_labels.h"
#include "screens/diary/diary_screens_env.h"
#include "utils/change_notifier.h"
#include "utils/spawn.h"
#include "widgets/common/network_image_view.h"
#include "widgets/common/theme.h"
#include "widgets/diary/dashboard_recent_events.h"
#include "widgets/diary/event_attachments_section.h"
#include "widgets/diary/event_avatar.h"
#include "widgets/diary/event_change_action.h"
#include "widgets/diary/event_dialogs.h"
#include "widgets/diary/event_persons.h"
#include "widgets/diary/event_reactions_bar.h"

using diary_test::waitFor;

namespace {

// Builds an event with `count` persons, ids 10, 11, 12 and so on, the first one primary and
// matching the event's own personId. The persons get no name, which the label tests rely on.
// withPersons(0) sets an empty list and still names person 10 on the event.
Event withPersons(int count) {
  Event event;
  event.nId = 1;
  event.personId = 10;
  event.sPersonName = QStringLiteral("Primární Osoba");
  QList<EventPerson> persons;
  for (int i = 0; i < count; ++i) {
    EventPerson p;
    p.personId = 10 + i;
    p.bPrimary = i == 0;
    persons << p;
  }
  event.aPersons = persons;
  return event;
}

TEST(EventAvatarLayout, StacksPersonsIn19PixelSteps) {
  // A circle is 31 pixels wide and a further one shows 19 more: two persons take 31 + 19 = 50,
  // four take 31 + 3 * 19 = 88. Five stay at 88 because the fourth place then holds the count of
  // the rest, 5 - 3 = 2.
  EXPECT_EQ(eventAvatarSize(withPersons(2), EventAvatarSubject::person), QSize(50, 31));
  EXPECT_EQ(eventAvatarSize(withPersons(4), EventAvatarSubject::person), QSize(88, 31));
  EXPECT_EQ(eventAvatarSize(withPersons(5), EventAvatarSubject::person), QSize(88, 31))
      << "three circles and +2";
  EXPECT_EQ(eventAvatarSize(withPersons(1), EventAvatarSubject::person), QSize(40, 40))
      << "one person: the primary person's single avatar";
  // For the originator the persons list plays no part, so five persons still give the single 40
  // pixel avatar.
  EXPECT_EQ(eventAvatarSize(withPersons(5), EventAvatarSubject::originator), QSize(40, 40));
  // Painting every form leaves nothing to crash on (no cache, no campers).
  QImage canvas(200, 60, QImage::Format_ARGB32);
  QPainter painter(&canvas);
  // The counts cover no persons, the single avatar, a plain stack, and two stacks with more
  // persons than the four places hold.
  for (int n : {0, 1, 2, 5, 9}) {
    paintEventAvatar(painter, {0, 0}, withPersons(n), EventAvatarSubject::person, {},
                     Theme::instance().colors());
  }
}

TEST(EventAvatarLayout, IndicatorsAndPersonLabels) {
  Event event;
  EXPECT_TRUE(eventIndicatorsSize(event).isEmpty());
  // Three default attachments are enough, as the size here depends on how many there are and not
  // on what they contain.
  event.aAttachments = QList<EventAttachment>(3);
  const int attachmentsOnly = eventIndicatorsSize(event).width();
  EXPECT_GT(attachmentsOnly, 14);
  event.aComments = QList<EventComment>(1);
  // Comments must widen the strip by more than 8 + 14 pixels, so they get room of their own beside
  // the attachments instead of sharing it.
  EXPECT_GT(eventIndicatorsSize(event).width(), attachmentsOnly + 8 + 14);

  // An event without persons yields the fallback name once. Nameless persons yield it once per
  // person, joined by a comma, so the label still tells how many there are.
  EXPECT_EQ(buildEventPersonsLabel(Event{}), QStringLiteral("Neznámý"));
  EXPECT_EQ(buildEventPersonsLabel(withPersons(2)), QStringLiteral("Neznámý, Neznámý"));
  Event named = withPersons(1);
  named.aPersons.edit()[0].sName = QStringLiteral("Eva");
  EXPECT_EQ(buildEventPersonsLabel(named), QStringLiteral("Eva"));
}

// The tests open a dialog over the window of the environment with an action they can hold back,
// look at the dialog while the action is running, and then let the action answer.
class EventDialogsTest : public diary_test::DiaryScreensEnv {
 protected:
  // An action that answers when the test says so.
  struct HeldAction {
    ChangeNotifier gate;
    // Read when the gate opens, so a test must set it before it calls notifyListeners().
    bool answer = false;
    QList<EventEditResult> edits;
  };
  // Waits for the next change of the gate and then returns the answer held at that moment. A
  // notification sent before the call is missed, and a second call waits anew on the same gate,
  // which lets one test fail a save and then repeat it. The shared pointer is a parameter by
  // value, so the coroutine keeps the action alive while it is suspended.
  static QCoro::Task<bool> held(std::shared_ptr<HeldAction> action) {
    co_await qCoro(&action->gate, &ChangeNotifier::changed);
    co_return action->answer;
  }
  template <class T>
  T* overlayOf() {
    QWidget* top = window->findChild<T*>();
    return static_cast<T*>(top);
  }
};

TEST_F(EventDialogsTest, EditChecksPointsInOrderSendsUnroundedAndIsUsableAgainAfterFalse) {
  auto action = std::make_shared<HeldAction>();
  std::optional<bool> result;
  // The lambda captures nothing and takes all it needs as parameters. A coroutine copies its
  // parameters into its frame, whereas captures would stay in the temporary lambda, which is gone
  // by the time the dialog answers. `result` stays empty until then and so tells an open dialog
  // from a finished one.
  spawn(
      [](QWidget* context, std::shared_ptr<HeldAction> a,
         std::optional<bool>* out) -> QCoro::Task<void> {
        // The edit is recorded before the wait begins, so the size of `edits` counts the saves
        // that got past the dialog's checks, whatever their outcome.
        EventEditAction save = [a](EventEditResult r) {
          a->edits << r;
          return held(a);
        };
        *out = co_await showEventEditDialog(context, QString(), 5, save);
      }(window.get(), action, &result),
      QStringLiteral("test"));
  auto* dialog = window->findChild<EventEditDialog*>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->pointsField()->text(), QStringLiteral("5.00"));
  // The points are still a valid 5.00 here, so the error must come from the empty note.
  dialog->save();
  EXPECT_EQ(dialog->noteError(), QStringLiteral("Poznámka je povinná"));
  dialog->noteField()->setPlainText(QStringLiteral("  nová  "));
  for (const auto& [text, error] : {std::pair{"", "Body jsou povinné"},
                                    {"abc", "Neplatné číslo"},
                                    {"nan", "Neplatné číslo"},
                                    {"50.5", "Body musí být mezi -50 a 50"}}) {
    dialog->pointsField()->setText(QString::fromUtf8(text));
    dialog->save();
    EXPECT_EQ(dialog->pointsError(), QString::fromUtf8(error)) << text;
  }
  EXPECT_TRUE(action->edits.isEmpty());
  // A decimal comma is read like a point, so "12,5" arrives as 12.5, and the note loses the spaces
  // around it.
  dialog->pointsField()->setText(QStringLiteral("12,5"));
  dialog->save();
  ASSERT_EQ(action->edits.size(), 1);
  EXPECT_EQ(action->edits[0].points, 12.5);
  EXPECT_EQ(action->edits[0].note, QStringLiteral("nová"));
  // The button is disabled while the action runs, which keeps a second click from sending the same
  // edit twice.
  EXPECT_FALSE(dialog->saveButton()->isEnabled());
  action->answer = false;
  action->gate.notifyListeners();
  ASSERT_TRUE(waitFor([&] { return dialog->saveButton()->isEnabled(); }));
  EXPECT_FALSE(result) << "a failed save leaves the dialog open";
  // The field opened with two decimals, but a typed 3.333 must reach the action with all three.
  // This save also shows that the dialog works again after a false answer.
  dialog->pointsField()->setText(QStringLiteral("3.333"));
  dialog->save();
  EXPECT_EQ(action->edits.last().points, 3.333);
  action->answer = true;
  action->gate.notifyListeners();
  ASSERT_TRUE(waitFor([&] { return result.has_value(); }));
  EXPECT_TRUE(*result);
}

TEST_F(EventDialogsTest, DismissedWhileTheActionRunsTheOpenerStillGetsItsOutcome) {
  auto action = std::make_shared<HeldAction>();
  std::optional<bool> result;
  spawn(
      [](QWidget* context, std::shared_ptr<HeldAction> a,
         std::optional<bool>* out) -> QCoro::Task<void> {
        EventDeleteAction remove = [a] { return held(a); };
        *out = co_await showEventDeleteConfirmationDialog(context, 42, remove);
      }(window.get(), action, &result),
      QStringLiteral("test"));
  auto* dialog = window->findChild<EventDeleteConfirmationDialog*>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->message(),
            QStringLiteral("Opravdu chcete smazat událost #42? Tuto akci nelze vrátit zpět."));
  dialog->confirm();
  dialog->finish(std::nullopt);  // Escape while the delete runs
  // Gives the event loop time to deliver an answer that comes too early. Without the wait the next
  // check would pass even if the dismissal had already resumed the opener.
  QTest::qWait(20);
  EXPECT_FALSE(result) << "the answer waits for the action";
  action->answer = true;
  action->gate.notifyListeners();
  ASSERT_TRUE(waitFor([&] { return result.has_value(); }));
  EXPECT_TRUE(*result);
}

TEST_F(EventDialogsTest, PersonsSheetSavesThroughItsActionAndReAddingCancelsARemoval) {
  // Persons 10, 11 and 12, of whom 10 gets 5 points. The sheet shows them with one decimal, unlike
  // the two of the edit dialog.
  QList<EventPerson> persons = withPersons(3).aPersons.value();
  (*persons.begin()).points = 5;
  Camper extra;
  extra.nId = 20;
  extra.sName = QStringLiteral("Dana");
  extra.sSurname = QStringLiteral("D");
  auto action = std::make_shared<HeldAction>();
  QList<EventPersonManagementResult> sent;
  std::optional<bool> result;
  EventPersonManagementAction save = [action, &sent](EventPersonManagementResult r) {
    sent << r;
    return held(action);
  };
  spawn(
      [](QWidget* context, QList<EventPerson> p, QList<Camper> c, EventPersonManagementAction s,
         std::optional<bool>* out) -> QCoro::Task<void> {
        *out = co_await showEventPersonManagementSheet(context, p, c, s);
      }(window.get(), persons, {extra}, save, &result),
      QStringLiteral("test"));
  // The sheet is waited for, while the edit and delete dialogs above are looked up right after
  // spawn().
  ASSERT_TRUE(waitFor([&] { return window->findChild<EventPersonManagementSheet*>() != nullptr; }));
  auto* sheet = window->findChild<EventPersonManagementSheet*>();
  EXPECT_EQ(sheet->pointsField(10)->text(), QStringLiteral("5.0"));
  EXPECT_EQ(sheet->assignedNames(), (QStringList{"Neznámý", "Neznámý", "Neznámý"}));
  // Person 11 was assigned from the start, so removing and adding them again must leave no trace:
  // the id may appear neither in addedIds nor in removedIds below.
  sheet->removePerson(11);
  sheet->addCamper(11);
  // The search ignores case, as "dan" finds "Dana D".
  sheet->searchField()->setText(QStringLiteral("dan"));
  EXPECT_EQ(sheet->candidateNames(), (QStringList{"Dana D"}));
  sheet->addCamper(20);
  EXPECT_TRUE(sheet->searchField()->text().isEmpty()) << "adding clears the search";
  EXPECT_EQ(sheet->noCandidateText(), QStringLiteral("Všichni táborníci jsou již přiřazeni"));
  sheet->pointsField(20)->setText(QStringLiteral("75"));
  // QLineEdit emits textEdited for typing but not for setText(), so the signal is sent by hand to
  // make the sheet take the new value.
  emit sheet->pointsField(20)->textEdited(QStringLiteral("75"));
  sheet->save();
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(sent[0].addedIds, (QList<qint64>{20}));
  EXPECT_TRUE(sent[0].removedIds.isEmpty());
  // The person added last comes last in the points. The 75 goes out as typed, although the edit
  // dialog stops at 50.
  EXPECT_EQ(sent[0].personPoints.last(), (EventPersonPoints{20, 75}));
  action->answer = true;
  action->gate.notifyListeners();
  ASSERT_TRUE(waitFor([&] { return result.has_value(); }));
  EXPECT_TRUE(*result);
}

// Neither attachment has a thumbnail. The photo still gets an image view, whereas the video gets
// none, so no attempt is made to load a whole video as a picture.
TEST_F(EventDialogsTest, AttachmentsCardCountsBothKindsAndAVideoWithoutThumbnailLoadsNothing) {
  EventAttachment video;
  video.sName = QStringLiteral("v.mp4");
  video.sUrlFull = QStringLiteral("/media/v.mp4");
  video.sMediaType = QStringLiteral("video");
  EventAttachment photo;
  photo.sName = QStringLiteral("p.jpg");
  photo.sUrlFull = QStringLiteral("/media/p.jpg");
  auto queued = std::make_shared<PendingAttachment>();
  queued->filePath = QStringLiteral("/nonexistent.jpg");
  queued->statusIndex = kPendingStatusError;
  EventAttachmentsSection section({video, photo}, {queued}, false, QStringLiteral("t"), {}, {});
  // The badge adds the two attachments of the event and the one queued file, 2 + 1 = 3. The tiles
  // keep that order, so the queued file is the third.
  EXPECT_EQ(section.badgeText(), QStringLiteral("3"));
  ASSERT_EQ(section.tiles().size(), 3);
  EXPECT_EQ(qobject_cast<EventAttachmentTile*>(section.tiles()[0])->image(), nullptr);
  EXPECT_NE(qobject_cast<EventAttachmentTile*>(section.tiles()[1])->image(), nullptr);
  auto* pendingTile = qobject_cast<PendingAttachmentTile*>(section.tiles()[2]);
  ASSERT_NE(pendingTile, nullptr);
  EXPECT_TRUE(pendingTile->showsError());
  EventAttachmentsSection empty({}, {}, false, std::nullopt, {}, {});
  // With nothing to count the badge text is empty rather than "0".
  EXPECT_EQ(empty.badgeText(), QString());
  EXPECT_EQ(empty.emptyText(), QStringLiteral("Žádné přílohy"));
}

// The picture of a video tile is a child view; the play badge must still lie on top of it.
TEST_F(EventDialogsTest, AVideoTilesPlayBadgeLiesOverItsLoadedThumbnail) {
  // Declared before the cache, so it is destroyed after it and the directory outlives the object
  // that uses it.
  QTemporaryDir cacheDir;
  ImageCacheOptions options;
  options.directory = cacheDir.path();
  ImageCache cache(options);
  EventAttachment video;
  video.sName = QStringLiteral("v.mp4");
  video.sUrlFull = QStringLiteral("/media/v.mp4");
  video.sUrlThumbnail = QStringLiteral("/media/v_thumb.png");
  video.sMediaType = QStringLiteral("video");
  const QColor green(0, 200, 0);
  QImage thumbnail(64, 64, QImage::Format_RGB32);
  // A single colour without red or blue makes anything the badge paints easy to tell from the
  // picture. PNG is lossless, so the same green can be compared exactly at the end.
  thumbnail.fill(green);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(thumbnail.save(&buffer, "PNG"));
  // The picture is stored under the URL that buildMediaRequest makes from the thumbnail's path.
  // The tile has to look under the same URL to find it in the cache.
  ASSERT_TRUE(cache.store(buildMediaRequest(*video.sUrlThumbnail, std::nullopt).url, png));

  EventAttachmentTile tile(video, std::nullopt, {}, &cache);
  tile.resize(120, 120);
  tile.show();
  ASSERT_NE(tile.image(), nullptr);
  ASSERT_TRUE(waitFor([&] { return tile.image()->state() == NetworkImageView::State::Loaded; }));
  QApplication::processEvents();
  const QImage shot = tile.grab().toImage();
  // For a tile of 120 by 120 the centre is (59, 59). The veil is read 15 pixels to its left, at x
  // = 44, still inside the badge, and the bare thumbnail at x = 10, outside it.
  const QPoint centre = tile.rect().center();
  const QColor arrow = shot.pixelColor(centre);
  EXPECT_GT(arrow.red(), 200) << "the white play arrow in the middle";
  EXPECT_GT(arrow.blue(), 200);
  const QColor veil = shot.pixelColor(centre - QPoint(15, 0));
  EXPECT_LT(veil.green(), 150) << "the badge's dark box beside the arrow";
  EXPECT_EQ(shot.pixelColor(10, centre.y()), green) << "the thumbnail around the badge";
}

TEST_F(EventDialogsTest, LinkSheetKeepsSelectionsTheSearchHides) {
  Attachment a;
  a.nId = 1;
  a.sName = QStringLiteral("Táborák.jpg");
  Attachment b;
  b.nId = 2;
  b.sName = QStringLiteral("les.jpg");
  b.sPersonName = QStringLiteral("Eva");
  // The outer optional is empty until the sheet has answered. The inner one is the sheet's own
  // result, which may itself be empty.
  std::optional<std::optional<QList<qint64>>> result;
  spawn(
      [](QWidget* context, QList<Attachment> list,
         std::optional<std::optional<QList<qint64>>>* out) -> QCoro::Task<void> {
        *out = co_await showEventLinkAttachmentSheet(context, list, std::nullopt);
      }(window.get(), {a, b}, &result),
      QStringLiteral("test"));
  ASSERT_TRUE(waitFor([&] { return window->findChild<EventLinkAttachmentSheet*>() != nullptr; }));
  auto* sheet = window->findChild<EventLinkAttachmentSheet*>();
  EXPECT_EQ(sheet->linkButton()->text(), QStringLiteral("Vyberte přílohy"));
  EXPECT_FALSE(sheet->linkButton()->isEnabled());
  sheet->toggle(1);
  // "EV" matches the second attachment through its person, Eva, and not through its file name. The
  // first one, selected before, disappears from the list but still counts in the button's text and
  // in the result.
  sheet->searchField()->setText(QStringLiteral("EV"));
  EXPECT_EQ(sheet->shownNames(), (QStringList{"les.jpg"}));
  EXPECT_EQ(sheet->linkButton()->text(), QStringLiteral("Přiřadit (1)"));
  sheet->linkButton()->click();
  ASSERT_TRUE(waitFor([&] { return result.has_value(); }));
  EXPECT_EQ(*result, (QList<qint64>{1}));
}

TEST_F(EventDialogsTest, DashboardCardShowsLoadingOrEmptyAndReportsWhatItShows) {
  QList<QList<std::shared_ptr<Event>>> reported;
  DashboardRecentEvents card({}, [&](const QList<std::shared_ptr<Event>>& e) { reported << e; },
                             {});
  card.setState({}, true, {});
  EXPECT_EQ(card.emptyText(), QStringLiteral("Načítají se události..."));
  EXPECT_TRUE(card.showsSpinner());
  card.setState({}, false, {});
  EXPECT_EQ(card.emptyText(), QStringLiteral("Žádné události"));
  // Waits for the reports instead of expecting them at once. The loading state and the empty state
  // both have an empty list to report.
  ASSERT_TRUE(waitFor([&] { return reported.size() >= 2; }));
  EXPECT_TRUE(reported.last().isEmpty());
  auto event = std::make_shared<Event>();
  event->nId = 3;
  // The reactions are keyed by event id, so the entry for 3 belongs to this event. A count of 1
  // shows the emoji without a number.
  card.setState({event}, false, {{3, ReactionCounts{{QStringLiteral("sad"), 1}}}});
  EXPECT_EQ(card.emptyText(), QString());
  EXPECT_EQ(card.listView()->model()->index(0, 0).data(Qt::UserRole + 2).toString(),
            QStringLiteral("\U0001F622"));
}

// The card is shown empty first (the first frame, a camp without events): its rows, when events
// come, are under the title and above nothing, and the empty card makes room for them.
TEST_F(EventDialogsTest, DashboardCardShownEmptyPutsItsFirstRowsUnderTheTitle) {
  // No callbacks are given, so the card has to show and refill its list without them.
  DashboardRecentEvents card({}, {}, {});
  card.setState({}, true, {});
  card.resize(400, 600);
  card.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
  auto event = std::make_shared<Event>();
  event->nId = 4;
  event->sNote = QStringLiteral("Stavba stanu");
  card.setState({event}, false, {});
  QListView* list = card.listView();
  ASSERT_NE(list, nullptr);
  // Rows become visible and get their height as the event loop runs the layout, so the positions
  // are compared after this wait.
  ASSERT_TRUE(QTest::qWaitFor([&] { return list->isVisible() && list->height() > 2; }));
  EXPECT_EQ(card.emptyText(), QString());
  QLabel* title = nullptr;
  for (auto* label : card.findChildren<QLabel*>()) {
    if (label->text() == QStringLiteral("Nedávné události")) title = label;
  }
  ASSERT_NE(title, nullptr);
  EXPECT_GT(list->geometry().top(), title->geometry().bottom());
  // Empty again, then filled again: the one list comes and goes.
  card.setState({}, false, {});
  EXPECT_EQ(card.emptyText(), QStringLiteral("Žádné události"));
  EXPECT_TRUE(list->isHidden());
  card.setState({event}, false, {});
  // The pointer must be the same as before: the list is hidden and shown again, not built anew, so
  // a caller may keep it.
  EXPECT_EQ(card.listView(), list);
  EXPECT_TRUE(QTest::qWaitFor([&] { return list->isVisible(); }));
  EXPECT_GT(list->geometry().top(), title->geometry().bottom());
}

TEST_F(EventDialogsTest, ReactionsBarShowsKnownTypesInTableOrder) {
  QStringList taps;
  EventReactionsBar bar([&](const QString& key) { taps << key; });
  bar.setReactions(
      ReactionData{
          {{QStringLiteral("fire"), 1}, {QStringLiteral("like"), 3}, {QStringLiteral("heart"), 2}},
          QStringLiteral("wow")},
      false);
  // "heart" is not a known type and gets no chip. "wow" has no count and appears because the
  // second field names it, so its chip is the bare emoji. The order is that of the table, neither
  // that of the input nor that of the counts.
  EXPECT_EQ(bar.chipKeys(), (QStringList{"like", "wow", "fire"}));
  EXPECT_EQ(bar.chipText(QStringLiteral("like")), QStringLiteral("\U0001F44D 3"));
  EXPECT_EQ(bar.chipText(QStringLiteral("wow")), QStringLiteral("\U0001F62E"));
  bar.setReactions(std::nullopt, true);
  EXPECT_TRUE(bar.chipKeys().isEmpty());
}

}  // namespace

// The initials of an avatar without a picture read on its grey in both schemes (4.5:1 at least).
TEST(EventAvatarColours, InitialsContrastWithTheGreyOfEitherScheme) {
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    // Both passes use the same seed, so the dark flag is all that differs between them.
    const ColorScheme colors = ColorScheme::fromSeed(QColor(0x21, 0x96, 0xF3), dark);
    EXPECT_GE(Theme::contrast(Theme::textOn(colors.grey600), colors.grey600), 4.5);
  }
}
