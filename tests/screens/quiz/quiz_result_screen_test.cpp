// The result as the server sent it, the review's tiles by chosen and correct option, a question
// the result has no item for, and each question's own media: only "video" plays, and a player
// that cannot prepare shows the video-off box.

#include "screens/quiz/quiz_result_screen.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTimer>

#include "screens/quiz/quiz_screen_env.h"
#include "support/painted_area.h"
#include "widgets/common/theme.h"
#include "widgets/quiz/quiz_media_widget.h"
#include "widgets/quiz/quiz_views.h"

namespace {

using namespace quiz_test;
using Look = QuizOptionTile::Look;

// A player that never prepares: it reports a failure right after it is given its source.
class RefusingPlayback : public MediaPlayback {
 public:
  // Keeps the callbacks it is handed; of them only `failed` is ever called.
  explicit RefusingPlayback(Events events) : _events(std::move(events)) {}
  bool isAvailable() const override { return true; }
  void setSource(const QUrl&) override {
    auto failed = _events.failed;
    // Reported from the event loop, after setSource() has returned, so the caller is not called
    // back in the middle of its own setup. The callback is copied into the lambda, which therefore
    // does not touch the player and may run even after the player is gone.
    QTimer::singleShot(0, [failed] {
      if (failed) failed(true, QStringLiteral("no decoder"));
    });
  }
  void setSourceDevice(QIODevice*, const QUrl&) override {}
  void play() override {}
  void pause() override {}
  void stop() override {}
  void setPosition(qint64) override {}
  // Loop and mute are only recorded, for the test to read what the widget asked of its player.
  void setLoop(bool loop) override { looped = loop; }
  void setMuted(bool muted) override { this->muted = muted; }
  bool isPlaying() const override { return false; }
  qint64 position() const override { return 0; }
  qint64 duration() const override { return 0; }
  bool looped = false;
  bool muted = false;

