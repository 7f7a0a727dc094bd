/*
 * Applies each tap to the shown reactions straight away and queues its request, and a single
 * coroutine drains the queue in order. tap starts that coroutine only when none is running;
 * `_sending` marks the run, during which setReactions moves `_fallback` and leaves `_shown` alone.
 * Once the queue is empty, the last answer or else the fallback replaces the guess.
 */
#include "services/diary/event_reactions_controller.h"

#include <QPointer>

#include "services/api/api_service.h"
#include "utils/spawn.h"

EventReactionsController::EventReactionsController(Send send, QObject* parent)
    : QObject(parent), _send(std::move(send)) {}

namespace {

// A free coroutine, so its frame owns its arguments and never reads a closure that may be gone.
QCoro::Task<std::optional<ReactionData>> sendReactionTap(QPointer<ApiService> api, qint64 eventId,
                                                         bool removal, QString key) {
  if (!api) co_return std::nullopt;
  if (removal) {
    QCoro::Task<std::optional<ReactionData>> removing = api->removeReaction(eventId);
    std::optional<ReactionData> answer = co_await std::move(removing);
    co_return answer;
  }
  QCoro::Task<std::optional<ReactionData>> adding = api->addReaction(eventId, std::move(key));
  std::optional<ReactionData> answer = co_await std::move(adding);
  co_return answer;
}

}  // namespace

EventReactionsController* EventReactionsController::forEvent(ApiService* api, qint64 eventId,
                                                             QObject* parent) {
  // A guarded pointer, so a tap sent after the service is gone yields none, just like a failed
  // request.
  QPointer<ApiService> client(api);
  Send send = [client, eventId](bool removal, QString key) {
    return sendReactionTap(client, eventId, removal, std::move(key));
  };
  return new EventReactionsController(std::move(send), parent);
}

void EventReactionsController::setReactions(std::optional<ReactionData> reactions) {
  _fallback = reactions;
  if (_sending) return;
  _shown = std::move(reactions);
  emit changed();
}

void EventReactionsController::tap(const QString& key) {
  // Only the first tap of a run saves the state to return to; later taps build on a guess the
  // server has not confirmed.
  if (!_sending) _fallback = _shown;
  const OptimisticReactionUpdate update = buildOptimisticReactionUpdate(_shown, key);
  _shown = update.reactions;
  _queue.append({update.isRemoval, key});
  emit changed();
  if (_sending) return;
  _sending = true;
  spawn(_sendQueued(), QStringLiteral("EventReactionsController.send"));
}

QCoro::Task<void> EventReactionsController::_sendQueued() {
  QPointer<EventReactionsController> self(this);
  std::optional<ReactionData> last;
  while (!_queue.isEmpty()) {
    const Pending next = _queue.takeFirst();
    QCoro::Task<std::optional<ReactionData>> sending = _send(next.removal, next.key);
    last = co_await std::move(sending);
    // The controller may have been deleted while the request was under way, so no member may be
    // touched before this check.
    if (!self) co_return;
    if (last) _fallback = last;
  }
  _sending = false;
  // `last` is none when the final request failed, even if earlier ones succeeded; their answers
  // survive in `_fallback`.
  if (last || _fallback || !_keepGuess) _shown = last ? last : _fallback;
  emit changed();
  emit settled();
}
