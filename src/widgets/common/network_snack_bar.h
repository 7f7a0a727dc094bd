#pragma once
// The red network snack bar: a wifi-off icon (18, white), a gap of 8 and one line of Czech error
// text on red 700, floating at the bottom of the window for the normal display time.

#include <QString>
#include <exception>

class QWidget;
class SnackBar;

// Shows `describeError` of the failure through the window's snack-bar host.
SnackBar* showNetworkSnackBar(QWidget* context, const std::exception_ptr& error);
SnackBar* showNetworkSnackBar(QWidget* context, const std::exception& error);
// Shows a text that is already described.
SnackBar* showNetworkSnackBar(QWidget* context, const QString& text);
