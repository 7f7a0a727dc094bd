#pragma once
// What the dashboard asks when another user has signed in on this device while the previous
// user's changes still wait in the queues: sign out again, or delete those changes and go on.
// Also the choice of recent events whose reactions still have to be fetched.

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>

#include "models/diary/event.h"
// What the dialog's answer "clear" deletes, and the count it names.
#include "providers/server_change.h"

class DataProvider;
class DatabaseService;
class QWidget;

enum class DashboardUserSwitchAction { logout, clear };

// The dialog's message in the interface language: how many changes wait (and how many saved games
// and error reports go with them), whose (the previous user's name, when known) and on which
// server (as serverDisplayName writes it; left out when empty).
QString dashboardUserSwitchMessage(const AccountItemCounts& counts,
                                   const std::optional<QString>& previousUser,
                                   const QString& currentUser, const QString& server = {});
// The same with changes alone.
QString dashboardUserSwitchMessage(int count, const std::optional<QString>& previousUser,
                                   const QString& currentUser, const QString& server = {});

// Shows the dialog over `context`'s window; a click outside it does not close it. Answers the
// pressed action, or none when it was closed any other way (Escape). "Smazat změny a pokračovat"
// is marked destructive: the focus starts on "Odhlásit se".
QCoro::Task<std::optional<DashboardUserSwitchAction>> showDashboardUserSwitchPendingChangesDialog(
    QWidget* context, AccountItemCounts counts, std::optional<QString> previousUser,
    QString currentUser, QString server = {});
QCoro::Task<std::optional<DashboardUserSwitchAction>> showDashboardUserSwitchPendingChangesDialog(
    QWidget* context, int count, std::optional<QString> previousUser, QString currentUser,
    QString server = {});

// The events whose reactions are neither fetched nor being fetched, each id once, in input order.
QList<std::shared_ptr<Event>> pendingDashboardReactionEvents(
    const QList<std::shared_ptr<Event>>& events, const QSet<qint64>& loading,
    const QHash<qint64, QVariant>& fetched);
