#pragma once
// The registry through which screens find the application's services and state holders by type.
//
// It holds 37 entries in a fixed order, added feature by feature by the functions of app/registry/.
// Each kind hands out one shared instance:
// - value: a service of the application, handed out unchanged;
// - observable value: a long-lived state holder of the application;
// - lazy observable: a state holder the registry creates at its first lookup;
// - lazy service: a service the registry creates at its first lookup;
// - eager observable: a state holder created when the registry enters the view tree.
// Creating an entry may look up only entries above it (which may in turn be created then); what it
// looks up is read once, without subscribing. A lookup that breaks this order, or of a type that is
// not registered, throws std::logic_error: both are mistakes in the code, not in the data.
//
// Reading an entry once is `read<T>()`. Watching a state holder is connecting to its
// `ChangeNotifier::changed` signal with the view as the receiver, so the connection ends with the
// view; the view then updates itself from the holder's state.
//
// The registry knows none of the application: the application's wiring (app/app_registry.h) builds
// it with its entries over the services it made. The values and observable values belong to that
// service graph. What the registry creates belongs
// to the registry and is destroyed with it, in the reverse order of the entries (never during a
// normal run: the registry lives at the root of the view tree until the process ends). Everything
// runs on the UI thread.

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "services/auth/account_data.h"

enum class RegistryEntryKind {
  value,
  observableValue,
  lazyObservable,
  lazyService,
  eagerObservable
};

class AppProviderRegistry {
 public:
  // One entry as tests and diagnostics see it.
  struct EntryInfo {
    QString typeName;
    RegistryEntryKind kind;
    // Values and observable values exist from the start; the others once created.
    bool created = false;
    // The position among the instances the registry itself created, from 0; none for values,
    // observable values and entries not created yet.
    std::optional<int> creationOrder;
    // What account data it holds, as its registration said.
    AccountData accountData;
  };

  // Makes the entries `addEntries` adds, in the order it adds them; what they hand out outlives the
  // registry. Creates nothing yet; the registry becomes the one of the run.
  static std::unique_ptr<AppProviderRegistry> build(
      const std::function<void(AppProviderRegistry&)>& addEntries);
  ~AppProviderRegistry();

  AppProviderRegistry(const AppProviderRegistry&) = delete;
  AppProviderRegistry& operator=(const AppProviderRegistry&) = delete;

  // The registry of the run (the last one built that still exists), or null.
  static AppProviderRegistry* instance();

  // The entry's one instance; a lazy entry is created at the first call.
  template <class T>
  T* read() {
    return static_cast<T*>(_lookup(std::type_index(typeid(T))));
  }

  // The entry's instance when it exists already, else null; creates nothing (clearing a holder
  // that was never made has nothing to clear).
  template <class T>
  T* readIfCreated() const {
    return static_cast<T*>(_existing(std::type_index(typeid(T))));
  }

  // The entry of the run's registry, or null while there is none.
  template <class T>
  static T* lookup() {
    AppProviderRegistry* registry = instance();
    return registry ? registry->template read<T>() : nullptr;
  }

  // The registry has been placed at the root of the view tree: creates the eager entries (and what
  // they look up). A second call changes nothing.
  void enterViewTree();

  QList<EntryInfo> entries() const;

  // Used by the register functions of app/registry/ while build() runs. Each entry says what
  // account data it holds (`accountData`, services/auth/account_data.h): the lifecycle's members
  // that hold it, or none and why; there is no registration without it. An entry handed out
  // unchanged (a value or observable value of the service graph) ...
  template <class T>
  void addValue(const char* typeName, RegistryEntryKind kind, T* instance,
                AccountData accountData) {
    Entry entry(std::type_index(typeid(T)), QString::fromLatin1(typeName), kind,
                std::move(accountData));
    entry.instance = instance;
    _entries.push_back(std::move(entry));
  }
  // ... or one the registry makes with `make` at its first lookup (or on entering the view tree).
  template <class T>
  void addCreated(const char* typeName, RegistryEntryKind kind, AccountData accountData,
                  std::function<std::unique_ptr<T>(AppProviderRegistry&)> make) {
    Entry entry(std::type_index(typeid(T)), QString::fromLatin1(typeName), kind,
                std::move(accountData));
    entry.create = [make =
                        std::move(make)](AppProviderRegistry& registry) -> std::shared_ptr<void> {
      return std::shared_ptr<T>(make(registry));
    };
    _entries.push_back(std::move(entry));
  }

 private:
  struct Entry {
    Entry(std::type_index type, QString typeName, RegistryEntryKind kind, AccountData accountData)
        : type(type),
          typeName(std::move(typeName)),
          kind(kind),
          accountData(std::move(accountData)) {}

    std::type_index type;
    QString typeName;
    RegistryEntryKind kind;
    AccountData accountData;
    void* instance = nullptr;
    std::function<std::shared_ptr<void>(AppProviderRegistry&)> create;
    std::shared_ptr<void> owned;  // what the registry created; destroyed with it
    std::optional<int> creationOrder;
  };

  AppProviderRegistry() = default;

  void* _lookup(std::type_index type);
  void* _existing(std::type_index type) const;

  std::vector<Entry> _entries;  // fixed once built, so references to entries stay valid
  std::unordered_map<std::type_index, int> _indexByType;
  // The index of the entry being created (innermost first), or -1.
  int _creating = -1;
  int _createdCount = 0;
  bool _inViewTree = false;
};
