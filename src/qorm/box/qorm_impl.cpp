/*
 * Keeps the open boxes in a map keyed by lower-cased name and picks the backend that opens their
 * files. The header's open templates call manager() and fill the map; the functions here look
 * entries up, list them, drop them and close what is left at destruction. No lock guards the map,
 * so calls must stay on one thread.
 */
#include "qorm/box/qorm_impl.h"

#include "qorm/object/qorm_list.h"
#include "qorm/util/logger.h"

namespace qorm {

std::string lowerCaseName(const std::string& name) {
  std::string lower = name;
  // Bytes of multi-byte UTF-8 characters are 0x80 or above, so they pass through unchanged;
  // "Users" becomes "users".
  for (auto& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

QormImpl::QormImpl(FileSystem& fs) : _fs(fs), _creator(std::this_thread::get_id()) {
  registerDefaultAdapters();
}

QormImpl::~QormImpl() {
  // Closing a box calls unregisterBox, which erases from _openBoxes; looping over a copy keeps the
  // iterator valid and each box alive until its close returns.
  auto boxes = _openBoxes;
  for (auto& [name, box] : boxes) {
    // An exception leaving a destructor would end the process, and the remaining boxes would stay
    // unclosed.
    try {
      box->close();
    } catch (...) {
    }
  }
}

void QormImpl::init(std::string path) {
  if (std::this_thread::get_id() != _creator) {
    Logger::i(
        "⚠️ WARNING: RISK OF USING BOXES FROM SEVERAL THREADS ⚠️\n"
        "Qorm.init was called from a thread other than the one that made the store.\n"
        "Boxes are not designed for concurrent access from several threads: each would hold its "
        "own cache of the boxes, which can corrupt data. Use the boxes from one thread only.");
  }
  _homePath = std::move(path);
  _manager = BackendManager::select(_fs);
}

BackendManager& QormImpl::manager() {
  // Serves an open made before init, when _homePath is still unset.
  if (!_manager) _manager = BackendManager::select(_fs);
  return *_manager;
}

void QormImpl::unregisterBox(const std::string& name, const BoxBaseImpl* box) {
  auto lower = lowerCaseName(name);
  auto it = _openBoxes.find(lower);
  if (it != _openBoxes.end() && (!box || it->second.get() == box)) _openBoxes.erase(it);
}

std::shared_ptr<BoxBaseImpl> QormImpl::getBoxWithoutCheckInternal(const std::string& name) const {
  auto it = _openBoxes.find(lowerCaseName(name));
  return it == _openBoxes.end() ? nullptr : it->second;
}

std::vector<std::string> QormImpl::openBoxNames() const {
  std::vector<std::string> names;
  for (const auto& [name, box] : _openBoxes) names.push_back(name);
  return names;
}

QormListPtr QormImpl::createQormList(std::string boxName, std::vector<Key> keys) const {
  return std::make_shared<QormListImpl>(const_cast<QormImpl&>(*this), std::move(boxName),
                                        std::move(keys));
}

QormImpl& Qorm() {
  // The process-wide store is never destroyed: at exit the engine's other statics (event queue,
  // inspector registry) may already be gone, and every write is on disk when it returns, so
  // closing the boxes there would only risk touching freed state.
  static QormImpl* store = new QormImpl;
  return *store;
}

}  // namespace qorm
