/*
 * Fixes the exact text of the label programs that the two printer drivers produce from the same
 * records. Whole programs are compared byte for byte in the worked examples, and the other tests
 * split a program into lines and check single positions. These cover missing values, clipping,
 * encoding and texts that contain printer commands. The drivers are constant and shared between
 * the tests, so building one label must not influence the next.
 */
#include <gtest/gtest.h>

#include <QStringList>
#include <stdexcept>

#include "models/equipment/equipment_records.h"
#include "printing/label/datamax_dpl_driver.h"
#include "printing/label/zebra_zpl_driver.h"

namespace {

// An absent barcode and an empty one are separate cases, since the empty one still leaves its
// separator on the label.
EquipmentItem labelItem(qint64 id, const QString& name, std::optional<QString> barcode,
                        std::optional<QString> type = std::nullopt) {
  EquipmentItem item;
  item.nId = id;
  item.sName = name;
  item.sBarcode = std::move(barcode);
  item.sType = std::move(type);
  return item;
}

// Each line gets its line feed, the last one included, as the programs are expected to end with
// one.
QByteArray joinLines(std::initializer_list<QByteArray> lines) {
  QByteArray out;
  for (const QByteArray& line : lines) out += line + '\n';
  return out;
}

// The program's lines as texts (Latin-1), the final line feed dropped.
QStringList programLines(const QByteArray& program) {
  // Latin-1 turns every byte into exactly one character, so no byte is lost or merged by the
  // conversion.
  QStringList lines = QString::fromLatin1(program).split(QLatin1Char('\n'));
  // Splitting after a final line feed leaves an empty last piece. Taking it off also checks it: a
  // program that did not end with a line feed would fail here.
  EXPECT_EQ(lines.takeLast(), QString());
  return lines;
}

// The sizes reappear in the programs: 400 as ^PW400 and W400, 240 as Q240. The Zebra driver is
// given one number, yet its program still states ^LL240.
const ZebraZplDriver kZebra(400);
const DatamaxDplDriver kDatamax(400, 240);

TEST(LabelPrograms, WorkedExampleByteForByte) {
  // The barcode must appear twice on each label, once as the content of the QR code and once as
  // readable text behind the number.
  const EquipmentItem item = labelItem(42, QStringLiteral("Stan"), QStringLiteral("A1"));
  EXPECT_EQ(
      kZebra.buildEquipmentLabel(item),
      joinLines({"^XA", "^PW400", "^LL240", "^LH0,0", "^FO20,20", "^BQN,2,5", "^FDMA,A1^FS",
                 "^FO200,30^A0N,35^FDStan^FS", "^FO200,90^A0N,28^FDID: 42  A1^FS", "^PQ1", "^XZ"}));
  EXPECT_EQ(kDatamax.buildEquipmentLabel(item),
            joinLines({"\x02L", "H10", "D7", "ZB", "W400", "Q240", "Bq,20,20,200,0,M,6,A1",
                       "A200,20,0,5,1,1,N,Stan", "A200,80,0,4,1,1,N,ID: 42  |  A1", "1", "E"}));
  // Lines end with a bare line feed in both languages, so a carriage return anywhere would be a
  // change of format.
  EXPECT_FALSE(kZebra.buildEquipmentLabel(item).contains('\r'));
  EXPECT_FALSE(kDatamax.buildEquipmentLabel(item).contains('\r'));
}

TEST(LabelPrograms, BarcodeAndTypeDecideTheLines) {
  // Empty barcode: the generated code, and the separator still written.
  const EquipmentItem empty = labelItem(7, QStringLiteral("Lano"), QString());
  // The positions used from here on are 6 for the code, 7 for the name, 8 for the identifier and 9
  // for the type, if there is one.
  QStringList zpl = programLines(kZebra.buildEquipmentLabel(empty));
  // With nothing in the barcode, the code is made from the prefix EQ- and the record's number,
  // here 7.
  EXPECT_EQ(zpl[6], QStringLiteral("^FDMA,EQ-7^FS"));
  EXPECT_EQ(zpl[8], QStringLiteral("^FO200,90^A0N,28^FDID: 7  ^FS"));
  QStringList dpl = programLines(kDatamax.buildEquipmentLabel(empty));
  EXPECT_EQ(dpl[6], QStringLiteral("Bq,20,20,200,0,M,6,EQ-7"));
  EXPECT_EQ(dpl[8], QStringLiteral("A200,80,0,4,1,1,N,ID: 7  |  "));

  // No barcode and no type: eleven ZPL lines, the identifier alone.
  const EquipmentItem bare = labelItem(7, QStringLiteral("Lano"), std::nullopt);
  zpl = programLines(kZebra.buildEquipmentLabel(bare));
  EXPECT_EQ(zpl.size(), 11);
  EXPECT_EQ(zpl[8], QStringLiteral("^FO200,90^A0N,28^FDID: 7^FS"));
  // An empty type counts as no type, so it must not add a twelfth line with an empty field.
  EXPECT_EQ(programLines(kZebra.buildEquipmentLabel(
                             labelItem(7, QStringLiteral("Lano"), std::nullopt, QString())))
                .size(),
            11);

  const EquipmentItem typed =
      labelItem(7, QStringLiteral("Lano"), std::nullopt, QStringLiteral("t").repeated(30));
  zpl = programLines(kZebra.buildEquipmentLabel(typed));
  // The type adds one line to the eleven. The size is asserted because index 9 would otherwise be
  // the closing part of the program or beyond its end.
  ASSERT_EQ(zpl.size(), 12);
  // Of the thirty letters 24 remain, the same limit that applies to names.
  EXPECT_EQ(zpl[9], QStringLiteral("^FO200,130^A0N,28^FD") + QString(24, QLatin1Char('t')) +
                        QStringLiteral("^FS"));
  dpl = programLines(kDatamax.buildEquipmentLabel(typed));
  EXPECT_EQ(dpl[9], QStringLiteral("A200,120,0,4,1,1,N,") + QString(24, QLatin1Char('t')));
}

TEST(LabelPrograms, NamesAreClippedBeforeEncoding) {
  const QString thirty = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123");
  QStringList zpl =
      programLines(kZebra.buildEquipmentLabel(labelItem(1, thirty, QStringLiteral("B"))));
  EXPECT_EQ(zpl[7],
            QStringLiteral("^FO200,30^A0N,35^FD") + thirty.left(24) + QStringLiteral("^FS"));

  // A letter beyond Latin-1 within the kept 24 fails the whole label; at the 25th it is cut away.
  const QString czechAt24 = QString(23, QLatin1Char('a')) + QStringLiteral("č");
  // Both drivers are called through their common base, as the clipping and the refusal are one
  // rule for both languages.
  for (const LabelPrinterDriver* driver :
       std::initializer_list<const LabelPrinterDriver*>{&kZebra, &kDatamax}) {
    try {
      driver->buildEquipmentLabel(labelItem(1, czechAt24, std::nullopt));
      // Reached only if no exception was thrown. Without it, a driver that quietly printed a
      // replacement would pass.
      ADD_FAILURE() << "a label with č was built";
    } catch (const std::invalid_argument& error) {
      EXPECT_STREQ(error.what(), "Contains invalid characters.");
    }
    // Here the foreign letter is the 25th character and is clipped before encoding, so the label
    // must be built. Encoding first would refuse it because of a letter that is never printed.
    const QByteArray printed = driver->buildEquipmentLabel(
        labelItem(1, QString(24, QLatin1Char('a')) + QStringLiteral("č"), std::nullopt));
    // 0xC4 is the first byte of č in UTF-8, so its absence shows that the letter did not slip
    // through in that form.
    EXPECT_FALSE(printed.contains("\xc4"));
  }
  // Latin-1 letters are single bytes.
  const QByteArray latin = kDatamax.buildEquipmentLabel(labelItem(1, QStringLiteral("áéíóúý"), {}));
  // Six letters give six bytes between the comma and the line feed, where UTF-8 would give twelve.
  EXPECT_TRUE(latin.contains("N,\xe1\xe9\xed\xf3\xfa\xfd\n"));
}

TEST(LabelPrograms, CheckpointLabels) {
  // No label is set, so the second text falls back to the order number and prints as #3.
  QrCheckpoint checkpoint{.sCode = QStringLiteral("CP-1"), .nOrder = 3, .nPoints = 10};
  EXPECT_EQ(kZebra.buildCheckpointLabel(checkpoint, QStringLiteral("Hra v lese")),
            joinLines({"^XA", "^PW400", "^LL240", "^LH0,0", "^FO20,20", "^BQN,2,5", "^FDMA,CP-1^FS",
                       "^FO200,30^A0N,32^FDHra v lese^FS", "^FO200,90^A0N,35^FD#3^FS",
                       "^FO200,140^A0N,28^FD10 b.  CP-1^FS", "^PQ1", "^XZ"}));
  // This language puts a middle dot, the single Latin-1 byte 0xB7, between points and code. The
  // ZPL program has just two spaces there.
  EXPECT_EQ(kDatamax.buildCheckpointLabel(checkpoint, QStringLiteral("Hra v lese")),
            joinLines({"\x02L", "H10", "D7", "ZB", "W400", "Q240", "Bq,20,20,200,0,M,6,CP-1",
                       "A200,20,0,5,1,1,N,Hra v lese", "A200,80,0,5,1,1,N,#3",
                       "A200,130,0,4,1,1,N,10 b.  \xb7  CP-1", "1", "E"}));
  EXPECT_FALSE(kZebra.buildCheckpointLabel(checkpoint, QStringLiteral("x")).contains('\xb7'));

  // Once a label is set, it takes the place of #3.
  checkpoint.sLabel = QString(30, QLatin1Char('L'));
  const QStringList zpl = programLines(kZebra.buildCheckpointLabel(checkpoint, QString(30, 'G')));
  // The texts on checkpoint labels keep 22 characters, two fewer than the names on equipment
  // labels.
  EXPECT_EQ(zpl[7],
            QStringLiteral("^FO200,30^A0N,32^FD") + QString(22, 'G') + QStringLiteral("^FS"));
  EXPECT_EQ(zpl[8],
            QStringLiteral("^FO200,90^A0N,35^FD") + QString(22, 'L') + QStringLiteral("^FS"));
}

TEST(LabelPrograms, ServerTextsCannotCommandThePrinter) {
  // A name that would end the label and start another one stays one field.
  const EquipmentItem hostile = labelItem(5, QStringLiteral("X^XZ^XA~JA_"), QStringLiteral("B^1"));
  // Commands in ZPL begin with ^ or ~, so these characters must not reach the printer as they are
  // within a field.
  const QStringList zpl = programLines(kZebra.buildEquipmentLabel(hostile));
  EXPECT_EQ(zpl.size(), 11);
  // A field that needs escaping is introduced by ^FH, after which an underscore and two hex digits
  // stand for one byte. The ^ has the code 5E, so B^1 becomes B_5E1. Fields without such
  // characters keep their plain form.
  EXPECT_EQ(zpl[6], QStringLiteral("^FH^FDMA,B_5E1^FS"));
  // The underscore in the name has to become _5F here, because with ^FH in force the printer would
  // read it as the start of an escape.
  EXPECT_EQ(zpl[7], QStringLiteral("^FO200,30^A0N,35^FH^FDX_5EXZ_5EXA_7EJA_5F^FS"));
  EXPECT_EQ(zpl[8], QStringLiteral("^FO200,90^A0N,28^FH^FDID: 5  B_5E1^FS"));
  // The one remaining ^XZ is the program's own last line.
  EXPECT_EQ(zpl.filter(QStringLiteral("^XZ")).size(), 1);
  // An underscore alone needs no escape.
  EXPECT_TRUE(
      kZebra.buildEquipmentLabel(labelItem(5, QStringLiteral("a_b"), {})).contains("^FDa_b^FS"));

  // Control characters print as "?" in both languages: no record ends early, no STX command.
  const EquipmentItem controls = labelItem(6,
                                           QStringLiteral("A\nB\x02"
                                                          "C\u0085"),
                                           QStringLiteral("Q\r"));
  const QStringList dpl = programLines(kDatamax.buildEquipmentLabel(controls));
  // The line feed in the name would have made twelve lines if it had been passed on.
  EXPECT_EQ(dpl.size(), 11);
  EXPECT_EQ(dpl[6], QStringLiteral("Bq,20,20,200,0,M,6,Q?"));
  // U+0085 fits into Latin-1 and would pass the encoding, so the replacement has to cover the
  // control characters above 0x7F as well as those below 0x20.
  EXPECT_EQ(dpl[7], QStringLiteral("A200,20,0,5,1,1,N,A?B?C?"));
  // The single STX left is the one that opens the program.
  EXPECT_EQ(kDatamax.buildEquipmentLabel(controls).count('\x02'), 1);
  EXPECT_EQ(programLines(kZebra.buildEquipmentLabel(controls)).size(), 11);
}

TEST(LabelPrograms, DriverForType) {
  const auto zebra = LabelPrinterDriver::forType(LabelPrinterType::zebra);
  const auto datamax = LabelPrinterDriver::forType(LabelPrinterType::datamax);
  const EquipmentItem item = labelItem(42, QStringLiteral("Stan"), QStringLiteral("A1"));
  // Drivers made by type take no sizes, so equal output ties their built-in sizes to the 400 and
  // 240 used above.
  EXPECT_EQ(zebra->buildEquipmentLabel(item), kZebra.buildEquipmentLabel(item));
  EXPECT_EQ(datamax->buildEquipmentLabel(item), kDatamax.buildEquipmentLabel(item));
}

}  // namespace
