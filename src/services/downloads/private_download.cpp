/*
 * Downloads a file into an owner-only folder in the app's cache and, if asked, opens it with the
 * system's handler. downloadPrivately prepares the folder, streams the answer into a temporary
 * file, picks a name from the answer's header or the caller's fallback, and renames the file to a
 * free name. downloadAndOpenPrivately adds the opening step, and openPrivateDownload turns the
 * exceptions of both into an outcome. clearPrivateDownloads empties the same folder, including
 * temporary files, so it must not run while a download is in progress.
 */
#include "services/downloads/private_download.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

#include "platform/http/http_client.h"
#include "platform/url_launcher/url_opener.h"
#include "utils/safe_file_name.h"

namespace {

constexpr QFileDevice::Permissions kPrivateDownloadOwnerOnly =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// `path` with "-<n>" before its extension until no file of that name exists.
QString freePrivateDownloadPath(const QDir& folder, const QString& name) {
  // The first free name wins: with "plan.pdf" taken the next tries are "plan-2.pdf" and
  // "plan-3.pdf". A name without an extension gets the number at its end.
  const QString extension = lastSegmentExtension(name);
  const QString stem = extension.isEmpty() ? name : name.left(name.size() - extension.size() - 1);
  const QString dotted = extension.isEmpty() ? QString() : QLatin1Char('.') + extension;
  QString candidate = folder.filePath(name);
  // exists() follows links and is false for a dangling one, so links are tested separately;
  // otherwise such a name would seem free.
  for (int n = 2; QFileInfo(candidate).exists() || QFileInfo(candidate).isSymLink(); ++n) {
    candidate = folder.filePath(stem + QLatin1Char('-') + QString::number(n) + dotted);
  }
  return candidate;
}

}  // namespace

// Hands out one shared, changeable object. Each download reads it when it sets up its request, so
// a change affects only downloads started later.
PrivateDownloadLimits& privateDownloadLimits() {
  static PrivateDownloadLimits limits;
  return limits;
}

void clearPrivateDownloads() {
  const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
  if (cache.isEmpty()) return;
  const QString folder = QDir(cache).filePath(QStringLiteral("downloads"));
  const QFileInfo info(folder);
  // A link in its place is removed itself, never followed.
  if (info.isSymLink()) {
    QFile::remove(folder);
    return;
  }
  if (!info.isDir()) return;
  QDir dir(folder);
  // Hidden is needed to catch the ".part-" files an interrupted download leaves behind, and System
  // to list dangling links.
  for (const QFileInfo& entry :
       dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
    // isDir() is also true for a link to a folder. Such a link goes to the other branch, which
    // removes the link and leaves its target's contents alone.
    if (entry.isDir() && !entry.isSymLink()) {
      QDir(entry.filePath()).removeRecursively();
    } else {
      QFile::remove(entry.filePath());
    }
  }
}

QString privateDownloadDir() {
  const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
  if (cache.isEmpty() || !QDir().mkpath(cache)) {
    throw PrivateDownloadFailure("no cache folder for downloads");
  }
  const QString folder = QDir(cache).filePath(QStringLiteral("downloads"));
  // Made owner-only at once, so that no one else can look in or plant a file before it is set.
  if (!QFileInfo(folder).isSymLink() && !QFileInfo(folder).exists()) {
    QDir().mkdir(folder, kPrivateDownloadOwnerOnly);
  }
  // Looked up afresh after mkdir, whose result is not checked: if the folder could not be made, or
  // something else holds its name, the test below throws.
  const QFileInfo info(folder);
  if (info.isSymLink() || !info.isDir()) {
    throw PrivateDownloadFailure(("not a plain folder: " + folder).toStdString());
  }
  // Qt reports the current user's rights next to the owner's, so an owner-only folder shows both
  // sets of bits. Permissions are changed only when they differ from that, for example on a folder
  // left from earlier with wider access.
  if (info.permissions() != (kPrivateDownloadOwnerOnly | QFileDevice::ReadUser |
                             QFileDevice::WriteUser | QFileDevice::ExeUser) &&
      !QFile::setPermissions(folder, kPrivateDownloadOwnerOnly)) {
    throw PrivateDownloadFailure(("cannot protect " + folder).toStdString());
  }
  return folder;
}

