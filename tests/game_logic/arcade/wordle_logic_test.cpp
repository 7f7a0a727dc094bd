// Wordle as a value: the marking of guesses with folded letters, the end and the score, the state
// text read back with damaged texts refused, and the built-in word of the day, checked against
// Python's own Unicode tables and time zone rules.

#include "game_logic/arcade/wordle/wordle_logic.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>

#include "data/word_lists.h"
#include "support/prague_time_zone.h"
#include "support/python_json.h"

namespace {

using State = WordleLetterState;
constexpr State C = State::correct;
constexpr State P = State::present;
constexpr State A = State::absent;

// Plays whole guesses through the same calls as typing. A refused guess is reported with its word
// but does not stop the helper, so a test that goes on after it may show further failures.
WordleGame played(const QString& target, const QStringList& guesses, bool daily = false) {
  WordleGame game(daily, target);
  for (const QString& guess : guesses) {
    for (const QChar letter : guess) game.addLetter(letter);
    EXPECT_EQ(game.submitGuess(), std::nullopt) << guess.toStdString();
  }
  return game;
}

// Exact places are marked first and use up their letters; the rest then take what is left. For
// BABKA against HOUBA the last A is correct, so the earlier A is absent, and the first B takes the
// only B, which leaves the second one absent.
TEST(WordleLogicTest, MarksRightPlacesFirstThenTheLeftmostUnusedLetter) {
  struct Case {
    const char* target;
    const char* guess;
    QList<State> states;
  };
  for (const Case& c :
       {Case{"BALON", "BALET", {C, C, C, A, A}}, Case{"HOUBA", "BABKA", {P, A, A, A, C}},
        Case{"LÁSKA", "LASKA", {C, C, C, C, C}}, Case{"láska", "LASKA", {C, C, C, C, C}},
        Case{"ZELVA", "ŽELVA", {C, C, C, C, C}}, Case{"ABBEY", "BBBBB", {A, C, C, A, A}}}) {
    SCOPED_TRACE(c.guess);
    // The guess comes first and the target second. Both are strings, so swapping them would
    // compile and mark the wrong word.
    EXPECT_EQ(WordleGame::evaluate(QString::fromUtf8(c.guess), QString::fromUtf8(c.target)),
              c.states);
  }
  const WordleGame won = played(QStringLiteral("LÁSKA"), {QStringLiteral("LASKA")});
  EXPECT_TRUE(won.isWon());
  // A win on the first guess is worth (7 − 1) × 100.
  EXPECT_EQ(won.computeScore(), 600);
}

TEST(WordleLogicTest, FoldingAgreesWithUnicodeDecompositionBeyondTheTwoStrokedLetters) {
  // The table's forms, the two stroked letters aside: Unicode gives them no base letter.
  const QString forms = QStringLiteral(
      "ÁÀÂÄÃÅĀĂĄČĆĈĊĎÉÈÊËĚĒĔĖĘÍÌÎÏĪĬĮĹĽĻŃŇÑŅÓÒÔÖÕŌŎŐŘŔŖŠŚŜŞŤŢ"
      "ÚŮÙÛÜŨŪŬŰŲÝỲŶŸŽŹŻ");
  // NFD splits each letter into its base and combining marks, and dropping the marks leaves the
  // base letter. The script finds the input JSON under the name pairs, so pairs[0] is the whole
  // string of forms.
  const QString python = testing_support::runPythonOverJson(
      QJsonDocument(QJsonArray{forms}).toJson(),
      QStringLiteral("import unicodedata\n"
                     "print(''.join(''.join(ch for ch in unicodedata.normalize('NFD', c) "
                     "if not unicodedata.combining(ch)) for c in pairs[0]))"));
  QString ours;
  for (const QChar form : forms) ours += WordleGame::baseLetter(form);
  EXPECT_EQ(ours, python);
  // Lower case folds as its capital; the stroked letters by the table; others stay upper-cased.
  EXPECT_EQ(WordleGame::baseWord(QStringLiteral("žluťoučký")), QStringLiteral("ZLUTOUCKY"));
  // The first letter is Ð (U+00D0), which folds to D. The third becomes Đ (U+0110), which looks
  // the same but is another character and stays. ß also stays one character instead of becoming
  // SS, so folding keeps the length of a word.
  EXPECT_EQ(WordleGame::baseWord(QStringLiteral("ÐŁđ-ß")), QStringLiteral("DLĐ-ß"));
}

TEST(WordleLogicTest, SixWrongGuessesLoseAndAFinishedGameTakesNothing) {
  WordleGame game =
      played(QStringLiteral("BALON"),
             {QStringLiteral("HOUBA"), QStringLiteral("BABKA"), QStringLiteral("KOTEL"),
              QStringLiteral("LEDEN"), QStringLiteral("MOTOR"), QStringLiteral("RADAR")});
  EXPECT_TRUE(game.isLost());
  EXPECT_EQ(game.computeScore(), 0);
  // After the sixth guess typing is ignored, so the input stays empty and submitting it gets the
  // message about the length.
  game.addLetter(u'A');
  EXPECT_EQ(game.currentInput(), QString());
  EXPECT_EQ(game.submitGuess(), QStringLiteral("Slovo musí mít 5 písmen"));
  EXPECT_EQ(game.guesses().size(), 6);

  WordleGame typing(false, QStringLiteral("BALON"));
  // Deleting from an empty input must do nothing.
  typing.deleteLetter();
  // Letters are upper-cased as they are typed, and those after the fifth are dropped, here e and
  // k.
  for (const QChar letter : QStringLiteral("balonek")) typing.addLetter(letter);
  EXPECT_EQ(typing.currentInput(), QStringLiteral("BALON"));
  typing.deleteLetter();
  // One deletion leaves BALO, four letters. The refusal must not use up one of the six guesses.
  EXPECT_EQ(typing.submitGuess(), QStringLiteral("Slovo musí mít 5 písmen"));
  EXPECT_TRUE(typing.guesses().isEmpty());

  for (const int guesses : {1, 3, 6}) {
    // For a win on the first guess the list starts empty. For the others KOTEL is repeated, which
    // the game accepts: a guess may be entered more than once.
    QStringList list(guesses - 1, QStringLiteral("KOTEL"));
    list << QStringLiteral("BALON");
    EXPECT_EQ(played(QStringLiteral("BALON"), list).computeScore(), (7 - guesses) * 100);
  }
}

// Against BALON, NOTES marks N and O as present. In KOLON the first O is absent because the fourth
// place takes the only O, and the later absent mark must not lower the key again.
TEST(WordleLogicTest, KeyColoursTakeTheBestStateALetterReached) {
  const WordleGame game =
      played(QStringLiteral("BALON"), {QStringLiteral("NOTES"), QStringLiteral("KOLON")});
  EXPECT_EQ(game.letterState(u'N'), C);  // present first, then correct
  EXPECT_EQ(game.letterState(u'O'), C);  // present, absent and correct in one guess
  EXPECT_EQ(game.letterState(u'T'), A);
  // NOTES contained E, so the key is absent and not unknown, which shows that the question is
  // folded like the guesses.
  EXPECT_EQ(game.letterState(u'é'), A);  // folded to E
  // B is in the target but was never guessed, so its key must not give it away.
  EXPECT_EQ(game.letterState(u'B'), State::unknown);
}

TEST(WordleLogicTest, StateTextReadsBackAndDamagedTextsAreRefused) {
  WordleGame game =
      played(QStringLiteral("láska"),
             {QStringLiteral("HOUBA"), QStringLiteral("BABKA"), QStringLiteral("KOTEL")}, true);
  game.addLetter(u'L');
  game.addLetter(u'A');
  // Comparing the whole text fixes the key order, the numbers 1 absent, 2 present and 3 correct,
  // and the target kept as it was given, in lower case with its accent. For KOTEL against láska, K
  // and L are present elsewhere, hence 2,1,1,1,2.
  EXPECT_EQ(
      game.toJson(),
      QStringLiteral(
          R"({"targetWord":"láska","isDaily":true,"guesses":[{"word":"HOUBA","states":[1,1,1,1,3]},)"
          R"({"word":"BABKA","states":[1,3,1,3,3]},{"word":"KOTEL","states":[2,1,1,1,2]}],)"
          R"("currentInput":"LA"})"));
  EXPECT_EQ(WordleGame::fromJson(game.toJson()), game);

  const QString guess = QStringLiteral(R"({"word":"HOUBA","states":[1,1,1,1,3]})");
  // Six guesses are the most a game can hold. This piece is used twice: with one guess more it
  // must be refused, and alone it must be accepted at the end of the test.
  const QString six = QStringList(6, guess).join(u',');
  for (
      const QString& damaged : {
          // After this text the cases are valid JSON with one thing wrong each: no target, a
          // number for isDaily, a mark above 3, four marks for five letters, a guess of six
          // letters, a seventh guess, an input of six letters and a short target.
          QStringLiteral("not json"),
          QStringLiteral(R"({"isDaily":true,"guesses":[],"currentInput":""})"),
          QStringLiteral(R"({"targetWord":"LASKA","isDaily":1,"guesses":[],"currentInput":""})"),
          QStringLiteral(
              R"({"targetWord":"LASKY","isDaily":true,"guesses":[{"word":"HOUBA","states":[1,1,1,1,4]}],"currentInput":""})"),
          QStringLiteral(
              R"({"targetWord":"LASKY","isDaily":true,"guesses":[{"word":"HOUBA","states":[1,1,1,1]}],"currentInput":""})"),
          QStringLiteral(
              R"({"targetWord":"LASKY","isDaily":true,"guesses":[{"word":"HOUBAX","states":[1,1,1,1,1]}],"currentInput":""})"),
          QStringLiteral(R"({"targetWord":"LASKY","isDaily":true,"guesses":[)") + six + u',' +
              guess + QStringLiteral(R"(],"currentInput":""})"),
          QStringLiteral(
              R"({"targetWord":"LASKY","isDaily":true,"guesses":[],"currentInput":"ABCDEF"})"),
          // A target of another length would be read past its end.
          QStringLiteral(R"({"targetWord":"LES","isDaily":true,"guesses":[],"currentInput":""})"),
      }) {
    SCOPED_TRACE(damaged.toStdString());
    EXPECT_THROW(WordleGame::fromJson(damaged), ArcadeRestoreError);
  }
  // The stored marks are taken as they are and not worked out again: against LASKY the A of HOUBA
  // would be 2, present, yet the text with 3 is accepted.
  EXPECT_NO_THROW(
      WordleGame::fromJson(QStringLiteral(R"({"targetWord":"LASKY","isDaily":false,"guesses":[)") +
                           six + QStringLiteral(R"(],"currentInput":""})")));
}

TEST(WordleLogicTest, PlayableTargetsFoldToFiveLettersAToZ) {
  for (const auto& [word, playable] :
       std::initializer_list<std::pair<const char*, bool>>{{"BALON", true},
                                                           {"láska", true},
                                                           {"žluťá", true},
                                                           {"LES", false},
                                                           {"BALONY", false},
                                                           {"BAL N", false},
                                                           {"ÖKÖ12", false},
                                                           {"", false}}) {
    // Folding comes before the check, so žluťá counts as ZLUTA. BAL N and ÖKÖ12 do have five
    // characters but fail on the space and the digits.
    EXPECT_EQ(WordleGame::isPlayableTarget(QString::fromUtf8(word)), playable) << word;
  }
}

TEST(WordleWordsTest, TheListIsFixedAndTheDailyWordCountsWhole24HourPeriods) {
  const QStringList& words = wordleWords();
  // The daily index is taken modulo 376, so adding or removing a word would change the word of
  // many days. The check is fatal because the indexes used below reach up to 375.
  ASSERT_EQ(words.size(), 376);
  EXPECT_EQ(QSet<QString>(words.begin(), words.end()).size(), 376);
  const QRegularExpression five(QStringLiteral("^[A-Z]{5}$"));
  for (const QString& word : words) EXPECT_TRUE(five.match(word).hasMatch()) << word.toStdString();

  // The moments carry no offset, so QDateTime reads them as local time. The zone has to be Prague
  // before the first one is parsed.
  testing_support::PragueTimeZone prague;
  struct Moment {
    const char* local;  // Prague wall time
    const char* word;   // when the example names it
  };
  // 2025-01-11 is day 376, since 2024 has 366 days and ten more follow, so the list starts again
  // at index 0 with ABCES. 2024-03-15 is day 31 + 29 + 14 = 74.
  const Moment moments[] = {
      {"2024-01-01T00:00:00", "ABCES"},
      {"2024-01-01T23:59:59", "ABCES"},
      {"2024-01-02T00:00:00", "ALBUM"},
      {"2025-01-11T12:00:00", "ABCES"},
      {"2024-03-15T08:00:00", "FARMA"},
      {"2024-03-15T23:30:00", "FARMA"},
      // Summer time: the first hour after midnight is still the day before.
      {"2024-06-10T00:30:00", nullptr},
      {"2024-06-10T01:30:00", nullptr},
      {"2024-10-28T00:30:00", nullptr},
      // The last 24 hours of 2023 count as day 0, the hours before them as day 1.
      {"2023-12-31T00:00:01", "ABCES"},
      {"2023-12-31T23:00:00", "ABCES"},
      {"2023-12-30T23:59:00", "ALBUM"},
      {"2022-06-01T12:00:00", nullptr},
  };
  QJsonArray input;
  for (const Moment& m : moments) input.append(QString::fromLatin1(m.local));
  // The script subtracts in UTC, so the hour lost to summer time counts. 2024-06-10T00:30 is 160
  // days and 23.5 hours after the start and gives index 160; an hour later it is 161. int() cuts
  // towards zero and abs() mirrors the days before 2024, so 24 hours and 1 minute before the start
  // gives 1.
  const QString python = testing_support::runPythonOverJson(
      QJsonDocument(input).toJson(),
      QStringLiteral("from datetime import datetime, timezone\nfrom zoneinfo import ZoneInfo\n"
                     "z=ZoneInfo('Europe/Prague')\n"
                     "s=datetime(2024,1,1,tzinfo=z).astimezone(timezone.utc)\n"
                     "out=[]\n"
                     "for t in pairs:\n"
                     "  d=datetime.fromisoformat(t).replace(tzinfo=z).astimezone(timezone.utc)-s\n"
                     "  us=(d.days*86400+d.seconds)*1000000+d.microseconds\n"
                     "  out.append(str(abs(int(us/86400000000)) % 376))\n"
                     "print(' '.join(out))"));
  const QStringList indexes = python.split(u' ');
  // The loop uses the same index for both lists, so a missing answer has to stop the test here.
  ASSERT_EQ(indexes.size(), qsizetype(std::size(moments)));
  for (qsizetype i = 0; i < indexes.size(); ++i) {
    const Moment& m = moments[i];
    SCOPED_TRACE(m.local);
    const QDateTime local = QDateTime::fromString(QString::fromLatin1(m.local), Qt::ISODate);
    const QString word = wordleDailyWord(local);
    EXPECT_EQ(word, words.at(indexes[i].toInt()));
    // Moments without a word are checked against Python's index alone.
    if (m.word) {
      EXPECT_EQ(word, QString::fromLatin1(m.word));
    }
  }
  EXPECT_EQ(
      wordleDailyWord(QDateTime::fromString(QStringLiteral("2024-06-10T00:30:00"), Qt::ISODate)),
      wordleDailyWord(QDateTime::fromString(QStringLiteral("2024-06-09T12:00:00"), Qt::ISODate)));
}

}  // namespace
