/*
 * Asks a newly signed-in user what to do with the data another account left on the device, and
 * separately picks the events whose reactions remain to be fetched. The dialog function composes
 * its text with `dashboardUserSwitchMessage`, opens an overlay and suspends until a button or
 * Escape finishes it. The answer travels as an int in a QVariant and comes back as the enum.
 * Nothing is signed out or deleted here: acting on the answer is the caller's part. The overloads
 * with a plain count forward to those with `AccountItemCounts`.
 */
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
      // Finishing without a value is what the waiting coroutine sees as no answer. The key is
      // handled here before the base class gets it, whatever `setDismissible` says.
      finish(std::nullopt);
      event->accept();
      return;
    }
    DialogOverlay::keyPressEvent(event);
  }
};

}  // namespace

// Builds the sentence piece by piece: what is left, whose, on which server, then the other losses,
// then who signed in and what continuing deletes. With 3 changes, the previous user Eva, no server
// and nothing else, the English text starts "3 unsynced changes from Eva are still queued."
QString dashboardUserSwitchMessage(const AccountItemCounts& counts,
                                   const std::optional<QString>& previousUser,
                                   const QString& currentUser, const QString& server) {
  const int count = counts.changes;
  const bool one = count == 1;
  // Saved games and error reports are named with their own numbers, after the changes.
  QStringList others;
  if (counts.savedGames > 0) others << AppLocalizations::of().savedGamesLost(counts.savedGames);
  if (counts.errorReports > 0)
    others << AppLocalizations::of().errorReportsLost(counts.errorReports);
  // The leading space belongs to this piece, so with nothing to add no stray space is left before
  // the line break.
  const QString otherText = others.isEmpty() ? QString() : u' ' + others.join(u' ');
  if (AppLocalizations::of().isEnglish()) {
    QString text;
    if (count > 0) {
      text = one ? QStringLiteral("1 unsynced change")
                 : QStringLiteral("%1 unsynced changes").arg(count);
    } else {
      text = QStringLiteral("Data");
    }
    // Names and the server are appended, never passed through `arg`, so a `%1` inside them stays
    // as it is.
    text += previousUser ? QStringLiteral(" from ") + *previousUser
                         : QStringLiteral(" from the previous user");
    if (!server.isEmpty()) text += QStringLiteral(" on ") + server;
    if (count > 0) {
      text += one ? QStringLiteral(" is still queued.") : QStringLiteral(" are still queued.");
    } else {
      text += QStringLiteral(" are still on this device.");
    }
    QString ending;
    // One change together with 2 saved games still needs the plural, so this test comes before the
    // one for a single change.
    if (!others.isEmpty()) {
      ending = QStringLiteral(". If you continue, they will be deleted.");
    } else {
      ending = one ? QStringLiteral(". If you continue, this change will be deleted.")
                   : QStringLiteral(". If you continue, these changes will be deleted.");
    }
    return text + otherText + QStringLiteral("\n\nYou signed in as ") + currentUser + ending;
  }
  QString text;
  if (count > 0) {
    text = one ? QStringLiteral("Ve frontě je 1 nevysynchronizovaná změna")
               : QStringLiteral("Ve frontě jsou %1 nevysynchronizovaných změn").arg(count);
  } else {
    text = QStringLiteral("Na tomto zařízení zůstala data");
  }
  // Without a known name the sentence names no one rather than a stand-in.
  text += previousUser ? QStringLiteral(" uživatele ") + *previousUser
                       : QStringLiteral(" předchozího uživatele");
  if (!server.isEmpty()) text += QStringLiteral(" na serveru ") + server;
  QString ending;
  if (!others.isEmpty()) {
    ending = QStringLiteral(". Pokud budete pokračovat, budou smazána.");
  } else {
    ending = one ? QStringLiteral(". Pokud budete pokračovat, tato změna bude smazána.")
                 : QStringLiteral(". Pokud budete pokračovat, tyto změny budou smazány.");
  }
  // The Czech verb stands at the start, so the full stop is added here. The English pieces bring
  // their own with the verb.
  return text + u'.' + otherText + QStringLiteral("\n\nPřihlásili jste se jako ") + currentUser +
         ending;
}

