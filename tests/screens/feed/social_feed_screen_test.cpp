// The noticeboard screen with scripted pages, reactions, comment store, sync and event fetch: its
// event cards (header, note, pictures), the inline comments, the screen's refreshes and menus,
// and closing the screen while any of its requests is on its way.

#include <gtest/gtest.h>

#include <QCoro/QCoroSignal>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QToolButton>

#include "config/api_config.h"
#include "screens/diary/diary_screens_env.h"
#include "screens/feed/social_feed_screen.h"
#include "support/scripted_server.h"
#include "utils/change_notifier.h"
#include "utils/spawn.h"
#include "widgets/attachments/voice_comment_button.h"
#include "widgets/common/growing_list_view.h"
#include "widgets/common/speed_dial.h"
#include "widgets/common/theme.h"
#include "widgets/common/widget_test_support.h"
#include "widgets/feed/feed_auto_refresh.h"
#include "widgets/feed/feed_card_delegate.h"
#include "widgets/feed/feed_event_card.h"
#include "widgets/feed/feed_reaction_bar.h"

using diary_test::waitFor;

namespace {

// Runs the noticeboard screen on services whose answers come from one script object, and checks
// its cards, comments, refreshes, scrolling, menu and closing. A test fills the script, opens the
// screen, waits until the first page has loaded, and then acts on the cards or on the screen.
// Gates in the script hold a page, reaction, comment store, sync or event request midway, so
// states that last only while waiting can be checked. The services keep a raw pointer to the
// script, which must outlive the screen and any request still held. Cards are created after
// layout, so tests fetch them through a waiting helper.
struct ShotThemeName {
  const char* name;
  ThemeMode mode;
};

// A wait the test opens; open from the start unless held.
struct FeedGate {
  ChangeNotifier opened;
  bool open = true;
  // The flag is set before the notification, so a request that arrives while the waiting ones
  // resume finds the gate open and does not wait for a second signal.
  void release() {
    open = true;
    opened.notifyListeners();
  }
};

// The gate is taken as a shared pointer by value, so the coroutine's frame keeps the notifier
// alive while it waits on it. The flag is read once: a waiter resumed by the notification goes on
// even if the gate has been closed again by then.
QCoro::Task<void> feedPass(std::shared_ptr<FeedGate> gate) {
  if (!gate->open) co_await qCoro(&gate->opened, &ChangeNotifier::changed);
}

// The originator matters to the origin filter: a test that needs an event hidden by the users
// filter passes 0 in place of the default 5. The note carries the id, which keeps events apart
// when a check fails.
std::shared_ptr<Event> feedScreenEvent(qint64 id, qint64 originator = 5) {
  auto e = std::make_shared<Event>();
  e->nId = id;
  e->nOriginatorId = originator;
  e->sOriginatorName = QStringLiteral("Vedoucí");
  e->sNote = QStringLiteral("note %1").arg(id);
  return e;
}

EventComment feedComment(const QString& name, const QString& note) {
  EventComment c;
  c.sName = name;
  c.sNote = note;
  return c;
}

// Events go in twice, as plain events and as feed items. A test that wants a poll among them adds
// it to the feed items alone, and its place there decides its row.
PaginatedEvents feedScreenPage(QList<std::shared_ptr<Event>> events, bool hasNext) {
  PaginatedEvents p;
  p.events = events;
  for (const auto& e : events) p.feedItems << EventFeedItem{e};
  p.pagination.hasNext = hasNext;
  return p;
}

// Everything the screen asks for, answered or held by the test.
struct FeedScreenScript {
  // Each page request takes the first element. An empty optional, or a list that has run out,
  // makes the request fail, so a test must script one page for each load it expects.
  QList<std::optional<PaginatedEvents>> pages;
  std::shared_ptr<FeedGate> pageGate = std::make_shared<FeedGate>();
  int pageCalls = 0;
  std::shared_ptr<FeedGate> reactionGate = std::make_shared<FeedGate>();
  int reactionCalls = 0;
  std::shared_ptr<FeedGate> storeGate = std::make_shared<FeedGate>();
  bool failStore = false;
  // Holds only comments whose store succeeded. Its size therefore also proves that an ignored or
  // failed comment was not queued.
  QList<std::shared_ptr<PendingComment>> stored;
  std::shared_ptr<FeedGate> syncGate = std::make_shared<FeedGate>();
  // An optional year per sync run, so a run without a year could be told apart from one for the
  // selected year.
  QList<std::optional<int>> syncYears;
  std::shared_ptr<FeedGate> fetchGate = std::make_shared<FeedGate>();
  std::optional<Event> fetched;
  int fetchCalls = 0;
  QList<std::shared_ptr<Event>> local;
  std::optional<int> year = 2026;
  bool manager = false;
  bool detailAnswer = false;
  bool pollAnswer = false;
  int detailCalls = 0;
  int pollCalls = 0;
  EventOriginFilter stored_filter = EventOriginFilter::all;
  // Notifying it stands for a change of the settings. The test sets the year first, because the
  // screen reads it through the services when it hears the signal.
  ChangeNotifier settings;
  // Copied into the services when they are built, unlike the other fields, which are read through
  // the pointer at each call. Setting it after the screen is open has no effect.
  std::optional<QString> token;
  QHash<qint64, std::shared_ptr<Camper>> campers;
  QList<int> openedAt;  // the pages the attachment detail was opened at
};

// The lambdas capture the script's address. Changes a test makes to the script while the screen is
// open therefore show in the next call, apart from the token.
SocialFeedScreen::Services feedScreenServices(FeedScreenScript* s) {
  SocialFeedScreen::Services services;
  services.model.fetchPage = [s](int, std::optional<int>) -> QCoro::Task<PaginatedEvents> {
    ++s->pageCalls;
    // The answer is taken before the wait, so pages go to requests in the order they were made,
    // not in the order the gate lets them through. A page scripted while a request is held belongs
    // to the next request.
    std::optional<PaginatedEvents> answer =
        s->pages.isEmpty() ? std::nullopt : s->pages.takeFirst();
    co_await feedPass(s->pageGate);
    if (!answer) throw std::runtime_error("Server nedostupný");
    co_return *answer;
  };
  services.model.fetchReactions = [s](qint64) -> QCoro::Task<std::optional<ReactionData>> {
    ++s->reactionCalls;
    co_await feedPass(s->reactionGate);
    // Each event gets the same single "like" from the feed, so a chip with any other key must come
    // from a tap on the card.
    co_return ReactionData{{{QStringLiteral("like"), 1}}, std::nullopt};
  };
  services.model.localEvents = [s](std::optional<int>) { return s->local; };
  services.model.selectedYear = [s] { return s->year; };
  services.settings = &s->settings;
  services.storedFilter = [s] { return s->stored_filter; };
  services.storeFilter = [s](EventOriginFilter f) { s->stored_filter = f; };
  services.isManager = [s] { return s->manager; };
  services.cards.makeReactions = [](qint64) {
    // Sending a reaction answers nothing, which the card treats as a failure. No test here gets a
    // confirmed reaction by tapping.
    return new EventReactionsController(
        [](bool, QString) -> QCoro::Task<std::optional<ReactionData>> { co_return std::nullopt; });
  };
  services.cards.fetchEventDetail = [s](qint64) -> QCoro::Task<std::optional<Event>> {
    ++s->fetchCalls;
    co_await feedPass(s->fetchGate);
    co_return s->fetched;
  };
  services.cards.localEvent = [s](qint64 id) -> std::shared_ptr<Event> {
    for (const auto& e : s->local) {
      if (e->nId == id) return e;
    }
    return nullptr;
  };
  services.cards.addPendingComment = [s](std::shared_ptr<PendingComment> c) -> QCoro::Task<void> {
    co_await feedPass(s->storeGate);
    // The failure comes after the gate and before the append, so a failing store leaves the list
    // of stored comments as it was.
    if (s->failStore) throw std::runtime_error("Disk je plný");
    s->stored << c;
  };
  services.cards.sync = [s](std::optional<int> year) -> QCoro::Task<void> {
    // The year is noted before the wait, so a test can see that a sync has started while it is
    // still held.
    s->syncYears << year;
    co_await feedPass(s->syncGate);
  };
  services.cards.selectedYear = [s] { return s->year; };
  services.cards.documentsDirectory = [] { return QDir::tempPath(); };
  services.cards.openAttachments = [s](QList<EventAttachment>, int index) { s->openedAt << index; };
  services.cards.token = s->token;
  // An unknown id gives a null pointer, as QHash::value returns a default value for a missing key.
  services.cards.camper = [s](qint64 id) { return s->campers.value(id); };
  services.openDetail = [s](std::shared_ptr<Event>) -> QCoro::Task<bool> {
    ++s->detailCalls;
    co_return s->detailAnswer;
  };
  services.openPollCreate = [s]() -> QCoro::Task<bool> {
    ++s->pollCalls;
    co_return s->pollAnswer;
  };
  services.openAddEvent = [] {};
  return services;
}

class SocialFeedScreenTest : public diary_test::DiaryScreensEnv {
 protected:
  FeedScreenScript script;

