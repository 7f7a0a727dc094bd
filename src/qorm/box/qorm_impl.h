// QormImpl: the store object, the engine's entry point. Qorm() is the process-wide instance.
//
// Contract:
// - init(directory) sets where box files live; it may be called again.
// - Box names are case-insensitive: every operation lower-cases the name (ASCII) first.
// - openBox<E>(name) opens the box (reading its file) or returns the one already open; it returns
//   when the box is loaded, or throws. An open box asked for with another value type fails with
//   QormError "The box \"<name>\" is already open and of type Box<T>.".
// - Opens of one name share one open: openBoxAsync called while that name is being opened (from a
//   callback that runs during the open) waits for it and is completed with the same box, or the
//   same error, when it ends. openBox, which cannot wait, throws QormError in that case.
// - A failed open closes the half-made box (never touching a lock file it did not get) and leaves
//   the name free for a new attempt.
// - box<E>(name): the open box; QormError "No open box of that name; open it with Qorm.openBox()
//   first." when it is not open.
// - Boxes are shared: the store holds each open box until it is closed.
#pragma once

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "qorm/backend/backend_manager.h"
#include "qorm/box/box.h"
#include "qorm/box/deferred_queue.h"
#include "qorm/connect/qorm_connect.h"
#include "qorm/io/file_system.h"
#include "qorm/registry/type_registry_impl.h"
#include "qorm/util/qorm_error.h"

namespace qorm {

std::string lowerCaseName(const std::string& name);

class QormImpl : public TypeRegistryImpl {
 public:
  explicit QormImpl(FileSystem& fs = FileSystem::standard());
  ~QormImpl() override;

  void init(std::string path);
  const std::optional<std::string>& homePath() const { return _homePath; }

  template <class E>
  std::shared_ptr<Box<E>> openBox(const std::string& name) {
    auto lower = lowerCaseName(name);
    if (_openBoxes.count(lower)) return box<E>(lower);
    if (_opening.count(lower)) {
      throw QormError("The box \"" + lower +
                      "\" is still being opened; wait for that open with openBoxAsync().");
    }
    return doOpen<E>(lower);
  }

  // Calls done(box, nullptr) when the box is open, or done(nullptr, error) when the open failed.
  template <class E>
  void openBoxAsync(const std::string& name,
                    std::function<void(std::shared_ptr<Box<E>>, std::exception_ptr)> done) {
    auto lower = lowerCaseName(name);
    auto finish = [this, lower, done](std::exception_ptr error) {
      if (error) return done(nullptr, error);
      std::shared_ptr<Box<E>> opened;
      try {
        opened = box<E>(lower);
      } catch (...) {
        return done(nullptr, std::current_exception());
      }
      done(opened, nullptr);
    };
    if (auto it = _opening.find(lower); it != _opening.end()) {
      it->second.push_back(finish);
      return;
    }
    std::exception_ptr error;
    try {
      if (!_openBoxes.count(lower)) doOpen<E>(lower);
    } catch (...) {
      error = std::current_exception();
    }
    finish(error);
  }

  template <class E>
  std::shared_ptr<Box<E>> box(const std::string& name) {
    auto lower = lowerCaseName(name);
    auto it = _openBoxes.find(lower);
    if (it == _openBoxes.end()) {
      throw QormError("No open box of that name; open it with Qorm.openBox() first.");
    }
    if (it->second->valueType() != typeid(E)) {
      throw QormError("The box \"" + lower + "\" is already open and of type " +
                      it->second->kind() + ".");
    }
    return std::static_pointer_cast<Box<E>>(it->second);
  }

  bool isBoxOpen(const std::string& name) const {
    return _openBoxes.count(lowerCaseName(name)) > 0;
  }
  // Forgets the box of that name (called by the box's close); `box` guards against forgetting a
  // newer box of the same name.
  void unregisterBox(const std::string& name, const BoxBaseImpl* box = nullptr);
  std::shared_ptr<BoxBaseImpl> getBoxWithoutCheckInternal(const std::string& name) const;
  std::vector<std::string> openBoxNames() const;

  QormListPtr createQormList(std::string boxName, std::vector<Key> keys) const override;

  BackendManager& manager();
  FileSystem& fileSystem() { return _fs; }

 private:
  using Waiter = std::function<void(std::exception_ptr)>;

  template <class E>
  std::shared_ptr<Box<E>> doOpen(const std::string& lower) {
    DeferredQueue::OperationScope scope;
    _opening[lower];
    std::shared_ptr<Box<E>> made;
    std::exception_ptr error;
    try {
      auto backend = manager().open(lower, _homePath);
      made = std::make_shared<Box<E>>(*this, lower, std::move(backend));
      made->initialize();
      _openBoxes[lower] = made;
    } catch (...) {
      error = std::current_exception();
    }
    auto waiters = std::move(_opening[lower]);
    _opening.erase(lower);
    if (error) {
      if (made) {
        try {
          made->close();
        } catch (...) {
        }
      }
    } else {
      QormConnect::registerBox(made);
    }
    for (auto& waiter : waiters) waiter(error);
    if (error) std::rethrow_exception(error);
    return made;
  }

  FileSystem& _fs;
  std::map<std::string, std::shared_ptr<BoxBaseImpl>> _openBoxes;
  std::map<std::string, std::vector<Waiter>> _opening;
  std::unique_ptr<BackendManager> _manager;
  std::optional<std::string> _homePath;
  std::thread::id _creator;
};

// The process-wide store, made on first use.
QormImpl& Qorm();

}  // namespace qorm