 private:
  Events _events;
};

// The totals and the limit are fixed and do not follow the number of questions. An empty list
// gives an exam without questions, enough for the tests that look only at the verdict.
QuizExam examWith(std::initializer_list<Json> questions) {
  Json list = Json::array();
  for (const Json& q : questions) list.push_back(q);
  return QuizExam::fromJson(
      {{"aQuestions", list}, {"nMaxScore", 3}, {"nPassScore", 2}, {"nTimeLimitSec", 60}});
}

// The verdict and the score are set independently, against a fixed maximum of 10 and threshold of
// 9, so a test can make them contradict each other.
QuizResult resultWith(bool passed, qint64 score, std::initializer_list<Json> items) {
  Json list = Json::array();
  for (const Json& item : items) list.push_back(item);
  return QuizResult::fromJson({{"nAttemptId", 1},
                               {"nScore", score},
                               {"nMaxScore", 10},
                               {"nPassScore", 9},
                               {"bPassed", passed},
                               {"aResults", list}});
}

// An unanswered question has no "nChosenOptionId" field at all, rather than a null one. An empty
// optional never equals a value, so its "bCorrect" comes out false.
Json item(qint64 question, std::optional<qint64> chosen, qint64 correct) {
  Json row = {{"nQuestionId", question}};
  if (chosen) row["nChosenOptionId"] = *chosen;
  row["nCorrectOptionId"] = correct;
  row["bCorrect"] = chosen == correct;
  return row;
}

// A null `type` leaves the media type out while the address stays. The question is taken by value,
// so the caller's own is not changed.
Json withMedia(Json q, const char* type, const char* url) {
  if (type) q["sMediaType"] = type;
  q["sMediaUrl"] = url;
  return q;
}

// Every video in these tests gets a RefusingPlayback, so no real player or decoder is needed.
class QuizResultScreenTest : public QuizScreenTest {
 protected:
  // The factory has to be in place before a review is shown, as the media widget takes its player
  // from it.
  void SetUp() override {
    QuizScreenTest::SetUp();
    QuizMediaWidget::setPlaybackFactoryForTests([](MediaPlayback::Events events) {
      return std::make_unique<RefusingPlayback>(std::move(events));
    });
  }
  // The window is closed first, while the factory still stands. The factory belongs to the class
  // and not to one widget, so left in place it would carry over into later tests of the same
  // program.
  void TearDown() override {
    QuizScreenTest::TearDown();
    QuizMediaWidget::setPlaybackFactoryForTests({});
  }
  // The looks in the order of the tiles, to compare a whole question at once.
  std::vector<Look> looks(QuizReviewScreen* review) {
    std::vector<Look> out;
    for (QuizOptionTile* tile : review->optionTiles()) out.push_back(tile->look());
    return out;
  }
};

TEST_F(QuizResultScreenTest, TheVerdictAndNumbersAreTheServersWhateverTheyAdd) {
  AppLocalizations::setLocale(QStringLiteral("en"));
  // One point against a threshold of 9, yet passed: a screen that worked out the verdict itself
  // would say the opposite.
  auto* passed = show(new QuizResultScreen(resultWith(true, 1, {}), examWith({})));
  EXPECT_EQ(passed->verdictText(), u"Passed! 🎉");
  EXPECT_EQ(passed->verdictIcon(), u"check_circle_outline");
  EXPECT_EQ(labelText(passed, "quizScore"), u"1 / 10 points");
  EXPECT_EQ(labelText(passed, "quizThreshold"), u"Pass threshold: 9 points");
  // The reverse: all 10 points, yet failed.
  auto* failed = show(new QuizResultScreen(resultWith(false, 10, {}), examWith({})));
  EXPECT_EQ(failed->verdictText(), u"Failed");
  EXPECT_EQ(failed->verdictIcon(), u"cancel");
}

TEST_F(QuizResultScreenTest, TheVerdictIsPaintedGreenOrRed) {
  Theme::instance().setMode(ThemeMode::light);
  const ColorScheme& colors = Theme::instance().colors();
  for (const bool pass : {true, false}) {
    SCOPED_TRACE(pass);
    auto* screen = show(new QuizResultScreen(resultWith(pass, 1, {}), examWith({})));
    auto* verdict = screen->findChild<QLabel*>(QStringLiteral("quizVerdict"));
    ASSERT_NE(verdict, nullptr);
    // The words in the verdict's colour, from their first letter on (the emoji has its own).
    const QRect words =
        testing_support::paintedArea(verdict, pass ? colors.green700 : colors.red700);
    EXPECT_GE(words.height(), 8);
    // At least as wide as "Prošel" in the label's own font, so a coloured speck or a single letter
    // is not enough. The same measure serves both verdicts.
    EXPECT_GE(words.width(), verdict->fontMetrics().horizontalAdvance(QStringLiteral("Prošel")));
  }
}

TEST_F(QuizResultScreenTest, ReviewTilesFollowTheChosenAndTheCorrectOption) {
  // Right; wrong; unanswered; and one the result has no item for.
  const QuizExam exam = examWith({question(1), question(2), question(3), question(4)});
  // Question 1 chose 11, the right one; question 2 chose 22 where 23 is right; question 3 chose
  // nothing and 31 is right; question 4 has no item.
  const QuizResult result =
      resultWith(false, 1, {item(1, 11, 11), item(2, 22, 23), item(3, std::nullopt, 31)});
  auto* review = show(new QuizReviewScreen(result, exam));
  struct Case {
    const char* title;
    std::vector<Look> looks;
    const char* mark;
  };
  // Each row gives the looks of options 1 to 3. An unanswered question still shows its right
  // option, but has the mark of a wrong one. Without an item no option is coloured, as the right
  // one is not known, and the mark is again "cancel".
  const std::vector<Case> cases = {
      {"1 / 4", {Look::chosenCorrect, Look::plain, Look::plain}, "check_circle"},
      {"2 / 4", {Look::plain, Look::chosenWrong, Look::correctNotChosen}, "cancel"},
      {"3 / 4", {Look::correctNotChosen, Look::plain, Look::plain}, "cancel"},
      {"4 / 4", {Look::plain, Look::plain, Look::plain}, "cancel"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].title);
    EXPECT_EQ(review->titleText(), QString::fromUtf8(cases[i].title));
    EXPECT_EQ(looks(review), cases[i].looks);
    EXPECT_EQ(review->verdictIcon(), QString::fromUtf8(cases[i].mark));
    // Back is missing only on the first question and forward only on the last, where the close
    // button appears.
    EXPECT_EQ(review->backButton()->isVisible(), i > 0);
    EXPECT_EQ(review->forwardButton()->isVisible(), i < 3);
    EXPECT_EQ(review->closeButton()->isVisible(), i == 3);
    // No click on the last question, whose forward button is hidden; the loop ends there.
    if (i < 3) review->forwardButton()->click();
  }
  // The weak green of the review and its outline mark; the chosen fills at 15 %.
  review->setCurrentIndex(1);
  // Index 1 is question 2: tiles[1] is option 22, chosen and wrong, and tiles[2] is option 23,
  // right but not chosen.
  const QList<QuizOptionTile*> tiles = review->optionTiles();
  const ColorScheme& colors = Theme::instance().colors();
  EXPECT_EQ(tiles[2]->fillColor(), Theme::withOpacity(colors.green700, 0.08));
  EXPECT_EQ(tiles[2]->markIcon(), u"check_circle_outline");
  EXPECT_EQ(tiles[1]->fillColor(), Theme::withOpacity(colors.red700, 0.15));
  EXPECT_EQ(tiles[1]->borderColor(), colors.red700);
  EXPECT_EQ(review->currentItem().correctOptionId, 23);
  review->setCurrentIndex(3);
  EXPECT_FALSE(review->currentItem().chosenOptionId);
  // -1 stands for a right option that is not known. No option here has that id, so no tile can
  // match it.
  EXPECT_EQ(review->currentItem().correctOptionId, -1);
}

