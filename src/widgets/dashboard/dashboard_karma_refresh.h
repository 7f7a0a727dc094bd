#pragma once
// The karma loads behind the dashboard's karma cards, and the one-line summary of today's numbers.

#include <QString>
#include <functional>
#include <optional>

class AppLocalizations;
class KarmaProvider;
struct KarmaTodayStats;

// Starts, without waiting: for a user id that parses as an integer above 0 the person's detail and
// then history for `year`; in every case the dashboard data for `year`. The user's handed-out
// totals are never loaded here.
void refreshDashboardKarmaData(const std::function<void(std::optional<int> year)>& fetchDashboard,
                               const std::function<void(qint64, std::optional<int>)>& fetchHistory,
                               const std::function<void(qint64, std::optional<int>)>& fetchDetail,
                               std::optional<int> year, const std::optional<QString>& userId);

// The same over the karma holder: what the dashboard and a change of the selected year start.
void refreshDashboardKarma(KarmaProvider* karma, std::optional<int> year,
                           const std::optional<QString>& userId);

// "3 událostí  •  +4.5 odměn  •  -2.0 trestů" ("3 events  •  +4.5 rewards  •  -2.0 punishments").
QString buildDashboardLiveKarmaTodaySummary(const AppLocalizations& l10n,
                                            const KarmaTodayStats& stats);

// The user id as a person id: a decimal integer text, else 0.
qint64 dashboardKarmaPersonId(const std::optional<QString>& userId);
