/*
 * Compares receipts for an event with an expected byte sequence put together separately from the
 * builder. The expected side takes its texts already encoded, so a mistake in the builder's
 * encoding cannot cancel itself out in the comparison. An empty argument there means that an
 * optional line must be missing. Text encoding, the QR block and the date format are also tried
 * directly, for cases a whole receipt would not show clearly.
 */
#include <gtest/gtest.h>

#include "models/diary/event.h"
#include "printing/receipt/esc_pos_receipt_builder.h"

namespace {

// Takes ints because values above 127 in a braced list of char would be a narrowing error where
// char is signed.
QByteArray bytes(std::initializer_list<int> values) {
  QByteArray out;
  for (const int v : values) out.append(static_cast<char>(v));
  return out;
}

Event receiptEvent() {
  Event event;
  event.nId = 1234;
  event.sNote = QStringLiteral("Uklidil stan");
  event.points = QStringLiteral("5");
  event.dtTimeStamp = EventTimestamp::fromText(QStringLiteral("2024-07-05 08:30:00"));
  event.sOriginatorName = QStringLiteral("Vedoucí");
  return event;
}

// An absent value and an empty string are different inputs for the names, which is why they are
// passed as optionals: an empty nickname still counts as a nickname.
EventPerson person(std::optional<QString> nick, std::optional<QString> name,
                   std::optional<QString> surname, std::optional<double> points = {}) {
  EventPerson p;
  p.sNickname = std::move(nick);
  p.sName = std::move(name);
  p.sSurname = std::move(surname);
  p.points = points;
  return p;
}

// One rule is 32 dashes and a line feed, and it appears twice on each receipt.
const QByteArray kRule = QByteArray(32, '-') + '\n';

QByteArray qrBlock(const QByteArray& data) {
  // The length covers the three bytes after it as well as the data, and is sent low byte first.
  // For "event:1234" it is 10 + 3 = 13, giving the bytes 13 and 0.
  const int k = static_cast<int>(data.size()) + 3;
  return bytes({29, 40, 107, 4, 0, 49, 65, 50, 0}) + bytes({29, 40, 107, 3, 0, 49, 67, 6}) +
         bytes({29, 40, 107, 3, 0, 49, 69, 49}) +
         bytes({29, 40, 107, k % 256, k / 256, 49, 80, 48}) + data +
         bytes({29, 40, 107, 3, 0, 49, 81, 48});
}

// The 21 steps, with the optional ones given as their bytes or empty.
QByteArray receipt(const QByteArray& personLine, const QByteArray& note, const QByteArray& points,
                   const QByteArray& date, const QByteArray& originator, qint64 id) {
  QByteArray out;
  out += bytes({27, 64}) + bytes({27, 97, 1}) + bytes({27, 69, 1}) + bytes({29, 33, 17});
  out += "ORVIK\n";
  out += bytes({29, 33, 0}) + bytes({27, 69, 0}) + "\n";
  if (!personLine.isEmpty()) out += "Pro: " + personLine + "\n";
  out += bytes({27, 97, 0}) + kRule;
  // The note has no condition: an empty one still leaves the bold on and off commands and both
  // line feeds.
  out += bytes({27, 69, 1}) + note + bytes({27, 69, 0}) + "\n\n";
  // The points line vanishes together with its bold commands, so no stray formatting bytes are
  // left when there are no points.
  if (!points.isEmpty()) out += bytes({27, 69, 1}) + "Body: " + points + bytes({27, 69, 0}) + "\n";
  if (!date.isEmpty()) out += "Datum: " + date + "\n";
  if (!originator.isEmpty()) out += "Zapsal: " + originator + "\n";
  out += kRule + bytes({27, 97, 1}) + qrBlock("event:" + QByteArray::number(id));
  out += "\n\n" + bytes({27, 100, 3}) + bytes({29, 86, 66, 0});
  return out;
}

TEST(EscPosReceipt, TheStepsByTheirConditions) {
  const Event full = receiptEvent();
  const EventPerson jan = person(std::nullopt, QStringLiteral("Jan"), QStringLiteral("Novák"));
  EXPECT_EQ(EscPosReceiptBuilder::buildEventReceipt(full, &jan),
            receipt("Jan Nov\xa0k", "Uklidil stan", "5", "05.07.2024  08:30", "Vedouc\xa1", 1234));

  // The note is not set at all here, which prints the placeholder text. Set to an empty string
  // further down, it prints as nothing.
  Event bare;
  bare.nId = 9;
  // Empty strings, not just absent values, must drop the points and originator lines.
  bare.points = QString();
  bare.sOriginatorName = QString();
  EXPECT_EQ(EscPosReceiptBuilder::buildEventReceipt(bare),
            receipt({}, "(bez popisu)", {}, {}, {}, 9));
  bare.sNote = QString();
  EXPECT_EQ(EscPosReceiptBuilder::buildEventReceipt(bare), receipt({}, {}, {}, {}, {}, 9));

  struct PersonCase {
    EventPerson who;
    QByteArray line;
  };
  // The nickname takes the place of the first name and the surname follows. A part that is missing
  // or empty leaves no extra space, and with no parts at all the whole line is dropped.
  const PersonCase persons[] = {
      {person(QStringLiteral("Bobr"), QStringLiteral("Jan"), QStringLiteral("Novak")),
       "Bobr Novak"},
      // An empty nickname still replaces the first name.
      {person(QString(), QStringLiteral("Jan"), QStringLiteral("Novak")), "Novak"},
      {person(std::nullopt, QStringLiteral("Jan"), QString()), "Jan"},
      {person(std::nullopt, std::nullopt, std::nullopt), {}},
  };
  for (const PersonCase& c : persons) {
    EXPECT_EQ(EscPosReceiptBuilder::buildEventReceipt(bare, &c.who),
              receipt(c.line, {}, {}, {}, {}, 9))
        << c.line.toStdString();
  }
}

TEST(EscPosReceipt, Points) {
  struct Case {
    std::optional<QString> eventPoints;
    std::optional<double> own;
    QByteArray printed;
  };
  // A person's own points win over the event's, so 3 with an own 1.5 prints 1.5. Fractions are
  // rounded to one decimal with halves going away from zero, 0.25 to 0.3 and -0.25 to -0.3, and
  // whole numbers carry no decimal. Text that is no number prints as 0, while an empty or absent
  // value with no own points drops the line.
  const Case cases[] = {
      {QStringLiteral("5"), {}, "5"},
      {QStringLiteral("-2"), {}, "-2"},
      {QStringLiteral("0"), {}, "0"},
      {QStringLiteral("0.25"), {}, "0.3"},
      {QStringLiteral("-0.25"), {}, "-0.3"},
      {QStringLiteral("2.5"), {}, "2.5"},
      {QStringLiteral("abc"), {}, "0"},
      {QStringLiteral("3"), 1.5, "1.5"},
      {std::nullopt, -0.5, "-0.5"},
      {QString(), {}, {}},
      {std::nullopt, {}, {}},
  };
  for (const Case& c : cases) {
    Event event;
    event.nId = 1;
    // An empty note keeps the placeholder out, so the expected receipts differ only in their
    // points.
    event.sNote = QString();
    event.points = c.eventPoints;
    // The person has no name at all, so it supplies points without adding a name line.
    const EventPerson who = person(std::nullopt, std::nullopt, std::nullopt, c.own);
    EXPECT_EQ(EscPosReceiptBuilder::buildEventReceipt(event, &who),
              receipt({}, {}, c.printed, {}, {}, 1))
        << c.eventPoints.value_or("null").toStdString();
  }
}

TEST(EscPosReceipt, TextEncoding) {
  const QString all = QStringLiteral("áéíóúýãäöüèàÁÉÍÓÚÝÄÖÜčČěĚřŘšŠžŽďĎťŤňŇ");
  // Ensures that each letter is one UTF-16 unit. Letters stored as a base plus a combining mark
  // would raise the count and shift the byte comparison below.
  ASSERT_EQ(all.size(), 37);
  EXPECT_EQ(EscPosReceiptBuilder::_encodeText(all),
            bytes({0xA0, 0x82, 0xA1, 0xA2, 0xA3, 0xEC, 0xA5, 0xA4, 0xA7, 0x81, 0x82, 0x85, 0xB5,
                   0x90, 0xD6, 0xE0, 0xE9, 0xED, 0x8E, 0x99, 0x9A, 0x88, 0xAC, 0x8A, 0xAF, 0x98,
                   0x97, 0xA6, 0xA5, 0xA8, 0xA7, 0xD2, 0xD1, 0xD4, 0xD3, 0xE5, 0xD5}));
  // ů and an emoji (one code point, two UTF-16 units) are one "?" each; line feeds stay.
  EXPECT_EQ(EscPosReceiptBuilder::_encodeText(QStringLiteral("kůň 😀\nok")), "k?\xe5 ?\nok");
  // Commands hidden in a note print as text: ESC, GS, DLE, CR, DEL.
  EXPECT_EQ(EscPosReceiptBuilder::_encodeText(QStringLiteral("a\x1b"
                                                             "d\x1dV\x10\r\x7f"
                                                             "b")),
            "a?d?V???b");
}

TEST(EscPosReceipt, QrBlockAndDate) {
  // The three commands before this one take 9 + 8 + 8 = 25 bytes, so the header with the length
  // starts at offset 25.
  EXPECT_EQ(EscPosReceiptBuilder::_buildQrCode("event:1234").mid(25, 8),
            bytes({29, 40, 107, 13, 0, 49, 80, 48}));
  const QByteArray longData(300, 'x');
  // 300 bytes of data give 303, which is 1 * 256 + 47, so the low byte 47 comes first. The two
  // length bytes sit three bytes into the header, at offset 28.
  EXPECT_EQ(EscPosReceiptBuilder::_buildQrCode(longData).mid(28, 2), bytes({47, 1}));

  // The fields as the value holds them: a UTC value prints its UTC fields.
  EXPECT_EQ(EscPosReceiptBuilder::_formatDate(QDateTime(QDate(2024, 7, 5), QTime(8, 30), Qt::UTC)),
            QStringLiteral("05.07.2024  08:30"));
  // The year is written without padding, so 987 stays three digits, while day, month, hour and
  // minute have two.
  EXPECT_EQ(EscPosReceiptBuilder::_formatDate(QDateTime(QDate(987, 12, 31), QTime(23, 5))),
            QStringLiteral("31.12.987  23:05"));
}

}  // namespace
