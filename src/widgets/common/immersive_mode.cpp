/*
 * Fills itself with the child, which the margin-free layout reparents to this widget.
 */
#include "widgets/common/immersive_mode.h"

#include <QVBoxLayout>

ImmersiveMode::ImmersiveMode(QWidget* child, QWidget* parent) : QWidget(parent), _child(child) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(child);
}
