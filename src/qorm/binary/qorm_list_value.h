// The stored-object list value (type code 12): the name of a box and the keys of objects in it.
//
// Contract:
// - QormListValue is the engine-side face of a stored-object list. The writer encodes
//   boxName() and keys() (the keys of the objects in list order); the reader creates one through
//   TypeRegistryImpl::createQormList, which the store object overrides to make its resolving
//   QormListImpl. The base registry makes an UnresolvedQormList that only holds what was stored.
// - Values hold lists by shared pointer: equality is identity, as for stored objects.
// - keys() may throw (a resolved list whose objects left their box); the writer lets it pass.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "qorm/binary/key.h"

namespace qorm {

class QormListValue {
 public:
  virtual ~QormListValue() = default;
  virtual const std::string& boxName() const = 0;
  virtual std::vector<Key> keys() const = 0;
};

class UnresolvedQormList : public QormListValue {
 public:
  UnresolvedQormList(std::string boxName, std::vector<Key> keys)
      : _boxName(std::move(boxName)), _keys(std::move(keys)) {}
  const std::string& boxName() const override { return _boxName; }
  std::vector<Key> keys() const override { return _keys; }

 private:
  std::string _boxName;
  std::vector<Key> _keys;
};

using QormListPtr = std::shared_ptr<QormListValue>;

}  // namespace qorm
