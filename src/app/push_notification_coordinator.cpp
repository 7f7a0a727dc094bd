/*
 * Turns push events into provider refreshes and screen changes. attach() connects the service's
 * signal to _handleEvent, which visits the event variant and passes its fields to the matching
 * slot of _handlers. Default slots that need a provider look it up when the event arrives, so they
 * hold no provider pointer between events, and they start asynchronous work through spawn instead
 * of waiting for it. The connection handle is kept so that the destructor can end the
 * subscription.
 */
#include "push_notification_coordinator.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include "navigation/app_navigator.h"
#include "navigation/chat_navigation_controller.h"
#include "navigation/creative_game_navigation_controller.h"
#include "navigation/game_navigation_controller.h"
#include "navigation/login_request_navigation_controller.h"
#include "navigation/router.h"
#include "providers/chat_provider.h"
#include "providers/creative_games_provider.h"
#include "providers/game_provider.h"
#include "providers/notification_provider.h"
#include "providers/reports_provider.h"
#include "providers/settings_provider.h"
#include "providers/sound_library_provider.h"
#include "providers/sync_provider.h"
#include "registry/app_provider_registry.h"
#include "services/notifications/push_notification_service.h"
#include "utils/spawn.h"

namespace {

bool hasNavigator() { return appNavigatorKey() != nullptr; }

// The holder of the navigator's context, or null while there is no navigator.
template <class T>
T* holderOfContext() {
  // Without a navigator the registry is not asked at all, so callers need a single null check for
  // both cases.
  return hasNavigator() ? AppProviderRegistry::lookup<T>() : nullptr;
}

// Runs the action synchronously, or skips it when there is no provider; the reference is meant for
// the duration of the call.
template <class F>
void withGameProvider(F&& action) {
  if (GameProvider* games = holderOfContext<GameProvider>()) action(*games);
}

// Inherits from several lambdas and merges their call operators into one overload set, so
// std::visit picks the lambda by the event's type.
template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

}  // namespace

QCoro::Task<void> handleContentPushRefresh(SettingsProvider* settings, SyncProvider* sync,
                                           NotificationProvider* notifications) {
  if (!settings) co_return;
  // The sync below can suspend for a while; if the notification provider is destroyed meanwhile,
  // the guard turns null and the count is skipped.
  QPointer<NotificationProvider> notificationsGuard(notifications);
  // Both settings are read before the first suspension, so the settings pointer is not used after
  // it.
  const bool enabled = settings->fcmContentSyncEnabled();
  const std::optional<int> year = settings->selectedYear();
  if (enabled && sync) co_await sync->sync(false, year);
  // Also reached when the switch is off or there is no sync provider: the unread count does not
  // depend on a sync having run.
  if (notificationsGuard) co_await notificationsGuard->loadUnreadCount();
}

PushNotificationCoordinator::PushNotificationCoordinator(PushNotificationService* service)
    : _service(service), _handlers(defaultHandlers()) {}

// The connection has no context object and its lambda captures this, so Qt would not drop it when
// the coordinator goes away.
PushNotificationCoordinator::~PushNotificationCoordinator() { QObject::disconnect(_subscription); }