  SocialFeedScreen* open() {
    auto* screen = push(new SocialFeedScreen(feedScreenServices(&script)));
    // Both conditions are needed: before the first request goes out the model may not be loading
    // yet, and once it is out the answer may still be on its way.
    EXPECT_TRUE(waitFor([&] { return script.pageCalls > 0 && !screen->model()->isLoading(); }));
    return screen;
  }
  // The list makes its cards during layout, so a row may have none when the screen has just
  // loaded. If the wait runs out the result is null, which is why tests assert on it before going
  // further.
  FeedEventCard* card(SocialFeedScreen* screen, int row) {
    FeedEventCard* found = nullptr;
    waitFor([&] { return (found = qobject_cast<FeedEventCard*>(screen->cardAt(row))) != nullptr; });
    return found;
  }
};

TEST_F(SocialFeedScreenTest, TheHeaderNamesPersonsAndTheNoteOpensAfter120Characters) {
  auto five = feedScreenEvent(1);
  five->aPersons = QList<EventPerson>{};
  for (const char* name : {"Adam", "Bára", "Cyril", "Dana", "Eva"}) {
    EventPerson p;
    p.sName = QString::fromUtf8(name);
    five->aPersons.edit().append(p);
  }
  auto three = feedScreenEvent(2);
  three->aPersons = five->aPersons->mid(0, 3);
  // A name of one blank counts as no name: the circle shows "?" and the label "Neznámý". The edit
  // is made on this event's own list of persons, so the first event keeps "Bára".
  three->aPersons.edit()[1].sName = QStringLiteral(" ");
  auto blank = feedScreenEvent(3);
  blank->sNote = QString(120, u'a');
  // The two notes lie on either side of the limit: 120 characters still count as short, 121 as
  // long.
  auto longNote = feedScreenEvent(4);
  longNote->sNote = QString(121, u'a');
  longNote->sOriginatorName.reset();
  script.pages = {feedScreenPage({five, three, blank, longNote}, false)};
  SocialFeedScreen* screen = open();

  // Up to three persons get a circle each. With five, two circles stay and the third counts the
  // rest, 5 - 2 = 3.
  EXPECT_EQ(card(screen, 0)->avatarCircles(), (QStringList{"A", "B", "+3"}));
  EXPECT_EQ(card(screen, 1)->avatarCircles(), (QStringList{"A", "?", "C"}));
  EXPECT_EQ(card(screen, 1)->personsLabel()->text(), QStringLiteral("Adam, Neznámý, Cyril"));
  EXPECT_EQ(feedPersonsLabel(*blank), QStringLiteral("Neznámý"));
  EXPECT_EQ(feedWriterLine(*longNote), QStringLiteral("Neznámý")) << "no time stamp, no writer";
  EXPECT_FALSE(feedNoteIsLong(*blank->sNote));
  EXPECT_TRUE(feedNoteIsLong(*longNote->sNote));
  FeedEventCard* longCard = card(screen, 3);
  ASSERT_TRUE(longCard);
  EXPECT_TRUE(longCard->readMoreLabel()->isVisibleTo(longCard));
  longCard->toggleNote();
  EXPECT_FALSE(longCard->readMoreLabel()->isVisibleTo(longCard));
  EXPECT_TRUE(longCard->entry()->card.noteExpanded) << "kept with the entry";
  FeedEventCard* shortCard = card(screen, 2);
  ASSERT_TRUE(shortCard);
  EXPECT_FALSE(shortCard->readMoreLabel()->isVisibleTo(shortCard));
  shortCard->toggleNote();
  EXPECT_FALSE(shortCard->entry()->card.noteExpanded) << "a short note ignores taps";
}

// Each text of `card` lies inside it, at least as tall as its font's line and never narrower than
// a one-line text needs: a squeezed card cuts accents off ("Guláš" as "Gulas") and badges.
void expectFeedTextsFit(QWidget* card, const char* where) {
  for (QLabel* label : card->findChildren<QLabel*>()) {
    // Labels hidden on this card, or without text, take no room and would fail the size checks for
    // no reason. Visibility is asked relative to the card, so it does not matter whether the
    // window itself is shown.
    if (!label->isVisibleTo(card) || label->text().isEmpty()) continue;
    const std::string text = std::string(where) + ": " + label->text().left(30).toStdString();
    // The label may be nested several widgets deep, so its corner is mapped to the card before the
    // rectangles are compared.
    const QRect inCard(label->mapTo(card, QPoint(0, 0)), label->size());
    EXPECT_TRUE(card->rect().contains(inCard)) << text;
    EXPECT_GE(label->contentsRect().height(), QFontMetrics(label->font()).height()) << text;
    // A wrapping label's height depends on the width it was given, so it is measured at that
    // width. For a one-line label the size hint is enough, and its width is then checked as well.
    const int needed =
        label->wordWrap() ? label->heightForWidth(label->width()) : label->sizeHint().height();
    EXPECT_GE(label->height(), needed) << text;
    if (!label->wordWrap()) {
      EXPECT_GE(label->width(), label->sizeHint().width()) << text;
    }
  }
}

TEST_F(SocialFeedScreenTest, CardsAreCentredAtMost840WideAndEveryTextFits) {
  auto pair = feedScreenEvent(1);
  pair->aPersons = QList<EventPerson>{};
  for (const char* name : {"Anna", "Jakub"}) {
    EventPerson person;
    person.sName = QString::fromUtf8(name);
    pair->aPersons.edit().append(person);
  }
  // The points, the writer and the accented names are there for the layout: they fill the badges
  // and lines that would be cut first on a squeezed card.
  pair->points = QStringLiteral("0.5");
  pair->sOriginatorName = QStringLiteral("Věra Vedoucí");
  pair->sNote = QStringLiteral("Pomoc se stavbou ohniště");
  auto pictured = feedScreenEvent(2);
  pictured->sPersonName = QStringLiteral("Matěj");
  pictured->points = QStringLiteral("3");
  pictured->sNote = QStringLiteral("Pomoc v kuchyni");
  EventAttachment picture;
  picture.sUrlFull = QStringLiteral("/media/full.jpg");
  pictured->aAttachments = QList<EventAttachment>{picture};
  auto talkative = feedScreenEvent(3);
  // A run of 30 wide capitals and one of 100 small letters with accents make 131 characters. That
  // is past the limit of 120, so this card also has to fit its link for reading on.
  talkative->sNote = QString(30, u'Š') + QStringLiteral(" ") + QString(100, u'á');
  talkative->aComments = QList<EventComment>{feedComment("Ája", "Výborně!")};
  auto poll = std::make_shared<Poll>();
  poll->nId = 9;
  poll->sQuestion = QStringLiteral("Co si dáme k večeři?");
  poll->aOptions = {PollOption{1, QStringLiteral("Guláš"), 3},
                    PollOption{2, QStringLiteral("Špagety"), 0}};
  poll->nMyVote = 1;
  poll->sOriginatorName = QStringLiteral("vedoucí");
  PaginatedEvents page = feedScreenPage({pair, pictured, talkative}, false);
  // Only the feed items get the poll, in front of the three events. Row 0 is therefore the poll,
  // and the event named pair sits in row 1.
  page.feedItems.prepend(PollFeedItem{poll});
  script.pages = {page};
  SocialFeedScreen* screen = open();
  GrowingListView* list = screen->listView();
  // The theme is shared by the whole process. A destructor puts it back even when an ASSERT leaves
  // the test early, so later tests do not run in the dark theme.
  struct LightAgain {
    ~LightAgain() { Theme::instance().setMode(ThemeMode::light); }
  } lightAgain;

  // One width on each side of the limit. In the narrow window the card takes the viewport less 24
  // pixels, for example 456 of 480; in the wide one it stops at 840.
  for (const int width : {480, 1300}) {
    SCOPED_TRACE(width);
    window->resize(width, 1000);
    const int cardWidth = std::min(840, list->viewport()->width() - 24);
    // The rows are laid out again for the new width and every card is made.
    ASSERT_TRUE(waitFor([&] {
      for (int row = 0; row < 4; ++row) {
        QWidget* c = screen->cardAt(row);
        // The viewport's width is read anew on each try, as it can still change while the rows are
        // laid out after the resize.
        if (!c || c->width() != std::min(840, list->viewport()->width() - 24)) return false;
        if (c->height() < c->heightForWidth(c->width())) return false;
      }
      return true;
    }));
    QTest::qWait(20);
    EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0);
    for (int row = 0; row < 4; ++row) {
      QWidget* c = screen->cardAt(row);
      ASSERT_TRUE(c);
      const QRect inViewport(c->mapTo(list->viewport(), QPoint(0, 0)), c->size());
      EXPECT_LE(inViewport.width(), 840);
      EXPECT_EQ(inViewport.width(), cardWidth);
      // QRect::right() is the last pixel inside, left + width - 1, hence the extra - 1 for the gap
      // on the right. A difference of one pixel is allowed, because an odd remainder cannot be
      // split evenly.
      const int right = list->viewport()->width() - inViewport.right() - 1;
      EXPECT_LE(std::abs(inViewport.left() - right), 1)
          << "centred: " << inViewport.left() << " vs " << right;
      EXPECT_GE(c->height(), c->heightForWidth(c->width())) << "the row holds the whole card";
      const QRect rowRect = list->visualRect(screen->proxy()->index(row, 0));
      EXPECT_TRUE(rowRect.contains(inViewport)) << "row " << row;
      expectFeedTextsFit(c, row == 0 ? "poll" : "event");
    }
    for (const ShotThemeName& theme :
         {ShotThemeName{"light", ThemeMode::light}, ShotThemeName{"dark", ThemeMode::dark}}) {
      Theme::instance().setMode(theme.mode);
      // Lets the cards restyle and repaint for the new theme before the window is grabbed. The
      // pictures are written for people to look at; the test does not check them.
      QApplication::processEvents();
      const QString folder = QStringLiteral(ORVIK_SCREENSHOT_DIR);
      QDir().mkpath(folder);
      window->grab().save(folder + QStringLiteral("/feed-%1-%2.png").arg(width).arg(theme.name));
    }
    Theme::instance().setMode(ThemeMode::light);
    QApplication::processEvents();
  }

