// The exam over the real holder and the stand-in server, on a fake monotonic clock with ticks
// made by the test: the countdown's text and colour, time-up and its duration, the confirmation,
// the result in the exam's place, an exam without questions, an earlier visit's exam never shown,
// and a failed submission after which the clock goes on.

#include "screens/quiz/quiz_exam_screen.h"

#include <gtest/gtest.h>

#include "screens/quiz/quiz_result_screen.h"
#include "screens/quiz/quiz_screen_env.h"
#include "support/painted_area.h"
#include "utils/fake_monotonic_clock.h"
#include "utils/monotonic_clock.h"
#include "widgets/common/dialogs.h"
#include "widgets/common/theme.h"
#include "widgets/quiz/quiz_views.h"

namespace {

using namespace quiz_test;

// The endpoint carries set 1, so the screens opened below are built for set 1 too; a scripted
// answer for this path reaches no other set.
const QString kExam = QStringLiteral("/api/v2/quiz/set/1/exam");
const QString kSubmit = QStringLiteral("/api/v2/quiz/exam/submit");

// Each test gets the fixture's own server, holder and clock. The screen never ticks by itself
// here, so time passes only through second().
class QuizExamScreenTest : public QuizScreenTest {
 protected:
  QuizExamScreen* openExam(std::optional<Json> scripted) {
    if (scripted) client.server.scriptNext(Method::Get, kExam, ok(*scripted));
    QuizExamScreen::Services services;
    services.quiz = &quiz;
    services.clock = &clock;
    services.ticking = false;
    QuizExamScreen* screen = show(new QuizExamScreen(services, 1, QStringLiteral("Zdravověda")));
    EXPECT_TRUE(waitFor([&] { return screen->state() == u"exam" && screen->timerRunning(); }));
    return screen;
  }
  // The clock moves first, then comes one single tick, however many seconds are given. So
  // second(screen, 42) is one tick that finds 42 seconds gone, not 42 ticks, and the screen has to
  // measure by the clock rather than count its ticks.
  void second(QuizExamScreen* screen, int seconds = 1) {
    clock.advanceMs(1000 * seconds);
    screen->tick();
  }
  // Searches the request log from its newest entry, so after a retry it gives the duration of the
  // last submission, not of the first. It is nullopt when nothing was submitted.
  std::optional<qint64> sentDuration() {
    for (auto it = client.server.requests().crbegin(); it != client.server.requests().crend();
         ++it) {
      if (it->path == kSubmit) return it->json().value_or(Json())["nDurationSec"].get<qint64>();
    }
    return std::nullopt;
  }
  FakeMonotonicClock clock;
};

TEST_F(QuizExamScreenTest, TimeTextsAndTheLastMinuteInRedBold) {
  // Minutes are not carried into hours: 7200 seconds read "120:00".
  for (const auto& [seconds, text] : std::vector<std::pair<int, const char*>>{
           {0, "00:00"}, {59, "00:59"}, {3599, "59:59"}, {7200, "120:00"}}) {
    EXPECT_EQ(QuizExamScreen::_formatTime(seconds), QString::fromLatin1(text));
  }
  Theme::instance().setMode(ThemeMode::light);
  // A limit of exactly 60 seconds starts on the border: "01:00" is still plain, and the first
  // tick, to 59, turns it bold and red.
  QuizExamScreen* screen = openExam(examOf(2, 60));
  EXPECT_EQ(screen->timeLabel()->text(), u"01:00");
  EXPECT_FALSE(screen->timeLabel()->font().bold());
  // The colour as painted: the application's sheet decides what a label shows, not its palette.
  const QColor red = Theme::instance().colors().red700;
  // No red before the tick, so the red found after it can only come from the change.
  EXPECT_TRUE(testing_support::paintedArea(screen->timeLabel(), red, 24).isEmpty());
  second(screen);
  EXPECT_EQ(screen->timeLabel()->text(), u"00:59");
  EXPECT_TRUE(screen->timeLabel()->font().bold());
  EXPECT_GE(testing_support::paintedArea(screen->timeLabel(), red, 24).height(), 8);
}

TEST_F(QuizExamScreenTest, AtZeroTheDialogAndNothingSentBeforeSubmit) {
  // `late`: the last tick comes that many seconds late (a busy or suspended machine); the time
  // taken is still the limit.
  struct Case {
    int limit;
    int seconds;
    qint64 duration;
    int late = 0;
  };
  // Limit 3 sends 3. Limit 0 runs out at the first tick and sends 1, not 0. In the third case the
  // last tick finds the clock at 2 + 41 = 43 seconds, and 3 is still sent.
  for (const Case c : {Case{3, 3, 3}, Case{0, 1, 1}, Case{3, 3, 3, 40}}) {
    SCOPED_TRACE(c.limit);
    QuizExamScreen* screen = openExam(examOf(2, c.limit));
    // This answer stays queued until the dialog's button is clicked; it lets the result screen
    // open at the end of each case.
    client.server.scriptNext(Method::Post, kSubmit,
                             ok({{"nAttemptId", 1},
                                 {"nScore", 0},
                                 {"nMaxScore", 2},
                                 {"nPassScore", 1},
                                 {"bPassed", false},
                                 {"aResults", Json::array()}}));
    // Stops one tick short of time-up: two ticks for limit 3, none for limit 0, whose dialog must
    // not appear on opening either.
    for (int i = 0; i < c.seconds - 1; ++i) second(screen);
    EXPECT_EQ(overlay(), nullptr);
    second(screen, 1 + c.late);
    ASSERT_TRUE(waitFor([&] { return overlay() != nullptr; }));
    EXPECT_TRUE(screen->timeUp());
    // The dialog waits: later seconds send nothing and change nothing.
    second(screen, 5);
    // Lets the event loop run, so that a request sent by mistake would reach the server before the
    // count; without the wait a zero would prove little.
    QTest::qWait(50);
    EXPECT_EQ(requests("POST", kSubmit), 0);
    button(overlay(), QStringLiteral("Odeslat"))->click();
    ASSERT_TRUE(waitFor([&] { return requests("POST", kSubmit) == 1; }));
    // The five seconds spent at the dialog are not added: in the first case the clock stands at 8
    // and 3 is sent.
    EXPECT_EQ(sentDuration(), c.duration);
    ASSERT_TRUE(waitFor([&] { return qobject_cast<QuizResultScreen*>(navigator->topPage()); }));
    // The cases share one server and one navigator. A request left in the log would break the next
    // case's count of zero, and with no pages left show() lays a new first page. The clock is not
    // set back, so each exam must measure from its own start.
    client.server.clearRequests();
    navigator->setPages({});
  }
}

TEST_F(QuizExamScreenTest, TheConfirmationCountsTheUnansweredAndATapOutsideSendsNothing) {
  AppLocalizations::setLocale(QStringLiteral("en"));
  QuizExamScreen* screen = openExam(examOf(10, 600));
  // A click on an option's text chooses it as a click on its tile does.
  QuizOptionTile* tile = nullptr;
  // Option ids are the question's id times 10 plus the position, so 12 is the second option of
  // question 1.
  for (QuizOptionTile* t : screen->optionTiles()) {
    if (t->optionId() == 12) tile = t;
  }
  ASSERT_NE(tile, nullptr);
  QLabel* text = tile->findChild<QLabel*>();
  ASSERT_NE(text, nullptr);
  // Through the window, as the pointer's press and release arrive.
  QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                    text->mapTo(window.get(), text->rect().center()));
  EXPECT_EQ(screen->answers().value(1), 12);
  EXPECT_EQ(tile->look(), QuizOptionTile::Look::examChosen);
  // Chooses 12, 22 and 32. Three of ten questions are then answered, and choosing 13 for question
  // 1 replaces its answer instead of adding a fourth: 3 / 10 = 0.3.
  for (qint64 q : {1, 2, 3}) screen->choose(q, q * 10 + 2);
  screen->choose(1, 13);  // another choice: the count stays
  EXPECT_DOUBLE_EQ(screen->progress(), 0.3);
  EXPECT_EQ(screen->backButton()->isVisible(), false);
  QTest::keyClick(screen, Qt::Key_Right);
  EXPECT_EQ(screen->currentIndex(), 1);
  QTest::keyClick(screen, Qt::Key_Left);
  EXPECT_EQ(screen->currentIndex(), 0);
  // Nine steps lead from index 0 to index 9, the last question, where the way forward disappears.
  for (int i = 0; i < 9; ++i) screen->goToPage(screen->currentIndex() + 1);
  EXPECT_FALSE(screen->forwardButton()->isVisible());
  EXPECT_TRUE(screen->backButton()->isVisible());
  screen->submitButton()->click();
  ASSERT_TRUE(waitFor([&] { return overlay() != nullptr; }));
  const QList<QLabel*> labels = overlay()->findChildren<QLabel*>();
  EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](QLabel* l) {
    return l->text() == u"Unanswered: 7 questions. These count as wrong.";
  }));
  // A click on the scrim, outside the dialog's card.
  QTest::mouseClick(overlay(), Qt::LeftButton, {}, QPoint(2, 2));
  ASSERT_TRUE(waitFor([&] { return overlay() == nullptr; }));
  QTest::qWait(50);
  EXPECT_EQ(requests("POST", kSubmit), 0);
  // Closing the dialog keeps the answers, and question 1 holds its later choice, 13.
  EXPECT_EQ(screen->answers().entries().front(), (std::pair<qint64, qint64>{1, 13}));
}

