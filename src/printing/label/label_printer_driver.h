#pragma once
// Label printer programs: one record becomes the complete program of one label, as bytes.
//
// A driver only builds bytes (PrinterService sends them). Every build returns the whole program or
// fails with std::invalid_argument("Contains invalid characters.") when a text that reaches the
// label holds a character beyond ISO-8859-1; a partial program is never returned. Control
// characters in the texts print as "?" so that a name can never end a record or start a command.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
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

// Where one text line of a label stands and how large it is, in the driver's own units.
struct LinePlace {
  int y;
  int size;
};
// A driver's places for the lines of both labels and its separators inside a line.
struct LabelLayout {
  LinePlace name;        // equipment: the item's name
  LinePlace identifier;  // equipment: "ID: <id>", then the barcode after `barcodeSeparator`
  LinePlace type;        // equipment: the item's type
  LinePlace game;        // checkpoint: the game's name
  LinePlace checkpoint;  // checkpoint: its label, or "#<order>"
  LinePlace points;      // checkpoint: "<points> b.", then the code after `pointsSeparator`
  QString barcodeSeparator;
  QString pointsSeparator;
};
// What a label shows: the code of its QR symbol and its text lines from the top. A line with an
// empty text is left off the label.
struct LabelLine {
  LinePlace place;
  QString text;
};
struct LabelContent {
  QString code;
  QList<LabelLine> lines;
};
LabelContent equipmentLabel(const EquipmentItem& item, const LabelLayout& layout);
LabelContent checkpointLabel(const QrCheckpoint& checkpoint, const QString& gameName,
                             const LabelLayout& layout);
// `header`, each of `lines` on a line of its own, then `footer`, as ISO-8859-1 bytes
// (encodeLatin1).
QByteArray encodeProgram(const QString& header, const QStringList& lines, const QString& footer);
}  // namespace label_text