QString dashboardUserSwitchMessage(int count, const std::optional<QString>& previousUser,
                                   const QString& currentUser, const QString& server) {
  // The argument's type selects the overload above, so this does not call itself. The counts not
  // named keep their defaults.
  return dashboardUserSwitchMessage(AccountItemCounts{.changes = count}, previousUser, currentUser,
                                    server);
}

// A coroutine, so the counts and strings are taken by value and live in its frame, independent of
// the caller's variables.
QCoro::Task<std::optional<DashboardUserSwitchAction>> showDashboardUserSwitchPendingChangesDialog(
    QWidget* context, AccountItemCounts counts, std::optional<QString> previousUser,
    QString currentUser, QString server) {
  auto* dialog = new UserSwitchDialog(context);
  dialog->setObjectName(QStringLiteral("userSwitchDialog"));
  // A stray click beside it must not answer for the user.
  dialog->setDismissible(false);
  dialog->setTitle(AppLocalizations::pair(QStringLiteral("Nevysynchronizované změny"),
                                          QStringLiteral("Unsynced changes")));
  auto* message =
      new QLabel(dashboardUserSwitchMessage(counts, previousUser, currentUser, server), dialog);
  message->setObjectName(QStringLiteral("userSwitchMessage"));
  message->setTextFormat(Qt::PlainText);  // user names come from outside
  message->setWordWrap(true);
  dialog->body()->addWidget(message);
  // The button callbacks hold this guarded pointer, so a press that arrives after the dialog is
  // gone does nothing.
  QPointer<DialogOverlay> guard(dialog);
  dialog->addButton(
      [] {
        return AppLocalizations::pair(QStringLiteral("Odhlásit se"), QStringLiteral("Sign out"));
      },
      QStringLiteral("text"),
      [guard] {
        if (guard) guard->finish(QVariant(int(DashboardUserSwitchAction::logout)));
      });
  // Deletes what the previous user left: marked so, and never the answer of a stray Return.
  dialog->addButton(
      [] {
        return AppLocalizations::pair(QStringLiteral("Smazat změny a pokračovat"),
                                      QStringLiteral("Delete changes and continue"));
      },
      QStringLiteral("danger"),
      [guard] {
        if (guard) guard->finish(QVariant(int(DashboardUserSwitchAction::clear)));
      });
  dialog->open();
  const std::optional<QVariant> answer = co_await dialog->result();
  // `logout` is the enumerator with value 0, so a missing answer has to be told apart before the
  // conversion, or it could be read as signing out. The dialog is not touched after the wait.
  if (!answer) co_return std::nullopt;
  co_return static_cast<DashboardUserSwitchAction>(answer->toInt());
}

QCoro::Task<std::optional<DashboardUserSwitchAction>> showDashboardUserSwitchPendingChangesDialog(
    QWidget* context, int count, std::optional<QString> previousUser, QString currentUser,
    QString server) {
  // Not a coroutine itself: it hands on the other overload's task, and the strings are moved into
  // that call.
  return showDashboardUserSwitchPendingChangesDialog(context, AccountItemCounts{.changes = count},
                                                     std::move(previousUser),
                                                     std::move(currentUser), std::move(server));
}

// With event ids 5, 7, 5, 9, where 7 is loading and 9 is fetched, the result holds only the first
// event with id 5. The list must not contain null pointers.
QList<std::shared_ptr<Event>> pendingDashboardReactionEvents(
    const QList<std::shared_ptr<Event>>& events, const QSet<qint64>& loading,
    const QHash<qint64, QVariant>& fetched) {
  QSet<qint64> skipped = loading;
  // Only the keys count, so an id whose stored value is a null QVariant is still treated as
  // fetched.
  for (auto it = fetched.begin(); it != fetched.end(); ++it) skipped.insert(it.key());
  QList<std::shared_ptr<Event>> result;
  for (const auto& event : events) {
    if (skipped.contains(event->nId)) continue;
    // The same set also remembers the ids already taken, which drops later duplicates in a single
    // pass and keeps the input order.
    skipped.insert(event->nId);
    result << event;
  }
  return result;
}
