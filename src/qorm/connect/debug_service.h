// DebugService: the runtime debugging service that the inspector hooks talk to: named request
// handlers and named events with JSON payloads. It exists in every build; what carries requests
// and events in and out (inspector_socket.h, debug builds only) is attached separately.
//
// Contract:
// - registerExtension keeps one handler per name (a later one replaces it).
// - call runs the handler of a name with its parameters and returns its JSON answer text; an
//   unknown name or a failing handler throws (the transport turns that into an error answer).
// - postEvent hands the event to every listener; without listeners it is dropped.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "qorm/connect/json_value.h"

namespace qorm {

class DebugService {
 public:
  using Parameters = std::map<std::string, std::string>;
  using Handler = std::function<std::string(const std::string& method, const Parameters& params)>;
  using EventListener = std::function<void(const std::string& name, const JsonValue& payload)>;

  static DebugService& instance();

  void registerExtension(const std::string& name, Handler handler);
  bool hasExtension(const std::string& name) const { return _handlers.count(name) > 0; }
  std::string call(const std::string& name, const Parameters& params) const;

  void postEvent(const std::string& name, const JsonValue& payload);
  int addEventListener(EventListener listener);
  void removeEventListener(int id);

 private:
  std::map<std::string, Handler> _handlers;
  std::map<int, EventListener> _listeners;
  int _nextListener = 1;
};

}  // namespace qorm
