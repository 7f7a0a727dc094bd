#pragma once
// The adapters and boxes of the local database, added feature by feature: each feature's
// register<Feature>Boxes() adds its adapters (in registration order) and its boxes (in opening
// order), and BoxCatalog::all() calls the functions in a fixed order, so a new
// feature adds a file of its own and one line there.
//
// Opening waits: reading a box file costs time in proportion to its size, and no first screen reads
// a box, so the database's init only marks every box as waiting (markAllWaiting) and the boxes open
// after the first frame (DatabaseService::openWaitingBoxes) or when first asked for (openedBox),
// whichever comes first. Every reader goes through openedBox, so none ever finds its box closed
// while it is still waiting. The waiting marks belong to the store's home they were made for: once
// the store moves to another home, or that folder is gone, they no longer open anything.

#include <QList>
#include <QStringList>
#include <memory>
#include <string>

#include "models/qorm_for_qt.h"
#include "services/auth/account_data.h"

class BoxCatalog {
 public:
  struct AdapterEntry {
    int typeId;
    void (*registerIt)();
  };
  struct BoxEntry {
    const char* name;
    void (*open)(const char*);
  };

  template <class A>
  void adapter() {
    _adapters.append({A::kTypeId, &registerAdapter<A>});
  }
  // A box of records of type E (qorm::Value for a box of untyped values), with what account data
  // it holds (services/auth/account_data.h): its files in the data folder are declared so.
  template <class E>
  void box(const char* name, AccountData accountData) {
    _boxes.append({name, &openBox<E>});
    declareBoxFiles(name, std::move(accountData));
  }

  const QList<AdapterEntry>& adapters() const { return _adapters; }
  const QList<BoxEntry>& boxes() const { return _boxes; }

  // Every feature's adapters and boxes, in the fixed order.
  static const BoxCatalog& all();

  // Marks every box of all() as waiting to be opened in the store's current home.
  static void markAllWaiting();
  // Opens the box `name` when it is still waiting, with the value type the catalog gives it. A
  // failing open throws the engine's error and leaves the box waiting, so the next reader tries
  // again and sees the error too. Nothing happens for a box that is not waiting.
  static void openIfWaiting(const std::string& name);
  // The boxes still waiting, in the catalog's order (none once the store moved to another home).
  static QStringList waitingBoxes();

 private:
  // Registers the adapter unless an equal one (same class, same id) is already registered: init may
  // run twice in one process, while a different adapter under a taken id still fails in the engine.
  template <class A>
  static void registerAdapter() {
    A adapter;
    auto& store = qorm::Qorm();
    const int storedId = qorm::TypeRegistryImpl::calculateTypeId(adapter.typeId(), false);
    if (const qorm::ResolvedAdapter* existing = store.findAdapterForTypeId(storedId)) {
      if (existing->adapter() == adapter) return;
    }
    store.registerAdapter(std::move(adapter));
  }
  // Opens the box with the engine; no handling of its own, so the first failing open ends init
  // with the engine's error.
  template <class E>
  static void openBox(const char* name) {
    qorm::Qorm().openBox<E>(name);
  }

  static void declareBoxFiles(const char* name, AccountData accountData);

  QList<AdapterEntry> _adapters;
  QList<BoxEntry> _boxes;
};

// The open box `name` of the catalog, opened now when it was still waiting; the engine's error
// when it cannot be opened or was never marked (the database's init failed or did not run).
template <class E>
std::shared_ptr<qorm::Box<E>> openedBox(const std::string& name) {
  BoxCatalog::openIfWaiting(name);
  return qorm::Qorm().box<E>(name);
}

// The features' parts of the catalog, called by BoxCatalog::all() in this order.
void registerDiaryBoxes(BoxCatalog& catalog);
void registerQrGameBoxes(BoxCatalog& catalog);
void registerDiagnosticsBoxes(BoxCatalog& catalog);
void registerArcadeBoxes(BoxCatalog& catalog);
void registerGameBoxes(BoxCatalog& catalog);
void registerExplorerBoxes(BoxCatalog& catalog);
void registerStopwatchBoxes(BoxCatalog& catalog);
void registerChatBoxes(BoxCatalog& catalog);
void registerPrintingBoxes(BoxCatalog& catalog);
void registerHealthBoxes(BoxCatalog& catalog);
void registerWordPoolBoxes(BoxCatalog& catalog);
