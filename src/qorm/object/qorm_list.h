// QormListImpl: a list of stored objects of one box, kept in a value as the box name and the
// keys of its elements (type code 12), and resolved to the objects on first use.
//
// Contract:
// - Before the first use keys() answers the stored keys; resolving looks each key up in the box
//   (which must be open: QormError "To use this list, you have to open the box \"<name>\"
//   first.") and skips keys the box no longer holds. Afterwards keys() answers the keys of the
//   resolved objects.
// - Objects that leave their box (replaced, deleted, cleared) drop out of the list at its next use.
// - Elements put into the list must be stored in the list's box: QormError "QormObjects needs to
//   be in the box \"<name>\"." otherwise.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "qorm/binary/qorm_list_value.h"
#include "qorm/object/qorm_object.h"

namespace qorm {

class QormImpl;

class QormListImpl : public QormListValue {
 public:
  QormListImpl(QormImpl& store, std::string boxName, std::vector<Key> keys);
  ~QormListImpl() override;
  QormListImpl(const QormListImpl&) = delete;
  QormListImpl& operator=(const QormListImpl&) = delete;

  const std::string& boxName() const override { return _boxName; }
  std::vector<Key> keys() const override;

  std::shared_ptr<BoxBaseImpl> box();
  // The resolved objects, in list order.
  const std::vector<std::shared_ptr<QormObject>>& delegate();

  std::size_t size() { return delegate().size(); }
  bool empty() { return delegate().empty(); }
  const std::shared_ptr<QormObject>& operator[](std::size_t index) { return delegate().at(index); }
  template <class T>
  std::vector<std::shared_ptr<T>> as() {
    std::vector<std::shared_ptr<T>> out;
    for (const auto& object : delegate()) {
      out.push_back(std::dynamic_pointer_cast<T>(object));
    }
    return out;
  }

  void set(std::size_t index, std::shared_ptr<QormObject> object);
  void add(std::shared_ptr<QormObject> object);
  void addAll(const std::vector<std::shared_ptr<QormObject>>& objects);
  void setLength(std::size_t length);

  // Called when one of the resolved objects was disposed.
  void invalidate() { _invalidated = true; }

 private:
  void checkElement(const QormObject& object);

  std::string _boxName;
  std::vector<Key> _keys;
  QormImpl& _store;
  std::vector<std::shared_ptr<QormObject>> _objects;
  bool _resolved = false;
  std::weak_ptr<BoxBaseImpl> _box;
  bool _invalidated = false;
};

}  // namespace qorm