  // Under a card the delegate paints its surface only, none of the entry's text.
  QImage under(QSize(480, 200), QImage::Format_ARGB32);
  const ColorScheme& colors = Theme::instance().colors();
  under.fill(colors.surface);
  QStyleOptionViewItem option;
  option.rect = QRect(0, 0, 480, 200);
  option.widget = list;
  {
    // The inner block ends the painter before the image is read, since QImage must not be examined
    // while painting on it is still going on.
    QPainter painter(&under);
    // Row 1 has persons, points, a writer and a note, so a delegate that painted the entry's text
    // would leave marks in the picture.
    list->itemDelegate()->paint(&painter, option, screen->proxy()->index(1, 0));
  }
  // Twelve pixels on each side are left out, so the card's edge does not count. What remains must
  // be one flat colour, and a single differing pixel fails the test.
  const QRect surface = feedCardRect(option.rect).adjusted(12, 12, -12, -12);
  int foreign = 0;
  for (int y = surface.top(); y <= surface.bottom(); ++y) {
    for (int x = surface.left(); x <= surface.right(); ++x) {
      if (under.pixel(x, y) != colors.surfaceContainerLow.rgb()) ++foreign;
    }
  }
  EXPECT_EQ(foreign, 0) << "pixels of text painted under the card, e.g. "
                        << under.pixelColor(surface.center()).name().toStdString() << " for "
                        << colors.surfaceContainerLow.name().toStdString();
}

