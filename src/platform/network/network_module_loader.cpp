#include "platform/network/network_module_loader.h"

#include <dlfcn.h>

#include <QFile>
#include <QThreadPool>

#include "platform/modules/module_loader.h"
#include "utils/waiting_threads.h"

QString networkModuleFileName() { return QStringLiteral(ORVIK_NETWORK_MODULE_FILE); }

net::NetworkModule& networkModule() {
  static ModuleLoader loader(QStringLiteral("Síťový modul"), networkModuleFileName(),
                             moduleFolders(), net::kNetworkModuleEntry,
                             net::kNetworkModuleInterfaceVersion);
  return *static_cast<net::NetworkModule*>(openReportingFailure(loader));
}

void loadNetworkModuleAhead() {
  const QString path = findModule(networkModuleFileName(), moduleFolders());
  if (path.isEmpty()) return;
  // Only the library, as QLibrary opens it: the loader opens it again on the UI thread (then only
  // its count goes up) and resolves its entry there, so nothing here is shared with the loader.
  // The handle is never closed: the module stays for the process.
  waitingThreads().start([file = QFile::encodeName(path)] { dlopen(file.constData(), RTLD_LAZY); });
}