TEST_F(QuizExamScreenTest, ASuccessfulSubmissionPutsTheResultInTheExamsPlace) {
  QuizExamScreen* screen = openExam(std::nullopt);  // the stand-in's own exam, graded by it
  // Becomes null if the exam screen is deleted. A plain pointer would then dangle, and its address
  // could be taken again by the result screen, which would make the comparison below meaningless.
  QPointer<QuizExamScreen> exam(screen);
  const int pagesBefore = static_cast<int>(navigator->pages().size());
  second(screen, 42);
  for (int i = 0; i < 10; ++i) screen->goToPage(screen->currentIndex() + 1);
  screen->submitButton()->click();
  ASSERT_TRUE(waitFor([&] { return overlay() != nullptr; }));
  button(overlay(), QStringLiteral("Odeslat"))->click();
  ASSERT_TRUE(waitFor([&] { return qobject_cast<QuizResultScreen*>(navigator->topPage()); }));
  // The result replaces the exam; a push on top of it would make one page more.
  EXPECT_EQ(navigator->pages().size(), pagesBefore);
  for (const AppNavigator::Page& page : navigator->pages()) EXPECT_NE(page.widget, exam.data());
  EXPECT_EQ(sentDuration(), 42);
}

TEST_F(QuizExamScreenTest, AnExamWithoutQuestionsOffersOnlyTheSubmission) {
  QuizExamScreen* screen = openExam(examOf(0, 60));
  // No questions would make the share 0 / 0; the expected value is a plain zero, which NaN would
  // not equal.
  EXPECT_DOUBLE_EQ(screen->progress(), 0.0);
  EXPECT_TRUE(screen->submitButton()->isVisible());
  EXPECT_FALSE(screen->forwardButton()->isVisible());
  EXPECT_FALSE(screen->backButton()->isVisible());
}