TEST_F(SocialFeedScreenTest, PicturesCarryTheTokenOnlyWhenThereIsOne) {
  auto event = feedScreenEvent(1);
  EventAttachment picture;
  picture.sUrlFull = QStringLiteral("/media/full.jpg");
  picture.sUrlMedium = QStringLiteral("/media/medium.jpg");
  EventAttachment video;
  video.sMediaType = QStringLiteral("video");
  video.sUrlFull = QStringLiteral("/media/v.mp4");
  video.sUrlSmall = QStringLiteral("/media/v-small.jpg");
  event->aAttachments = QList<EventAttachment>{picture, video};
  script.pages = {feedScreenPage({event}, false)};
  SocialFeedScreen* screen = open();
  FeedEventCard* c = card(screen, 0);
  ASSERT_TRUE(c);
  // The image address is chosen by size: the picture has a medium one, which is taken before the
  // full one. The video below shows its small still and not the video file itself.
  EXPECT_TRUE(c->pictureRequest().url.toString().endsWith(QStringLiteral("/media/medium.jpg")));
  EXPECT_TRUE(c->pictureRequest().headers.isEmpty()) << "no Authorization without a token";
  // With two pages, the first has no way back and the last no way on, so exactly one of the two
  // buttons shows on each.
  EXPECT_FALSE(c->previousButton()->isVisibleTo(c));
  EXPECT_TRUE(c->nextButton()->isVisibleTo(c));
  c->showPage(1);
  EXPECT_TRUE(c->pictureRequest().url.toString().endsWith(QStringLiteral("/media/v-small.jpg")));
  EXPECT_TRUE(c->previousButton()->isVisibleTo(c));
  EXPECT_FALSE(c->nextButton()->isVisibleTo(c));
}

std::shared_ptr<Camper> feedCamper(qint64 id, const QString& name, std::optional<QString> photo) {
  auto camper = std::make_shared<Camper>();
  camper->nId = id;
  camper->sName = name;
  camper->sProfileImage = std::move(photo);
  return camper;
}

EventPerson feedPerson(qint64 id, const QString& name) {
  EventPerson person;
  person.personId = id;
  person.sName = name;
  return person;
}

// The campers' photos come from our server through the media requests, the token with them; a photo
// that fails gives way to the letters, in the stacked circles and in the single one.
TEST_F(SocialFeedScreenTest, CamperPhotosFillTheCirclesAndAFailedOneShowsTheLetters) {
  testing_support::ScriptedServer own;
  own.on("GET", "/media/adam.png",
         testing_support::ScriptedReply::text(200, widget_test::pngBytes(Qt::blue, {40, 40}),
                                              "image/png"));
  own.on("GET", "/media/bara.png", testing_support::ScriptedReply::empty(404));
  ApiConfig::setCurrentBaseUrl(own.baseUrl());
  struct ResetOrigin {
    // This guard is declared after the server, so it runs first and the base address is put back
    // before the server it points to goes away.
    ~ResetOrigin() { ApiConfig::resetForTests(); }
  } resetOrigin;
  script.token = QStringLiteral("feed-token");
  // One camper for each outcome: a photo that loads, one the server answers with 404, and none at
  // all. The script has to be filled before open(), because the services copy the token at that
  // point.
  script.campers = {{1, feedCamper(1, "Adam", QStringLiteral("/media/adam.png"))},
                    {2, feedCamper(2, "Bára", QStringLiteral("/media/bara.png"))},
                    {3, feedCamper(3, "Cyril", std::nullopt)}};
  auto stacked = feedScreenEvent(1);
  stacked->aPersons =
      QList<EventPerson>{feedPerson(1, "Adam"), feedPerson(2, "Bára"), feedPerson(3, "Cyril")};
  auto single = feedScreenEvent(2);
  // Here the person stands in the event itself, with no list of persons, which leads to the single
  // circle in place of the stacked ones.
  single->personId = 2;
  single->sPersonName = QStringLiteral("Bára Malá");
  script.pages = {feedScreenPage({stacked, single}, false)};
  SocialFeedScreen* screen = open();
  FeedEventCard* three = card(screen, 0);
  FeedEventCard* one = card(screen, 1);
  ASSERT_TRUE(three && one);
  using Photo = FeedAvatarPhoto;
  // The photos arrive one by one after the cards are made. Waiting for the full set of states
  // keeps the pixel checks below from reading a circle that is not final yet.
  EXPECT_TRUE(waitFor([&] {
    return three->avatarPhotos() == QList<Photo>{Photo::shown, Photo::failed, Photo::none} &&
           one->avatarPhotos() == QList<Photo>{Photo::failed};
  })) << "photos not settled";
  EXPECT_EQ(three->avatarCircles(), (QStringList{"A", "B", "C"}));
  // The single circle takes the first letters of both words, "BM". The stacked circles show one
  // letter each.
  EXPECT_EQ(one->avatarCircles(), QStringList{"BM"});

  const QList<testing_support::RecordedRequest> asked = own.requestsTo("GET", "/media/adam.png");
  ASSERT_FALSE(asked.isEmpty());
  EXPECT_EQ(asked.first().header("authorization"), QByteArray("Bearer feed-token"));
  // The circles as painted: the photo in the first, grey with a letter in the failed one.
  const QImage painted = three->avatarView()->grab().toImage();
  // The point (17, 17) lies inside the first circle, where the blue photo must show. The second
  // circle starts 22 pixels further right, so x is 39 there, and y = 6 keeps the sample above the
  // letter, on the plain grey.
  EXPECT_EQ(painted.pixelColor(17, 17), QColor(Qt::blue));
  EXPECT_EQ(painted.pixelColor(22 + 17, 6), QColor(0x9e, 0x9e, 0x9e));
  // A refresh of the card asks no failed photo again.
  const int failedAsks = own.count("GET", "/media/bara.png");
  one->refresh();
  three->refresh();
  QCoreApplication::processEvents();
  EXPECT_EQ(own.count("GET", "/media/bara.png"), failedAsks);
}

