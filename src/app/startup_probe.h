#pragma once
// Start-up measurement for the start-up benchmark. With ORVIK_STARTUP_PROBE set in the environment,
// the first frame painted into `window` prints one line to standard output,
//   orvik-startup-probe first-frame peak-rss-kb=<peak resident set size in KiB> cpu-ms=<ms>
// (cpu-ms: the processor time the process has used, user and system) and, once start-up has also
// settled (startupSettled() was called: what waits for the first frame has run), a second one,
//   orvik-startup-probe settled peak-rss-kb=<KiB> cpu-ms=<ms>
// and ends the process; with ORVIK_STARTUP_PROBE=first-frame it ends at the first frame (for a
// profile of the start alone). Before both, startupStepsDone() prints
//   orvik-startup-probe steps-done peak-rss-kb=<KiB> cpu-ms=<ms>
// once the start-up's steps (the sign-in check with its keyring read among them) have run and the
// window is about to be built: what comes after it is the first screen's own cost. Without the
// variable nothing changes.

#include <functional>

class QWidget;

void installStartupProbe(QWidget* window);
void startupSettled();
void startupStepsDone();

// Calls `done` once, in the event-loop turn after the first paint inside `window` was handled: the
// window's first frame is complete by then. Nothing is called if the window goes first.
void onFirstFrame(QWidget* window, std::function<void()> done);
