#include "platform/secure_store/secure_storage_queue.h"

#include <QCoro/QCoroSignal>
#include <QMetaObject>
#include <QObject>

namespace secure_storage_queue_detail {

class Gate : public QObject {
  Q_OBJECT
 public:
  bool isOpen = false;
 signals:
  void opened();
};

namespace {
std::shared_ptr<Gate> gTail;  // the gate of the job queued last
}

std::pair<std::shared_ptr<Gate>, std::shared_ptr<Gate>> enqueue() {
  auto mine = std::make_shared<Gate>();
  auto previous = std::exchange(gTail, mine);
  return {std::move(previous), std::move(mine)};
}

QCoro::Task<void> waitFor(std::shared_ptr<Gate> gate) {
  if (!gate || gate->isOpen) co_return;
  co_await qCoro(gate.get(), &Gate::opened);
}

void open(const std::shared_ptr<Gate>& gate) {
  if (gate->isOpen) return;
  gate->isOpen = true;
  // The last gate has no job behind it, and a job queued later finds the queue empty: nothing to
  // wake. Each request reads its token through here, so most gates are the last.
  if (gTail == gate) {
    gTail.reset();
    return;
  }
  // The job behind starts from the event loop, not inside this one's completion.
  QMetaObject::invokeMethod(
      gate.get(), [gate] { emit gate->opened(); }, Qt::QueuedConnection);
}

}  // namespace secure_storage_queue_detail

#include "secure_storage_queue.moc"
