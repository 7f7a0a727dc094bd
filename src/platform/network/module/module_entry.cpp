// The network module's one export (network_module.h).

#include <QtGlobal>

#include "platform/network/module/qt_network_module.h"

extern "C" Q_DECL_EXPORT void* orvikNetworkModule(int interfaceVersion) {
  return interfaceVersion == net::kNetworkModuleInterfaceVersion ? &qtNetworkModule() : nullptr;
}