PushNotificationCoordinator::Handlers PushNotificationCoordinator::defaultHandlers() {
  Handlers h;
  h.gameUpdate = [](qint64 sessionId) {
    withGameProvider([sessionId](GameProvider& games) {
      spawn(games.onGamePush(sessionId), QStringLiteral("GameProvider.onGamePush"),
            ErrorKind::caught);
    });
  };
  h.gameChatMessage = [](qint64 sessionId) {
    // Counts locally without a fetch: two messages for one session mean two increments.
    withGameProvider([sessionId](GameProvider& games) { games.incrementChatUnread(sessionId); });
  };
  // The game's id is ignored; the provider's load covers the update whichever game it concerns.
  h.creativeGameUpdate = [](qint64) {
    if (auto* drawing = holderOfContext<CreativeGamesProvider>()) {
      spawn(drawing->load(true), QStringLiteral("CreativeGamesProvider.load"), ErrorKind::caught);
    }
  };
  h.chatMessage = [](const QString&) {
    if (auto* chat = holderOfContext<ChatProvider>()) {
      spawn(chat->pollUnread(), QStringLiteral("ChatProvider.pollUnread"), ErrorKind::caught);
    }
  };
  h.soundLibraryChange = [](const QString& type) {
    auto* sounds = holderOfContext<SoundLibraryProvider>();
    if (!sounds) return;
    // A proposal refreshes the pending list; any other type, an unknown one included, refreshes
    // the gallery.
    if (type == u"sound_proposed") {
      spawn(sounds->fetchPending(), QStringLiteral("SoundLibraryProvider.fetchPending"),
            ErrorKind::caught);
    } else {
      spawn(sounds->fetchGallery(true), QStringLiteral("SoundLibraryProvider.fetchGallery"),
            ErrorKind::caught);
    }
  };

  h.gameTapped = [](qint64 sessionId) {
    spawn(navigateToGame(sessionId), QStringLiteral("navigateToGame"), ErrorKind::caught);
  };
  h.creativeGameTapped = [](qint64 gameId) {
    spawn(navigateToCreativeGame(gameId), QStringLiteral("navigateToCreativeGame"),
          ErrorKind::caught);
  };
  h.chatTapped = [](const QString& room) { navigateToChatRoom(room); };
  // Type and id are ignored: each content change leads to the same refresh, with the providers
  // looked up before the task starts.
  h.contentChange = [](const QString&, qint64) {
    if (!hasNavigator()) return;
    spawn(handleContentPushRefresh(AppProviderRegistry::lookup<SettingsProvider>(),
                                   AppProviderRegistry::lookup<SyncProvider>(),
                                   AppProviderRegistry::lookup<NotificationProvider>()),
          QStringLiteral("handleContentPushRefresh"), ErrorKind::caught);
  };
  h.soundLibraryTapped = [](const QString& type) {
    if (!hasNavigator()) return;
    // For example, "sound_proposed" opens the library with tab=moderation, while any other type
    // opens it without a tab.
    pushTo(type == u"sound_proposed" ? QStringLiteral("/home/sound-library?tab=moderation")
                                     : QStringLiteral("/home/sound-library"));
  };
  h.loginRequest = [](const QString& challenge, const QList<int>& numbers) {
    spawn(showLoginNumberDialog(challenge, numbers), QStringLiteral("showLoginNumberDialog"),
          ErrorKind::caught);
  };
  h.reportChange = [](const QString&, qint64) {
    if (!hasNavigator()) return;
    // The jobs load on their own; the screen opens at once and shows them when they arrive.
    if (auto* reports = holderOfContext<ReportsProvider>()) {
      spawn(reports->loadJobs(), QStringLiteral("ReportsProvider.loadJobs"), ErrorKind::caught);
    }
    // Reached even when there is no reports provider; only the preloading is skipped then.
    pushTo(QStringLiteral("/home/reports"));
  };
  return h;
}

void PushNotificationCoordinator::attach() {
  // A second call must not connect again, or each event would be handled twice. With a null
  // service _attached stays false.
  if (_attached || !_service) return;
  _attached = true;
  _subscription =
      QObject::connect(_service, &PushNotificationService::events,
                       [this](const PushNotificationEvent& event) { _handleEvent(event); });
}

// Slots are read at each event, so a handler replaced through handlers() after attach() takes
// effect from the next event.
void PushNotificationCoordinator::_handleEvent(const PushNotificationEvent& event) {
  const auto call = [](const auto& handler, auto&&... values) {
    // Calling an empty std::function would throw, so a cleared slot simply ignores its event.
    if (handler) handler(values...);
  };
  // The visitor must accept every alternative of the event: a new event type without a lambda here
  // does not compile.
  std::visit(
      Overloaded{
          [&](const GameUpdatePushEvent& e) { call(_handlers.gameUpdate, e.sessionId); },
          [&](const GameChatPushEvent& e) { call(_handlers.gameChatMessage, e.sessionId); },
          [&](const GameTapPushEvent& e) { call(_handlers.gameTapped, e.sessionId); },
          [&](const CreativeGameUpdatePushEvent& e) {
            call(_handlers.creativeGameUpdate, e.gameId);
          },
          [&](const CreativeGameTapPushEvent& e) { call(_handlers.creativeGameTapped, e.gameId); },
          [&](const ChatMessagePushEvent& e) { call(_handlers.chatMessage, e.room); },
          [&](const ChatTapPushEvent& e) { call(_handlers.chatTapped, e.room); },
          [&](const ContentChangePushEvent& e) { call(_handlers.contentChange, e.type, e.refId); },
          [&](const SoundLibraryPushEvent& e) { call(_handlers.soundLibraryChange, e.type); },
          [&](const SoundLibraryTapPushEvent& e) { call(_handlers.soundLibraryTapped, e.type); },
          [&](const LoginRequestPushEvent& e) {
            call(_handlers.loginRequest, e.challenge, e.numbers);
          },
          [&](const ReportChangePushEvent& e) { call(_handlers.reportChange, e.type, e.reportId); },
      },
      event);
}
