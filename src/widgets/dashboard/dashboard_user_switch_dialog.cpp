#include "widgets/dashboard/dashboard_user_switch_dialog.h"

#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "models/qorm_for_qt.h"
#include "providers/diary/data_provider.h"
#include "services/diary/pending_changes_service.h"
#include "services/storage/database_service.h"
#include "widgets/common/dialogs.h"

namespace {

// Closed by its buttons or by Escape (no answer), never by a click beside it.
class UserSwitchDialog : public DialogOverlay {
 public:
  using DialogOverlay::DialogOverlay;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Escape) {
      finish(std::nullopt);
      event->accept();
      return;
    }
    DialogOverlay::keyPressEvent(event);
  }
};

}  // namespace

QString dashboardUserSwitchMessage(int count, const QString& previousUser,
                                   const QString& currentUser) {
  if (AppLocalizations::of().isEnglish()) {
    return QStringLiteral(
               "%1 unsynced changes from %2 are still queued.\n\nYou signed in as %3. If you "
               "continue, these changes will be deleted.")
        .arg(count)
        .arg(previousUser, currentUser);
  }
  return QStringLiteral(
             "Ve frontě jsou %1 nevysynchronizovaných změn uživatele %2.\n\nPřihlásili jste se "
             "jako %3. Pokud budete pokračovat, tyto změny budou smazány.")
      .arg(count)
      .arg(previousUser, currentUser);
}

QCoro::Task<std::optional<DashboardUserSwitchAction>> showDashboardUserSwitchPendingChangesDialog(
    QWidget* context, int count, QString previousUser, QString currentUser) {
  auto* dialog = new UserSwitchDialog(context);
  dialog->setObjectName(QStringLiteral("userSwitchDialog"));
  // A stray click beside it must not answer for the user.
  dialog->setDismissible(false);
  dialog->setTitle(AppLocalizations::pair(QStringLiteral("Nevysynchronizované změny"),
                                          QStringLiteral("Unsynced changes")));
  auto* message = new QLabel(dashboardUserSwitchMessage(count, previousUser, currentUser), dialog);
  message->setObjectName(QStringLiteral("userSwitchMessage"));
  message->setTextFormat(Qt::PlainText);  // user names come from outside
  message->setWordWrap(true);
  dialog->body()->addWidget(message);
  QPointer<DialogOverlay> guard(dialog);
  dialog->addButton(
      [] {
        return AppLocalizations::pair(QStringLiteral("Odhlásit se"), QStringLiteral("Sign out"));
      },
      QStringLiteral("text"),
      [guard] {
        if (guard) guard->finish(QVariant(int(DashboardUserSwitchAction::logout)));
      });
  dialog->addButton(
      [] {
        return AppLocalizations::pair(QStringLiteral("Smazat změny a pokračovat"),
                                      QStringLiteral("Delete changes and continue"));
      },
      QString(),
      [guard] {
        if (guard) guard->finish(QVariant(int(DashboardUserSwitchAction::clear)));
      });
  dialog->open();
  const std::optional<QVariant> answer = co_await dialog->result();
  if (!answer) co_return std::nullopt;
  co_return static_cast<DashboardUserSwitchAction>(answer->toInt());
}

QList<std::shared_ptr<Event>> pendingDashboardReactionEvents(
    const QList<std::shared_ptr<Event>>& events, const QSet<qint64>& loading,
    const QHash<qint64, QVariant>& fetched) {
  QSet<qint64> skipped = loading;
  for (auto it = fetched.begin(); it != fetched.end(); ++it) skipped.insert(it.key());
  QList<std::shared_ptr<Event>> result;
  for (const auto& event : events) {
    if (skipped.contains(event->nId)) continue;
    skipped.insert(event->nId);
    result << event;
  }
  return result;
}
