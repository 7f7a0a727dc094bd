#pragma once
// The registry's entries, one function per feature; each adds its entries in their order, and
// build() calls the functions in the registry's fixed order. A new feature adds a file of its own
// here and one line to that order.

class AppProviderRegistry;

void registerCore(AppProviderRegistry& registry);
void registerDiary(AppProviderRegistry& registry);
void registerUpdate(AppProviderRegistry& registry);
void registerKarma(AppProviderRegistry& registry);
void registerReports(AppProviderRegistry& registry);
void registerQrGames(AppProviderRegistry& registry);
void registerCreativeGames(AppProviderRegistry& registry);
void registerArcade(AppProviderRegistry& registry);
void registerStopwatch(AppProviderRegistry& registry);
void registerQuiz(AppProviderRegistry& registry);
void registerWordGames(AppProviderRegistry& registry);
void registerSoundLibrary(AppProviderRegistry& registry);
void registerConnectivity(AppProviderRegistry& registry);
void registerGames(AppProviderRegistry& registry);
void registerChat(AppProviderRegistry& registry);
void registerExplorer(AppProviderRegistry& registry);
void registerHealth(AppProviderRegistry& registry);
void registerTools(AppProviderRegistry& registry);
void registerWishBox(AppProviderRegistry& registry);
void registerPrinting(AppProviderRegistry& registry);
