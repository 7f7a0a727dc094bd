/*
 * Fetches, sends and deletes wishes through the API service and publishes the outcome to
 * listeners. Each coroutine notes a ticket or the clear count before it suspends and compares it
 * afterwards, so an answer from before a clear does not touch the emptied state.
 */
#include "providers/wish_box_provider.h"

#include <QPointer>

#include "services/api/api_service.h"
#include "utils/error_utils.h"

QCoro::Task<void> WishBoxProvider::loadWishes() {
  QPointer<WishBoxProvider> self(this);
  const LatestRequest::Ticket mine = _loads.start();
  _isLoading = true;
  _error.reset();
  notifyListeners();
  std::exception_ptr failure;
  // Filled apart from the shown list, so an element that fails to parse halfway leaves the old
  // list whole.
  QList<Wish> read;
  try {
    const QList<Json> list = co_await _api->fetchWishes();
    for (const Json& element : list) read << Wish::fromJson(element);
  } catch (const std::exception&) {
    failure = std::current_exception();
  }
  // A superseded load leaves the loading flag alone too, since it now belongs to the newer load or
  // was reset by the clear.
  if (!self || !_loads.isLatest(mine)) co_return;
  if (failure) {
    _error = describeError(failure);
  } else {
    _wishes = std::move(read);
  }
  _isLoading = false;
  notifyListeners();
}

QCoro::Task<bool> WishBoxProvider::sendWish(QString text, WishType type) {
  QPointer<WishBoxProvider> self(this);
  const quint64 generation = _generation;
  _sending = true;
  notifyListeners();
  bool sent = false;
  try {
    co_await _api->sendWish(text, type);
    sent = true;
  } catch (const std::exception&) {
    sent = false;
  }
  if (!self) co_return sent;
  // After a clear the flag may already describe a newer send.
  if (generation == _generation) {
    _sending = false;
    notifyListeners();
  }
  co_return sent;
}

QCoro::Task<bool> WishBoxProvider::deleteWish(qint64 id) {
  QPointer<WishBoxProvider> self(this);
  const quint64 generation = _generation;
  try {
    co_await _api->deleteWish(id);
  } catch (const std::exception&) {
    co_return false;
  }
  // The server has deleted the wish, so the answer is true even with no list left to update.
  if (!self) co_return true;
  if (generation == _generation) {
    _wishes.removeIf([id](const Wish& wish) { return wish.nId == id; });
    notifyListeners();
  }
  co_return true;
}

void WishBoxProvider::clear() {
  ++_generation;
  _loads.supersedeAll();
  _wishes.clear();
  _isLoading = false;
  _sending = false;
  _error.reset();
  notifyListeners();
}
