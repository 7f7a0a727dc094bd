/*
 * Turns an equipment item or a checkpoint into a ZPL program: label_text supplies the code and the
 * text lines placed by zplLayout, and zplProgram writes the code as a QR field and each non-empty
 * line as a text field. Both kinds of data pass through zplField, so that a caret or tilde in them
 * cannot start a command.
 */
#include "printing/label/zebra_zpl_driver.h"

#include <QStringList>

#include "models/equipment/equipment_records.h"

namespace {

bool needsFieldHex(const QString& text) {
  return text.contains(QLatin1Char('^')) || text.contains(QLatin1Char('~'));
}

// "^FD<data>^FS" for one field; a text that would start a command goes through ^FH's escapes.
QString zplField(const QString& data) {
  // An underscore alone needs no escape, because it is special only after ^FH.
  if (!needsFieldHex(data)) return QStringLiteral("^FD") + data + QStringLiteral("^FS");
  QString escaped;
  for (const QChar c : data) {
    // Under ^FH an underscore starts an escape, so a literal one is escaped too: "A^B_1" becomes
    // "A_5EB_5F1".
    if (c == QLatin1Char('_')) {
      escaped += QStringLiteral("_5F");
    } else if (c == QLatin1Char('^')) {
      escaped += QStringLiteral("_5E");
    } else if (c == QLatin1Char('~')) {
      escaped += QStringLiteral("_7E");
    } else {
      escaped += c;
    }
  }
  return QStringLiteral("^FH^FD") + escaped + QStringLiteral("^FS");
}

const label_text::LabelLayout zplLayout{{30, 35},
                                        {90, 28},
                                        {130, 28},
                                        {30, 32},
                                        {90, 35},
                                        {140, 28},
                                        QStringLiteral("  "),
                                        QStringLiteral("  ")};

QByteArray zplProgram(const label_text::LabelContent& content, int widthDots) {
  QStringList lines{QStringLiteral("^FO20,20"), QStringLiteral("^BQN,2,5")};
  // The "MA," prefix is the symbol's settings; only the data after it is escaped.
  const QString field = zplField(content.code);
  // The first "^FD" is always the command itself, as a caret in the data is already escaped. For
  // "AB" fd is 3, which gives "^FDMA,AB^FS"; with ^FH in front it is 6.
  const qsizetype fd = field.indexOf(QStringLiteral("^FD")) + 3;
  lines << field.left(fd) + QStringLiteral("MA,") + field.mid(fd);
  for (const label_text::LabelLine& line : content.lines) {
    if (line.text.isEmpty()) continue;
    lines << QStringLiteral("^FO200,%1^A0N,%2").arg(line.place.y).arg(line.place.size) +
                 zplField(line.text);
  }
  // The length is fixed at 240, so the y values in zplLayout must fit within it.
  return label_text::encodeProgram(QStringLiteral("^XA\n^PW%1\n^LL240\n^LH0,0\n").arg(widthDots),
                                   lines, QStringLiteral("^PQ1\n^XZ\n"));
}

}  // namespace

QByteArray ZebraZplDriver::buildEquipmentLabel(const EquipmentItem& item) const {
  return zplProgram(label_text::equipmentLabel(item, zplLayout), widthDots);
}

QByteArray ZebraZplDriver::buildCheckpointLabel(const QrCheckpoint& checkpoint,
                                                const QString& gameName) const {
  return zplProgram(label_text::checkpointLabel(checkpoint, gameName, zplLayout), widthDots);
}
