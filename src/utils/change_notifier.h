#pragma once
// Base of every observable state holder: listeners connect to `changed`, holders call
// `notifyListeners()` after their state has changed. Owned by the graph or by a screen; lives on
// the one UI thread.

#include <QObject>

class ChangeNotifier : public QObject {
  Q_OBJECT
 public:
  explicit ChangeNotifier(QObject* parent = nullptr) : QObject(parent) {}

  void notifyListeners() { emit changed(); }

 signals:
  void changed();
};
