#include "widgets/dashboard/dashboard_update_banner.h"

#include "providers/update_provider.h"

DashboardUpdateBanner::DashboardUpdateBanner(UpdateProvider* provider, QWidget* parent)
    : QWidget(parent), _provider(provider) {
  if (provider) connect(provider, &ChangeNotifier::changed, this, &DashboardUpdateBanner::refresh);
  refresh();
}

void DashboardUpdateBanner::refresh() {
  // No update is ever known yet; the banner takes no room until one is.
  setVisible(false);
}
