#pragma once
// The sound library as its screen shows it: the approved gallery, the proposals to moderate, their
// loading flags, and moderation with the entry removed at once and put back when the server
// refuses.
//
// Loads never fail (a failed one keeps the previous list); approve, reject, remove, propose and
// adminAdd pass every server failure on. The lists are replaced on every change, never changed in
// place, and each change notifies. Both lists belong to the server they were read from: a load
// after a change of server starts from empty lists.

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include "models/sound_entry.h"
#include "utils/change_notifier.h"

class ApiService;
class SoundLibraryService;

class SoundLibraryProvider : public ChangeNotifier {
  Q_OBJECT
 public:
  SoundLibraryProvider(ApiService* api, SoundLibraryService* service, QObject* parent = nullptr)
      : ChangeNotifier(parent), _api(api), _service(service) {}

  ApiService* api() const { return _api; }
  SoundLibraryService* service() const { return _service; }

  const QList<SoundEntry>& gallery() const { return _gallery; }
  const QList<SoundEntry>& pending() const { return _pending; }
  bool isGalleryLoading() const { return _loadingGallery; }
  bool isPendingLoading() const { return _loadingPending; }

  // The proposals waiting for moderation, loaded again.
  QCoro::Task<void> fetchPending();
  // The approved gallery; `forceRefresh` bypasses what is cached.
  QCoro::Task<void> fetchGallery(bool forceRefresh = false);

  QCoro::Task<void> approve(QString id);
  // An empty reason is sent as none.
  QCoro::Task<void> reject(QString id, std::optional<QString> reason = std::nullopt);
  // Deletes one sound of the gallery ("delete" is a keyword here).
  QCoro::Task<void> remove(QString id);
  // The new proposal's id; the lists do not change.
  QCoro::Task<QString> propose(QString category, QString emoji, QString file, QString name,
                               std::optional<QString> nameEn = std::nullopt);
  QCoro::Task<void> adminAdd(QString category, QString emoji, QString file, QString id,
                             QString nameCs, QString nameEn);

 private:
  void forgetOtherServer();
  QCoro::Task<void> moderate(QString id, bool approving, std::optional<QString> reason);
  // Loads one of this provider's lists with its loading flag set meanwhile; a failed load is
  // logged as `what` and keeps the list as it was.
  QCoro::Task<void> load(QList<SoundEntry>& list, bool& loading, const char* what,
                         std::function<QCoro::Task<QList<SoundEntry>>()> read);
  // Takes the sound `id` off one of this provider's lists at once and sends `request`; a failed
  // request puts the sound back where it was and passes the failure on. False when the list does
  // not hold the sound (nothing is sent then).
  QCoro::Task<bool> removeSent(QList<SoundEntry>& list, QString id,
                               std::function<QCoro::Task<void>()> request);

  ApiService* _api;
  SoundLibraryService* _service;
  QList<SoundEntry> _gallery;
  QList<SoundEntry> _pending;
  bool _loadingGallery = false;
  bool _loadingPending = false;
  QString _server;
};
