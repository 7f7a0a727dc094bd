// The multiplayer records: the tolerant reading rules field by field, the shape errors, the date
// texts as python's datetime reads them, the written forms and the copies after a move.

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>

#include "models/multiplayer/multiplayer_records.h"
#include "models/record_fields.h"
#include "utils/clock.h"

namespace multiplayer_records_test {

// 2024-07-15T10:30:00 UTC, the time the fixed clock starts at and the one expected wherever a date
// falls back to the present.
const QDateTime kNow = QDateTime::fromMSecsSinceEpoch(1721039400000, Qt::UTC);

// Uses EXPECT because an ASSERT cannot return from a function that gives a value. A broken text is
// reported and replaced by an empty object, so the calling test goes on.
Json parsed(const char* text) {
  std::optional<Json> value = json::parse(text);
  EXPECT_TRUE(value) << text;
  return value.value_or(Json::object());
}

// Puts a fixed clock in place for each test, so that dates taken from the present can be compared
// exactly. Every test gets its own fixture and with it a clock back at kNow, even after a test
// that advanced it.
class MultiplayerRecordsTest : public ::testing::Test {
 protected:
  void SetUp() override { Clock::install(&clock); }
  // The installed pointer refers to a member of this fixture, so it has to be withdrawn before the
  // fixture is destroyed. Otherwise the next reading of the time could follow a dangling pointer.
  void TearDown() override { Clock::install(nullptr); }
  FixedClock clock{kNow};
};

TEST_F(MultiplayerRecordsTest, ASessionWithAlmostNothingTakesItsDefaults) {
  // The id as text and the turn as 1 are read too, so the tolerant rules apply along with the
  // defaults.
  const GameSession s = GameSession::fromJson(parsed(R"({"nId":"42","bIsMyTurn":1})"));
  EXPECT_EQ(s.nId, 42);
  EXPECT_EQ(s.sGameType, QString());
  EXPECT_EQ(s.sStatus, QString());
  EXPECT_TRUE(s.participants.isEmpty());
  EXPECT_TRUE(s.legalMoves.isEmpty());
  // The two dates fail differently: a missing dtUpdated becomes the present time, a missing
  // dtCreated stays empty.
  EXPECT_EQ(s.dtUpdated, (MultiplayerTime{kNow, 0}));
  EXPECT_EQ(s.dtCreated, std::nullopt);
  EXPECT_TRUE(s.bIsMyTurn);
  EXPECT_EQ(s.sBoardState, std::nullopt);
}

// Runs each value through three rules. Required fields fall back to 0, optional ones to nothing,
// and the numeric rule for move results also refuses numbers written as text.
TEST_F(MultiplayerRecordsTest, IntegerRulesTakeTheirFailureValues) {
  struct Row {
    const char* value;
    qint64 required;                // nId, nOrder
    std::optional<qint64> orNull;   // nCurrentTurnPersonId, nPersonId
    std::optional<qint64> numeric;  // nextTurnPersonId
  };
  // Fractions are cut towards zero, so -3.9 gives -3 and not -4. That holds for JSON numbers only:
  // the text "3.5" is no integer and fails. A boolean is not taken as 0 or 1, and a number too
  // large for 64 bits fails instead of wrapping round or stopping at the limit.
  const Row rows[] = {
      {"17", 17, 17, 17},
      {"3.9", 3, 3, 3},
      {"-3.9", -3, -3, -3},
      {"\"17\"", 17, 17, std::nullopt},
      {"\"3.5\"", 0, std::nullopt, std::nullopt},
      {"\"abc\"", 0, std::nullopt, std::nullopt},
      {"true", 0, std::nullopt, std::nullopt},
      {"null", 0, std::nullopt, std::nullopt},
      {"18446744073709551616", 0, std::nullopt, std::nullopt},  // beyond 64 bits
      {"1e30", 0, std::nullopt, std::nullopt},
      {"\"99999999999999999999\"", 0, std::nullopt, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value);
    // The value is put into the JSON text as it stands, so the quotes in a row belong to the
    // value: 17 and "17" are different inputs.
    const QByteArray v = row.value;
    const GameSession s = GameSession::fromJson(
        parsed(("{\"nId\":" + v + ",\"nCurrentTurnPersonId\":" + v + "}").constData()));
    EXPECT_EQ(s.nId, row.required);
    EXPECT_EQ(s.nCurrentTurnPersonId, row.orNull);
    const GameParticipant p = GameParticipant::fromJson(
        parsed(("{\"nOrder\":" + v + ",\"nPersonId\":" + v + "}").constData()));
    EXPECT_EQ(p.nOrder, row.required);
    EXPECT_EQ(p.nPersonId, row.orNull);
    const MoveResult r = MoveResult::fromJson(
        parsed(("{\"nextTurnPersonId\":" + v + ",\"nWinnerId\":" + v + "}").constData()));
    EXPECT_EQ(r.nextTurnPersonId, row.numeric);
    EXPECT_EQ(r.nWinnerId, row.numeric);
  }
  EXPECT_EQ(GameSession::fromJson(parsed(R"({"nId":"abc"})")).nId, 0);
}

// Two rules are compared on the same values. One takes true and the number 1, the other takes
// nothing but true.
TEST_F(MultiplayerRecordsTest, FlagRulesAcceptOnlyTheirForms) {
  struct Row {
    const char* value;
    bool trueOrOne;  // bIsMyTurn, bIsGameOver, bIsRemote
    bool trueOnly;   // inCheck, bFederationAuthority
  };
  // 1.0 equals one and passes the wider rule. The number 2 and the texts "true" and "1" pass
  // neither, so a flag is not judged by being non-zero or non-empty.
  const Row rows[] = {
      {"true", true, true},    {"1", true, false},     {"1.0", true, false},
      {"false", false, false}, {"0", false, false},    {"\"true\"", false, false},
      {"\"1\"", false, false}, {"null", false, false}, {"2", false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value);
    const QByteArray v = row.value;
    const GameSession s = GameSession::fromJson(
        parsed(("{\"bIsMyTurn\":" + v + ",\"bFederationAuthority\":" + v + "}").constData()));
    EXPECT_EQ(s.bIsMyTurn, row.trueOrOne);
    EXPECT_EQ(s.bFederationAuthority, row.trueOnly);
    const MoveResult r = MoveResult::fromJson(
        parsed(("{\"bIsGameOver\":" + v + ",\"inCheck\":" + v + "}").constData()));
    EXPECT_EQ(r.bIsGameOver, row.trueOrOne);
    EXPECT_EQ(r.inCheck, row.trueOnly);
    EXPECT_EQ(
        GameParticipant::fromJson(parsed(("{\"bIsRemote\":" + v + "}").constData())).bIsRemote,
        row.trueOrOne);
  }
  // The older key of either flag.
  EXPECT_TRUE(GameParticipant::fromJson(parsed(R"({"bFederated":1})")).bIsRemote);
  // A false under the newer key does not silence the older one; either being set is enough.
  EXPECT_TRUE(
      GameParticipant::fromJson(parsed(R"({"bIsRemote":false,"bFederated":true})")).bIsRemote);
  // The older key follows the rule of the flag it stands for. Here that is the strict one, so 1 is
  // not enough, though the same 1 marks a participant as remote.
  EXPECT_FALSE(GameSession::fromJson(parsed(R"({"bFederated":1})")).bFederationAuthority);
  EXPECT_TRUE(GameSession::fromJson(parsed(R"({"bFederated":true})")).bFederationAuthority);
  EXPECT_TRUE(GameSession::fromJson(parsed(R"({"bFederationAuthority":false,"bFederated":true})"))
                  .bFederationAuthority);
}

TEST_F(MultiplayerRecordsTest, TextsAndListsTakeTheTextFormOfAnyValue) {
  const GameSession s = GameSession::fromJson(parsed(
      R"({"sGameType":7,"sBoardState":{"a":1},"sResult":null,"sLastMove":true,"legalMoves":[1,"e4",null]})"));
  // Values that are not text are kept in their JSON form: 7 becomes "7" and an object its compact
  // dump.
  EXPECT_EQ(s.sGameType, QStringLiteral("7"));
  EXPECT_EQ(s.sBoardState, QStringLiteral(R"({"a":1})"));
  EXPECT_EQ(s.sResult, std::nullopt);
  EXPECT_EQ(s.sLastMove, QStringLiteral("true"));
  // Null depends on its place. As the value of sResult it means no text, but inside the list it
  // becomes the word "null", so the list keeps its length.
  EXPECT_EQ(s.legalMoves, (QStringList{"1", "e4", "null"}));
}

// A wrong scalar falls back to a default, but a list or object of the wrong kind throws and no
// record is made.
TEST_F(MultiplayerRecordsTest, AWrongShapeFailsTheRecord) {
  const char* bad[] = {
      R"({"participants":{}})",
      R"({"participants":"x"})",
      R"({"participants":[{},{},{},{},{},{},{},{},{}]})",  // more than a full table
      R"({"legalMoves":"e4"})",
  };
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    EXPECT_THROW(GameSession::fromJson(parsed(text)), RecordTypeError);
  }
  EXPECT_THROW(MoveResult::fromJson(parsed(R"({"botMove":"e5"})")), RecordTypeError);
  // The nested bot move is held to the same rule for its list of legal moves as the session.
  EXPECT_THROW(MoveResult::fromJson(parsed(R"({"botMove":{"legalMoves":3}})")), RecordTypeError);
  // Null counts as a missing list and not as a wrong shape.
  EXPECT_NO_THROW(GameSession::fromJson(parsed(R"({"participants":null,"legalMoves":null})")));
  // A participant that is not an object is left out alone.
  EXPECT_EQ(
      GameSession::fromJson(parsed(R"({"participants":[1,{"nPersonId":7}]})")).participants.size(),
      1);
  // Null for the bot move means there was none, unlike the text "e5" above, which throws.
  EXPECT_EQ(MoveResult::fromJson(parsed(R"({"botMove":null})")).botMove.has_value(), false);
}

