/*
 * Ties a record to the box and key it is stored under and to the lists that hold it. link() sets
 * this state, save() and deleteFromBox() work through it, and dispose() clears it all at once.
 */
#include "qorm/object/qorm_object.h"

#include "qorm/box/box_base_impl.h"
#include "qorm/object/qorm_list.h"
#include "qorm/util/qorm_error.h"

namespace qorm {

QormObject::~QormObject() = default;

void QormObject::requireInitialized() const {
  if (!_linked) throw QormError("The object is not stored in a box.");
}

namespace {
std::shared_ptr<BoxBaseImpl> liveBox(const QormObject& object) {
  auto box = object.box();
  if (!box) throw QormError("The box is closed.");
  return box;
}
}  // namespace

void QormObject::save() {
  requireInitialized();
  auto box = liveBox(*this);
  auto self = box->getValue(*_key);
  // The box holds this very instance (a record read from it): write that shared value again.
  if (self && self->kind() == ValueKind::Record &&
      self->as<Record>().address() == static_cast<const void*>(dynamic_cast<const void*>(this))) {
    box->putValue(*_key, *self);
    return;
  }
  throw QormError("The object is not stored in a box.");
}

void QormObject::deleteFromBox() {
  requireInitialized();
  auto box = liveBox(*this);
  box->deleteKey(*_key);
}

void QormObjectInternal::link(QormObject& object, BoxBaseImpl& box, const Key& key) {
  object._box = box.weak_from_this();
  object._boxIdentity = &box;
  object._linked = true;
  object._key = key;
}

void QormObjectInternal::linkQormList(QormObject& object, QormListImpl& list) {
  object.requireInitialized();
  object._linkedLists[&list] += 1;
}

void QormObjectInternal::unlinkQormList(QormObject& object, QormListImpl& list) {
  auto it = object._linkedLists.find(&list);
  if (it == object._linkedLists.end()) return;
  // The entry goes with the last count: a list holding the object twice still counts as linked
  // after one removal.
  if (--it->second <= 0) object._linkedLists.erase(it);
}

bool QormObjectInternal::isLinkedTo(const QormObject& object, const QormListImpl& list) {
  return object._linkedLists.count(const_cast<QormListImpl*>(&list)) > 0;
}

void QormObjectInternal::dispose(QormObject& object) {
  // Lists are told before the table that names them is cleared. They still share ownership of the
  // object until their next use.
  for (auto& [list, count] : object._linkedLists) list->invalidate();
  object._linkedLists.clear();
  object._box.reset();
  object._boxIdentity = nullptr;
  object._linked = false;
  object._key.reset();
}

}  // namespace qorm