// Sideways drags of the picture page the carousel, with the mouse or a finger (which reaches the
// card as the mouse); a tap, or a drag too short to be a swipe, opens the detail at the page shown.
TEST_F(SocialFeedScreenTest, ASwipePagesTheCarouselAndATapOpensTheDetail) {
  auto event = feedScreenEvent(1);
  QList<EventAttachment> pictures;
  for (int i = 0; i < 3; ++i) {
    EventAttachment picture;
    picture.sUrlFull = QStringLiteral("/media/p%1.jpg").arg(i);
    pictures << picture;
  }
  event->aAttachments = pictures;
  script.pages = {feedScreenPage({event}, false)};
  SocialFeedScreen* screen = open();
  FeedEventCard* c = card(screen, 0);
  ASSERT_TRUE(c);
  QWidget* picture = c->carouselPicture();
  ASSERT_TRUE(picture);
  const double w = picture->width();
  const double y = picture->height() / 2.0;
  // Positions are fractions of the picture's width. From 0.8 to 0.3 the five moves go through 0.7,
  // 0.6, 0.5, 0.4 and 0.3, each one pixel lower, so the drag is slightly slanted like a real one
  // but still clearly sideways.
  const auto swipe = [&](double from, double to) {
    widget_test::sendMouse(picture, QEvent::MouseButtonPress, QPointF(w * from, y));
    for (int step = 1; step <= 5; ++step) {
      widget_test::sendMouse(picture, QEvent::MouseMove,
                             QPointF(w * (from + (to - from) * step / 5), y + step), Qt::NoButton);
    }
    widget_test::sendMouse(picture, QEvent::MouseButtonRelease, QPointF(w * to, y + 5),
                           Qt::LeftButton, Qt::NoButton);
  };
  swipe(0.8, 0.3);
  EXPECT_EQ(c->entry()->card.carouselPage, 1);
  // The carousel stands on page 1 of 0 to 2. The first of these swipes reaches the last page, and
  // the second has nowhere to go and must not wrap round to the start.
  swipe(0.8, 0.3);
  swipe(0.8, 0.3);
  EXPECT_EQ(c->entry()->card.carouselPage, 2) << "the last page stays";
  swipe(0.2, 0.7);
  EXPECT_EQ(c->entry()->card.carouselPage, 1);
  EXPECT_TRUE(c->pictureRequest().url.toString().endsWith(QStringLiteral("/media/p1.jpg")));
  EXPECT_TRUE(script.openedAt.isEmpty()) << "a swipe opens nothing";
  // Dividing by the width turns 4 pixels into a fraction. So short a move counts as a tap: the
  // page stays at 1 and the detail opens there.
  swipe(0.5, 0.5 + 4 / w);
  EXPECT_EQ(c->entry()->card.carouselPage, 1);
  EXPECT_EQ(script.openedAt, QList<int>{1});
}

TEST_F(SocialFeedScreenTest, ThreeCommentsShowTheButtonAndTheLastTwo) {
  auto event = feedScreenEvent(1);
  // The third name is only blanks and is shown as it is. Its three blanks and the two that part
  // name and text make the five at the front of the row text.
  event->aComments = QList<EventComment>{feedComment("Ája", "první"), feedComment("Bob", "druhý"),
                                         feedComment("   ", "třetí")};
  script.pages = {feedScreenPage({event}, false)};
  SocialFeedScreen* screen = open();
  FeedEventCard* c = card(screen, 0);
  ASSERT_TRUE(c && c->showAllCommentsButton());
  EXPECT_EQ(c->showAllCommentsButton()->text(), QStringLiteral("Zobrazit všechny komentáře (3)"));
  EXPECT_EQ(c->commentRowTexts(),
            (QStringList{QStringLiteral("Bob  druhý"), QStringLiteral("     třetí")}));
  // The same button works both ways: once all three rows are open its caption offers to hide them.
  c->toggleComments();
  EXPECT_EQ(c->commentRowTexts().size(), 3);
  EXPECT_EQ(c->showAllCommentsButton()->text(), QStringLiteral("Skrýt komentáře"));
}

