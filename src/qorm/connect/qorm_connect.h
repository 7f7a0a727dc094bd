// QormConnect: the inspector hooks. Keeps the open boxes, answers the requests
// "ext.qorm.listBoxes", "ext.qorm.getBoxFrames" and "ext.qorm.loadValue" of the DebugService,
// and posts the events "ext.qorm.boxRegistered", "ext.qorm.boxUnregistered" and
// "ext.qorm.boxEvent".
//
// Contract:
// - The store registers each box it opened; a box unregisters itself when it closes (the event is
//   posted even for a name that was not registered).
// - Live box events of a box start with the first listBoxes request after it was registered.
// - Values leave as their raw form (RawObjectWriter), as a JSON list of byte values.
// - A failing request answers an error carrying the failure's text; nothing reaches the
//   application.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "qorm/connect/json_value.h"

namespace qorm {

class BoxBaseImpl;
class QormImpl;
class Value;

enum class ConnectAction { listBoxes, getBoxFrames, loadValue };
enum class ConnectEvent { boxRegistered, boxUnregistered, boxEvent };

std::string connectActionName(ConnectAction action);  // "ext.qorm.listBoxes"
std::string connectEventName(ConnectEvent event);     // "ext.qorm.boxEvent"

class QormConnect {
 public:
  static void registerBox(const std::shared_ptr<BoxBaseImpl>& box);
  static void unregisterBox(const BoxBaseImpl& box);

  static JsonValue listBoxes();
  static JsonValue getBoxFrames(const JsonValue* args);
  static JsonValue loadValue(const JsonValue* args);

  // The raw form of a value as bytes.
  static std::vector<std::uint8_t> writeValue(const QormImpl& store, const Value& value);
};

}  // namespace qorm