TEST_F(MultiplayerRecordsTest, AParticipantIsNamedByWhatItCarries) {
  struct Row {
    const char* json;
    std::optional<QString> name;
    QString resolved;
  };
  // The name joins first name and surname with one space and skips an empty or missing part. The
  // resolved name takes the display name first, then that name, then "#" with the id, and last the
  // word for unknown. A display name that is present but empty still wins, which is why the fifth
  // row has the name Jan and resolves to an empty text.
  const Row rows[] = {
      {R"({"nPersonId":5,"sName":"Jan","sSurname":""})", QStringLiteral("Jan"), "Jan"},
      {R"({"nPersonId":5,"sName":"Jan","sSurname":"Novák"})", QStringLiteral("Jan Novák"),
       "Jan Novák"},
      {R"({"nPersonId":5,"sSurname":"Novák"})", QStringLiteral("Novák"), "Novák"},
      {R"({"nPersonId":5})", std::nullopt, "#5"},
      {R"({"nPersonId":5,"sDisplayName":"","sName":"Jan"})", QStringLiteral("Jan"), ""},
      {R"({})", std::nullopt, "Neznámý"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.json);
    const GameParticipant p = GameParticipant::fromJson(parsed(row.json));
    EXPECT_EQ(p.sName, row.name);
    EXPECT_EQ(p.resolvedName(), row.resolved);
  }
}