// Tries three spellings in order of precision: filename*, quoted filename, bare filename. Latin-1
// maps each byte to one character, so the patterns run on text while toLatin1 still gives back the
// original bytes.
QString contentDispositionFileName(const QByteArray& value) {
  const QString text = QString::fromLatin1(value);
  static const QRegularExpression extended(
      QStringLiteral(R"re((?:^|;)\s*filename\*\s*=\s*([A-Za-z0-9_-]*)'[^']*'([^;\s]+))re"),
      QRegularExpression::CaseInsensitiveOption);
  // The extended form names its character set and percent-encodes the rest: UTF-8''%C4%8Daj.pdf
  // becomes "čaj.pdf". A set other than UTF-8 is read as Latin-1.
  if (const QRegularExpressionMatch match = extended.match(text); match.hasMatch()) {
    const QByteArray bytes = QByteArray::fromPercentEncoding(match.captured(2).toLatin1());
    return match.captured(1).compare(QLatin1String("utf-8"), Qt::CaseInsensitive) == 0
               ? QString::fromUtf8(bytes)
               : QString::fromLatin1(bytes);
  }
  static const QRegularExpression quoted(
      QStringLiteral(R"re((?:^|;)\s*filename\s*=\s*"((?:[^"\\]|\\.)*)")re"),
      QRegularExpression::CaseInsensitiveOption);
  if (const QRegularExpressionMatch match = quoted.match(text); match.hasMatch()) {
    // Drops the backslash of each quoted pair, so \" inside the quotes becomes a plain quotation
    // mark.
    static const QRegularExpression escape(QStringLiteral(R"(\\(.))"));
    // Most servers write the name in UTF-8 even here.
    return QString::fromUtf8(match.captured(1).toLatin1()).replace(escape, QStringLiteral("\\1"));
  }
  static const QRegularExpression token(QStringLiteral(R"((?:^|;)\s*filename\s*=\s*([^;\s]+))"),
                                        QRegularExpression::CaseInsensitiveOption);
  if (const QRegularExpressionMatch match = token.match(text); match.hasMatch()) {
    return QString::fromUtf8(match.captured(1).toLatin1());
  }
  // An empty name makes privateDownloadFileName use the caller's fallback.
  return {};
}

QString privateDownloadFileName(const QString& name, const PrivateDownloadNaming& naming) {
  // Only the last path segment of the server's name is used, so it cannot choose a folder.
  QString segment = lastPathSegment(name).trimmed();
  // Nothing but dots is no name ("..", "."): the fallback stands in.
  if (segment.isEmpty() || segment.count(u'.') == segment.size()) {
    segment = lastPathSegment(naming.fallbackName).trimmed();
  }
  if (segment.isEmpty()) segment = QStringLiteral("soubor");
  // The cut to 200 comes before an extension or a "-2" is added, so the final name can be slightly
  // longer.
  QString safe = safeFileName(segment, 200);
  if (naming.extensions.isEmpty()) return safe;
  const QString extension = lastSegmentExtension(safe);
  // The extension is lowercased before the lookup, so the caller's list must be in lower case.
  // "Plan.PDF" passes unchanged when the list holds "pdf".
  if (naming.extensions.contains(extension.toLower())) return safe;
  // An extension outside the list is replaced by the list's first: "report.php" with "pdf" first
  // becomes "report.pdf".
  const QString stem = extension.isEmpty() ? safe : safe.left(safe.size() - extension.size() - 1);
  return stem + QLatin1Char('.') + naming.extensions.first();
}

QCoro::Task<QString> downloadPrivately(MediaRequest request, PrivateDownloadNaming naming,
                                       http::ProgressCallback onProgress) {
  if (request.url.isEmpty() || !request.url.isValid()) {
    throw PrivateDownloadFailure("nothing to download");
  }
  const QDir folder(privateDownloadDir());
  // The answer is written under a name of our own first: its name is known only from its head.
  const QString partial = folder.filePath(
      QStringLiteral(".part-") + QString::number(QDateTime::currentMSecsSinceEpoch()) +
      QLatin1Char('-') + QString::number(quintptr(&request), 16));
  http::RequestOptions options;
  options.method = "GET";
  options.path = request.url.toString(QUrl::FullyEncoded);
  for (const auto& [name, value] : std::as_const(request.headers)) options.headers.set(name, value);
  options.saveTo = partial;
  // A server that drips its answer or never ends it must not hold the download or fill the disk.
  options.answerDeadline = privateDownloadLimits().deadline;
  options.maxFileBytes = privateDownloadLimits().maxBytes;
  options.onReceiveProgress = std::move(onProgress);
  http::HttpClient client(http::ClientOptions{});
  http::HttpResponse response;
  try {
    response = co_await client.send(std::move(options));
  } catch (...) {
    // Whatever part had arrived is removed before the error goes on to the caller.
    QFile::remove(partial);
    throw;
  }
  const QString serverName =
      contentDispositionFileName(response.header("Content-Disposition").value_or(QByteArray()));
  // The free name is looked up only now, with no suspension before the rename. Should the name be
  // taken in between, QFile::rename refuses to overwrite and the download fails.
  const QString target =
      freePrivateDownloadPath(folder, privateDownloadFileName(serverName, naming));
  if (!QFile::rename(partial, target)) {
    QFile::remove(partial);
    throw PrivateDownloadFailure(("cannot keep the download as " + target).toStdString());
  }
  co_return target;
}

QCoro::Task<QString> downloadAndOpenPrivately(MediaRequest request, PrivateDownloadNaming naming,
                                              http::ProgressCallback onProgress) {
  const QString path =
      co_await downloadPrivately(std::move(request), std::move(naming), std::move(onProgress));
  if (!UrlOpener::instance().openUrl(QUrl::fromLocalFile(path))) {
    // The download itself succeeded, so the file stays and the exception carries its path for the
    // caller to offer.
    throw PrivateOpenFailure(path);
  }
  co_return path;
}

QCoro::Task<PrivateOpenOutcome> openPrivateDownload(MediaRequest request,
                                                    PrivateDownloadNaming naming) {
  PrivateOpenOutcome outcome;
  try {
    co_await downloadAndOpenPrivately(std::move(request), std::move(naming));
  } catch (const PrivateOpenFailure& refused) {
    outcome.unopened = refused.localPath();
  } catch (const std::exception& e) {
    outcome.failure = QString::fromUtf8(e.what());
  }
  co_return outcome;
}
