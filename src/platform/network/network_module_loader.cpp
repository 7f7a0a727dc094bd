/*
 * Both functions take the file name from networkModuleFileName, fixed at build time, so loading
 * ahead and the first use name the same library.
 */
#include "platform/network/network_module_loader.h"

#include "platform/modules/module_loader.h"

QString networkModuleFileName() { return QStringLiteral(ORVIK_NETWORK_MODULE_FILE); }

net::NetworkModule& networkModule() {
  return runModule<net::NetworkModule>(QStringLiteral("Síťový modul"), networkModuleFileName(),
                                       net::kNetworkModuleEntry,
                                       net::kNetworkModuleInterfaceVersion);
}

void loadNetworkModuleAhead() { loadModuleAhead(networkModuleFileName()); }
