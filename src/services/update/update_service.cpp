/*
 * Asks for a version manifest at one address and then at a fallback, turns it into an offer for
 * the platform of this build, and streams a chosen installer into a private folder. The check
 * passes the manifest and the installed version to static rules that need no network, so an offer
 * depends on nothing else. Standard exceptions raised during the check end as no offer, while
 * those of the download reach its caller. Check and download share no state: the caller carries
 * the URL from one to the other.
 */
#include "services/update/update_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <stdexcept>

#include "config/api_config.h"
#include "platform/files/private_dirs.h"
#include "platform/http/http_client.h"
#include "services/diagnostics/device_info_service.h"
#include "utils/debug_log.h"
#include "utils/safe_file_name.h"

namespace {

using namespace std::chrono_literals;

// The digits are checked before toInt because toInt alone also accepts a sign, as in "-1". In
// "2.5.0-beta" the third part is "0-beta", which counts as 0.
int versionPart(const QStringList& parts, int index) {
  if (index >= parts.size()) return 0;
  const QString& part = parts[index];
  if (part.isEmpty()) return 0;
  for (QChar c : part) {
    if (c < u'0' || c > u'9') return 0;
  }
  // Digits alone can still be too large for an int: "3000000000" fails here and counts as 0.
  bool ok = false;
  const int value = part.toInt(&ok);
  return ok ? value : 0;
}

// A member that must be a text when present; a member of another kind fails the manifest.
std::optional<QString> optionalText(const Json& object, const char* key) {
  // A null member counts as absent. The exception for a wrong type is caught in
  // updateFromManifest, so one such member withdraws the whole offer.
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) throw std::runtime_error(std::string("manifest member ") + key);
  return QString::fromStdString(it->get<std::string>());
}

// Only web addresses are followed: a manifest may come from any server and must not point the
// client at local files.
bool isWebUrl(const std::optional<QString>& url) {
  if (!url || url->isEmpty()) return false;
  const QUrl parsed(*url);
  const QString scheme = parsed.scheme().toLower();
  return parsed.isValid() && !parsed.host().isEmpty() &&
         (scheme == QStringLiteral("https") || scheme == QStringLiteral("http"));
}

bool endsWithInstallerSuffix(const QString& url) {
  const QString path = QUrl(url).path();
  for (const QString& suffix : UpdateService::platformInstallerSuffixes()) {
    if (path.endsWith(suffix, Qt::CaseInsensitive)) return true;
  }
  return false;
}

// Decoding comes before the split, so an encoded slash separates too: "a%2Fb.deb" gives "b.deb". A
// trailing slash adds no empty segment.
QString lastNonEmptySegment(const QString& url) {
  const QStringList segments = QUrl(url).path(QUrl::FullyDecoded).split(u'/', Qt::SkipEmptyParts);
  return segments.isEmpty() ? QString() : segments.last();
}

QCoro::Task<std::optional<Json>> fetchManifest(http::HttpClient& client, QString url) {
  try {
    const http::HttpResponse response = co_await client.get(std::move(url));
    // An answer that is not an object, or is an empty one, counts as not read, which lets the
    // caller turn to the other address.
    if (response.data.is_object() && !response.data.empty()) co_return response.data;
  } catch (...) {
    ORVIK_DEBUG_LOG(QStringLiteral("❌ Version manifest not read: ") + url);
  }
  co_return std::nullopt;
}

}  // namespace

UpdateService::UpdateService(VersionReader installedVersion)
    : _installedVersion(std::move(installedVersion)) {
  // An empty std::function throws when called, so the default is filled in here and checkForUpdate
  // can call the reader without a test.
  if (!_installedVersion) {
    _installedVersion = [] { return DeviceInfoService::currentPackage().version; };
  }
}

QStringList UpdateService::platformDownloadKeys() {
#if defined(Q_OS_WIN)
  return {QStringLiteral("windows_msix"), QStringLiteral("windows_zip")};
#elif defined(Q_OS_LINUX)
  return {QStringLiteral("linux_appimage"), QStringLiteral("linux_deb"),
          QStringLiteral("linux_tar_gz")};
#else
  return {};
#endif
}

QStringList UpdateService::platformInstallerSuffixes() {
#if defined(Q_OS_WIN)
  return {QStringLiteral(".msix"), QStringLiteral(".zip")};
#elif defined(Q_OS_LINUX)
  return {QStringLiteral(".AppImage"), QStringLiteral(".deb"), QStringLiteral(".tar.gz")};
#else
  return {};
#endif
}

// The first differing part decides, compared as numbers: "2.10.0" is newer than "2.9.5" because 10
// > 9. Equal versions are not newer, and a fourth part is ignored.
bool UpdateService::isNewerVersion(const QString& latest, const QString& installed) {
  const QStringList a = latest.split(u'.');
  const QStringList b = installed.split(u'.');
  for (int i = 0; i < 3; ++i) {
    const int x = versionPart(a, i);
    const int y = versionPart(b, i);
    if (x > y) return true;
    if (x < y) return false;
  }
  return false;
}

