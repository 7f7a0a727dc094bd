#pragma once
// Pages of events answered by a test, for the lists that page through the server's events: each
// fetch is logged with its page and year, then answered at once from `queued` (none: a failure),
// or held while `hold` until the test releases it. Header-only, so it needs no build entry.

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QList>
#include <memory>
#include <optional>
#include <stdexcept>

#include "models/diary/event.h"
#include "models/diary/paginated_events.h"
#include "utils/change_notifier.h"

namespace testing_support {

// An event of the server's pages: its id, its originator and its note "note <id>".
inline std::shared_ptr<Event> pagedEvent(qint64 id, qint64 originator,
                                         std::optional<QString> time = {}) {
  auto e = std::make_shared<Event>();
  e->nId = id;
  e->nOriginatorId = originator;
  e->sNote = QStringLiteral("note %1").arg(id);
  if (time) e->dtTimeStamp = EventTimestamp::fromText(*time);
  return e;
}

struct ScriptedPages {
  struct Call {
    int page;
    std::optional<int> year;
  };
  // One held fetch: it answers when the test releases it.
  struct Held {
    ChangeNotifier gate;
    std::optional<PaginatedEvents> answer;
  };

  QList<Call> calls;
  QList<qint64> reactionCalls;
  QList<std::shared_ptr<Held>> held;
  bool hold = false;
  QList<std::optional<PaginatedEvents>> queued;
  std::optional<int> year = 2026;  // what the lists read as the selected year
  QList<std::shared_ptr<Event>> local;

  QList<int> pageNumbers() const {
    QList<int> numbers;
    for (const Call& call : calls) numbers << call.page;
    return numbers;
  }

  // Answers the held fetch `index` with a page, or with a failure when none.
  void release(int index, std::optional<PaginatedEvents> answer) {
    held[index]->answer = std::move(answer);
    held[index]->gate.notifyListeners();
  }

  QCoro::Task<PaginatedEvents> fetch(int number, std::optional<int> yearAsked) {
    calls.append({number, yearAsked});
    if (hold) {
      held.append(std::make_shared<Held>());
      return answer(held.last(), std::nullopt);
    }
    std::optional<PaginatedEvents> page = queued.isEmpty() ? std::nullopt : queued.takeFirst();
    return answer(nullptr, std::move(page));
  }

 private:
  static QCoro::Task<PaginatedEvents> answer(std::shared_ptr<Held> held,
                                             std::optional<PaginatedEvents> immediate) {
    std::optional<PaginatedEvents> page = std::move(immediate);
    if (held) {
      co_await qCoro(&held->gate, &ChangeNotifier::changed);
      page = held->answer;
    }
    if (!page) throw std::runtime_error("Server nedostupný");
    co_return *page;
  }
};

}  // namespace testing_support
