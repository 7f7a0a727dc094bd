/*
 * Holds the approved and the pending sounds, and sends moderation, deletion and new sounds to the
 * server. Both fetches go through load, which keeps the old list on failure. Approving, rejecting
 * and deleting go through removeSent, which takes the entry out first and restores it if the
 * request fails. After a successful approval, deletion or direct addition the service's sounds are
 * invalidated, because the gallery on the server has changed.
 */
#include "providers/sound_library_provider.h"

#include <QPointer>

#include "config/api_config.h"
#include "services/api/api_service.h"
#include "services/sound_library_service.h"

namespace {

qsizetype indexOfSound(const QList<SoundEntry>& list, const QString& id) {
  for (qsizetype i = 0; i < list.size(); ++i) {
    if (list[i].id == id) return i;
  }
  return -1;
}

// `list` with `entry` back at `index`, or last when the list has become shorter.
QList<SoundEntry> withSoundAt(QList<SoundEntry> list, qsizetype index, const SoundEntry& entry) {
  // An entry taken from index 4 goes to the end, at index 2, if a reload has meanwhile left two
  // sounds.
  list.insert(std::min(index, list.size()), entry);
  return list;
}

}  // namespace

// Clears both lists although a load fills just one: the other would otherwise go on showing the
// former server's sounds.
void SoundLibraryProvider::forgetOtherServer() {
  const QString server = ApiConfig::currentBaseUrl();
  if (server == _server) return;
  _server = server;
  _gallery = {};
  _pending = {};
}

QCoro::Task<void> SoundLibraryProvider::load(QList<SoundEntry>& list, bool& loading,
                                             const char* what,
                                             std::function<QCoro::Task<QList<SoundEntry>>()> read) {
  QPointer<SoundLibraryProvider> self(this);
  forgetOtherServer();
  loading = true;
  notifyListeners();
  // Empty only after a failure. A successful answer without sounds is a held empty list, and does
  // replace the old one.
  std::optional<QList<SoundEntry>> loaded;
  try {
    loaded = co_await read();
  } catch (const std::exception& e) {
    qInfo().noquote() << QStringLiteral("[SoundLibrary] %1 load failed:").arg(QLatin1String(what))
                      << e.what();
  }
  // `list` and `loading` refer to members of this object, so they must not be touched once it is
  // gone.
  if (!self) co_return;
  if (loaded) list = *loaded;
  loading = false;
  notifyListeners();
}

QCoro::Task<void> SoundLibraryProvider::fetchGallery(bool forceRefresh) {
  SoundLibraryService* service = _service;
  auto read = [service, forceRefresh]() { return service->getSounds(forceRefresh); };
  co_await load(_gallery, _loadingGallery, "gallery", read);
}

QCoro::Task<void> SoundLibraryProvider::fetchPending() {
  ApiService* api = _api;
  auto read = [api]() -> QCoro::Task<QList<SoundEntry>> {
    const QList<Json> list = co_await api->getPendingSounds();
    co_return SoundEntry::listFromJson(list);
  };
  co_await load(_pending, _loadingPending, "pending", read);
}

QCoro::Task<void> SoundLibraryProvider::approve(QString id) {
  co_await moderate(std::move(id), true, std::nullopt);
}

QCoro::Task<void> SoundLibraryProvider::reject(QString id, std::optional<QString> reason) {
  if (reason && reason->isEmpty()) reason.reset();
  co_await moderate(std::move(id), false, std::move(reason));
}

QCoro::Task<bool> SoundLibraryProvider::removeSent(QList<SoundEntry>& list, QString id,
                                                   std::function<QCoro::Task<void>()> request) {
  QPointer<SoundLibraryProvider> self(this);
  const qsizetype index = indexOfSound(list, id);
  // A second approval of the same sound while the first is on its way ends here, as the entry has
  // already left the list.
  if (index < 0) co_return false;
  const SoundEntry entry = list[index];
  QList<SoundEntry> without = list;
  without.removeAt(index);
  list = without;
  notifyListeners();
  try {
    co_await request();
  } catch (const std::exception&) {
    // Only the restoring depends on the object being alive; the failure reaches the caller either
    // way.
    if (self) {
      list = withSoundAt(list, index, entry);
      notifyListeners();
    }
    throw;
  }
  co_return true;
}

QCoro::Task<void> SoundLibraryProvider::moderate(QString id, bool approving,
                                                 std::optional<QString> reason) {
  QPointer<SoundLibraryProvider> self(this);
  ApiService* api = _api;
  // The captures of a coroutine lambda live in the closure, not in the coroutine's frame.
  // removeSent holds the closure as a by-value parameter until the request has ended.
  auto send = [api, id, approving, reason]() -> QCoro::Task<void> {
    if (approving) {
      co_await api->approveSound(id);
    } else {
      co_await api->rejectSound(id, reason);
    }
  };
  const bool sent = co_await removeSent(_pending, id, send);
  // A rejection stops here, since it does not alter the gallery. An approval adds a sound to it,
  // which has to be read from the server.
  if (!sent || !self || !approving) co_return;
  _service->invalidate();
  co_await fetchGallery(true);
}

QCoro::Task<void> SoundLibraryProvider::remove(QString id) {
  QPointer<SoundLibraryProvider> self(this);
  ApiService* api = _api;
  auto send = [api, id]() -> QCoro::Task<void> { co_await api->deleteSound(id); };
  const bool sent = co_await removeSent(_gallery, id, send);
  // No reload is needed: removeSent has already taken the sound out of the held gallery.
  if (sent && self) _service->invalidate();
}

QCoro::Task<QString> SoundLibraryProvider::propose(QString category, QString emoji, QString file,
                                                   QString name, std::optional<QString> nameEn) {
  // The API takes these strings in a different order from this method. All of them are text, so
  // the compiler would not notice a swap.
  QString id = co_await _api->proposeSound(std::move(file), std::move(name), std::move(emoji),
                                           std::move(category), std::move(nameEn));
  co_return id;
}

QCoro::Task<void> SoundLibraryProvider::adminAdd(QString category, QString emoji, QString file,
                                                 QString id, QString nameCs, QString nameEn) {
  QPointer<SoundLibraryProvider> self(this);
  co_await _api->adminAddSound(std::move(file), std::move(id), std::move(nameCs), std::move(nameEn),
                               std::move(emoji), std::move(category));
  // Reached only after the server has accepted the sound; a refusal has already left as an
  // exception, with the gallery as it was.
  if (!self) co_return;
  _service->invalidate();
  co_await fetchGallery(true);
}
