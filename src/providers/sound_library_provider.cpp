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
  list.insert(std::min(index, list.size()), entry);
  return list;
}

}  // namespace

void SoundLibraryProvider::forgetOtherServer() {
  const QString server = ApiConfig::currentBaseUrl();
  if (server == _server) return;
  _server = server;
  _gallery = {};
  _pending = {};
}

QCoro::Task<void> SoundLibraryProvider::fetchGallery(bool forceRefresh) {
  QPointer<SoundLibraryProvider> self(this);
  forgetOtherServer();
  _loadingGallery = true;
  notifyListeners();
  std::optional<QList<SoundEntry>> loaded;
  try {
    loaded = co_await _service->getSounds(forceRefresh);
  } catch (const std::exception& e) {
    qInfo().noquote() << "[SoundLibrary] gallery load failed:" << e.what();
  }
  if (!self) co_return;
  if (loaded) _gallery = *loaded;
  _loadingGallery = false;
  notifyListeners();
}

QCoro::Task<void> SoundLibraryProvider::fetchPending() {
  QPointer<SoundLibraryProvider> self(this);
  forgetOtherServer();
  _loadingPending = true;
  notifyListeners();
  std::optional<QList<SoundEntry>> loaded;
  try {
    const QList<Json> list = co_await _api->getPendingSounds();
    loaded = SoundEntry::listFromJson(list);
  } catch (const std::exception& e) {
    qInfo().noquote() << "[SoundLibrary] pending load failed:" << e.what();
  }
  if (!self) co_return;
  if (loaded) _pending = *loaded;
  _loadingPending = false;
  notifyListeners();
}

QCoro::Task<void> SoundLibraryProvider::approve(QString id) {
  co_await moderate(std::move(id), true, std::nullopt);
}

QCoro::Task<void> SoundLibraryProvider::reject(QString id, std::optional<QString> reason) {
  if (reason && reason->isEmpty()) reason.reset();
  co_await moderate(std::move(id), false, std::move(reason));
}

QCoro::Task<void> SoundLibraryProvider::moderate(QString id, bool approving,
                                                 std::optional<QString> reason) {
  QPointer<SoundLibraryProvider> self(this);
  const qsizetype index = indexOfSound(_pending, id);
  if (index < 0) co_return;
  const SoundEntry entry = _pending[index];
  QList<SoundEntry> without = _pending;
  without.removeAt(index);
  _pending = without;
  notifyListeners();
  try {
    if (approving) {
      co_await _api->approveSound(id);
    } else {
      co_await _api->rejectSound(id, reason);
    }
  } catch (const std::exception&) {
    if (self) {
      _pending = withSoundAt(_pending, index, entry);
      notifyListeners();
    }
    throw;
  }
  if (!self || !approving) co_return;
  _service->invalidate();
  co_await fetchGallery(true);
}

QCoro::Task<void> SoundLibraryProvider::remove(QString id) {
  QPointer<SoundLibraryProvider> self(this);
  const qsizetype index = indexOfSound(_gallery, id);
  if (index < 0) co_return;
  const SoundEntry entry = _gallery[index];
  QList<SoundEntry> without = _gallery;
  without.removeAt(index);
  _gallery = without;
  notifyListeners();
  try {
    co_await _api->deleteSound(id);
  } catch (const std::exception&) {
    if (self) {
      _gallery = withSoundAt(_gallery, index, entry);
      notifyListeners();
    }
    throw;
  }
  if (self) _service->invalidate();
}

QCoro::Task<QString> SoundLibraryProvider::propose(QString category, QString emoji, QString file,
                                                   QString name, std::optional<QString> nameEn) {
  QString id = co_await _api->proposeSound(std::move(file), std::move(name), std::move(emoji),
                                           std::move(category), std::move(nameEn));
  co_return id;
}

QCoro::Task<void> SoundLibraryProvider::adminAdd(QString category, QString emoji, QString file,
                                                 QString id, QString nameCs, QString nameEn) {
  QPointer<SoundLibraryProvider> self(this);
  co_await _api->adminAddSound(std::move(file), std::move(id), std::move(nameCs), std::move(nameEn),
                               std::move(emoji), std::move(category));
  if (!self) co_return;
  _service->invalidate();
  co_await fetchGallery(true);
}
