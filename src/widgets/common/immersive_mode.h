#pragma once
// Shows its child unchanged. On phones it would hide the system navigation bar while shown (keeping
// only the status bar); a desktop window has no such bar, so nothing is switched and nothing needs
// restoring.

#include <QWidget>

class ImmersiveMode : public QWidget {
  Q_OBJECT
 public:
  explicit ImmersiveMode(QWidget* child, QWidget* parent = nullptr);
  QWidget* child() const { return _child; }

 private:
  QWidget* _child;
};
