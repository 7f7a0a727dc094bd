#pragma once
// The application's registry: its 37 entries over the context's services, in their fixed order.

#include <memory>

class AppContext;
class AppProviderRegistry;

// `context` outlives the registry. The registry becomes the one of the run.
std::unique_ptr<AppProviderRegistry> buildAppProviderRegistry(AppContext& context);
