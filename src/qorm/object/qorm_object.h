// QormObject: the base of every record type stored in a typed box.
//
// Contract:
// - The keystore links an object to the box and key it is written under, and unlinks it
//   (dispose) when another object replaces it, when its key is deleted and when its box is
//   cleared. isInBox() tells whether the link is set; it stays set when the box is closed.
// - save() writes the object again under its key; deleteFromBox() deletes its key. Both fail with
//   QormError "The object is not stored in a box." when the object is in no box, and with
//   "The box is closed." when its box was closed.
// - An object counts, per stored-object list (QormListImpl), how often that list holds it, so that
//   lists can drop objects that left their box.
// - Records are held by shared pointer; the box and every list hold the same instance.
#pragma once

#include <map>
#include <memory>
#include <optional>

#include "qorm/binary/key.h"
#include "qorm/binary/value.h"

namespace qorm {

class BoxBaseImpl;
class QormListImpl;

class QormObject : public Storable {
 public:
  QormObject() = default;
  // A copy is a new record: it is in no box and in no list.
  QormObject(const QormObject&) {}
  QormObject& operator=(const QormObject&) { return *this; }
  ~QormObject() override;

  void save();
  void deleteFromBox();
  bool isInBox() const { return _linked; }

  // The key the object is stored under; empty when it is in no box.
  const std::optional<Key>& key() const { return _key; }
  // The box it is stored in; null when it is in no box or the box no longer exists.
  std::shared_ptr<BoxBaseImpl> box() const { return _box.lock(); }

 private:
  friend class QormObjectInternal;

  void requireInitialized() const;

  std::weak_ptr<BoxBaseImpl> _box;
  const BoxBaseImpl* _boxIdentity = nullptr;
  bool _linked = false;
  std::optional<Key> _key;
  std::map<QormListImpl*, int> _linkedLists;
};

// Operations on stored objects for the engine's own use.
class QormObjectInternal {
 public:
  static void link(QormObject& object, BoxBaseImpl& box, const Key& key);
  // Which box the object is linked to (identity only; the box may be gone).
  static const BoxBaseImpl* linkedBox(const QormObject& object) {
    return object._linked ? object._boxIdentity : nullptr;
  }
  static void linkQormList(QormObject& object, QormListImpl& list);
  static void unlinkQormList(QormObject& object, QormListImpl& list);
  static bool isLinkedTo(const QormObject& object, const QormListImpl& list);
  // Unlinks the object from its box and key; lists that resolved it drop it at their next use.
  static void dispose(QormObject& object);
};

}  // namespace qorm
