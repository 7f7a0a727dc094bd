#pragma once
// One account's life on this device, which every holder, queue and cache that keeps one account's
// data joins by registering what it needs of it (from its own feature's registration, as routes
// and boxes are registered):
// - stop: ends its running work (tracking, polling, a send loop, an open download). It may wait;
//   one that fails has still stopped (the failure is logged, the next member is stopped all the
//   same).
// - running: whether some of that work still runs (none: it never runs on its own).
// - count: how many items its clear would delete (none: it keeps nothing worth asking about). A
//   count must name every item the clear deletes: the question before an exit is its sum.
// - clear: deletes one owner's items (none: every owner's), on disk and in memory.
// - ownerChanged: the signed-in owner changed (a sign-in, a sign-out, an answered user switch):
//   forget what is held in memory for the previous one and read the new one's again.
// - waiting: of what it counts, the changes that wait to be sent (none: all of them), for the
//   badges and lists of unsent changes; a saved game or an error report is counted for a clear
//   but is no change of the user's.
// - kept: what the items it counts beyond those waiting are, so that the question before an exit
//   names each kind with its own number.
// - pause: ends its running work while the question before an exit is open, keeping what a
//   declined exit goes on with (tracking: the open trail stays open); none: the stop does it.
//   A stop follows the pause once the exit goes on.
// - resume: the exit that paused or stopped it was declined (or only cleared): starts again what
//   it ended, as it was before.
//
// Every exit runs the members in one order (providers/server_change.h): pause, count, ask, stop,
// clear, sign out. A member registered again under the same name replaces the earlier one, so a
// holder made again (a test, a second service graph) is not run twice.

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "models/data_owner.h"

// What a counted item is, in the words of the question before an exit.
enum class AccountItemKind { change, savedGame, errorReport };

// What a clear would delete, by kind; the changes are those the badges count.
struct AccountItemCounts {
  int changes = 0;
  int savedGames = 0;
  int errorReports = 0;
  int total() const { return changes + savedGames + errorReports; }
  // Read as a number it is the total: a question that names no kinds asks about them all.
  operator int() const { return total(); }  // NOLINT(google-explicit-constructor)
};

struct AccountMember {
  QString name;
  std::function<QCoro::Task<void>()> stop;
  std::function<bool()> running;
  std::function<int(const std::optional<DataOwner>& owner)> count;
  std::function<void(const std::optional<DataOwner>& owner)> clear;
  std::function<void()> ownerChanged;
  std::function<int(const std::optional<DataOwner>& owner)> waiting;
  AccountItemKind kept = AccountItemKind::change;
  std::function<void()> pause;
  std::function<void()> resume;
};

namespace account_lifecycle {

// With a `holder`, the member takes part for as long as the holder lives (a state holder that
// joins when it is made, and may go before the process ends).
void join(AccountMember member, const QObject* holder = nullptr);
// A member that only keeps items: a queue or a store, with its clear and its count.
void joinStore(const QString& name, std::function<void(const std::optional<DataOwner>&)> clear,
               std::function<int(const std::optional<DataOwner>&)> count,
               std::function<int(const std::optional<DataOwner>&)> waiting = {},
               AccountItemKind kept = AccountItemKind::change);
// Leaves the lifecycle; unknown names are ignored.
void leave(const QString& name);
// In registration order; a member whose holder is gone is not among them.
QList<AccountMember> members();

// Stops every member, one after the other; never fails.
QCoro::Task<void> stopAll();
// Pauses every member that pauses and stops the others, for the question before an exit; never
// fails.
QCoro::Task<void> pauseAll();
// The names of the members whose work still runs.
QStringList stillRunning();
// What the clears of `owner` would delete; a count that fails counts as 0 and is logged.
int countAll(const std::optional<DataOwner>& owner = std::nullopt);
// The changes that wait to be sent in every member.
int countWaiting(const std::optional<DataOwner>& owner = std::nullopt);
// countAll by kind: the waiting changes, and what each member keeps beyond them.
AccountItemCounts countKinds(const std::optional<DataOwner>& owner = std::nullopt);
// Runs every clear in registration order; one that fails does not stop the others. Answers the
// names of those that failed.
QStringList clearAll(const std::optional<DataOwner>& owner = std::nullopt);
// Tells every member that the signed-in owner changed.
void ownerChanged();
// An exit that paused or stopped the members and then did not sign out (it was cancelled, or it
// only cleared): every member resumes, and whoever started the signed-in work starts it again.
void resume();

// Announces resume().
class Events : public QObject {
  Q_OBJECT
 public:
  static Events& instance();
 signals:
  void resumed();
};

}  // namespace account_lifecycle
