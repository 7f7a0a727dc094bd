#pragma once
// What the operating system tells about the device, for the User-Agent.

#include <QString>

struct DeviceFacts {
  QString productName;  // the operating system's product name ("Debian GNU/Linux 12 (bookworm)")
  QString
      buildNumber;  // the operating system's build; on Linux the kernel release ("6.1.0-18-amd64")
  qint64 memoryMb = 0;  // installed memory, 0 when unknown
  int cores = 0;        // processor cores available, 0 when unknown
};

// Reads the facts of this machine. Never fails: what cannot be read stays empty or 0.
DeviceFacts readDeviceFacts();
