/*
 * Lets an inspector look into open boxes through the DebugService. A process-wide registry holds
 * weak references to boxes by name, plus one event subscription per watched name. The first
 * registerBox installs the request handlers; each parses the "args" text, runs the matching
 * QormConnect method and wraps its JSON under "result". Watching starts in listBoxes, whose
 * callbacks post changes as events, and unregisterBox ends it. Stored values take the same way out
 * in answers and events: writeValue to bytes, then a JSON list of numbers.
 */
#include "qorm/connect/qorm_connect.h"

#include <algorithm>
#include <map>
#include <utility>

#include "qorm/box/box_base_impl.h"
#include "qorm/box/qorm_impl.h"
#include "qorm/connect/debug_service.h"
#include "qorm/connect/raw_object_writer.h"

namespace qorm {

namespace {

// References to boxes are weak, so being listed here never keeps a box alive. Names are unique in
// boxes, because registerBox removes a leftover entry before it adds one.
struct Registry {
  std::vector<std::pair<std::string, std::weak_ptr<BoxBaseImpl>>> boxes;  // registration order
  std::map<std::string, Subscription> subscriptions;
  bool handlersRegistered = false;

  // Null means either an unknown name or a box that no longer exists; callers treat both alike.
  // The returned pointer keeps the box alive while a request works on it.
  std::shared_ptr<BoxBaseImpl> find(const std::string& name) {
    for (auto& [boxName, box] : boxes) {
      if (boxName == name) return box.lock();
    }
    return nullptr;
  }
};

Registry& registry() {
  static Registry r;
  return r;
}

// Integer and text keys keep their JSON kind, so 5 and "5" stay distinct and loadValue can turn
// either back into the same key.
JsonValue keyToJson(const Key& key) {
  if (const auto* i = std::get_if<std::int64_t>(&key)) return JsonValue(*i);
  return JsonValue(std::get<std::string>(key));
}

JsonValue bytesToJson(const std::vector<std::uint8_t>& bytes) {
  JsonValue::Array out;
  out.reserve(bytes.size());
  for (auto b : bytes) out.emplace_back(static_cast<std::int64_t>(b));
  return JsonValue(std::move(out));
}

JsonValue frameToJson(const Key& key, JsonValue value, bool lazy, bool deleted) {
  JsonValue json{JsonValue::Object{}};
  json.set("key", keyToJson(key));
  json.set("value", std::move(value));
  json.set("lazy", lazy);
  json.set("deleted", deleted);
  return json;
}

// Null args, an absent member and a member that is no string fail alike; the JsonError's text
// names the argument.
std::string stringArg(const JsonValue* args, const char* name) {
  const JsonValue* v = args ? args->find(name) : nullptr;
  if (!v || !v->isString()) throw JsonError(std::string("Missing argument \"") + name + "\".");
  return v->asString();
}

void registerHandlers() {
  auto& service = DebugService::instance();
  for (auto action :
       {ConnectAction::listBoxes, ConnectAction::getBoxFrames, ConnectAction::loadValue}) {
    service.registerExtension(connectActionName(action),
                              [action](const std::string&, const DebugService::Parameters& params) {
                                // args lives in the handler's frame and argsPtr points to it only
                                // if the parameter was sent. The null pointer lets the methods
                                // that need arguments report them missing, while listBoxes works
                                // without any.
                                JsonValue args;
                                const JsonValue* argsPtr = nullptr;
                                if (auto it = params.find("args"); it != params.end()) {
                                  args = JsonValue::parse(it->second);
                                  argsPtr = &args;
                                }
                                JsonValue result;
                                switch (action) {
                                  case ConnectAction::listBoxes:
                                    result = QormConnect::listBoxes();
                                    break;
                                  case ConnectAction::getBoxFrames:
                                    result = QormConnect::getBoxFrames(argsPtr);
                                    break;
                                  case ConnectAction::loadValue:
                                    result = QormConnect::loadValue(argsPtr);
                                    break;
                                }
                                JsonValue answer{JsonValue::Object{}};
                                // InspectorSocket::handleLine takes this member out again, so
                                // clients see the bare value as "result".
                                answer.set("result", std::move(result));
                                return answer.dump();
                              });
  }
}

}  // namespace

std::string connectActionName(ConnectAction action) {
  switch (action) {
    case ConnectAction::listBoxes:
      return "ext.qorm.listBoxes";
    case ConnectAction::getBoxFrames:
      return "ext.qorm.getBoxFrames";
    case ConnectAction::loadValue:
      return "ext.qorm.loadValue";
  }
  return {};
}

std::string connectEventName(ConnectEvent event) {
  switch (event) {
    case ConnectEvent::boxRegistered:
      return "ext.qorm.boxRegistered";
    case ConnectEvent::boxUnregistered:
      return "ext.qorm.boxUnregistered";
    case ConnectEvent::boxEvent:
      return "ext.qorm.boxEvent";
  }
  return {};
}

void QormConnect::registerBox(const std::shared_ptr<BoxBaseImpl>& box) {
  auto& r = registry();
  // While a box of this name is alive, a second registration changes nothing and posts no event.
  if (r.find(box->name())) return;
  if (!r.handlersRegistered) {
    registerHandlers();
    r.handlersRegistered = true;
  }
  // What is left under this name can only be an expired entry, as a live one returned above.
  std::erase_if(r.boxes, [&](const auto& entry) { return entry.first == box->name(); });
  r.boxes.emplace_back(box->name(), box);
  JsonValue payload{JsonValue::Object{}};
  payload.set("name", box->name());
  DebugService::instance().postEvent(connectEventName(ConnectEvent::boxRegistered), payload);
}

void QormConnect::unregisterBox(const BoxBaseImpl& box) {
  auto& r = registry();
  std::erase_if(r.boxes, [&](const auto& entry) {
    auto held = entry.second.lock();
    // A box that is being destroyed can no longer be locked, so an expired entry of its name
    // counts as its own. A live entry is removed only if it is this very box, which spares another
    // box of the same name.
    return entry.first == box.name() && (!held || held.get() == &box);
  });
  // Dropping the subscription with the name lets the next listBoxes watch a box that is registered
  // under it later.
  if (auto it = r.subscriptions.find(box.name()); it != r.subscriptions.end()) {
    it->second.cancel();
    r.subscriptions.erase(it);
  }
  JsonValue payload{JsonValue::Object{}};
  payload.set("name", box.name());
  DebugService::instance().postEvent(connectEventName(ConnectEvent::boxUnregistered), payload);
}

JsonValue QormConnect::listBoxes() {
  auto& r = registry();
  JsonValue::Array names;
  for (auto& [name, weak] : r.boxes) {
    // One subscription per name: repeated requests do not watch a box again, which would post each
    // change several times.
    if (!r.subscriptions.count(name)) {
      auto box = weak.lock();
      if (!box) throw QormError("The box is closed.");
      box->checkOpen();
      // The callback holds the box weakly, since the registry keeps the subscription and a shared
      // pointer in it would keep the box open to use for as long.
      std::weak_ptr<BoxBaseImpl> watched = box;
      r.subscriptions[name] = box->watch([boxName = name, watched](const BoxEvent& event) {
        auto box = watched.lock();
        if (!box) return;
        JsonValue payload{JsonValue::Object{}};
        payload.set("box", boxName);
        payload.set("frame",
                    frameToJson(event.key, bytesToJson(writeValue(box->store(), event.value)),
                                false, event.deleted));
        DebugService::instance().postEvent(connectEventName(ConnectEvent::boxEvent), payload);
      });
    }
    names.emplace_back(name);
  }
  return JsonValue(std::move(names));
}

JsonValue QormConnect::getBoxFrames(const JsonValue* args) {
  auto box = registry().find(stringArg(args, "name"));
  if (!box) return JsonValue(JsonValue::Array{});
  JsonValue::Array frames;
  for (const auto& frame : box->getFrames()) {
    frames.push_back(frameToJson(frame.key, bytesToJson(writeValue(box->store(), frame.value)),
                                 frame.lazy, frame.deleted));
  }
  return JsonValue(std::move(frames));
}

// An unknown box answers null, whereas getBoxFrames answers an empty list. For an open box without
// a value under the key, the bytes are those of a default Value.
JsonValue QormConnect::loadValue(const JsonValue* args) {
  auto box = registry().find(stringArg(args, "name"));
  if (!box) return JsonValue();
  // args cannot be null here: stringArg has thrown in that case.
  const JsonValue* keyJson = args->find("key");
  Key key;
  // Only integers and texts are keys. 1.0 parses as a double, so it is refused like a missing key.
  if (keyJson && keyJson->isInt()) {
    key = keyJson->asInt();
  } else if (keyJson && keyJson->isString()) {
    key = keyJson->asString();
  } else {
    throw JsonError("Missing argument \"key\".");
  }
  const Value* value = box->getValue(key);
  return bytesToJson(writeValue(box->store(), value ? *value : Value()));
}

std::vector<std::uint8_t> QormConnect::writeValue(const QormImpl& store, const Value& value) {
  RawObjectWriter writer(&store);
  writer.write(value);
  auto bytes = writer.toBytes();
  return {bytes.begin(), bytes.end()};
}

}  // namespace qorm
