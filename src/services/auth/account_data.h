#pragma once
// What account data a registered piece (an entry of the registry, a store under the data, cache
// or scratch folders) holds, said where it is registered, so that taking part in the account
// lifecycle (services/auth/account_lifecycle.h) cannot be forgotten: either the names of the
// lifecycle's members that stop, count, ask about and clear it, or that it holds none, and why.

#include <QList>
#include <QString>
#include <QStringList>

struct AccountData {
  // The members (by the names they join under) that hold this piece's account data.
  QStringList members;
  // Why it holds none; empty when it holds some.
  QString noneBecause;

  static AccountData heldBy(QStringList names) { return AccountData{std::move(names), {}}; }
  static AccountData heldBy(const QString& name) { return AccountData{QStringList{name}, {}}; }
  static AccountData none(QString reason) { return AccountData{{}, std::move(reason)}; }
  // Says something: members, or a reason for none.
  bool declared() const { return !members.isEmpty() || !noneBecause.trimmed().isEmpty(); }
};

// Where a store of files lies: directly under the application's data folder, its cache folder,
// or its scratch folder (platform/files/private_dirs.h).
enum class StorePlace { data, cache, scratch };

struct DeclaredStore {
  StorePlace place;
  // A file or folder directly under the place; one ending in '*' covers every name it begins.
  QString name;
  AccountData accountData;
};

// Declares a store, where the code that makes it is registered, with what account data it holds.
// Declared again under the same place and name, it replaces the earlier declaration.
void declareStore(StorePlace place, const QString& name, AccountData accountData);
// Every store declared so far.
QList<DeclaredStore> declaredStores();
// The declaration that covers `name` under `place`, or none.
const DeclaredStore* findDeclaredStore(StorePlace place, const QString& name);
