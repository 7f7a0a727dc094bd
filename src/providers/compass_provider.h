#pragma once
// The compass: heading and the user's compass options.
//
// So far only the construction exists; no sensor is read.

#include "utils/change_notifier.h"

class CompassProvider : public ChangeNotifier {
  Q_OBJECT
 public:
  explicit CompassProvider(QObject* parent = nullptr) : ChangeNotifier(parent) {}
};
