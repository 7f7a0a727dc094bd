#pragma once
// One recorded trail of the world explorer. A least form until the explorer trails land.

#include <QString>

struct ExplorerTrail {
  QString id;
  QString name;
};