TEST_F(QuizResultScreenTest, EachQuestionShowsItsOwnMediaAndOnlyVideoPlays) {
  // The type is compared exactly: "Video" with a capital does not play, and neither does a
  // question without a type, though both still show a media widget with their address. Videos and
  // images alternate, so media left over from the question before would show up as a wrong address
  // or kind.
  const QuizExam exam = examWith({withMedia(question(1), "video", "http://127.0.0.1:1/a.mp4"),
                                  withMedia(question(2), "image", "http://127.0.0.1:1/b.png"),
                                  withMedia(question(3), "video", "http://127.0.0.1:1/c.mp4"),
                                  withMedia(question(4), "Video", "http://127.0.0.1:1/d.mp4"),
                                  withMedia(question(5), nullptr, "http://127.0.0.1:1/e.png")});
  auto* review = show(new QuizReviewScreen(resultWith(false, 0, {}), exam));
  const std::vector<std::pair<const char*, bool>> expected = {{"http://127.0.0.1:1/a.mp4", true},
                                                              {"http://127.0.0.1:1/b.png", false},
                                                              {"http://127.0.0.1:1/c.mp4", true},
                                                              {"http://127.0.0.1:1/d.mp4", false},
                                                              {"http://127.0.0.1:1/e.png", false}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].first);
    review->setCurrentIndex(static_cast<int>(i));
    // Asked for anew after each change of question; a pointer kept from the previous round might
    // no longer be the one on show.
    QuizMediaWidget* media = review->media();
    ASSERT_NE(media, nullptr);
    EXPECT_EQ(media->url(), QString::fromLatin1(expected[i].first));
    EXPECT_EQ(media->isVideo(), expected[i].second);
    if (expected[i].second) {
      // The cast holds only because the factory set in SetUp() makes every player a
      // RefusingPlayback.
      auto* player = static_cast<RefusingPlayback*>(media->player());
      ASSERT_NE(player, nullptr);
      // Looping and muting are asked for although this player never gets to play.
      EXPECT_TRUE(player->looped);
      EXPECT_TRUE(player->muted);
      // A player that cannot prepare: the video-off box, not a spinner.
      ASSERT_TRUE(waitFor([&] { return media->shown() == u"video-off"; }));
    } else {
      // An image gets no player at all, not just an idle one.
      EXPECT_EQ(media->player(), nullptr);
    }
  }
}

}  // namespace
