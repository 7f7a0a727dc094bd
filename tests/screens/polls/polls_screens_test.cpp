// The polls list and the poll forms against a scripted server: the list's states, the manager
// menu, closing and deleting, and the forms' limits, validation and request bodies.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "screens/polls/poll_form_screen.h"
#include "screens/polls/polls_screen.h"
#include "services/api/endpoint_fixture.h"
#include "support/wait_until.h"
#include "widgets/common/dialogs.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/snack_bar.h"
#include "widgets/polls/poll_list.h"

namespace {

using namespace endpoint_test;
using testing_support::runTask;
using testing_support::waitUntil;

// Runs the polls screen and both poll forms, with the confirmation, the opening of a form and the
// closing of a form replaced by callbacks that record the call and give a preset answer. Tests run
// a coroutine to its end with runTask(), or start it with a click and poll with waitUntil() when
// they need to look at the state in between. Scripting a route again replaces its answer, so one
// screen can meet a failure first and a success after it.
const QString kPolls = QStringLiteral("/api/v2/polls");

// Makes one option for each vote count, with ids from ten times the poll id: poll 2 with votes {0,
// 1} gets options 20 and 21.
Json pollJson(qint64 id, std::initializer_list<int> votes, bool closed = false) {
  Json options = Json::array();
  qint64 optionId = id * 10;
  for (const int count : votes) {
    options.push_back(Json{{"nId", optionId++}, {"sText", "o"}, {"nVotes", count}});
  }
  return Json{{"nId", id},
              {"sQuestion", "Q" + std::to_string(id)},
              {"aOptions", options},
              {"bClosed", closed}};
}

// Returns the actions' data values, such as "edit", and not their visible texts. It deletes the
// menu, so the caller must not use it afterwards. Null, which a user who is no manager gets, gives
// an empty list.
QStringList menuTexts(QMenu* menu) {
  QStringList values;
  if (!menu) return values;
  for (QAction* action : menu->actions()) values << action->data().toString();
  delete menu;
  return values;
}

class PollsScreenTest : public EndpointTest {
 protected:
  void TearDown() override {
    delete screen.data();
    EndpointTest::TearDown();
  }
  // Returns without waiting for the first load, so that a test can look at the loading state.
  // Others wait for loaded() themselves.
  PollsScreen* open(bool manager) {
    PollsScreen::Services s;
    s.api = api.get();
    s.isManager = [manager] { return manager; };
    // Reads `confirmAnswer` when asked, so a test can decline first and agree later on the same
    // screen.
    s.confirm = [this](QWidget*, ConfirmDialogOptions options) -> QCoro::Task<std::optional<bool>> {
      asked << options.title;
      co_return confirmAnswer;
    };
    s.openForm = [this](QWidget*, std::optional<Poll> poll) -> QCoro::Task<bool> {
      // A new poll has no id and is recorded as 0.
      formsOpened << (poll ? poll->nId : 0);
      co_return formSaves;
    };
    screen = new PollsScreen(s);
    screen->resize(420, 700);
    screen->show();
    return screen;
  }
  // Also false once the screen has been deleted, since the QPointer is null then.
  bool loaded() const { return screen && !screen->isLoading(); }

