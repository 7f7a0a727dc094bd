/*
 * Starts the karma loads for one user and year, and words the totals of the day. The user id text
 * is turned into a number first; the person's two loads run only when it is positive, the
 * dashboard load in every case. The loads are reached through callbacks, which the version over
 * the karma holder fills with spawned tasks.
 */
#include "widgets/dashboard/dashboard_karma_refresh.h"

#include "l10n/app_localizations.h"
#include "models/karma_models.h"
#include "providers/karma_provider.h"
#include "utils/karma_format.h"
#include "utils/spawn.h"

qint64 dashboardKarmaPersonId(const std::optional<QString>& userId) {
  if (!userId) return 0;
  bool ok = false;
  // Spaces around the number are dropped, so " 42 " gives 42. Empty text, letters or a number
  // beyond 64 bits clear `ok` and end as 0.
  const qint64 id = userId->trimmed().toLongLong(&ok);
  return ok ? id : 0;
}

void refreshDashboardKarmaData(const std::function<void(std::optional<int> year)>& fetchDashboard,
                               const std::function<void(qint64, std::optional<int>)>& fetchHistory,
                               const std::function<void(qint64, std::optional<int>)>& fetchDetail,
                               std::optional<int> year, const std::optional<QString>& userId) {
  const qint64 personId = dashboardKarmaPersonId(userId);
  // 0 means no usable id, and negative ids are left out with it.
  if (personId > 0) {
    fetchDetail(personId, year);
    fetchHistory(personId, year);
  }
  fetchDashboard(year);
}

void refreshDashboardKarma(KarmaProvider* karma, std::optional<int> year,
                           const std::optional<QString>& userId) {
  // `karma` must not be null: the dashboard callback uses it even without a user.
  refreshDashboardKarmaData(
      [karma](std::optional<int> y) {
        spawn(karma->fetchDashboard(y), QStringLiteral("Dashboard.karmaDashboard"));
      },
      [karma](qint64 id, std::optional<int> y) {
        spawn(karma->fetchHistory(id, y), QStringLiteral("Dashboard.karmaHistory"));
      },
      [karma](qint64 id, std::optional<int> y) {
        spawn(karma->fetchPersonDetail(id, y), QStringLiteral("Dashboard.karmaDetail"));
      },
      year, userId);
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
