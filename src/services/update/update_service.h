#pragma once
// The version manifest check and the installer download.
//
// The manifest comes from the download host, or, when that fails, from the current server:
//   {"version": "2.5.0", "downloads": {"<platform>_<kind>": url, ...}, "downloads_page": url,
//    "download_url": url, "release_notes": text}
// An update is offered only for a newer version with somewhere to get it: an installer of a kind
// this platform runs (on Linux "linux_appimage", "linux_deb", "linux_tar_gz"; installers of other
// platforms are never picked), else the downloads page, else the direct download URL.
//
// A downloaded installer is never started by the application: the manifest may come from any
// server the user picked and carries no signature. The file lands, under a safe base name, in the
// application's private download folder, and the user decides what to do with it.

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "utils/json.h"

namespace http {
class CancelToken;
}

struct UpdateInfo {
  QString version;
  QString downloadUrl;
  // The download URL names an installer of a kind this platform runs, so it may be downloaded in
  // the application; otherwise it is only opened in the browser.
  bool installerFitsPlatform = false;

  bool operator==(const UpdateInfo&) const = default;
};

class UpdateService {
 public:
  // The installed version, "major.minor.patch" (no build number).
  using VersionReader = std::function<QString()>;

  // Reads the installed version from this build unless told otherwise.
  explicit UpdateService(VersionReader installedVersion = {});

  // The newer release the manifest offers, or none (also for every failure).
  QCoro::Task<std::optional<UpdateInfo>> checkForUpdate();

  // Streams `url` into the download folder and answers the file's path. Progress (0..1) is
  // reported after each chunk while the total size is known. Fails with the HTTP client's
  // RequestFailure (a cancellation through `cancel` included) or a std::runtime_error for the
  // folder.
  QCoro::Task<QString> downloadApk(QString url, std::shared_ptr<http::CancelToken> cancel,
                                   std::function<void(double)> onProgress);

  // ---- The rules, for the check and for tests ----

  // Whether `latest` is newer than `installed`: the first three dot-separated parts compared as
  // integers; a part that is not a plain integer, or a missing one, counts as 0.
  static bool isNewerVersion(const QString& latest, const QString& installed);
  // The offer a manifest makes to `installed`, or none (wrong member types included).
  static std::optional<UpdateInfo> updateFromManifest(const Json& manifest,
                                                      const QString& installed);
  // The "downloads" keys of this platform, in order of preference, and the file endings of the
  // installer kinds it runs.
  static QStringList platformDownloadKeys();
  static QStringList platformInstallerSuffixes();
  // The private folder downloads go to (platform/files/private_dirs.h), "apk_downloads".
  static QString downloadDirectory();
  // The local name of a download: the last non-empty path segment of the URL reduced to a safe
  // base name ("orvik_update" when the path has none). Never leaves the download folder.
  static QString installerFileName(const QString& url);

 private:
  VersionReader _installedVersion;
};
