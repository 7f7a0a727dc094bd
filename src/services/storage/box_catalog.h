#pragma once
// The adapters and boxes of the local database, added feature by feature: each feature's
// register<Feature>Boxes() adds its adapters (in registration order) and its boxes (in opening
// order), and BoxCatalog::all() calls the functions in a fixed order, so a new
// feature adds a file of its own and one line there.

#include <QList>
#include <memory>

#include "models/qorm_for_qt.h"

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
  // A box of records of type E (qorm::Value for a box of untyped values).
  template <class E>
  void box(const char* name) {
    _boxes.append({name, &openBox<E>});
  }

  const QList<AdapterEntry>& adapters() const { return _adapters; }
  const QList<BoxEntry>& boxes() const { return _boxes; }

  // Every feature's adapters and boxes, in the fixed order.
  static const BoxCatalog& all();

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

  QList<AdapterEntry> _adapters;
  QList<BoxEntry> _boxes;
};

// The features' parts of the catalog, called by BoxCatalog::all() in this order.
void registerDiaryBoxes(BoxCatalog& catalog);
void registerQrGameBoxes(BoxCatalog& catalog);
void registerDiagnosticsBoxes(BoxCatalog& catalog);
void registerArcadeBoxes(BoxCatalog& catalog);
void registerGameBoxes(BoxCatalog& catalog);
void registerChatBoxes(BoxCatalog& catalog);
void registerPrintingBoxes(BoxCatalog& catalog);
void registerHealthBoxes(BoxCatalog& catalog);
