#include "widgets/common/network_snack_bar.h"

#include "utils/error_utils.h"
#include "widgets/common/snack_bar.h"

SnackBar* showNetworkSnackBar(QWidget* context, const QString& text) {
  SnackBarSpec spec;
  spec.text = text;
  spec.variant = SnackBarVariant::Error;
  spec.icon = IconKind::WifiOff;
  spec.iconSize = 18;
  return SnackBarHost::of(context)->show(std::move(spec));
}

SnackBar* showNetworkSnackBar(QWidget* context, const std::exception_ptr& error) {
  return showNetworkSnackBar(context, describeError(error));
}

SnackBar* showNetworkSnackBar(QWidget* context, const std::exception& error) {
  return showNetworkSnackBar(context, describeError(error));
}
