#pragma once
// The version check and installer download state shown in the update banners.
//
// Observation (started by the sign-in lifecycle and the login screen, stopped at sign-out) keeps
// the service and checks again each time the application comes back from being hidden. The
// download runs at most once at a time; it ends completed (with the file), failed (with one of
// three Czech texts) or cancelled. The downloaded file is only ever offered to the user: nothing
// here opens or starts it.

#include <QCoro/QCoroTask>
#include <QMetaObject>
#include <QString>
#include <memory>
#include <optional>

#include "services/update/update_service.h"
#include "utils/change_notifier.h"

namespace http {
class CancelToken;
}

enum class DownloadStatus { idle, downloading, completed, failed, cancelled };

class UpdateProvider : public ChangeNotifier {
  Q_OBJECT
 public:
  static inline const QString kTimeoutText = QStringLiteral("Vypršel časový limit stahování");
  static inline const QString kNetworkErrorText = QStringLiteral("Chyba sítě při stahování");
  static inline const QString kUnexpectedErrorText =
      QStringLiteral("Neočekávaná chyba při stahování");

  explicit UpdateProvider(QObject* parent = nullptr);
  ~UpdateProvider() override;

  const std::optional<UpdateInfo>& available() const { return _available; }
  bool dismissed() const { return _dismissed; }
  DownloadStatus downloadStatus() const { return _status; }
  double progress() const { return _progress; }
  const std::optional<QString>& errorText() const { return _error; }
  const std::optional<QString>& downloadedFile() const { return _file; }
  bool isObserving() const { return _service != nullptr; }
  // An update is offered whose installer this platform runs and no download is running.
  bool canDownloadInApp() const;

  // The offer becomes the service's answer (none included); listeners hear of found updates only.
  QCoro::Task<void> check(UpdateService* service);

  void startObserving(UpdateService* service);
  void stopObserving();

  // Downloads the offered installer; nothing without a service, an installer fitting this
  // platform, or while a download runs. Completes when the download has ended.
  QCoro::Task<void> startDownload();
  void cancelDownload();
  void resetDownload();
  void dismiss();

  // The application lifecycle: coming back from hidden or suspended checks again while observing.
  void didChangeAppLifecycleState(Qt::ApplicationState state);

 private:
  UpdateService* _service = nullptr;
  std::optional<UpdateInfo> _available;
  bool _dismissed = false;
  DownloadStatus _status = DownloadStatus::idle;
  double _progress = 0;
  std::optional<QString> _error;
  std::optional<QString> _file;
  std::shared_ptr<http::CancelToken> _cancel;
  QMetaObject::Connection _lifecycle;
  Qt::ApplicationState _lastState = Qt::ApplicationActive;
};
