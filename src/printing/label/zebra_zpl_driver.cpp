#include "printing/label/zebra_zpl_driver.h"

#include <QStringList>

#include "models/equipment/equipment_records.h"

namespace {

bool needsFieldHex(const QString& text) {
  return text.contains(QLatin1Char('^')) || text.contains(QLatin1Char('~'));
}

// "^FD<data>^FS" for one field; a text that would start a command goes through ^FH's escapes.
QString zplField(const QString& data) {
  if (!needsFieldHex(data)) return QStringLiteral("^FD") + data + QStringLiteral("^FS");
  QString escaped;
  for (const QChar c : data) {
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

struct ZplProgram {
  QStringList lines;

  void qr(const QString& data) {
    lines << QStringLiteral("^FO20,20") << QStringLiteral("^BQN,2,5");
    // The "MA," prefix is the symbol's settings; only the data after it is escaped.
    const QString field = zplField(data);
    const qsizetype fd = field.indexOf(QStringLiteral("^FD")) + 3;
    lines << field.left(fd) + QStringLiteral("MA,") + field.mid(fd);
  }
  void text(int y, int height, const QString& value) {
    if (value.isEmpty()) return;
    lines << QStringLiteral("^FO200,%1^A0N,%2").arg(y).arg(height) + zplField(value);
  }
  QByteArray finish(int widthDots) const {
    QString program = QStringLiteral("^XA\n^PW%1\n^LL240\n^LH0,0\n").arg(widthDots);
    for (const QString& line : lines) program += line + QLatin1Char('\n');
    program += QStringLiteral("^PQ1\n^XZ\n");
    return label_text::encodeLatin1(program);
  }
};

}  // namespace

QByteArray ZebraZplDriver::buildEquipmentLabel(const EquipmentItem& item) const {
  using label_text::clip;
  using label_text::withoutControls;
  const auto [barcode, code] = label_text::equipmentCodes(item);
  QString identifier = QStringLiteral("ID: %1").arg(item.nId);
  if (barcode) identifier += QStringLiteral("  ") + *barcode;

  ZplProgram program;
  program.qr(code);
  program.text(30, 35, clip(withoutControls(item.sName), 24));
  program.text(90, 28, identifier);
  if (item.sType && !item.sType->isEmpty()) {
    program.text(130, 28, clip(withoutControls(*item.sType), 24));
  }
  return program.finish(widthDots);
}

QByteArray ZebraZplDriver::buildCheckpointLabel(const QrCheckpoint& checkpoint,
                                                const QString& gameName) const {
  using label_text::clip;
  using label_text::withoutControls;
  const QString code = withoutControls(checkpoint.sCode);
  const QString label = checkpoint.sLabel && !checkpoint.sLabel->isEmpty()
                            ? *checkpoint.sLabel
                            : QStringLiteral("#%1").arg(checkpoint.nOrder);

  ZplProgram program;
  program.qr(code);
  program.text(30, 32, clip(withoutControls(gameName), 22));
  program.text(90, 35, clip(withoutControls(label), 22));
  program.text(140, 28, QStringLiteral("%1 b.  ").arg(checkpoint.nPoints) + code);
  return program.finish(widthDots);
}
