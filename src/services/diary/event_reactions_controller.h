#pragma once
// The reactions of one event while the user taps them: each tap shows its effect at once, the
// event's requests go to the server one after another in the order of the taps, and only the
// answer to the last of them is shown. Should that last request fail, the reactions go back to
// what the server last confirmed (the state before the first of these taps when none was
// confirmed); answers to earlier requests only move that fallback. So a late answer can never
// overwrite a later tap.
//
// The event detail and the feed hold one per event shown; `changed` asks them to repaint.

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "models/diary/event_reactions.h"

class ApiService;

class EventReactionsController : public QObject {
  Q_OBJECT
 public:
  // Sends one tap: `removal` true for a DELETE, else a POST with `key`; none when it failed.
  using Send = std::function<QCoro::Task<std::optional<ReactionData>>(bool removal, QString key)>;

  explicit EventReactionsController(Send send, QObject* parent = nullptr);
  // Sends through `api` for the event `eventId`.
  static EventReactionsController* forEvent(ApiService* api, qint64 eventId,
                                            QObject* parent = nullptr);

  const std::optional<ReactionData>& reactions() const { return _shown; }
  // The reactions as fetched from the server. While taps are on their way only the fallback
  // moves; the last tap's answer still decides what is shown.
  void setReactions(std::optional<ReactionData> reactions);
  // A tap on `key`: shown at once, sent after the requests still queued.
  void tap(const QString& key);
  // When the last request fails and nothing was ever confirmed: keep showing the guess instead of
  // going back to no reactions (the feed does so; the detail goes back).
  void setKeepsGuessWithoutConfirmed(bool keep) { _keepGuess = keep; }
  // Requests are queued or on their way.
  bool isSending() const { return _sending; }

 signals:
  void changed();
  // The queue has run empty and the last answer is shown.
  void settled();

 private:
  struct Pending {
    bool removal;
    QString key;
  };
  QCoro::Task<void> _sendQueued();

  Send _send;
  std::optional<ReactionData> _shown;
  std::optional<ReactionData> _fallback;
  QList<Pending> _queue;
  bool _sending = false;
  bool _keepGuess = false;
};
