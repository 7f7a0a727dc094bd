/*
 * Routes named calls to their registered handlers and posted events to every listener, through one
 * process-wide instance.
 */
#include "qorm/connect/debug_service.h"

#include <stdexcept>

namespace qorm {

DebugService& DebugService::instance() {
  static DebugService service;
  return service;
}

void DebugService::registerExtension(const std::string& name, Handler handler) {
  // Registering a name again replaces its earlier handler.
  _handlers[name] = std::move(handler);
}

std::string DebugService::call(const std::string& name, const Parameters& params) const {
  auto it = _handlers.find(name);
  if (it == _handlers.end()) throw std::invalid_argument("Unknown method: " + name);
  return it->second(name, params);
}

void DebugService::postEvent(const std::string& name, const JsonValue& payload) {
  auto listeners = _listeners;  // a listener may remove itself
  // A listener removed during this loop still receives the current event; one added during it
  // receives only later ones.
  for (auto& [id, listener] : listeners) listener(name, payload);
}

int DebugService::addEventListener(EventListener listener) {
  int id = _nextListener++;
  _listeners[id] = std::move(listener);
  return id;
}

void DebugService::removeEventListener(int id) { _listeners.erase(id); }

}  // namespace qorm
