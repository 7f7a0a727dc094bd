#pragma once
// ZPL programs for Zebra label printers: 240 dots long, `widthDots` wide.
//
// A text holding "^" or "~" (which would start a command) is written as a field-hex field (^FH):
// "^", "~" and the escape character "_" become _5E, _7E and _5F; every other text is written as
// it is.

#include "printing/label/label_printer_driver.h"

class ZebraZplDriver : public LabelPrinterDriver {
 public:
  explicit ZebraZplDriver(int widthDots) : widthDots(widthDots) {}

  QByteArray buildEquipmentLabel(const EquipmentItem& item) const override;
  QByteArray buildCheckpointLabel(const QrCheckpoint& checkpoint,
                                  const QString& gameName) const override;

  const int widthDots;
};
