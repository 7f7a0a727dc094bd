/*
 * Turns an equipment item or a checkpoint into a DPL program in two steps: label_text picks the
 * texts and places them by dplLayout, then dplProgram writes one record per non-empty text between
 * the header and the footer.
 */
#include "printing/label/datamax_dpl_driver.h"

#include <QStringList>

#include "models/equipment/equipment_records.h"

namespace {

// Filled by position, in the order of LabelLayout's fields. The separators must stay within
// U+00FF, or encodeProgram throws for the labels that use them.
const label_text::LabelLayout dplLayout{{20, 5},
                                        {80, 4},
                                        {120, 4},
                                        {20, 5},
                                        {80, 5},
                                        {130, 4},
                                        QStringLiteral("  |  "),
                                        QStringLiteral("  \u00B7  ")};

QByteArray dplProgram(const label_text::LabelContent& content, int widthDots, int heightDots) {
  QStringList lines{QStringLiteral("Bq,20,20,200,0,M,6,") + content.code};
  for (const label_text::LabelLine& line : content.lines) {
    if (line.text.isEmpty()) continue;
    // The text is added after the arg() calls, so a "%1" in a name stays as it is. A name "Helmet"
    // at {20, 5} gives "A200,20,0,5,1,1,N,Helmet".
    lines << QStringLiteral("A200,%1,0,%2,1,1,N,").arg(line.place.y).arg(line.place.size) +
                 line.text;
  }
  return label_text::encodeProgram(
      QStringLiteral("\x02L\nH10\nD7\nZB\nW%1\nQ%2\n").arg(widthDots).arg(heightDots), lines,
      QStringLiteral("1\nE\n"));
}

}  // namespace

QByteArray DatamaxDplDriver::buildEquipmentLabel(const EquipmentItem& item) const {
  return dplProgram(label_text::equipmentLabel(item, dplLayout), widthDots, heightDots);
}

QByteArray DatamaxDplDriver::buildCheckpointLabel(const QrCheckpoint& checkpoint,
                                                  const QString& gameName) const {
  return dplProgram(label_text::checkpointLabel(checkpoint, gameName, dplLayout), widthDots,
                    heightDots);
}
