/*
 * Turns a failure into the shared error snack bar: the two exception overloads only translate
 * their argument with describeError, then hand the text to the QString overload, the single place
 * that sets the bar's look.
 */
#include "widgets/common/network_snack_bar.h"

#include "utils/error_utils.h"
#include "widgets/common/snack_bar.h"

SnackBar* showNetworkSnackBar(QWidget* context, const QString& text) {
  SnackBarOptions options;
  options.text = text;
  options.variant = SnackBarVariant::Error;
  options.icon = QStringLiteral("wifi_off");
  options.iconSize = 18;
  return SnackBarHost::of(context)->show(std::move(options));
}

SnackBar* showNetworkSnackBar(QWidget* context, const std::exception_ptr& error) {
  return showNetworkSnackBar(context, describeError(error));
}

SnackBar* showNetworkSnackBar(QWidget* context, const std::exception& error) {
  return showNetworkSnackBar(context, describeError(error));
}
