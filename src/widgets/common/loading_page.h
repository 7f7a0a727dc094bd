#pragma once
// The page a screen shows while its content loads: an indeterminate bar in the middle, named
// "Loading" for screen readers.

class QWidget;

QWidget* makeLoadingPage(QWidget* parent = nullptr);
