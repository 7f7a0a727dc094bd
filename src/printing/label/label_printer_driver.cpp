/*
 * Picks the driver for a printer type and holds the steps that both drivers share. A driver passes
 * its layout to equipmentLabel or checkpointLabel, which choose the record's texts and replace
 * their control characters; it then formats them in its own language and ends with encodeProgram,
 * which joins the lines and turns them into bytes or throws.
 */
#include "printing/label/label_printer_driver.h"

#include <stdexcept>

#include "models/equipment/equipment_records.h"
#include "printing/label/datamax_dpl_driver.h"
#include "printing/label/zebra_zpl_driver.h"

std::unique_ptr<LabelPrinterDriver> LabelPrinterDriver::forType(LabelPrinterType type) {
  // Only the width is passed here; zplProgram writes its height of 240 itself.
  if (type == LabelPrinterType::zebra) return std::make_unique<ZebraZplDriver>(400);
  return std::make_unique<DatamaxDplDriver>(400, 240);
}

namespace label_text {

QString clip(const QString& text, qsizetype length) {
  return text.size() > length ? text.left(length) : text;
}

QString withoutControls(const QString& text) {
  QString out = text;
  for (QChar& c : out) {
    const char16_t u = c.unicode();
    if (u <= 0x1F || (u >= 0x7F && u <= 0x9F)) c = QLatin1Char('?');
  }
  return out;
}

EquipmentCodes equipmentCodes(const EquipmentItem& item) {
  EquipmentCodes codes;
  if (item.sBarcode) codes.barcode = withoutControls(*item.sBarcode);
  // A barcode that is present but empty also falls back to the id, so item 7 gets "EQ-7" and its
  // QR symbol is not left without data.
  codes.code = codes.barcode && !codes.barcode->isEmpty() ? *codes.barcode
                                                          : QStringLiteral("EQ-%1").arg(item.nId);
  return codes;
}

LabelContent equipmentLabel(const EquipmentItem& item, const LabelLayout& layout) {
  const auto [barcode, code] = equipmentCodes(item);
  QString identifier = QStringLiteral("ID: %1").arg(item.nId);
  if (barcode) identifier += layout.barcodeSeparator + *barcode;
  const QString type = item.sType ? clip(withoutControls(*item.sType), 24) : QString();
  // The code is not clipped like the name and type, since a shortened one would scan as another
  // code.
  return {code,
          {{layout.name, clip(withoutControls(item.sName), 24)},
           {layout.identifier, identifier},
           {layout.type, type}}};
}

LabelContent checkpointLabel(const QrCheckpoint& checkpoint, const QString& gameName,
                             const LabelLayout& layout) {
  const QString code = withoutControls(checkpoint.sCode);
  const QString label = checkpoint.sLabel && !checkpoint.sLabel->isEmpty()
                            ? *checkpoint.sLabel
                            : QStringLiteral("#%1").arg(checkpoint.nOrder);
  return {code,
          {{layout.game, clip(withoutControls(gameName), 22)},
           {layout.checkpoint, clip(withoutControls(label), 22)},
           {layout.points,
            QStringLiteral("%1 b.").arg(checkpoint.nPoints) + layout.pointsSeparator + code}}};
}

QByteArray encodeProgram(const QString& header, const QStringList& lines, const QString& footer) {
  QString program = header;
  for (const QString& line : lines) program += line + QLatin1Char('\n');
  program += footer;
  return encodeLatin1(program);
}

QByteArray encodeLatin1(const QString& program) {
  QByteArray bytes;
  bytes.reserve(program.size());
  for (const QChar c : program) {
    // The halves of a surrogate pair are above 0xFF too, so an emoji fails here. Names are clipped
    // earlier, so a character past the cut does not.
    if (c.unicode() > 0xFF) throw std::invalid_argument("Contains invalid characters.");
    bytes.append(static_cast<char>(c.unicode()));
  }
  return bytes;
}

}  // namespace label_text
