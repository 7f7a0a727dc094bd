/*
 * Holds the process's shared store in a function-local static that is filled on first use and can
 * be replaced.
 */
#include "platform/preferences/preference_store.h"

#include "platform/preferences/qsettings_preference_store.h"

namespace {

std::shared_ptr<PreferenceStore>& sharedSlot() {
  static std::shared_ptr<PreferenceStore> store;
  return store;
}

}  // namespace

std::shared_ptr<PreferenceStore> PreferenceStore::instance() {
  auto& store = sharedSlot();
  if (!store) store = std::make_shared<QSettingsPreferenceStore>();
  return store;
}

QCoro::Task<std::shared_ptr<PreferenceStore>> PreferenceStore::getInstance() {
  co_return instance();
}

void PreferenceStore::setInstance(std::shared_ptr<PreferenceStore> store) {
  // Callers that already hold the former store keep using it; only later calls of instance see the
  // new one.
  sharedSlot() = std::move(store);
}