TEST_F(SocialFeedScreenTest, ATextCommentIsQueuedSyncedWithTheYearAndTheEventFetchedAgain) {
  script.pages = {feedScreenPage({feedScreenEvent(1)}, false)};
  SocialFeedScreen* screen = open();
  FeedEventCard* c = card(screen, 0);
  ASSERT_TRUE(c);
  c->openCommentInput();
  c->commentField()->setPlainText(QStringLiteral("   "));
  testing_support::runTask(c->submitComment());
  EXPECT_TRUE(script.stored.isEmpty()) << "blanks send nothing";
  EXPECT_TRUE(c->entry()->card.inputOpen) << "and keep the input open";

  // The event that the fetch returns after the sync already has the comment. The card's new row
  // comes from this answer.
  Event fresh = *feedScreenEvent(1);
  fresh.aComments = QList<EventComment>{feedComment("Já", "Ahoj")};
  script.fetched = fresh;
  c->commentField()->setPlainText(QStringLiteral("  Ahoj "));
  // The closed store gate stops the comment right after it was handed over, which is the only
  // stretch where the sending state can be seen from outside.
  script.storeGate->open = false;
  // The task runs up to its first wait inside this call, so the state can be checked on the next
  // line without running the event loop. Waiting for its end here would block, since the gate is
  // still closed.
  spawn(c->submitComment(), QStringLiteral("test"));
  EXPECT_TRUE(c->entry()->card.sending);
  EXPECT_FALSE(c->sendButton()->isVisibleTo(c));
  // While one is sending, every other kind is ignored.
  testing_support::runTask(c->submitSoundComment(QStringLiteral("s1")));
  testing_support::runTask(c->submitAudioComment({QStringLiteral("/tmp/x.m4a"), 900}));
  script.storeGate->release();
  ASSERT_TRUE(waitFor([&] { return script.fetchCalls == 1; }));
  // One entry, although three comments were submitted: the sound and the recording came while the
  // text was being sent and were dropped, not queued for later.
  ASSERT_EQ(script.stored.size(), 1);
  EXPECT_EQ(script.stored[0]->text, QStringLiteral("Ahoj"));
  EXPECT_EQ(script.syncYears, (QList<std::optional<int>>{2026}));
  EXPECT_EQ(snackBarText(), QStringLiteral("Odesílání komentáře…"));
  // The card is looked up again, since the row may have got another one when its event was
  // replaced. The draft and the sending flag are kept in the entry, so they are read through it.
  FeedEventCard* after = card(screen, 0);
  ASSERT_TRUE(waitFor([&] { return after->commentRowTexts().size() == 1; }));
  EXPECT_FALSE(after->entry()->card.inputOpen);
  EXPECT_FALSE(after->entry()->card.sending);
  EXPECT_TRUE(after->entry()->card.draft.isEmpty());
}

TEST_F(SocialFeedScreenTest, OfflineOrFailingTheCardTakesTheLocalEventAndSoundsSyncTheYear) {
  // The page request throws, and the model falls back to the local events and calls itself
  // offline.
  script.pages = {std::nullopt};
  auto local = feedScreenEvent(1);
  script.local = {local};
  SocialFeedScreen* screen = open();
  ASSERT_TRUE(screen->model()->isOffline());
  EXPECT_EQ(screen->title(), QStringLiteral("Nástěnka (offline)"));
  FeedEventCard* c = card(screen, 0);
  ASSERT_TRUE(c);
  EXPECT_FALSE(c->reactionBar()->reactButton()->isEnabled());

  // A copy with the same id takes the place of the first event. The card finds it by that id after
  // the comment is stored, which is how the comment gets to the screen with no server to ask.
  auto stored = std::make_shared<Event>(*local);
  stored->aComments = QList<EventComment>{feedComment("Já", "Offline")};
  script.local = {stored};
  testing_support::runTask(c->submitSoundComment(QStringLiteral("s1")));
  ASSERT_EQ(script.stored.size(), 1);
  EXPECT_EQ(script.stored[0]->type, QStringLiteral("sound"));
  EXPECT_EQ(script.syncYears, (QList<std::optional<int>>{2026})) << "sounds sync the year too";
  EXPECT_EQ(script.fetchCalls, 0) << "offline: no request";
  EXPECT_EQ(snackBarText(), QStringLiteral("Odesílání zvukové reakce..."));
  // The card is fetched anew on each try, because it may be made again when the row's event is
  // replaced.
  ASSERT_TRUE(waitFor([&] { return card(screen, 0)->commentRowTexts().size() == 1; }));
}

TEST_F(SocialFeedScreenTest, AFailedStoreEndsSendingShowsTheErrorAndKeepsTheText) {
  script.pages = {feedScreenPage({feedScreenEvent(1)}, false)};
  SocialFeedScreen* screen = open();
  FeedEventCard* c = card(screen, 0);
  ASSERT_TRUE(c);
  c->openCommentInput();
  c->commentField()->setPlainText(QStringLiteral("Ahoj"));
  // The store throws from inside the submitted task. The card has to catch that itself, end the
  // sending state and keep the draft, so that the user can try again without typing the text once
  // more.
  script.failStore = true;
  testing_support::runTask(c->submitComment());
  FeedEventCard* after = card(screen, 0);
  EXPECT_FALSE(after->entry()->card.sending);
  EXPECT_TRUE(after->entry()->card.inputOpen);
  EXPECT_EQ(after->commentField()->toPlainText(), QStringLiteral("Ahoj"));
  EXPECT_TRUE(after->errorLabel()->isVisibleTo(after));
  EXPECT_TRUE(after->errorLabel()->text().contains(QStringLiteral("Disk je plný")));
  EXPECT_TRUE(script.syncYears.isEmpty()) << "nothing queued, no run";
}

TEST_F(SocialFeedScreenTest, ReactionsHandedOverAnewReplaceTheCardsGuessOnlyByIdentity) {
  // With the gate closed the feed has no reaction data for the event yet. The chip that appears
  // after the tap is the card's own guess.
  script.reactionGate->open = false;
  script.pages = {feedScreenPage({feedScreenEvent(1)}, false)};
  SocialFeedScreen* screen = open();
  FeedEventCard* c = card(screen, 0);
  ASSERT_TRUE(c);
  c->reactionBar()->handleReaction(QStringLiteral("fire"));  // fails; nothing confirmed: kept
  ASSERT_TRUE(waitFor([&] { return !c->entry()->reactions->isSending(); }));
  EXPECT_EQ(c->reactionBar()->chipKeys(), (QStringList{QStringLiteral("fire")}));
  c->refresh();  // the same (absent) data again
  EXPECT_EQ(c->reactionBar()->chipKeys(), (QStringList{QStringLiteral("fire")}));
  script.reactionGate->release();  // the feed's fetch lands: new data
  ASSERT_TRUE(waitFor([&] {
    return card(screen, 0)->reactionBar()->chipKeys() == QStringList{QStringLiteral("like")};
  }));
}

