#pragma once
// The network module's implementation over Qt Network and Qt WebSockets.

#include "platform/network/network_module.h"

net::NetworkModule& qtNetworkModule();
