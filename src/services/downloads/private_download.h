#pragma once
// Files of the server that the user opens with another program (a report card, an equipment
// document, a video nothing here can play) are fetched in-process into a folder only this user can
// read, and only the local file is handed to the desktop. The bearer token travels as the header of
// buildMediaRequest (so only to the current server), never in a URL: a URL given to the desktop
// shows in the process list, in the browser's history and in the server's access logs.
//
// A name from outside (the answer's Content-Disposition, a name in the record) is reduced to a safe
// base name inside the folder, and its extension must be one the caller expects: a server cannot
// plant a script or a launcher that the desktop would then run.

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>
#include <stdexcept>

#include "config/media_request.h"
#include "platform/http/http_types.h"

// The folder cannot be made, the request has no address, or the desktop refused the file. The text
// is for the log; each screen shows its own.
class PrivateDownloadFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The file arrived, but no program of the desktop opened it: it is fine and waits at `localPath`,
// which the screens name so that the user can take it from there.
class PrivateOpenFailure : public PrivateDownloadFailure {
 public:
  explicit PrivateOpenFailure(QString localPath)
      : PrivateDownloadFailure("the desktop did not open the downloaded file"),
        _localPath(std::move(localPath)) {}
  const QString& localPath() const { return _localPath; }

 private:
  QString _localPath;
};

// "downloads" under the application's cache folder, created mode 0700 (and made so again when it
// exists). Throws PrivateDownloadFailure when it cannot be made or is not a plain folder.
QString privateDownloadDir();

// The files there are the signed-in owner's: emptied at every sign-out, user switch, change of
// server and clearing of local data, so that the next user cannot open them. Never throws; what
// cannot be removed stays.
void clearPrivateDownloads();

// A download has the whole of `deadline` to arrive, and may be `maxBytes` large at most; past
// either it fails and leaves no file. Tests lower them.
struct PrivateDownloadLimits {
  std::chrono::milliseconds deadline{5 * 60 * 1000};
  qint64 maxBytes = 512LL * 1024 * 1024;
};
PrivateDownloadLimits& privateDownloadLimits();

// How a download is named: `fallbackName` when the answer names no file; `extensions` are the
// lower-case extensions (without dot) accepted from any name, the first one replacing any other.
struct PrivateDownloadNaming {
  QString fallbackName;
  QStringList extensions;
};

// The file name a Content-Disposition value gives ("filename*=UTF-8''…" before "filename=…"), as
// sent (folders and all); empty when it names none.
QString contentDispositionFileName(const QByteArray& value);

// The local name for `name`: its last path segment made safe (safeFileName), `fallbackName` when
// that leaves nothing, with its extension replaced by the first accepted one when it is not
// accepted.
QString privateDownloadFileName(const QString& name, const PrivateDownloadNaming& naming);

// GETs `request` (its URL and headers as given) into privateDownloadDir() under
// privateDownloadFileName of the answer's name (else the fallback), a free name ("-2", "-3" …
// before the extension) when one of that name exists. Gives the local path. Every failure (no URL,
// the folder, the network, a status other than 2xx) passes on and leaves no file behind.
QCoro::Task<QString> downloadPrivately(MediaRequest request, PrivateDownloadNaming naming,
                                       http::ProgressCallback onProgress = {});

// downloadPrivately, then the local file handed to UrlOpener; PrivateOpenFailure when the desktop
// refuses it (the file stays). Gives the local path.
QCoro::Task<QString> downloadAndOpenPrivately(MediaRequest request, PrivateDownloadNaming naming,
                                              http::ProgressCallback onProgress = {});

// What became of a file the user asked to open, for the screens that tell it: opened (both none),
// arrived but no program here opened it (`unopened`, where it waits), or did not arrive
// (`failure`, the text for the log).
struct PrivateOpenOutcome {
  std::optional<QString> unopened;
  std::optional<QString> failure;
};

// downloadAndOpenPrivately with its failures told in the outcome instead of thrown.
QCoro::Task<PrivateOpenOutcome> openPrivateDownload(MediaRequest request,
                                                    PrivateDownloadNaming naming);
