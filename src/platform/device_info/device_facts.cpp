#include "platform/device_info/device_facts.h"

#include <QSysInfo>
#include <QThread>

#if defined(Q_OS_UNIX)
#include <unistd.h>
#endif

DeviceFacts readDeviceFacts() {
  DeviceFacts facts;
  // On Linux the pretty name comes from os-release, the kernel release from uname.
  facts.productName = QSysInfo::prettyProductName();
  facts.buildNumber = QSysInfo::kernelVersion();
#if defined(_SC_PHYS_PAGES) && defined(_SC_PAGESIZE)
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (pages > 0 && pageSize > 0) {
    facts.memoryMb = static_cast<qint64>(pages) * pageSize / (1024 * 1024);
  }
#endif
  facts.cores = QThread::idealThreadCount();
  return facts;
}
