#pragma once
// The flashlight with Morse transmit and receive.
//
// So far only the construction exists: the light is off.

#include "utils/change_notifier.h"

class FlashlightProvider : public ChangeNotifier {
  Q_OBJECT
 public:
  explicit FlashlightProvider(QObject* parent = nullptr) : ChangeNotifier(parent) {}

  bool isOn() const { return false; }
};
