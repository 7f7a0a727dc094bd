// The quiz records read strictly: a required member missing, null or of another kind fails the
// record (and with it the list it is in), options take any text form, and the exam's answers go
// out keyed by question id in the order they were first given.

#include "models/quiz_records.h"

#include <gtest/gtest.h>

#include "support/prague_time_zone.h"

namespace {

// The three builders below return records that read without error. The failure tests spoil one
// member of such a record at a time.
Json quizQuestionJson() {
  return {{"nId", 12},
          {"nPoints", 2},
          {"sText", "Kolik?"},
          {"aOptions", Json::array({Json{{"nId", 3}, {"sText", "tři"}}})}};
}

Json quizSetJson() {
  return {{"nId", 1},
          {"sCode", "c"},
          {"sName", "Sada"},
          {"sType", "exam"},
          {"aConfig", {{"examQuestionCount", 4}, {"timeLimitSec", 600}, {"passRatio", 0.6}}}};
}

// nDurationSec is left out on purpose: it is optional, and later checks rely on its absence.
Json quizAttemptJson() {
  return {
      {"nId", 5},    {"nSetId", 1},    {"sSetName", "Sada"}, {"sMode", "exam"},
      {"nScore", 3}, {"nMaxScore", 5}, {"bPassed", true},    {"dCreated", "2025-07-05T09:05:00"}};
}

// Twenty-four digits, about 1.2e23, lie far above the unsigned 64-bit limit of about 1.8e19, so an
// id reader has to refuse the number.
Json quizBeyond64Bits() { return json::parse("123456789012345678901234").value_or(Json()); }

// Takes the object by value and returns the changed copy, so a builder's result can be altered
// inside one expression. A key that is already there is replaced and a new one is added.
Json quizWith(Json object, const char* key, Json value) {
  object[key] = std::move(value);
  return object;
}

Json quizWithout(Json object, const char* key) {
  object.erase(key);
  return object;
}

}  // namespace

