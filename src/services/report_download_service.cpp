/*
 * Turns a finished job into an opened local file. The access token and the job's id make the
 * request, the job's format makes the file naming, and one helper does both the fetch and the
 * opening. Its outcome is mapped to exceptions, so a normal return means that neither a failure
 * nor an unopened file was reported.
 */
#include "services/report_download_service.h"

#include <QDebug>
#include <QUrl>
#include <optional>

#include "config/api_config.h"
#include "config/media_request.h"
#include "models/reports/report_job.h"
#include "services/auth/auth_service.h"
#include "services/downloads/private_download.h"

QCoro::Task<void> ReportDownloadService::downloadAndOpen(ReportJob job) {
  const std::optional<QString> token = co_await _auth->getAccessToken();
  const MediaRequest request = buildMediaRequest(ApiConfig::reportDownloadEndpoint(job.nId), token);
  // Any format but "pdf" counts as a ZIP, so job 12 with an unknown format gets the fallback name
  // "vysvedceni-12.zip".
  const QString extension =
      job.format == QLatin1String("pdf") ? QStringLiteral("pdf") : QStringLiteral("zip");
  PrivateDownloadNaming naming;
  naming.fallbackName = QStringLiteral("vysvedceni-%1.%2").arg(job.nId).arg(extension);
  // The job's own kind first: a name of the other kind from the server is still a report card.
  naming.extensions = {extension,
                       extension == u"pdf" ? QStringLiteral("zip") : QStringLiteral("pdf")};
  const PrivateOpenOutcome outcome = co_await openPrivateDownload(request, naming);
  if (outcome.failure) {
    // The detailed reason goes to the log alone; the exception carries only the general text for
    // the user.
    qInfo().noquote() << "[Reports] download failed:" << *outcome.failure;
    throw ReportDownloadFailure("Stažení vysvědčení se nezdařilo");
  }
  // ReportOpenFailure derives from ReportDownloadFailure, so a caller that tells the two apart
  // must catch it first.
  if (outcome.unopened) throw ReportOpenFailure(*outcome.unopened);
}
