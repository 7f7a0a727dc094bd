/*
 * Handles messages from a watch on a channel, without the services of the UI. The entry point
 * installs handleCall as the channel's handler; handleCall checks the arguments, builds a client
 * for that one message and, if someone is signed in, passes the message to carryOut. Exceptions on
 * the way are collected and logged, so success, drop and failure all meet at the single "done"
 * answer. The only state kept between messages is the explorer forwarder, which has to be set
 * before the first explorer message.
 */
#include "services/watch/wear_message_dispatcher.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QVariantMap>
#include <memory>
#include <stdexcept>

#include "models/record_fields.h"
#include "platform/http/http_types.h"
#include "services/api/api_service.h"
#include "services/auth/auth_service.h"
#include "services/diagnostics/device_info_service.h"
#include "services/diagnostics/file_log.h"
#include "services/storage/settings_service.h"
#include "utils/spawn.h"

Q_LOGGING_CATEGORY(lcWearBg, "WearBg")

namespace wear_messages {

namespace {

const QString kSource = QStringLiteral("bg");
const QString kDropped = QStringLiteral("nepřihlášen – akce zahozena");

// A function-local static is built on first use, so the forwarder can be set even while other
// static objects are still being initialised.
ExplorerForwarder& explorerForwarder() {
  static ExplorerForwarder forwarder;
  return forwarder;
}

QString textArgument(const QVariantMap& map, const QString& key) {
  // A missing key yields an invalid QVariant, so it fails the type test just as a number does;
  // nothing is converted to text.
  const QVariant value = map.value(key);
  if (value.typeId() != QMetaType::QString) {
    throw std::invalid_argument("wear message: \"" + key.toStdString() + "\" is not a text");
  }
  return value.toString();
}

// A fresh client over the shared token store, as the engine has no service graph.
struct MessageClient {
  // Members are destroyed in reverse order, so `api`, which is given raw pointers to the other
  // two, goes first. Keep it declared last.
  std::unique_ptr<DeviceInfoService> deviceInfo = std::make_unique<DeviceInfoService>();
  std::unique_ptr<AuthService> auth = std::make_unique<AuthService>();
  std::unique_ptr<ApiService> api;
};

// An unknown kind falls through and completes normally, so handleCall answers it with ok true.
QCoro::Task<void> carryOut(ApiService* api, QString kind, Json data) {
  if (kind == QStringLiteral("login")) {
    const QString challenge = record_json::requiredString(data, "challenge", "wear login");
    const qint64 selected = record_json::requiredNumberAsInt(data, "selected", "wear login");
    // The server's verdict is the watch's business; only a failed exchange counts here.
    co_await api->pushLoginRespond(challenge, static_cast<int>(selected));
  } else if (kind == QStringLiteral("explorer")) {
    // Works on a copy, so replacing the forwarder while this upload is suspended does not destroy
    // the callable still in use.
    const ExplorerForwarder forwarder = explorerForwarder();
    if (!forwarder) throw std::runtime_error("explorer sessions cannot be forwarded in this build");
    co_await forwarder(api, std::move(data), kSource);
  }
}

}  // namespace

void setExplorerForwarder(ExplorerForwarder forwarder) {
  explorerForwarder() = std::move(forwarder);
}

QCoro::Task<void> handleCall(WearMessageChannel* channel, QString method, QVariant arguments) {
  if (method != QStringLiteral("handle")) co_return;
  // Stays false until carryOut has finished, so a drop or an exception needs no extra step to be
  // reported as not done.
  bool ok = false;
  std::exception_ptr failure;
  try {
    if (arguments.typeId() != QMetaType::QVariantMap) {
      throw std::invalid_argument("wear message: the arguments are not a map");
    }
    const QVariantMap map = arguments.toMap();
    const QString kind = textArgument(map, QStringLiteral("kind"));
    WearLog::log(QStringLiteral("bg-handle"), kind, kSource);

    const std::optional<Json> data =
        json::parse(textArgument(map, QStringLiteral("data")).toUtf8());
    if (!data || !data->is_object()) {
      throw std::invalid_argument("wear message: \"data\" is not a JSON object");
    }

    // Lives until the end of the try block, and so outlasts carryOut, which receives only a raw
    // pointer to the client's `api`.
    MessageClient client;
    co_await client.deviceInfo->init();
    // The server the user chose, not the built-in default.
    SettingsService settings;
    const std::optional<QString> server = co_await settings.getServerUrl();
    client.api = std::make_unique<ApiService>(client.auth.get(), client.deviceInfo.get(), server);
    // A drop is not a failure: it leaves `failure` empty, so no error is logged, yet the answer
    // still carries ok false.
    if (!co_await client.auth->isAuthenticated()) {
      WearLog::log(QStringLiteral("bg-drop"), kDropped, kSource);
      qCInfo(lcWearBg).noquote() << QStringLiteral("wear bg: ") + kDropped;
    } else {
      co_await carryOut(client.api.get(), kind, *data);
      ok = true;
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    ok = false;
    const QString text = exceptionText(failure);
    WearLog::log(QStringLiteral("bg-error"), text, kSource);
    qCWarning(lcWearBg).noquote() << QStringLiteral("wear bg forward selhal: ") + text
                                  << stackOf(failure);
  }
  channel->invokeMethod(QStringLiteral("done"), QVariantMap{{QStringLiteral("ok"), ok}});
}

}  // namespace wear_messages

void wearBackgroundDispatcher(WearMessageChannel& channel) {
  if (QCoreApplication::instance() == nullptr) {
    throw std::logic_error("the watch message engine needs its application object first");
  }
  // The handler keeps only this pointer, so the channel has to stay alive for as long as calls can
  // arrive or are being handled.
  WearMessageChannel* target = &channel;
  channel.setMethodCallHandler([target](QString method, QVariant arguments) {
    return wear_messages::handleCall(target, std::move(method), std::move(arguments));
  });
  // Sent after the handler is installed, since a platform that starts sending on this signal would
  // otherwise find no handler.
  channel.invokeMethod(QStringLiteral("initialized"));
}
