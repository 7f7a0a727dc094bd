#include "platform/network/network_module_loader.h"

#include "platform/modules/module_loader.h"

QString networkModuleFileName() { return QStringLiteral(ORVIK_NETWORK_MODULE_FILE); }

net::NetworkModule& networkModule() {
  static ModuleLoader loader(QStringLiteral("Síťový modul"), networkModuleFileName(),
                             moduleFolders(), net::kNetworkModuleEntry,
                             net::kNetworkModuleInterfaceVersion);
  return *static_cast<net::NetworkModule*>(openReportingFailure(loader));
}

void loadNetworkModuleAhead() { loadModuleAhead(networkModuleFileName()); }