// Each text as python's datetime.fromisoformat reads it, written in our form: UTC for a zoned
// text, local otherwise, microseconds cut after six digits.
QStringList pythonReadings(const QStringList& texts) {
  const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
  // The failure is recorded and an empty list returned. The caller then stops at its check of the
  // sizes and compares nothing.
  if (python.isEmpty()) {
    ADD_FAILURE() << "python3 is missing (scripts/install-deps installs it)";
    return {};
  }
  QProcess process;
  // The script reads one date per line and prints one line for each, so the answers match the
  // inputs by position. Milliseconds always get three digits, and the remaining microseconds are
  // added only when they are not zero: .123456 stays as it is, .123000 becomes .123 and a whole
  // second ends in .000.
  process.start(python, {QStringLiteral("-c"), QStringLiteral(R"(import sys
from datetime import datetime, timezone
for line in sys.stdin.read().split('\n'):
    d = datetime.fromisoformat(line)
    z = ''
    if d.tzinfo is not None:
        d = d.astimezone(timezone.utc).replace(tzinfo=None)
        z = 'Z'
    us = d.microsecond % 1000
    print(d.strftime('%Y-%m-%dT%H:%M:%S.') + '%03d' % (d.microsecond // 1000) + ('%03d' % us if us else '') + z)
)")});
  process.write(texts.join(u'\n').toUtf8());
  // The script reads its input to the end before it prints, so without closing the channel it
  // would wait until the timeout.
  process.closeWriteChannel();
  if (!process.waitForFinished(30000) || process.exitCode() != 0) {
    ADD_FAILURE() << process.readAllStandardError().toStdString();
    return {};
  }
  // Trimming removes the line break after the last answer. Left in, it would make split add an
  // empty entry and the sizes would differ by one.
  return QString::fromUtf8(process.readAllStandardOutput()).trimmed().split(u'\n');
}

TEST_F(MultiplayerRecordsTest, DateTextsReadAsPythonReadsThem) {
  // Covers fractions from one to seven digits and offsets that change the day. For instance,
  // 00:30:05+02:00 on 15 July is 22:30:05 UTC on 14 July, and the last text moves into the next
  // year.
  const QStringList texts = {
      "2026-07-15",
      "2026-07-15T10:30",
      "2026-07-15T10:30:05",
      "2026-07-15 10:30:05",
      "2026-07-15T10:30:05.1",
      "2026-07-15T10:30:05.12",
      "2026-07-15T10:30:05.123",
      "2026-07-15T10:30:05.1234",
      "2026-07-15T10:30:05.12345",
      "2026-07-15T10:30:05.123456",
      "2026-07-15T10:30:05.1234567",
      "2026-07-15T10:30:05.123000",
      "2026-07-15T10:30:05Z",
      "2026-07-15T10:30:05.000001Z",
      "2026-07-15T00:30:05+02:00",
      "2026-07-15T23:30:05.5-01:30",
      "2026-12-31T23:59:59.999999-05:00",
  };
  const QStringList expected = pythonReadings(texts);
  // The loop indexes both lists together, so they must be of equal length.
  ASSERT_EQ(expected.size(), texts.size());
  for (qsizetype i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(texts[i].toStdString());
    const std::optional<MultiplayerTime> time = MultiplayerTime::parse(texts[i]);
    ASSERT_TRUE(time);
    EXPECT_EQ(time->toText(), expected[i]);
    // Works out from the text whether it carries a zone. The dashes of the date are at positions 4
    // and 7, so a last dash beyond 9 must belong to an offset, as in 23:30:05.5-01:30, where it is
    // at 21.
    EXPECT_EQ(time->at.timeSpec(),
              texts[i].endsWith(u'Z') || texts[i].contains(u'+') || texts[i].lastIndexOf(u'-') > 9
                  ? Qt::UTC
                  : Qt::LocalTime);
  }
  // Besides texts that are no dates at all, a month of 13, an hour of 25 and a sign without its
  // offset are refused.
  for (const char* bad :
       {"", "yesterday", "2026-13-01", "2026-07-15T25:00", "2026-07-15T10:30:05+"}) {
    EXPECT_EQ(MultiplayerTime::parse(QString::fromLatin1(bad)), std::nullopt) << bad;
  }
  // An unreadable date takes the rule's default.
  const GameSession s =
      GameSession::fromJson(parsed(R"({"dtUpdated":"soon","dtCreated":"2026-07-15T10:30:05Z"})"));
  EXPECT_EQ(s.dtUpdated, (MultiplayerTime{kNow, 0}));
  EXPECT_EQ(s.dtCreated->toText(), QStringLiteral("2026-07-15T10:30:05.000Z"));
}

TEST_F(MultiplayerRecordsTest, ASessionIsWrittenInItsKeyOrderAndReadsBackEqual) {
  // Shows which empty fields are written: sBoardState and the winner appear as null, while
  // sMyBoardState, sOpponentBoardState, dtCreated and sFederationPeer are left out entirely.
  const GameSession bare = GameSession::fromJson(parsed(R"({"nId":3})"));
  EXPECT_EQ(
      json::dump(bare.toJson()),
      QByteArray(R"({"nId":3,"sGameType":"","sStatus":"","sBoardState":null,)"
                 R"("nCurrentTurnPersonId":null,"nWinnerId":null,"sResult":null,)"
                 R"("sResultDetail":null,"participants":[],"dtUpdated":"2024-07-15T10:30:00.000Z",)"
                 R"("bIsMyTurn":false,"sLastMove":null,"bFederationAuthority":false})"));

  const GameSession full = GameSession::fromJson(parsed(R"({
    "nId":9,"sGameType":"piskvorky","sStatus":"active","sBoardState":"b","sMyBoardState":"m",
    "sOpponentBoardState":"o","nCurrentTurnPersonId":4,"nWinnerId":null,"sResult":"draw",
    "sResultDetail":"d","participants":[{"nPersonId":4,"nRemotePersonId":8,"bIsRemote":1,
    "sDisplayName":"Eva","sRole":"x","nOrder":1,"sStatus":"joined","sName":"Eva","sSurname":"Malá",
    "sBoardState":"pb"},{"nPersonId":null}],"dtUpdated":"2026-07-15T10:30:05.123456Z",
    "dtCreated":"2026-07-14T08:00:00","bIsMyTurn":true,"sLastMove":"7,7","sFederationPeer":"p",
    "bFederationAuthority":true,"legalMoves":["1,1"]})"));
  const Json written = full.toJson();
  // First name and surname are written as one sName without an sSurname, so reading the record
  // back cannot add the surname a second time.
  EXPECT_EQ(
      json::dump(written["participants"][0]),
      QByteArray(
          R"({"nPersonId":4,"nRemotePersonId":8,"bIsRemote":true,"sDisplayName":"Eva",)"
          R"("sRole":"x","nOrder":1,"sStatus":"joined","sName":"Eva Malá","sBoardState":"pb"})"));
  // An empty nPersonId is written as null, but the remote id and the display name are left out
  // when they have no value.
  EXPECT_EQ(json::dump(written["participants"][1]),
            QByteArray(R"({"nPersonId":null,"bIsRemote":false,"sRole":"","nOrder":0,"sStatus":"",)"
                       R"("sName":null,"sBoardState":null})"));
  // The zone of the input survives: the UTC time ends in Z, while the local one is written without
  // a mark and gains its three digits of milliseconds.
  EXPECT_EQ(written["dtUpdated"], "2026-07-15T10:30:05.123456Z");
  EXPECT_EQ(written["dtCreated"], "2026-07-14T08:00:00.000");
  // The legal moves are not written, so a session read back has none, as checked below, although
  // the full one had "1,1".
  EXPECT_FALSE(written.contains("legalMoves"));

  const GameSession back = GameSession::fromJson(written);
  // Reading and writing again must change nothing, which is compared on the dumped text so that
  // the key order counts as well.
  EXPECT_EQ(json::dump(back.toJson()), json::dump(written));
  EXPECT_EQ(back.dtUpdated, full.dtUpdated);
  EXPECT_EQ(back.dtCreated, full.dtCreated);
  EXPECT_TRUE(back.legalMoves.isEmpty());
  EXPECT_EQ(back.participants[0].sName, QStringLiteral("Eva Malá"));

  // The invitation follows the same tolerant rules: "5" reads as 5, 2.5 is cut to 2, and
  // 10:30:05+02:00 is written as 08:30:05 in UTC.
  const GameInvitation invitation = GameInvitation::fromJson(parsed(
      R"({"nSessionId":"5","sGameType":"chess","nCreatorId":2.5,"dtCreated":"2026-07-15T10:30:05+02:00"})"));
  EXPECT_EQ(json::dump(invitation.toJson()),
            QByteArray(R"({"nSessionId":5,"sGameType":"chess","nCreatorId":2,"sCreatorName":null,)"
                       R"("dtCreated":"2026-07-15T08:30:05.000Z"})"));
  EXPECT_EQ(json::dump(GameInvitation::fromJson(invitation.toJson()).toJson()),
            json::dump(invitation.toJson()));
}

TEST_F(MultiplayerRecordsTest, CopiesAfterAMoveAndABotReply) {
  const GameSession before = GameSession::fromJson(parsed(R"({"nId":1,"sGameType":"chess",
    "sStatus":"active","sBoardState":"old","sMyBoardState":"mine","nCurrentTurnPersonId":4,
    "sResult":"x","bIsMyTurn":true,"sLastMove":"e4","legalMoves":["e5"],
    "dtUpdated":"2020-01-01T00:00:00Z","participants":[{"nPersonId":4}]})"));
  // Moves the clock after the session is read, so that a copy stamped with the present differs
  // from one that keeps the old date.
  clock.advanceMs(5000);
  // An empty move result keeps the boards, the status and the last move, since it says nothing new
  // about them. The turn, the result and the legal moves are cleared, as they belonged to the
  // position before the move.
  const GameSession quiet = before.copyWithMoveResult(MoveResult::fromJson(parsed("{}")));
  EXPECT_EQ(quiet.sBoardState, QStringLiteral("old"));
  EXPECT_EQ(quiet.sMyBoardState, QStringLiteral("mine"));
  EXPECT_EQ(quiet.nCurrentTurnPersonId, std::nullopt);
  EXPECT_EQ(quiet.sResult, std::nullopt);
  EXPECT_EQ(quiet.sStatus, QStringLiteral("active"));
  EXPECT_FALSE(quiet.bIsMyTurn);
  EXPECT_TRUE(quiet.legalMoves.isEmpty());
  EXPECT_EQ(quiet.dtUpdated, (MultiplayerTime{kNow.addMSecs(5000), 0}));
  EXPECT_EQ(quiet.sLastMove, QStringLiteral("e4"));
  EXPECT_EQ(quiet.participants.size(), 1);

  // The status becomes "finished" through bIsGameOver, as the move result here carries no status
  // of its own.
  const GameSession over = before.copyWithMoveResult(MoveResult::fromJson(parsed(
      R"({"sBoardStateAfter":"new","nextTurnPersonId":7,"bIsGameOver":1,"sResult":"white_wins"})")));
  EXPECT_EQ(over.sBoardState, QStringLiteral("new"));
  EXPECT_EQ(over.nCurrentTurnPersonId, 7);
  EXPECT_EQ(over.sStatus, QStringLiteral("finished"));
  EXPECT_EQ(over.sResult, QStringLiteral("white_wins"));

  // The arguments are the board state, the status and the last move, and an empty one keeps the
  // old value. Unlike the copy after a move, this one leaves the turn flag and the legal moves
  // alone.
  const GameSession replied =
      before.copyWith(std::nullopt, QStringLiteral("finished"), QStringLiteral("d5"));
  EXPECT_EQ(replied.sBoardState, QStringLiteral("old"));
  EXPECT_EQ(replied.sStatus, QStringLiteral("finished"));
  EXPECT_EQ(replied.sLastMove, QStringLiteral("d5"));
  EXPECT_TRUE(replied.bIsMyTurn);
  EXPECT_EQ(replied.legalMoves, QStringList{"e5"});

  const GameSession renamed = before.withParticipants({});
  EXPECT_TRUE(renamed.participants.isEmpty());
  // Replacing the participants is not an update of the game, so the old date stays although the
  // clock has moved on.
  EXPECT_EQ(renamed.dtUpdated, before.dtUpdated);
}

TEST_F(MultiplayerRecordsTest, AChatLineIsReadStrictly) {
  // Only the id is required. Missing texts become empty, the person stays unset and the missing
  // date becomes the present time.
  const ChatMessage m = ChatMessage::fromJson(parsed(R"({"nId":7})"));
  EXPECT_EQ(m.nId, 7);
  EXPECT_EQ(m.nPersonId, std::nullopt);
  EXPECT_EQ(m.sDisplayName, QString());
  EXPECT_EQ(m.sMessage, QString());
  EXPECT_EQ(m.dtCreated, (MultiplayerTime{kNow, 0}));
  const ChatMessage full = ChatMessage::fromJson(parsed(
      R"({"nId":8.2,"nPersonId":0,"nRemotePersonId":3,"sDisplayName":"Hra","sMessage":"Tah","dtCreated":"2026-07-15T10:30:05Z"})"));
  EXPECT_EQ(full.nId, 8);
  // The id 0 is kept as a value and not mistaken for a missing person.
  EXPECT_EQ(full.nPersonId, 0);
  EXPECT_EQ(full.dtCreated.toText(), QStringLiteral("2026-07-15T10:30:05.000Z"));
  // Strict means that a present value of the wrong type throws where a session would convert it or
  // use its default: the id "7" is refused here, though a session reads "42" as 42. An array in
  // place of the object throws as well.
  const char* bad[] = {
      R"({"nId":"7"})",
      R"({})",
      R"({"nId":7,"nPersonId":"3"})",
      R"({"nId":7,"nRemotePersonId":"3"})",
      R"({"nId":7,"sDisplayName":1})",
      R"({"nId":7,"sMessage":false})",
      R"({"nId":7,"dtCreated":5})",
      R"([7])",
  };
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    EXPECT_THROW(ChatMessage::fromJson(parsed(text)), RecordTypeError);
  }
}

}  // namespace multiplayer_records_test
