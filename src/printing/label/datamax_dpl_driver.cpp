#include "printing/label/datamax_dpl_driver.h"

#include <QStringList>

#include "models/equipment/equipment_records.h"

namespace {

struct DplProgram {
  QStringList lines;

  void qr(const QString& data) { lines << QStringLiteral("Bq,20,20,200,0,M,6,") + data; }
  void text(int y, int font, const QString& value) {
    if (value.isEmpty()) return;
    lines << QStringLiteral("A200,%1,0,%2,1,1,N,").arg(y).arg(font) + value;
  }
  QByteArray finish(int widthDots, int heightDots) const {
    QString program =
        QStringLiteral("\x02L\nH10\nD7\nZB\nW%1\nQ%2\n").arg(widthDots).arg(heightDots);
    for (const QString& line : lines) program += line + QLatin1Char('\n');
    program += QStringLiteral("1\nE\n");
    return label_text::encodeLatin1(program);
  }
};

}  // namespace

QByteArray DatamaxDplDriver::buildEquipmentLabel(const EquipmentItem& item) const {
  using label_text::clip;
  using label_text::withoutControls;
  const auto [barcode, code] = label_text::equipmentCodes(item);
  QString identifier = QStringLiteral("ID: %1").arg(item.nId);
  if (barcode) identifier += QStringLiteral("  |  ") + *barcode;

  DplProgram program;
  program.qr(code);
  program.text(20, 5, clip(withoutControls(item.sName), 24));
  program.text(80, 4, identifier);
  if (item.sType && !item.sType->isEmpty()) {
    program.text(120, 4, clip(withoutControls(*item.sType), 24));
  }
  return program.finish(widthDots, heightDots);
}

QByteArray DatamaxDplDriver::buildCheckpointLabel(const QrCheckpoint& checkpoint,
                                                  const QString& gameName) const {
  using label_text::clip;
  using label_text::withoutControls;
  const QString code = withoutControls(checkpoint.sCode);
  const QString label = checkpoint.sLabel && !checkpoint.sLabel->isEmpty()
                            ? *checkpoint.sLabel
                            : QStringLiteral("#%1").arg(checkpoint.nOrder);

  DplProgram program;
  program.qr(code);
  program.text(20, 5, clip(withoutControls(gameName), 22));
  program.text(80, 5, clip(withoutControls(label), 22));
  program.text(130, 4, QStringLiteral("%1 b.  \u00B7  ").arg(checkpoint.nPoints) + code);
  return program.finish(widthDots, heightDots);
}
