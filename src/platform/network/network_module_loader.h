#pragma once
// Opens the network module (network_module.h) at its first use (platform/modules/module_loader.h):
// a module that cannot be opened fails every request, connection and send with its text, and the
// user is told once.

#include <QString>

#include "platform/network/network_module.h"

// The application's module file name.
QString networkModuleFileName();

// The process's module; throws ModuleUnavailable.
net::NetworkModule& networkModule();

// Loads the module's library ahead (platform/modules/module_loader.h).
void loadNetworkModuleAhead();