TEST_F(QuizExamScreenTest, AnEarlierVisitsExamIsNeitherShownNorTimed) {
  client.server.scriptNext(Method::Get, QStringLiteral("/api/v2/quiz/set/2/exam"),
                           ok(examOf(3, 9)));
  // Fills the shared holder with set 2's exam, three questions and 9 seconds, before the screen
  // for set 1 exists.
  testing_support::runTask(quiz.loadExam(2));
  ASSERT_TRUE(quiz.exam());
  client.server.scriptNext(Method::Get, kExam, ok(examOf(2, 120)));
  QuizExamScreen::Services services;
  services.quiz = &quiz;
  services.clock = &clock;
  services.ticking = false;
  // Not opened with openExam(), which waits for the exam: the state to check here is the one right
  // after showing.
  auto* screen = show(new QuizExamScreen(services, 1, QStringLiteral("Zdravověda")));
  EXPECT_EQ(screen->state(), u"loading");
  EXPECT_FALSE(screen->timerRunning());
  ASSERT_TRUE(waitFor([&] { return screen->state() == u"exam" && screen->timerRunning(); }));
  // Both texts tell the exams apart: set 2's would read "00:09" and three questions.
  EXPECT_EQ(screen->timeLabel()->text(), u"02:00");
  EXPECT_EQ(screen->titleText(), u"Otázka 1 / 2");
}

TEST_F(QuizExamScreenTest, AfterAFailedSubmissionTheClockGoesOnAndARetrySendsTheRealDuration) {
  QuizExamScreen* screen = openExam(examOf(1, 10));
  client.server.scriptNext(Method::Post, kSubmit, ScriptedAnswer{.status = 500, .body = "{}"});
  second(screen, 4);
  // With a single question the first page is also the last, so the submission is at hand at once.
  screen->submitButton()->click();
  ASSERT_TRUE(waitFor([&] { return overlay() != nullptr; }));
  button(overlay(), QStringLiteral("Odeslat"))->click();
  ASSERT_TRUE(waitFor([&] { return !snackBarText().isEmpty(); }));
  EXPECT_EQ(snackBarText(), u"Nepodařilo se odeslat test. Zkus to znovu.");
  EXPECT_EQ(sentDuration(), 4);
  ASSERT_TRUE(waitFor([&] { return screen->state() == u"exam"; }));
  second(screen, 3);
  // 4 + 3 of 10 seconds are gone: the failure neither stopped the clock nor started it anew.
  EXPECT_EQ(screen->timeLabel()->text(), u"00:03");
  // The time still runs out.
  second(screen, 3);
  ASSERT_TRUE(waitFor([&] { return overlay() != nullptr && screen->timeUp(); }));
  button(overlay(), QStringLiteral("Odeslat"))->click();
  ASSERT_TRUE(waitFor([&] { return requests("POST", kSubmit) == 2; }));
  // The newest request carries 4 + 3 + 3 = 10, not the 4 of the failed one.
  EXPECT_EQ(sentDuration(), 10);
}

}  // namespace