// A card is measured when it is made; what it places later must not be cut off by its row:
// reaction chips after a tap (the entry stays as it was), comments of an event fetched again and
// the feed's reactions landing (the entry changes, and the card shows the change after the list
// heard of it).
TEST_F(SocialFeedScreenTest, ARowHoldsWhatItsCardPlacesAfterItWasMeasured) {
  // Holding the reactions keeps the cards at their smallest when they are first measured. Each of
  // the three steps below then makes one of them grow.
  script.reactionGate->open = false;
  script.pages = {feedScreenPage({feedScreenEvent(1), feedScreenEvent(2)}, false)};
  SocialFeedScreen* screen = open();
  window->resize(480, 1000);
  FeedEventCard* first = card(screen, 0);
  FeedEventCard* second = card(screen, 1);
  ASSERT_TRUE(first && second);
  QTest::qWait(20);
  // Height of the second card with no comments and no reactions, to compare with after the
  // comments have come.
  const int bare = second->height();
  // The two checks catch different faults in the layout: a card lower than its content needs, and
  // a card that reaches over the edge of its row.
  const auto expectRowsHoldCards = [&] {
    GrowingListView* list = screen->listView();
    for (int row = 0; row < 2; ++row) {
      SCOPED_TRACE(row);
      QWidget* c = screen->cardAt(row);
      ASSERT_TRUE(c);
      EXPECT_GE(c->height(), c->heightForWidth(c->width())) << "the card gets its whole height";
      const QRect inViewport(c->mapTo(list->viewport(), QPoint(0, 0)), c->size());
      EXPECT_TRUE(list->visualRect(screen->proxy()->index(row, 0)).contains(inViewport));
    }
  };

  SCOPED_TRACE("a tap places a chip");
  first->reactionBar()->handleReaction(QStringLiteral("fire"));
  ASSERT_TRUE(waitFor([&] { return !first->entry()->reactions->isSending(); }));
  // The row's new height comes from a layout pass after the chip is placed, so the event loop has
  // to run before the sizes are read.
  QTest::qWait(20);
  expectRowsHoldCards();

  SCOPED_TRACE("the event comes again with comments");
  Event commented = *feedScreenEvent(2);
  commented.aComments =
      QList<EventComment>{feedComment("Ája", "Výborně!"), feedComment("Bára", "Díky za pomoc")};
  // The event is matched by its id, 2, so the second row changes. The same card object is read
  // afterwards: it takes in the new comments and has to get a higher row.
  screen->model()->replaceEvent(commented);
  QTest::qWait(20);
  ASSERT_EQ(second->commentRowTexts().size(), 2);
  EXPECT_GT(second->height(), bare) << "the comments take room";
  expectRowsHoldCards();

  SCOPED_TRACE("the feed's reactions land");
  script.reactionGate->release();
  ASSERT_TRUE(waitFor(
      [&] { return second->reactionBar()->chipKeys() == QStringList{QStringLiteral("like")}; }));
  QTest::qWait(20);
  expectRowsHoldCards();
}

TEST_F(SocialFeedScreenTest, RefreshesComeFromTheYearTheDetailAndThePollFormNotTheFilter) {
  // Originator 0 makes this event one that the users filter hides, and this is what empties the
  // feed further down.
  script.pages = {feedScreenPage({feedScreenEvent(1, 0)}, false)};
  SocialFeedScreen* screen = open();
  EXPECT_FALSE(screen->autoRefresh()->isEnabled()) << "auto refresh is off at every open";
  EXPECT_EQ(screen->autoRefreshButton()->toolTip(),
            QStringLiteral("Zapnout automatické obnovování"));
  screen->autoRefreshButton()->click();
  EXPECT_TRUE(screen->autoRefresh()->isEnabled());
  screen->autoRefreshButton()->click();
  EXPECT_FALSE(screen->autoRefresh()->isEnabled());

  // The choice is stored and applied to the entries already loaded. The page count stays at 1, so
  // the empty text comes from filtering and not from an empty answer.
  screen->setOriginFilter(EventOriginFilter::users);
  EXPECT_EQ(script.stored_filter, EventOriginFilter::users);
  ASSERT_TRUE(waitFor([&] { return screen->areaState() == QStringLiteral("empty"); }));
  EXPECT_EQ(screen->emptyText(), QStringLiteral("Žádné události pro filtr Od uživatelů"));
  EXPECT_EQ(script.pageCalls, 1) << "a filter change never reloads";
  screen->setOriginFilter(EventOriginFilter::all);

  // Each reload below takes one scripted page, with a new event id. The next page is put in place
  // before the action that asks for it, as a request without one would fail.
  script.pages = {feedScreenPage({feedScreenEvent(2)}, false)};
  script.year = 2025;
  script.settings.notifyListeners();
  ASSERT_TRUE(waitFor([&] { return script.pageCalls == 2 && !screen->model()->isLoading(); }));
  EXPECT_EQ(screen->model()->entryAt(0)->event()->nId, 2) << "a year change starts at page 1";

  testing_support::runTask(screen->openDetail(feedScreenEvent(2)));
  EXPECT_EQ(script.pageCalls, 2) << "a detail answering false keeps the feed";
  script.detailAnswer = true;
  script.pages = {feedScreenPage({feedScreenEvent(3)}, false)};
  // The same call as before, but the detail now reports a change, and so the feed loads again.
  // Creating a poll follows the same rule a few lines down.
  testing_support::runTask(screen->openDetail(feedScreenEvent(2)));
  EXPECT_EQ(script.pageCalls, 3);
  script.pollAnswer = true;
  script.pages = {feedScreenPage({feedScreenEvent(4)}, false)};
  testing_support::runTask(screen->addPoll());
  EXPECT_EQ(script.pageCalls, 4);
}

