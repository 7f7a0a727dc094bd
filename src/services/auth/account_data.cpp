/*
 * Keeps one list of declared stores for the whole process; a lookup answers with the first entry
 * that covers the name.
 */
#include "services/auth/account_data.h"

#include <QList>

namespace {

// Built at first use, so declarations made during static initialisation find it ready.
QList<DeclaredStore>& stores() {
  static QList<DeclaredStore> list;
  return list;
}

}  // namespace

void declareStore(StorePlace place, const QString& name, AccountData accountData) {
  for (DeclaredStore& store : stores()) {
    if (store.place == place && store.name == name) {
      store.accountData = std::move(accountData);
      return;
    }
  }
  stores().append(DeclaredStore{place, name, std::move(accountData)});
}

QList<DeclaredStore> declaredStores() { return stores(); }

// The pointer leads into the list, and a later declaration may move or change the entry, so it
// should not be kept.
const DeclaredStore* findDeclaredStore(StorePlace place, const QString& name) {
  for (const DeclaredStore& store : stores()) {
    if (store.place != place) continue;
    // An entry "log*" is cut to "log" and covers "log" and "log_1"; without the star only the
    // equal name matches.
    if (store.name.endsWith(u'*') ? name.startsWith(store.name.chopped(1)) : name == store.name)
      return &store;
  }
  return nullptr;
}
