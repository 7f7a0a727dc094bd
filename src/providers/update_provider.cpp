/*
 * Keeps the offered update and drives one installer download through its states, telling listeners
 * as it goes. A check fills the offer that a download later reads, and both use the service handed
 * over when observation starts. Both suspend while the service works, so each tests on resuming
 * that the provider still exists. The cancel token doubles as the identity of the current
 * download: a result whose token is no longer the stored one is discarded.
 */
#include "providers/update_provider.h"

#include <QGuiApplication>
#include <QPointer>

#include "platform/http/cancel_token.h"
#include "platform/http/http_types.h"
#include "utils/spawn.h"

namespace {

bool isPaused(Qt::ApplicationState state) {
  return state == Qt::ApplicationHidden || state == Qt::ApplicationSuspended;
}

}  // namespace

UpdateProvider::UpdateProvider(QObject* parent) : ChangeNotifier(parent) {}

UpdateProvider::~UpdateProvider() {
  QObject::disconnect(_lifecycle);
  if (_cancel) _cancel->cancel();
}

bool UpdateProvider::canDownloadInApp() const {
  return _available && _available->installerFitsPlatform && _status != DownloadStatus::downloading;
}

// If the service throws, the assignment is never reached and the previous offer stays.
QCoro::Task<void> UpdateProvider::check(UpdateService* service) {
  if (service == nullptr) co_return;
  QPointer<UpdateProvider> self(this);
  std::optional<UpdateInfo> found = co_await service->checkForUpdate();
  if (!self) co_return;
  _available = std::move(found);
  if (_available) notifyListeners();
}

void UpdateProvider::startObserving(UpdateService* service) {
  _service = service;
  // Without this, a second start would leave two connections and run two checks for each return.
  QObject::disconnect(_lifecycle);
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    // Seeded with the real state, so that a start while hidden still sees the next change as a
    // return.
    _lastState = app->applicationState();
    _lifecycle = QObject::connect(app, &QGuiApplication::applicationStateChanged, this,
                                  &UpdateProvider::didChangeAppLifecycleState);
  }
}

void UpdateProvider::stopObserving() {
  QObject::disconnect(_lifecycle);
  _service = nullptr;
}

void UpdateProvider::didChangeAppLifecycleState(Qt::ApplicationState state) {
  // Hidden to inactive counts as a return, but the inactive to active that follows does not, so
  // one return gives one check.
  const bool resumed = isPaused(_lastState) && !isPaused(state);
  _lastState = state;
  if (!resumed || _service == nullptr) return;
  // The downloaded file stays: the user installs it from its folder, perhaps only now.
  spawn(check(_service), QStringLiteral("UpdateProvider.check"), ErrorKind::caught);
}

QCoro::Task<void> UpdateProvider::startDownload() {
  if (_service == nullptr || !_available || !_available->installerFitsPlatform ||
      _status == DownloadStatus::downloading) {
    co_return;
  }
  _status = DownloadStatus::downloading;
  _progress = 0;
  _error.reset();
  _file.reset();
  const auto cancel = std::make_shared<http::CancelToken>();
  _cancel = cancel;
  notifyListeners();

  QPointer<UpdateProvider> self(this);
  const auto onProgress = [self](double value) {
    if (!self) return;
    self->_progress = value;
    self->notifyListeners();
  };
  // Taken before the suspension, because a check that ends during the download may replace the
  // offer.
  UpdateService* service = _service;
  const QString url = _available->downloadUrl;
  std::optional<QString> file;
  std::optional<DownloadStatus> ended;
  std::optional<QString> error;
  try {
    file = co_await service->downloadApk(url, cancel, onProgress);
  } catch (const http::RequestFailure& failure) {
    switch (failure.kind()) {
      case http::FailureKind::cancel:
        ended = DownloadStatus::cancelled;
        break;
      case http::FailureKind::connectionTimeout:
      case http::FailureKind::receiveTimeout:
        ended = DownloadStatus::failed;
        error = kTimeoutText;
        break;
      default:
        ended = DownloadStatus::failed;
        error = kNetworkErrorText;
        break;
    }
  } catch (const std::exception&) {
    ended = DownloadStatus::failed;
    error = kUnexpectedErrorText;
  }
  // A plain cancel leaves the token stored, so its outcome passes this test and is recorded as
  // cancelled; a reset drops the token, so the outcome cannot overwrite the idle state.
  if (!self || self->_cancel != cancel) co_return;  // reset or replaced meanwhile
  _cancel.reset();
  if (file) {
    _file = std::move(file);
    _status = DownloadStatus::completed;
  } else {
    _status = *ended;
    _error = std::move(error);
  }
  notifyListeners();
}

void UpdateProvider::cancelDownload() {
  if (_cancel) _cancel->cancel();
}

void UpdateProvider::resetDownload() {
  // A download still running is stopped rather than left to write a file nobody holds.
  if (_cancel) _cancel->cancel();
  _status = DownloadStatus::idle;
  _progress = 0;
  _error.reset();
  _file.reset();
  _cancel.reset();
  notifyListeners();
}

void UpdateProvider::dismiss() {
  // Set before the reset, whose notification then already shows the offer as dismissed.
  _dismissed = true;
  resetDownload();
  notifyListeners();
}
