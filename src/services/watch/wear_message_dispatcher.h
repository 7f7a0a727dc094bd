#pragma once
// Watch messages handled in the background, apart from the UI.
//
// On a platform with a watch, the platform starts a background engine whose entry point is
// `wearBackgroundDispatcher`: it installs the message handler on the channel
// "app.orvik.client/wear_bg" and then tells the platform "initialized". Each "handle" call
// carries {"kind": text, "data": text holding a JSON object}; the handler builds a server client
// of its own for that message (the engine has no service graph and shares only the secure token
// store and the log files with the UI), carries the message out when someone is signed in, and
// always answers "done" with {"ok": bool}: true only when the message was carried out. Calls of
// any other method are ignored and get no answer.
//
// Kinds: "login" {"challenge", "selected"} answers a sign-in request with the selected number;
// "explorer" {"id", "startedAt", "endedAt", "points"} forwards a session recorded on the watch to
// the explorer's forwarder (source "bg"); any other kind does nothing. A message while nobody is
// signed in is dropped. Every step lands in the watch log (WearLog) under the source "bg".
//
// The desktop has no watch, so nothing starts the engine here; the handler works all the same
// over any channel given to it.

#include <QCoro/QCoroTask>
#include <QString>
#include <QVariant>
#include <functional>

#include "utils/json.h"

class ApiService;

// The platform's method channel, as the dispatcher uses it.
class WearMessageChannel {
 public:
  static constexpr const char* kName = "app.orvik.client/wear_bg";
  // Runs for every call the platform makes on the channel; the arguments as the standard method
  // codec decodes them (maps as QVariantMap).
  using CallHandler = std::function<QCoro::Task<void>(QString method, QVariant arguments)>;

  virtual ~WearMessageChannel() = default;
  virtual void setMethodCallHandler(CallHandler handler) = 0;
  virtual void invokeMethod(const QString& method, const QVariant& arguments = {}) = 0;
};

namespace wear_messages {

// Turns the points of one watch session into explored cells and a trail and uploads them; fails
// when the upload fails. Provided by the explorer.
using ExplorerForwarder =
    std::function<QCoro::Task<void>(ApiService* api, Json session, QString logSrc)>;
// Until one is set, an "explorer" message fails (logged, answered with ok false), so the watch
// keeps the session instead of believing it was uploaded.
void setExplorerForwarder(ExplorerForwarder forwarder);

// Handles one call of the channel (see above). Never fails; the channel must outlive the call.
QCoro::Task<void> handleCall(WearMessageChannel* channel, QString method, QVariant arguments);

}  // namespace wear_messages

// The background engine's entry point. Needs the application object of the engine's thread.
void wearBackgroundDispatcher(WearMessageChannel& channel);