TEST_F(SocialFeedScreenTest, TheNextPageIsAsked200PixelsBeforeTheEndAndNahoruShowsPast400) {
  QList<std::shared_ptr<Event>> events;
  for (qint64 id = 1; id <= 30; ++id) events << feedScreenEvent(id);
  // The first page says that more follow, otherwise scrolling would ask for nothing. Thirty events
  // make the list long enough to have both a middle and an end.
  script.pages = {feedScreenPage(events, true), feedScreenPage({feedScreenEvent(99)}, false)};
  SocialFeedScreen* screen = open();
  QScrollBar* bar = screen->listView()->verticalScrollBar();
  ASSERT_TRUE(waitFor([&] { return bar->maximum() > 1000; }));
  EXPECT_EQ(script.pageCalls, 1);
  EXPECT_FALSE(screen->scrollTopButton()->isVisibleTo(screen));
  // One pixel past the limit of 400 is enough for the button, and back at 0 it goes again.
  bar->setValue(401);
  EXPECT_TRUE(screen->scrollTopButton()->isVisibleTo(screen));
  // Near the end the cards replace the estimated heights by their own; let that settle first.
  for (int i = 0; i < 5; ++i) {
    // The end moves while estimated heights are replaced, so the position is set again from the
    // current maximum each time. At 600 pixels before the end the cards there get made, but the
    // next page is not asked for yet.
    bar->setValue(bar->maximum() - 600);
    QTest::qWait(20);
  }
  // The two positions are one pixel apart: at 201 before the end nothing is asked, at 200 the
  // second page is. The pause gives a request sent too early time to show up in the count.
  bar->setValue(bar->maximum() - 201);
  QTest::qWait(20);
  EXPECT_EQ(script.pageCalls, 1);
  bar->setValue(bar->maximum() - 200);
  ASSERT_TRUE(waitFor([&] { return script.pageCalls == 2 && !screen->model()->isLoading(); }));
  // Pages 1 and 2 are loaded, so 3 would be the next, even though the second answer said that
  // nothing follows.
  EXPECT_EQ(screen->model()->nextPage(), 3);
  bar->setValue(0);
  EXPECT_FALSE(screen->scrollTopButton()->isVisibleTo(screen));
}

TEST_F(SocialFeedScreenTest, AddPollOnlyForManagers) {
  script.pages = {feedScreenPage({}, false)};
  SocialFeedScreen* screen = open();
  screen->setActionMenuOpen(true);
  EXPECT_TRUE(screen->addEventButton()->isVisibleTo(screen));
  EXPECT_FALSE(screen->addPollButton()->isVisibleTo(screen));
  script.manager = true;
  // Whether the user is a manager is read when the menu opens. Closing and opening it again is
  // needed for the change to show.
  screen->setActionMenuOpen(false);
  screen->setActionMenuOpen(true);
  EXPECT_TRUE(screen->addPollButton()->isVisibleTo(screen));
}

// Each entry of the open menu carries its title beside its button, whole and inside the screen.
TEST_F(SocialFeedScreenTest, EveryMenuEntryShowsItsLabel) {
  script.pages = {feedScreenPage({}, false)};
  script.manager = true;
  SocialFeedScreen* screen = open();
  screen->setActionMenuOpen(true);
  const struct {
    QAbstractButton* button;
    const char* title;
  } entries[] = {{screen->addPollButton(), "Přidat anketu"},
                 {screen->addEventButton(), "Přidat událost"}};
  for (const auto& entry : entries) {
    SCOPED_TRACE(entry.title);
    const QLabel* label = screen->actionDial()->entryLabel(entry.button);
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->isVisibleTo(screen));
    EXPECT_EQ(label->text(), QString::fromUtf8(entry.title));
    // The label must be at least as wide as its text in its own font, or the caption would be cut
    // off.
    EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()));
    const QRect shown(label->mapTo(screen, QPoint()), label->size());
    EXPECT_TRUE(screen->rect().contains(shown));
    // Both x positions are taken in the screen's coordinates. The label has to end before the
    // button begins, so the two cannot overlap.
    EXPECT_LT(shown.right(), entry.button->mapTo(screen, QPoint()).x());
  }
}

// Closing the screen at each await: nothing is touched after (ASan reports any use).
TEST_F(SocialFeedScreenTest, ClosingAtAnyAwaitTouchesNothingAfter) {
  using Gate = std::shared_ptr<FeedGate> FeedScreenScript::*;
  struct Case {
    const char* what;
    Gate gate;
    bool comment;  // the wait comes with a comment; else with a refresh
  };
  // Each gate is named by a pointer to the member that holds it, so one loop can close a different
  // one in each round. The flag tells which action gets the screen to that wait.
  const QList<Case> cases = {
      {"page", &FeedScreenScript::pageGate, false},
      {"reactions", &FeedScreenScript::reactionGate, false},
      {"comment store", &FeedScreenScript::storeGate, true},
      {"sync", &FeedScreenScript::syncGate, true},
      {"event fetch", &FeedScreenScript::fetchGate, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each round has a script of its own, which lives to the end of the loop body. It therefore
    // outlasts both the screen and the request released after the screen has gone.
    auto closing = std::make_unique<FeedScreenScript>();
    // The first page serves the opening and the second the refresh, so the refresh gets as far as
    // the wait that is under test and does not fail earlier.
    closing->pages = {feedScreenPage({feedScreenEvent(1)}, true),
                      feedScreenPage({feedScreenEvent(2)}, true)};
    auto* screen = push(new SocialFeedScreen(feedScreenServices(closing.get())));
    ASSERT_TRUE(waitFor([&] { return closing->pageCalls > 0 && !screen->model()->isLoading(); }));
    FeedEventCard* first = card(screen, 0);
    ASSERT_TRUE(first);
    ((*closing).*c.gate)->open = false;
    if (c.comment) {
      first->openCommentInput();
      first->commentField()->setPlainText(QStringLiteral("Ahoj"));
      // The submission goes through store, sync and event fetch in that order. The closed gate
      // decides at which of the three it stops.
      spawn(first->submitComment(), QStringLiteral("test"));
    } else {
      spawn(screen->refresh(), QStringLiteral("test"));
    }
    QApplication::processEvents();
    navigator->maybePop();
    // Gives the popped screen time to be deleted before the gate opens. The waiting task then
    // resumes without its screen, which is the situation this test is about.
    QTest::qWait(20);
    ((*closing).*c.gate)->release();
    QTest::qWait(30);
    // In the last case the fetch had already started when the screen closed, so one call is
    // allowed. In the others the count must be 0: a comment stopped at the store or the sync must
    // not go on to the fetch, and a refresh does not use it.
    EXPECT_LE(closing->fetchCalls, c.gate == &FeedScreenScript::fetchGate ? 1 : 0)
        << "no event fetched after the screen closed";
  }
}

}  // namespace