  QPointer<PollsScreen> screen;
  QStringList asked;
  bool confirmAnswer = true;
  bool formSaves = false;
  QList<qint64> formsOpened;
};

// Editing needs a poll that is open and has no votes, closing needs an open one, and deleting is
// offered in each case. The rule is checked on its own first and then through the menus of the
// loaded rows.
TEST_F(PollsScreenTest, ManagerMenusFollowVotesAndState) {
  struct Case {
    const char* label;
    Json poll;
    QStringList values;
  };
  const Case cases[] = {
      {"open, no votes", pollJson(1, {0, 0}), {"edit", "close", "delete"}},
      {"open, one vote", pollJson(2, {0, 1}), {"close", "delete"}},
      {"closed", pollJson(3, {0, 0}, true), {"delete"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(PollsScreen::menuValuesFor(Poll::fromJson(c.poll)), c.values);
  }

  server.on("GET", kPolls,
            reply(200, Json{{"data", {cases[0].poll, cases[1].poll, cases[2].poll}}}));
  open(true);
  ASSERT_TRUE(waitUntil([&] { return loaded(); }));
  EXPECT_EQ(screen->bodyState(), QStringLiteral("list"));
  ASSERT_EQ(screen->listView()->model()->rowCount(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(menuTexts(screen->tileMenu(i)), cases[i].values);
  EXPECT_EQ(screen->subtitles(),
            (QStringList{"0 hlasů celkem", "1 hlasů celkem", "Uzavřeno · 0 hlasů celkem"}));
  EXPECT_TRUE(screen->addButton()->isVisibleTo(screen));

  // A click on the row's menu button opens that poll's menu, and its action reaches the poll.
  QListView* view = screen->listView();
  const QRect row = view->visualRect(view->model()->index(2, 0));
  // The menu button is addressed through the row delegate's rectangle, so the click goes to the
  // list's viewport at its centre.
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                    PollRowDelegate::menuButtonRect(row).center());
  // menuTexts() deleted the menus built above, so the one found here was opened by the click. Row
  // 2 is the closed poll, hence the single action.
  auto* menu = screen->findChild<QMenu*>();
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->actions().size(), 1);
  // Declining keeps the poll and ends the flow at the question, which is all that is checked here.
  confirmAnswer = false;
  menu->actions()[0]->trigger();
  ASSERT_TRUE(waitUntil([&] { return !asked.isEmpty(); }));
  EXPECT_EQ(asked.last(), QStringLiteral("Smazat anketu?"));
  menu->close();
  delete screen.data();

  open(false);
  ASSERT_TRUE(waitUntil([&] { return loaded(); }));
  ASSERT_EQ(screen->listView()->model()->rowCount(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(screen->tileMenu(i), nullptr);
  EXPECT_FALSE(screen->addButton()->isVisibleTo(screen));
}

TEST_F(PollsScreenTest, LoadingErrorEmptyAndList) {
  bool answer = false;
  // The answer is held until `answer` turns true, which keeps the screen loading for as long as
  // the checks below take.
  server.on("GET", kPolls, [&](const RecordedRequest&) {
    ScriptedReply r = reply(200, Json{{"data", Json::array()}});
    r.readyWhen = [&answer] { return answer; };
    return r;
  });
  open(false);
  EXPECT_EQ(screen->bodyState(), QStringLiteral("loading"));
  EXPECT_FALSE(screen->refreshButton()->isEnabled());
  answer = true;
  ASSERT_TRUE(waitUntil([&] { return loaded(); }));
  EXPECT_EQ(screen->bodyState(), QStringLiteral("empty"));

  server.on("GET", kPolls, reply(200, Json{{"data", {pollJson(1, {2})}}}));
  runTask(screen->load());
  EXPECT_EQ(screen->bodyState(), QStringLiteral("list"));

  // One poll that does not read fails the whole list; the old one is kept but not shown.
  const Json broken[] = {Json{{"nId", "1"}}, Json{{"nId", 2}, {"aOptions", {Json{{"nId", 1}}}}}};
  // The first poll gives its id as a string, the second has an option with nothing but an id. Each
  // is sent next to a good poll, which must not be shown alone.
  for (const Json& poll : broken) {
    server.on("GET", kPolls, reply(200, Json{{"data", {pollJson(1, {2}), poll}}}));
    runTask(screen->load());
    EXPECT_EQ(screen->bodyState(), QStringLiteral("error"));
    EXPECT_EQ(screen->errorLabel()->text(), QStringLiteral("Nepodařilo se načíst ankety."));
    // Still the one poll from the successful load before, although the body shows the error.
    EXPECT_EQ(screen->polls().size(), 1);
  }
  server.on("GET", kPolls, reply(200, Json{{"data", {pollJson(1, {2})}}}));
  screen->retryButton()->click();
  ASSERT_TRUE(waitUntil([&] { return loaded() && screen->bodyState() == "list"; }));
}

TEST_F(PollsScreenTest, CloseAndDeleteChangeTheListOnlyAfterTheServerAgreed) {
  server.on("GET", kPolls, reply(200, Json{{"data", {pollJson(1, {1}), pollJson(2, {0})}}}));
  open(true);
  ASSERT_TRUE(waitUntil([&] { return loaded(); }));

  server.on("PATCH", QStringLiteral("/api/v2/polls/1/close"), reply(500, Json::object()));
  runTask(screen->closePoll(1));
  EXPECT_FALSE(screen->polls()[0].bClosed);
  server.on("PATCH", QStringLiteral("/api/v2/polls/1/close"), empty(204));
  confirmAnswer = false;
  runTask(screen->closePoll(1));
  // The one request is the failed attempt from before; the declined question sent nothing.
  EXPECT_EQ(server.count("PATCH", "/api/v2/polls/1/close"), 1);
  confirmAnswer = true;
  runTask(screen->closePoll(1));
  EXPECT_TRUE(screen->polls()[0].bClosed);
  EXPECT_EQ(screen->subtitles()[0], QStringLiteral("Uzavřeno · 1 hlasů celkem"));
  EXPECT_EQ(asked.first(), QStringLiteral("Uzavřít anketu?"));

  server.on("DELETE", QStringLiteral("/api/v2/polls/2"), empty(204));
  runTask(screen->deletePoll(2));
  ASSERT_EQ(screen->polls().size(), 1);
  EXPECT_EQ(asked.last(), QStringLiteral("Smazat anketu?"));

  // A saved form reloads; one left without saving does not.
  const int loads = server.count("GET", kPolls);
  runTask(screen->openForm(std::nullopt));
  // Leaving the form unsaved returns false, so the number of list requests stays as it was.
  EXPECT_EQ(server.count("GET", kPolls), loads);
  formSaves = true;
  runTask(screen->openForm(screen->polls()[0]));
  EXPECT_EQ(server.count("GET", kPolls), loads + 1);
  // First the new poll as 0, then poll 1, the only one left after the deletion.
  EXPECT_EQ(formsOpened, (QList<qint64>{0, 1}));
}

TEST_F(PollsScreenTest, AScreenClosedDuringTheLoadIsLeftAlone) {
  ScriptedReply slow = reply(200, Json{{"data", Json::array()}});
  slow.delayMs = 100;
  server.on("GET", kPolls, slow);
  open(true);
  delete screen.data();
  // Waits well past the 100 ms delay, so that the answer falls due while the screen is already
  // gone. Getting through the wait without a crash is the result.
  QTest::qWait(250);
  SUCCEED();
}

class PollFormTest : public EndpointTest {
 protected:
  void TearDown() override {
    delete form.data();
    EndpointTest::TearDown();
  }
  PollFormScreen::Services services() {
    PollFormScreen::Services s;
    s.api = api.get();
    // Only counts, so the form stays open and can still be examined after a successful save.
    s.closeWithTrue = [this](QWidget*) { ++closes; };
    return s;
  }
  void show(PollFormScreen* screen) {
    form = screen;
    form->resize(420, 800);
    form->show();
  }
  // Takes the last bar in the window, as earlier ones may still exist. It is empty when there is
  // none.
  QString snack() const {
    const QList<SnackBar*> bars = form->window()->findChildren<SnackBar*>();
    return bars.isEmpty() ? QString() : bars.last()->text();
  }
  QPointer<PollFormScreen> form;
  int closes = 0;
};

TEST_F(PollFormTest, FieldsLimitsAndCounts) {
  show(new PollCreateScreen(services()));
  ASSERT_EQ(form->optionFields().size(), 2);
  // Two options are the minimum, so with just two of them none can be removed.
  for (QPushButton* remove : form->removeButtons()) EXPECT_FALSE(remove->isVisibleTo(form));
  EXPECT_EQ(form->questionField()->maxLength(), 200);
  EXPECT_EQ(form->optionFields()[0]->maxLength(), 100);
  QTest::keyClicks(form->questionField(), QString(210, u'x'));
  EXPECT_EQ(form->questionField()->text().size(), 200);
  // Two fields and six calls would make eight; the form stops at six and hides the add button
  // until one is removed.
  for (int i = 0; i < 6; ++i) form->addOption();
  EXPECT_EQ(form->optionFields().size(), 6);
  EXPECT_FALSE(form->addOptionButton()->isVisibleTo(form));
  form->removeOption(0);
  EXPECT_EQ(form->optionFields().size(), 5);
  EXPECT_TRUE(form->addOptionButton()->isVisibleTo(form));
  EXPECT_TRUE(form->removeButtons()[0]->isVisibleTo(form));
  while (form->optionFields().size() > 2) form->removeOption(0);
  // At the minimum the call changes nothing, even when it does not come from the hidden button.
  form->removeOption(0);
  EXPECT_EQ(form->optionFields().size(), 2);
}

TEST_F(PollFormTest, RequiredOnlyOnSaveAndTrimmedBodies) {
  server.on("POST", kPolls, reply(201, Json{{"data", {{"nId", 5}}}}));
  show(new PollCreateScreen(services()));
  form->optionFields()[0]->setText(QStringLiteral("  "));
  // One entry for the question and one for each of the two options. An option of blanks alone is
  // not reported before the first save.
  EXPECT_EQ(form->fieldErrors(), (QStringList{"", "", ""}));  // not while typing
  runTask(form->save());
  EXPECT_EQ(form->fieldErrors(), (QStringList{"Toto pole je povinné.", "Toto pole je povinné.",
                                              "Toto pole je povinné."}));
  // A failed validation must not send anything.
  EXPECT_EQ(server.count("POST", kPolls), 0);

  form->questionField()->setText(QStringLiteral("  Kam?  "));
  form->optionFields()[0]->setText(QStringLiteral(" Les "));
  form->optionFields()[1]->setText(QStringLiteral("Louka"));
  runTask(form->save());
  ASSERT_EQ(server.count("POST", kPolls), 1);
  // Outer blanks are cut off, and the options go out as plain strings in the order of their
  // fields.
  EXPECT_EQ(server.requestsTo("POST", kPolls)[0].body,
            R"({"sQuestion":"Kam?","aOptions":["Les","Louka"]})");
  EXPECT_EQ(snack(), QStringLiteral("Anketa byla vytvořena."));
  EXPECT_EQ(closes, 1);
}

TEST_F(PollFormTest, EditOpensWithTheServersOptionsAndSendsNoIds) {
  Poll poll = Poll::fromJson(
      Json{{"nId", 8}, {"sQuestion", "Q"}, {"aOptions", {Json{{"nId", 81}, {"sText", "Jedna"}}}}});
  show(new PollEditScreen(poll, services()));
  // The poll has a single option, and the form adds an empty field to reach the minimum of two.
  ASSERT_EQ(form->optionFields().size(), 2);
  EXPECT_EQ(form->optionFields()[0]->text(), QStringLiteral("Jedna"));
  EXPECT_TRUE(form->optionFields()[1]->text().isEmpty());
  EXPECT_EQ(form->saveButton()->text(), QStringLiteral("Uložit"));

  form->optionFields()[1]->setText(QStringLiteral("Dvě"));
  server.on("PUT", QStringLiteral("/api/v2/polls/8"), reply(500, Json::object()));
  runTask(form->save());
  EXPECT_EQ(snack(), QStringLiteral("Nepodařilo se vytvořit anketu."));
  // After a failure the form stays open with its texts, and the button is enabled so the user can
  // try again.
  EXPECT_EQ(closes, 0);
  EXPECT_TRUE(form->saveButton()->isEnabled());
  EXPECT_EQ(form->optionFields()[1]->text(), QStringLiteral("Dvě"));

  server.on("PUT", QStringLiteral("/api/v2/polls/8"), reply(200, Json{{"data", Json::object()}}));
  runTask(form->save());
  // The last request is meant, as the failed attempt was recorded too. Option id 81 does not
  // appear in the body.
  EXPECT_EQ(server.requestsTo("PUT", "/api/v2/polls/8").last().body,
            R"({"sQuestion":"Q","aOptions":["Jedna","Dvě"]})");
  EXPECT_EQ(snack(), QStringLiteral("Uložit"));
  EXPECT_EQ(closes, 1);
}

TEST_F(PollFormTest, SaveStaysDisabledUntilTheServerAnswered) {
  bool answer = false;
  server.on("POST", kPolls, [&](const RecordedRequest&) {
    ScriptedReply r = reply(201, Json{{"data", Json::object()}});
    r.readyWhen = [&answer] { return answer; };
    return r;
  });
  show(new PollCreateScreen(services()));
  form->questionField()->setText(QStringLiteral("Q"));
  form->optionFields()[0]->setText(QStringLiteral("a"));
  form->optionFields()[1]->setText(QStringLiteral("b"));
  // Clicked and not run with runTask(), which would wait for a save that cannot finish before
  // `answer` is set below.
  form->saveButton()->click();
  // Once the request is recorded the save is certainly under way, and the held answer keeps it
  // there for the checks.
  ASSERT_TRUE(waitUntil([&] { return server.count("POST", kPolls) == 1; }));
  EXPECT_FALSE(form->saveButton()->isEnabled());
  EXPECT_TRUE(form->isSubmitting());
  ProgressRing* ring = buttonRing(form->saveButton());
  ASSERT_NE(ring, nullptr);  // a small ring instead of the label
  EXPECT_TRUE(ring->isVisibleTo(form->saveButton()));
  EXPECT_TRUE(form->saveButton()->text().isEmpty());
  // The visible text is empty while the ring shows, so the accessible name has to keep telling
  // what the button does.
  EXPECT_EQ(form->saveButton()->accessibleName(), QStringLiteral("Vytvořit anketu"));
  answer = true;
  ASSERT_TRUE(waitUntil([&] { return closes == 1; }));
}

}  // namespace
