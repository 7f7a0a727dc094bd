#pragma once
// Start-up measurement for the start-up benchmark. With ORVIK_STARTUP_PROBE set in the environment,
// the first frame painted into `window` prints one line to standard output,
//   orvik-startup-probe first-frame peak-rss-kb=<peak resident set size in KiB>
// and ends the process; without it nothing changes.

class QWidget;

void installStartupProbe(QWidget* window);
