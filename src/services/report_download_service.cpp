#include "services/report_download_service.h"

#include <QUrl>

#include "config/api_config.h"
#include "models/reports/report_job.h"
#include "platform/url_launcher/url_opener.h"
#include "services/auth/auth_service.h"

QCoro::Task<void> ReportDownloadService::downloadAndOpen(ReportJob job) {
  const std::optional<QString> token = co_await _auth->getAccessToken();
  const QUrl url(ApiConfig::reportDownloadUrlWithToken(job.nId, token));
  if (!UrlOpener::instance().openUrl(url)) {
    throw ReportDownloadFailure("Nepodařilo se otevřít stažení vysvědčení");
  }
}
