#pragma once
// The registry's entries, one function per feature; each adds its entries in their order, and
// buildAppProviderRegistry() (app/app_registry.cpp) calls the functions in the registry's fixed
// order. A new feature adds a file of its own here and one line to that order.

class AppContext;
class AppProviderRegistry;

void registerCore(AppProviderRegistry& registry, AppContext& context);
void registerDiary(AppProviderRegistry& registry, AppContext& context);
void registerUpdate(AppProviderRegistry& registry, AppContext& context);
void registerKarma(AppProviderRegistry& registry, AppContext& context);
void registerReports(AppProviderRegistry& registry, AppContext& context);
void registerQrGames(AppProviderRegistry& registry, AppContext& context);
void registerCreativeGames(AppProviderRegistry& registry, AppContext& context);
void registerArcade(AppProviderRegistry& registry, AppContext& context);
void registerStopwatch(AppProviderRegistry& registry, AppContext& context);
void registerQuiz(AppProviderRegistry& registry, AppContext& context);
void registerWordGames(AppProviderRegistry& registry, AppContext& context);
void registerSoundLibrary(AppProviderRegistry& registry, AppContext& context);
void registerConnectivity(AppProviderRegistry& registry, AppContext& context);
void registerGames(AppProviderRegistry& registry, AppContext& context);
void registerChat(AppProviderRegistry& registry, AppContext& context);
void registerExplorer(AppProviderRegistry& registry, AppContext& context);
void registerHealth(AppProviderRegistry& registry, AppContext& context);
void registerTools(AppProviderRegistry& registry, AppContext& context);
void registerWishBox(AppProviderRegistry& registry, AppContext& context);
void registerPrinting(AppProviderRegistry& registry, AppContext& context);