TEST(QuizRecordsTest, ARequiredMemberMissingOrOfAnotherKindFailsTheRecord) {
  // The read is held as a function so that records of different types fit in one table, and so
  // that the exception is thrown inside EXPECT_THROW and not while the table is being built.
  struct Case {
    const char* label;
    std::function<void()> read;
  };
  const std::vector<Case> cases = {
      {"set without aConfig", [] { QuizSet::fromJson(quizWithout(quizSetJson(), "aConfig")); }},
      {"set with aConfig as text",
       [] { QuizSet::fromJson(quizWith(quizSetJson(), "aConfig", "{}")); }},
      {"config with a text ratio",
       [] {
         // The whole aConfig is replaced, so its two other members are given valid values to leave
         // the text ratio as the one fault.
         QuizSet::fromJson(
             quizWith(quizSetJson(), "aConfig",
                      {{"examQuestionCount", 4}, {"timeLimitSec", 60}, {"passRatio", "x"}}));
       }},
      {"set with a numeric name", [] { QuizSet::fromJson(quizWith(quizSetJson(), "sName", 3)); }},
      {"set id beyond 64 bits",
       [] { QuizSet::fromJson(quizWith(quizSetJson(), "nId", quizBeyond64Bits())); }},
      {"question id as text",
       [] { QuizQuestion::fromJson(quizWith(quizQuestionJson(), "nId", "12")); }},
      {"question without options",
       [] { QuizQuestion::fromJson(quizWithout(quizQuestionJson(), "aOptions")); }},
      {"question with a non-object option",
       [] { QuizQuestion::fromJson(quizWith(quizQuestionJson(), "aOptions", Json::array({1}))); }},
      {"attempt with a numeric verdict",
       [] { QuizAttempt::fromJson(quizWith(quizAttemptJson(), "bPassed", 1)); }},
      {"attempt without dCreated",
       [] { QuizAttempt::fromJson(quizWithout(quizAttemptJson(), "dCreated")); }},
      {"topic without count",
       [] {
         QuizTopic::fromJson({{"nId", 1}, {"sName", "t"}});
       }},
      {"exam with questions as object",
       [] {
         // The three numbers are valid, so the failure comes from the questions being an object
         // where a list is needed.
         QuizExam::fromJson({{"aQuestions", Json::object()},
                             {"nMaxScore", 1},
                             {"nPassScore", 1},
                             {"nTimeLimitSec", 1}});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_THROW(c.read(), RecordTypeError);
  }
  // The untouched records must read; otherwise the failures above could come from the builders and
  // would prove nothing. The attempt has no nDurationSec to begin with, so removing it changes
  // nothing.
  EXPECT_NO_THROW(QuizSet::fromJson(quizSetJson()));
  EXPECT_NO_THROW(QuizAttempt::fromJson(quizWithout(quizAttemptJson(), "nDurationSec")));
}

TEST(QuizRecordsTest, OptionalMembersAndOptionTextsReadByTheirRules) {
  const QuizSet plain = QuizSet::fromJson(quizSetJson());
  EXPECT_FALSE(plain.groupTag);
  EXPECT_DOUBLE_EQ(plain.config.passRatio, 0.6);
  EXPECT_EQ(QuizSet::fromJson(quizWith(quizSetJson(), "sGroupTag", "Vedoucí")).groupTag,
            u"Vedoucí");

  // An option's text may be a number, and 7 becomes "7". A set's name is stricter: the number 3
  // fails the record in the test above.
  EXPECT_EQ(QuizOption::fromJson({{"nId", 1}, {"sText", 7}}).text, u"7");
  // A missing text and a null one both read as no text, and neither is an error.
  EXPECT_FALSE(QuizOption::fromJson({{"nId", 1}}).text);
  EXPECT_FALSE(QuizOption::fromJson({{"nId", 1}, {"sText", nullptr}}).text);
  // The verdict on an option is absent from this record, and absent counts as not correct.
  EXPECT_FALSE(QuizOption::fromJson({{"nId", 1}}).isCorrect());
  EXPECT_TRUE(QuizOption::fromJson({{"nId", 1}, {"bCorrect", true}}).isCorrect());
  // Fractional points are cut towards zero, so 2.9 gives 2.
  EXPECT_EQ(QuizQuestion::fromJson(quizWith(quizQuestionJson(), "nPoints", 2.9)).points, 2);

  const QuizResultItem unanswered =
      QuizResultItem::fromJson({{"nQuestionId", 12}, {"nCorrectOptionId", 3}, {"bCorrect", false}});
  // An unanswered question has no chosen option at all, which keeps it apart from a wrong answer
  // such as the 4 below.
  EXPECT_FALSE(unanswered.chosenOptionId);
  const QuizResultItem chosen = QuizResultItem::fromJson(
      {{"nQuestionId", 12}, {"nChosenOptionId", 4}, {"nCorrectOptionId", 3}, {"bCorrect", false}});
  EXPECT_EQ(chosen.chosenOptionId, 4);

  EXPECT_FALSE(QuizAttempt::fromJson(quizAttemptJson()).durationSec);
}

TEST(QuizRecordsTest, AnswersKeepTheOrderOfFirstAnswerAndTakeTheLastChoice) {
  QuizAnswers answers;
  answers.set(12, 3);
  answers.set(40, 1);
  // Question 12 is answered a second time: its choice changes from 3 to 5 while it keeps its place
  // ahead of 40, and the size stays 2.
  answers.set(12, 5);
  EXPECT_EQ(answers.size(), 2);
  EXPECT_EQ(answers.value(12), 5);
  EXPECT_FALSE(answers.value(7));
  // Comparing the dumped text checks the order of the keys too. The question ids become texts
  // because JSON object keys must be texts.
  EXPECT_EQ(json::dump(answers.toJson()), QByteArray(R"({"12":5,"40":1})"));
}

TEST(QuizRecordsTest, AnAttemptTimeShowsInLocalTime) {
  // The expected texts hold for Prague time, so this object has to live until the end of the test.
  const testing_support::PragueTimeZone prague;
  struct Case {
    const char* created;
    const char* shown;
  };
  // The day and month have no leading zero, the hour and minute do, and two spaces stand between
  // date and time. A time without a zone is shown as it is written.
  for (const Case& c : {Case{"2025-07-05T09:05:00", "5.7.2025  09:05"},
                        Case{"2025-03-03T14:07:00", "3.3.2025  14:07"},
                        // A zone designator is an instant: 07:05 UTC is 09:05 in Prague's summer.
                        Case{"2025-07-05T07:05:00Z", "5.7.2025  09:05"},
                        Case{"2025-07-05T07:05:00.250Z", "5.7.2025  09:05"}}) {
    SCOPED_TRACE(c.created);
    const QuizAttempt read =
        QuizAttempt::fromJson(quizWith(quizAttemptJson(), "dCreated", c.created));
    EXPECT_EQ(quizAttemptDateText(read.createdAt()), QString::fromUtf8(c.shown));
  }
  // An unreadable date does not fail the attempt, since dCreated is only required to be there as a
  // text. The fault shows later as an empty date text.
  EXPECT_EQ(
      quizAttemptDateText(
          QuizAttempt::fromJson(quizWith(quizAttemptJson(), "dCreated", "včera")).createdAt()),
      QString());
}
