#pragma once
// Start-up measurement for the start-up benchmark. With ORVIK_STARTUP_PROBE set in the environment,
// the first frame painted into `window` prints one line to standard output,
//   orvik-startup-probe first-frame peak-rss-kb=<peak resident set size in KiB>
// and, once start-up has also settled (startupSettled() was called: what waits for the first frame
// has run), a second one,
//   orvik-startup-probe settled peak-rss-kb=<peak resident set size in KiB>
// and ends the process. Without the variable nothing changes.

#include <functional>

class QWidget;

void installStartupProbe(QWidget* window);
void startupSettled();

// Calls `done` once, in the event-loop turn after the first paint inside `window` was handled: the
// window's first frame is complete by then. Nothing is called if the window goes first.
void onFirstFrame(QWidget* window, std::function<void()> done);
