#pragma once
// The noise meter: the microphone's sound level.
//
// So far only the construction exists: nothing is recorded.

#include "utils/change_notifier.h"

class NoiseMeterProvider : public ChangeNotifier {
  Q_OBJECT
 public:
  explicit NoiseMeterProvider(QObject* parent = nullptr) : ChangeNotifier(parent) {}

  bool isRecording() const { return false; }
};
