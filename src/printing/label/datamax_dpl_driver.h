/*
 * A driver keeps nothing but its label size, set once at construction; both builds are const and
 * write that size into the program they return.
 */
#pragma once
// DPL programs for Datamax label printers, `widthDots` × `heightDots`.

#include "printing/label/label_printer_driver.h"

class DatamaxDplDriver : public LabelPrinterDriver {
 public:
  DatamaxDplDriver(int widthDots, int heightDots) : widthDots(widthDots), heightDots(heightDots) {}

  QByteArray buildEquipmentLabel(const EquipmentItem& item) const override;
  QByteArray buildCheckpointLabel(const QrCheckpoint& checkpoint,
                                  const QString& gameName) const override;

  const int widthDots;
  const int heightDots;
};
