/*
 * Checks the editing of a diary event: validating its note and points, turning points into text,
 * and managing which campers belong to it. The person tests share a sheet built from the event's
 * persons and the full camper list. They add, remove and edit on it, then read the outcome from
 * result(), which reports added ids, removed ids and points separately. Points typed in the event
 * form are range-checked, whereas those on the person sheet are not.
 */
#include "services/diary/event_changes.h"

#include <gtest/gtest.h>

#include "utils/number_formatter.h"

namespace event_changes_test {

// An empty text is reported first, then one that is not a finite number, and the range comes last.
// So "1e999", which overflows a double, is an invalid number and not a range error. The value may
// use a comma or a point and have spaces around it.
TEST(EventEditChecks, PointsAreCheckedInOrderAndOnlyFiniteNumbersCount) {
  struct Case {
    const char* text;
    // No error means the text is accepted and must give the value beside it.
    std::optional<const char*> error;
    double value;
  };
  const Case cases[] = {
      {"12,5", std::nullopt, 12.5},
      {"  7 ", std::nullopt, 7},
      {"3.333", std::nullopt, 3.333},
      {"-50", std::nullopt, -50},
      {"", "Body jsou povinné", 0},
      {"   ", "Body jsou povinné", 0},
      {"abc", "Neplatné číslo", 0},
      {"nan", "Neplatné číslo", 0},
      {"inf", "Neplatné číslo", 0},
      {"-infinity", "Neplatné číslo", 0},
      {"1e999", "Neplatné číslo", 0},
      {"50.5", "Body musí být mezi -50 a 50", 0},
      {"-51", "Body musí být mezi -50 a 50", 0},
  };
  for (const Case& c : cases) {
    const std::optional<QString> error = eventPointsError(QString::fromUtf8(c.text));
    if (c.error) {
      EXPECT_EQ(error, QString::fromUtf8(*c.error)) << c.text;
      // Bad points refuse the whole edit even though the note is valid.
      EXPECT_FALSE(buildEventEditResult(QStringLiteral("n"), QString::fromUtf8(c.text))) << c.text;
    } else {
      EXPECT_EQ(error, std::nullopt) << c.text;
      const auto result = buildEventEditResult(QStringLiteral(" note "), QString::fromUtf8(c.text));
      ASSERT_TRUE(result) << c.text;
      // Compared exactly, so 3.333 must not be cut to the two decimals used for the start text.
      EXPECT_EQ(result->points, c.value) << c.text;  // unrounded
      EXPECT_EQ(result->note, QStringLiteral("note"));
    }
  }
}

TEST(EventEditChecks, ABlankNoteIsRefusedAndPointsStartWithTwoDecimals) {
  EXPECT_EQ(eventNoteError(QStringLiteral("   ")), QStringLiteral("Poznámka je povinná"));
  EXPECT_EQ(eventNoteError(QStringLiteral("x")), std::nullopt);
  EXPECT_FALSE(buildEventEditResult(QStringLiteral(" "), QStringLiteral("5")));
  EXPECT_EQ(eventEditPointsText(5), QStringLiteral("5.00"));
  EXPECT_EQ(eventEditPointsText(-2.5), QStringLiteral("-2.50"));
}

// Start texts as Node's String(x) writes the numbers, with ".0" after a whole number.
TEST(EventPersonPointsText, IsTheShortestRoundTripText) {
  // Each text has just enough digits to read back as the same double, hence the 17 digits for 0.1
  // + 0.2. Small values stay plain at 0.000001 and switch to an exponent by 1.5e-7. Large ones
  // have switched by 1e21, where no ".0" is added.
  const std::pair<double, const char*> cases[] = {
      {5, "5.0"},
      {2.5, "2.5"},
      {-0.1, "-0.1"},
      {0.1 + 0.2, "0.30000000000000004"},
      {3.333, "3.333"},
      {1.0 / 3, "0.3333333333333333"},
      {-50, "-50.0"},
      {100, "100.0"},
      {0.000001, "0.000001"},
      {1.5e-7, "1.5e-7"},
      {1e21, "1e+21"},
  };
  for (const auto& [value, text] : cases) {
    EXPECT_EQ(shortestDoubleText(value), QString::fromUtf8(text)) << text;
  }
}

// An empty name leaves sName untouched, which lets a test make a person whose name has to come
// from the camper list.
EventPerson person(qint64 id, bool primary, std::optional<double> points = std::nullopt,
                   const char* name = "") {
  EventPerson p;
  p.personId = id;
  p.bPrimary = primary;
  p.points = points;
  if (*name) p.sName = QString::fromUtf8(name);
  return p;
}

Camper camper(qint64 id, const char* name, const char* surname, const char* nickname = "") {
  Camper c;
  c.nId = id;
  c.sName = QString::fromUtf8(name);
  c.sSurname = QString::fromUtf8(surname);
  c.sNickname = QString::fromUtf8(nickname);
  return c;
}

// Campers 1 to 3 are assigned, with 1 as the primary person, and 4 and 5 are free to add. Each
// test works on its own new sheet, so edits do not carry over.
class EventPersonManagementTest : public ::testing::Test {
 protected:
  EventPersonManagement sheet{
      {person(1, true, 5, "Ada"), person(2, false, 2.5), person(3, false)},
      {camper(1, "Ada", "A"), camper(2, "Bob", "B"), camper(3, "Cyril", "C"),
       camper(4, "Dana", "Dvořáková", "Dája"), camper(5, "Eva", "E")}};
};

TEST_F(EventPersonManagementTest, StartsFromTheEventsPersonsAndPoints) {
  EXPECT_EQ(sheet.pointsText(1), QStringLiteral("5.0"));
  EXPECT_EQ(sheet.pointsText(2), QStringLiteral("2.5"));
  EXPECT_EQ(sheet.pointsText(3), QString());
  // Person 2 carries no name, so it is looked up among the campers by id.
  EXPECT_EQ(sheet.assignedName(sheet.assignedPersons()[1]), QStringLiteral("Bob B"));
  // An assigned person found in neither place gets a generic name, while an added one is shown
  // with its id.
  EXPECT_EQ(sheet.assignedName(person(9, false)), QStringLiteral("Neznámý"));
  EXPECT_EQ(sheet.addedName(9), QStringLiteral("Táborník #9"));
  EXPECT_FALSE(sheet.removePerson(1)) << "the primary person stays";
  const EventPersonManagementResult untouched = sheet.result();
  EXPECT_EQ(untouched.personPoints,
            (QList<EventPersonPoints>{{1, 5}, {2, 2.5}, {3, std::nullopt}}));
}

TEST_F(EventPersonManagementTest, PointsInMapOrderEmptyAsNullNumbersUncheckedTextLeftOut) {
  // Removing 2 drops its points entry, and the additions join at the end in the order they were
  // made, 5 before 4.
  EXPECT_TRUE(sheet.removePerson(2));
  EXPECT_TRUE(sheet.addCamper(5));
  EXPECT_TRUE(sheet.addCamper(4));
  // 75 is beyond the limit of 50 that the event form enforces, but the sheet passes it on.
  sheet.setPointsText(1, QStringLiteral("75"));
  // Text that is not a number leaves person 3 out of the points list without removing the person.
  sheet.setPointsText(3, QStringLiteral("abc"));
  sheet.setPointsText(4, QStringLiteral(" 2,5 "));
  const EventPersonManagementResult result = sheet.result();
  EXPECT_EQ(result.addedIds, (QList<qint64>{5, 4}));
  EXPECT_EQ(result.removedIds, (QList<qint64>{2}));
  // Camper 5 was given no text and so appears with null points, unlike person 3, who is missing
  // from the list.
  EXPECT_EQ(result.personPoints, (QList<EventPersonPoints>{{1, 75}, {5, std::nullopt}, {4, 2.5}}));
  // An ASSERT, so that the index below is not reached with a shorter list.
  ASSERT_EQ(result.personPointsJson().size(), 3);
  EXPECT_EQ(result.personPointsJson()[1].dump(), R"({"personId":5,"fPoints":null})");
}

TEST_F(EventPersonManagementTest, CandidatesSearchNameAndNicknameAndSkipTheAssigned) {
  const auto ids = [](const QList<Camper>& campers) {
    QList<qint64> out;
    for (const Camper& c : campers) out << c.nId;
    return out;
  };
  EXPECT_EQ(ids(sheet.candidates({})), (QList<qint64>{4, 5}));
  // The search ignores case for accented letters too. This one hits the nickname, the next one the
  // surname.
  EXPECT_EQ(ids(sheet.candidates(QStringLiteral("DÁJ"))), (QList<qint64>{4}));
  EXPECT_EQ(ids(sheet.candidates(QStringLiteral("dvoř"))), (QList<qint64>{4}));
  EXPECT_TRUE(sheet.candidates(QStringLiteral("zzz")).isEmpty());
  // A pending addition already counts as assigned, so camper 4 disappears from the candidates
  // until it is cancelled.
  sheet.addCamper(4);
  EXPECT_EQ(ids(sheet.candidates({})), (QList<qint64>{5}));
  EXPECT_TRUE(sheet.cancelAddition(4));
  EXPECT_EQ(ids(sheet.candidates({})), (QList<qint64>{4, 5}));
  EXPECT_TRUE(sheet.result().addedIds.isEmpty());
}

TEST_F(EventPersonManagementTest, ReAddingARemovedPersonCancelsTheRemoval) {
  // Removal puts the person back among the candidates at once, before any result is taken.
  sheet.removePerson(3);
  EXPECT_EQ(sheet.candidates({}).first().nId, 3);
  EXPECT_TRUE(sheet.addCamper(3));
  EXPECT_FALSE(sheet.addCamper(3)) << "never added twice";
  // Person 1 was assigned from the start and cannot be added again.
  EXPECT_FALSE(sheet.addCamper(1));
  const EventPersonManagementResult result = sheet.result();
  // Removal and re-adding cancel out, so person 3 shows up in neither list, as if untouched.
  EXPECT_TRUE(result.addedIds.isEmpty());
  EXPECT_TRUE(result.removedIds.isEmpty());
  EXPECT_EQ(sheet.assignedPersons().size(), 3);
  // Its points text was dropped with the removal and comes back at the end.
  EXPECT_EQ(result.personPoints, (QList<EventPersonPoints>{{1, 5}, {2, 2.5}, {3, std::nullopt}}));
}

}  // namespace event_changes_test
