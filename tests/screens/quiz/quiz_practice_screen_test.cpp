// The practice over the real holder and the stand-in server: only the first choice counts, the
// summary's count, "Restart" back at the first question, a topic without questions, and no
// question of an earlier topic on the first frame.

#include "screens/quiz/quiz_practice_screen.h"

#include <gtest/gtest.h>

#include "screens/quiz/quiz_screen_env.h"
#include "widgets/common/dialogs.h"
#include "widgets/quiz/quiz_views.h"

namespace {

using namespace quiz_test;

const QString kTopic = QStringLiteral("/api/v2/quiz/topic/77");

class QuizPracticeScreenTest : public QuizScreenTest {
 protected:
  QuizPracticeScreen* openPractice(qint64 topicId = 77) {
    QuizPracticeScreen::Services services;
    services.quiz = &quiz;
    return show(new QuizPracticeScreen(services, topicId, QStringLiteral("Obvazy")));
  }
  // Clicks the option tile `index` of the question on show.
  void tap(QuizPracticeScreen* screen, int index) {
    QuizOptionTile* tile = screen->optionTiles().value(index);
    ASSERT_NE(tile, nullptr);
    QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
  }
};

TEST_F(QuizPracticeScreenTest, OnlyTheFirstChoiceCountsAndRestartBeginsAgain) {
  Json questions = Json::array();
  for (int i = 1; i <= 5; ++i) questions.push_back(question(i));
  client.server.scriptNext(Method::Get, kTopic, ok(questions));
  AppLocalizations::setLocale(QStringLiteral("en"));
  QuizPracticeScreen* screen = openPractice();
  ASSERT_TRUE(waitFor([&] { return screen->state() == u"practice"; }));
  EXPECT_FALSE(screen->showsExplanation());
  // Right, then a second tap on a wrong one: the first stands.
  tap(screen, 0);
  tap(screen, 1);
  EXPECT_EQ(screen->correctCount(), 1);
  EXPECT_EQ(screen->optionTiles()[0]->look(), QuizOptionTile::Look::chosenCorrect);
  EXPECT_EQ(screen->optionTiles()[1]->look(), QuizOptionTile::Look::plain);
  EXPECT_TRUE(screen->showsExplanation());
  // Wrong first (the right one then shows green at 10 %), then right: the second does not count.
  const std::vector<int> firstChoices = {1, 0, 0, 2};
  for (std::size_t i = 0; i < firstChoices.size(); ++i) {
    ASSERT_TRUE(screen->nextButton()->isVisible());
    screen->nextButton()->click();
    ASSERT_EQ(screen->currentIndex(), int(i) + 1);
    tap(screen, firstChoices[i]);
    tap(screen, 0);
  }
  EXPECT_EQ(screen->correctCount(), 3);
  EXPECT_EQ(screen->nextButton()->text(), u"Finish");
  screen->nextButton()->click();
  ASSERT_TRUE(waitFor([&] { return overlay() != nullptr; }));
  auto* dialog = qobject_cast<DialogOverlay*>(overlay());
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->title(), u"Practice complete");
  const QList<QLabel*> labels = dialog->findChildren<QLabel*>();
  EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](QLabel* l) {
    return l->text() == u"You answered 3 out of 5 questions correctly.";
  }));
  button(dialog, QStringLiteral("Restart"))->click();
  ASSERT_TRUE(waitFor([&] { return overlay() == nullptr && screen->currentIndex() == 0; }));
  EXPECT_EQ(screen->correctCount(), 0);
  EXPECT_FALSE(screen->answered());
  EXPECT_DOUBLE_EQ(screen->progress(), 0.2);
  EXPECT_EQ(screen->positionText(), u"1 / 5");
  EXPECT_EQ(requests("GET", kTopic), 1);
}

TEST_F(QuizPracticeScreenTest, ATopicWithoutQuestionsSaysSoAndOffersTryAgain) {
  client.server.scriptNext(Method::Get, kTopic, ok(Json::array()));
  QuizPracticeScreen* screen = openPractice();
  ASSERT_TRUE(waitFor([&] { return screen->state() == u"message"; }));
  EXPECT_EQ(screen->message(), u"Žádné okruhy");
  ASSERT_NE(button(screen, QStringLiteral("Zkusit znovu")), nullptr);
}

TEST_F(QuizPracticeScreenTest, NoQuestionOfTheTopicPractisedBeforeIsShown) {
  testing_support::runTask(quiz.loadPracticeQuestions(21));
  ASSERT_FALSE(quiz.practiceQuestions().isEmpty());
  const QString before = quiz.practiceQuestions()[0].text;
  client.server.holdAnswers(QStringLiteral("/api/v2/quiz/topic/11"));
  QuizPracticeScreen* screen = openPractice(11);
  EXPECT_EQ(screen->state(), u"loading");
  EXPECT_NE(screen->questionText(), before);
  ASSERT_TRUE(waitFor([&] { return client.server.heldCount() == 1; }));
  EXPECT_EQ(screen->state(), u"loading");
  client.server.releaseHeld();
  ASSERT_TRUE(waitFor([&] { return screen->state() == u"practice"; }));
  EXPECT_EQ(screen->questionText(), quiz.practiceQuestions()[0].text);
  EXPECT_NE(screen->questionText(), before);
}

}  // namespace
