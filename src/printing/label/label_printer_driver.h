#pragma once
// Label printer programs: one record becomes the complete program of one label, as bytes.
//
// A driver only builds bytes (PrinterService sends them). Every build returns the whole program or
// fails with std::invalid_argument("Contains invalid characters.") when a text that reaches the
// label holds a character beyond ISO-8859-1; a partial program is never returned. Control
// characters in the texts print as "?" so that a name can never end a record or start a command.

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

#include "models/qr_game_models.h"

struct EquipmentItem;

// The printer's command language, in the order the settings store it.
enum class LabelPrinterType { datamax, zebra };

class LabelPrinterDriver {
 public:
  virtual ~LabelPrinterDriver() = default;
  virtual QByteArray buildEquipmentLabel(const EquipmentItem& item) const = 0;
  virtual QByteArray buildCheckpointLabel(const QrCheckpoint& checkpoint,
                                          const QString& gameName) const = 0;

  // The driver the print actions use for a label: ZPL 400 dots wide for `zebra`, DPL 400 × 240
  // otherwise.
  static std::unique_ptr<LabelPrinterDriver> forType(LabelPrinterType type);
};

namespace label_text {
// The first `length` characters of `text`, or `text` when it is not longer.
QString clip(const QString& text, qsizetype length);
// `text` with every control character (U+0000–U+001F, U+007F–U+009F) replaced by "?".
QString withoutControls(const QString& text);
// ISO-8859-1 bytes of `program`; a character above U+00FF fails with
// std::invalid_argument("Contains invalid characters.").
QByteArray encodeLatin1(const QString& program);

// What an equipment label encodes: the item's barcode without control characters (none when it
// has none), and the code of its QR symbol: that barcode, or "EQ-<id>" when it is missing or empty.
struct EquipmentCodes {
  std::optional<QString> barcode;
  QString code;
};
EquipmentCodes equipmentCodes(const EquipmentItem& item);
}  // namespace label_text