std::optional<UpdateInfo> UpdateService::updateFromManifest(const Json& manifest,
                                                            const QString& installed) {
  try {
    if (!manifest.is_object()) return std::nullopt;
    const std::optional<QString> version = optionalText(manifest, "version");
    (void)optionalText(manifest, "release_notes");
    std::optional<QString> url;
    bool fits = false;
    const auto downloads = manifest.find("downloads");
    if (downloads != manifest.end() && downloads->is_object()) {
      // The first key with a web address wins. On Linux, a "file:" address under "linux_appimage"
      // is passed over and a web address under "linux_deb" is taken.
      for (const QString& key : platformDownloadKeys()) {
        url = optionalText(*downloads, key.toStdString().c_str());
        if (isWebUrl(url)) {
          fits = true;
          break;
        }
        // The fallbacks below run only while url is empty, so a refused address must be cleared or
        // it would block them.
        url.reset();
      }
    }
    if (!url) {
      // `fits` stays false here, so the page is opened in the browser and not downloaded as an
      // installer.
      url = optionalText(manifest, "downloads_page");
      if (!isWebUrl(url)) url.reset();
    }
    if (!url) {
      url = optionalText(manifest, "download_url");
      if (!isWebUrl(url)) url.reset();
      // This member names no platform, so the file ending alone decides whether the address may be
      // downloaded in the application.
      fits = url && endsWithInstallerSuffix(*url);
    }
    if (!version || !url) return std::nullopt;
    if (!isNewerVersion(*version, installed)) return std::nullopt;
    return UpdateInfo{*version, *url, fits};
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

QCoro::Task<std::optional<UpdateInfo>> UpdateService::checkForUpdate() {
  try {
    const QString installed = _installedVersion();
    http::ClientOptions options;
    options.connectTimeout = 10s;
    options.receiveTimeout = 10s;
    http::HttpClient client(options);
    std::optional<Json> manifest = co_await fetchManifest(client, ApiConfig::versionCheckUrl());
    // The fallback is asked only when the first address gave no usable object. A manifest that was
    // read but offers nothing ends the check.
    if (!manifest) {
      manifest = co_await fetchManifest(client, ApiConfig::versionCheckFallbackUrl());
    }
    if (!manifest) co_return std::nullopt;
    co_return updateFromManifest(*manifest, installed);
  } catch (const std::exception&) {
    co_return std::nullopt;
  }
}

QString UpdateService::downloadDirectory() {
  // The folder name must stay equal to the one in downloadApk, or this path would no longer be
  // where downloads land.
  return privateScratchPath(QStringLiteral("apk_downloads"));
}

QString UpdateService::installerFileName(const QString& url) {
  const QString segment = lastNonEmptySegment(url);
  if (segment.isEmpty()) return QStringLiteral("orvik_update");
  // ".tar.gz" is one ending: keep it whole rather than letting the reduction fold the inner dot.
  const QString compound = QStringLiteral(".tar.gz");
  // For "orvik-2.5.0.tar.gz" the stem "orvik-2.5.0" becomes "orvik-2_5_0" before the reduction,
  // and the ending is put back in lower case. A segment that is only ".tar.gz" has no stem and
  // takes the general route below.
  if (segment.size() > compound.size() && segment.endsWith(compound, Qt::CaseInsensitive)) {
    QString stem = segment.left(segment.size() - compound.size());
    const QString safeStem = safeFileName(stem.replace(u'.', u'_'), 200);
    return safeStem + compound;
  }
  return safeFileName(segment);
}

QCoro::Task<QString> UpdateService::downloadApk(QString url,
                                                std::shared_ptr<http::CancelToken> cancel,
                                                std::function<void(double)> onProgress) {
  // The installer runs later: nobody else may read it or plant one in its place.
  const QString directory = privateScratchDir(QStringLiteral("apk_downloads"));
  const QString path = QDir(directory).filePath(installerFileName(url));
  // QFileInfo::exists follows links and answers false for a dangling one, so links are tested
  // separately. QFile::remove deletes the link itself, not its target.
  if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) QFile::remove(path);

  http::ClientOptions options;
  options.connectTimeout = 30s;
  options.receiveTimeout = 600s;
  http::HttpClient client(options);
  // A named callback: GCC 12 mishandles a std::function temporary made inside a co_await.
  const http::ProgressCallback progress = [onProgress](qint64 received, qint64 total) {
    // An unknown or zero total is skipped, which also avoids dividing by zero. The cast comes
    // before the division: 50 of 200 bytes gives 0.25, not 0.
    if (onProgress && total > 0) onProgress(static_cast<double>(received) / total);
  };
  // `url` is moved away here, so the path had to be worked out from it earlier.
  co_await client.download(std::move(url), path, progress, std::move(cancel));
  co_return path;
}
