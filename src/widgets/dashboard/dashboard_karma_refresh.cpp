#include "widgets/dashboard/dashboard_karma_refresh.h"

#include "l10n/app_localizations.h"
#include "models/karma_models.h"
#include "utils/karma_format.h"

qint64 dashboardKarmaPersonId(const std::optional<QString>& userId) {
  if (!userId) return 0;
  bool ok = false;
  const qint64 id = userId->trimmed().toLongLong(&ok);
  return ok ? id : 0;
}

void refreshDashboardKarmaData(const std::function<void(std::optional<int> year)>& fetchDashboard,
                               const std::function<void(qint64, std::optional<int>)>& fetchHistory,
                               const std::function<void(qint64, std::optional<int>)>& fetchDetail,
                               std::optional<int> year, const std::optional<QString>& userId) {
  const qint64 personId = dashboardKarmaPersonId(userId);
  if (personId > 0) {
    fetchDetail(personId, year);
    fetchHistory(personId, year);
  }
  fetchDashboard(year);
}

QString buildDashboardLiveKarmaTodaySummary(const AppLocalizations& l10n,
                                            const KarmaTodayStats& stats) {
  const bool english = l10n.isEnglish();
  return QString::number(stats.eventsCount) +
         (english ? QStringLiteral(" events  •  +") : QStringLiteral(" událostí  •  +")) +
         karmaText(stats.fRewards) +
         (english ? QStringLiteral(" rewards  •  -") : QStringLiteral(" odměn  •  -")) +
         karmaText(stats.fPunishments) +
         (english ? QStringLiteral(" punishments") : QStringLiteral(" trestů"));
}
