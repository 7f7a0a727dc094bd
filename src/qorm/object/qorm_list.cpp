/*
 * Turns the stored keys of a list into shared objects and keeps the list in step with the box.
 * Operations go through delegate(), which resolves the keys once and later filters out objects
 * that have left the box. Each place an object takes in the list is matched by one count in that
 * object's link table, so changes here must link and unlink in pairs. Disposing an object only
 * raises the invalidated flag; the filtering waits for the next use.
 */
#include "qorm/object/qorm_list.h"

#include "qorm/box/qorm_impl.h"
#include "qorm/util/qorm_error.h"

namespace qorm {

QormListImpl::QormListImpl(QormImpl& store, std::string boxName, std::vector<Key> keys)
    : _boxName(std::move(boxName)), _keys(std::move(keys)), _store(store) {}

// Objects can outlive the list and hold its raw pointer, so every count must be removed here. An
// object held twice needs two rounds.
QormListImpl::~QormListImpl() {
  for (const auto& object : _objects) {
    while (QormObjectInternal::isLinkedTo(*object, *this)) {
      QormObjectInternal::unlinkQormList(*object, *this);
    }
  }
}

std::vector<Key> QormListImpl::keys() const {
  if (!_resolved) return _keys;
  // Asking for the keys may first have to drop disposed objects, which changes the members; hence
  // the cast.
  auto& self = const_cast<QormListImpl&>(*this);
  std::vector<Key> keys;
  for (const auto& object : self.delegate()) {
    if (!object->key()) throw QormError("The object is not stored in a box.");
    keys.push_back(*object->key());
  }
  return keys;
}

std::shared_ptr<BoxBaseImpl> QormListImpl::box() {
  // The cached box is used only while it is open. After a close and reopen, the store is asked by
  // name for the current one.
  if (auto box = _box.lock(); box && box->isOpen()) return box;
  auto box = _store.getBoxWithoutCheckInternal(_boxName);
  if (!box)
    throw QormError("To use this list, you have to open the box \"" + _boxName + "\" first.");
  _box = box;
  return box;
}

const std::vector<std::shared_ptr<QormObject>>& QormListImpl::delegate() {
  if (_invalidated) {
    std::vector<std::shared_ptr<QormObject>> kept;
    for (auto& object : _objects) {
      // dispose() clears an object's links, so a missing link marks the ones to drop. The rest
      // keep their order.
      if (QormObjectInternal::isLinkedTo(*object, *this)) kept.push_back(object);
    }
    _objects = std::move(kept);
    _invalidated = false;
    return _objects;
  }
  if (_resolved) return _objects;
  auto box = this->box();
  std::vector<std::shared_ptr<QormObject>> resolved;
  for (const auto& key : _keys) {
    const Value* value = box->getValue(key);
    if (!value) continue;
    auto object = value->recordAs<QormObject>();
    if (!object || !object->isInBox()) throw QormError("The object is not stored in a box.");
    QormObjectInternal::linkQormList(*object, *this);
    resolved.push_back(std::move(object));
  }
  _objects = std::move(resolved);
  _resolved = true;
  return _objects;
}

void QormListImpl::checkElement(const QormObject& object) {
  auto box = this->box();
  if (QormObjectInternal::linkedBox(object) != box.get()) {
    throw QormError("QormObjects needs to be in the box \"" + _boxName + "\".");
  }
}

void QormListImpl::set(std::size_t index, std::shared_ptr<QormObject> object) {
  auto& objects = const_cast<std::vector<std::shared_ptr<QormObject>>&>(delegate());
  checkElement(*object);
  // The new object is linked before the old one is unlinked, so putting the same object back goes
  // from 1 to 2 to 1 and its link is not lost in between.
  QormObjectInternal::linkQormList(*object, *this);
  auto old = std::move(objects.at(index));
  objects[index] = std::move(object);
  QormObjectInternal::unlinkQormList(*old, *this);
}

void QormListImpl::add(std::shared_ptr<QormObject> object) {
  // Resolving comes first; otherwise a later first use would replace _objects and lose the added
  // element.
  delegate();
  checkElement(*object);
  QormObjectInternal::linkQormList(*object, *this);
  _objects.push_back(std::move(object));
}

void QormListImpl::addAll(const std::vector<std::shared_ptr<QormObject>>& objects) {
  delegate();
  for (const auto& object : objects) {
    checkElement(*object);
    QormObjectInternal::linkQormList(*object, *this);
  }
  _objects.insert(_objects.end(), objects.begin(), objects.end());
}

void QormListImpl::setLength(std::size_t length) {
  delegate();
  for (std::size_t i = length; i < _objects.size(); ++i) {
    QormObjectInternal::unlinkQormList(*_objects[i], *this);
  }
  _objects.resize(length);
}

}  // namespace qorm
