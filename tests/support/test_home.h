#pragma once
// Each test runs with a home of its own: a temporary directory that holds the XDG data, config and
// cache folders and is the working directory, so preferences, boxes and logs never leak between
// tests or reach the real user's files.

#include <QString>

namespace testing_support {

// The current test's home directory (valid between a test's start and end).
QString testHome();

// Installs the per-test home for every test of the binary; called by the shared test main.
void installTestHomes();

}  // namespace testing_support
