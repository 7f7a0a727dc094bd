/*
 * Keeps one process-wide list of members and runs the steps of an account exit or an owner change
 * over it, one member after another in list order. The walks start from registered(), which first
 * drops members whose holder died and then hands out a copy, so callbacks may join or leave while
 * a walk goes on. A step that a member did not supply is skipped. Where a walk catches
 * std::exception, the failure is logged under the member's name and the next member still runs.
 * The list has no lock, so calls must not overlap on different threads.
 */
#include "services/auth/account_lifecycle.h"

#include <QDebug>
#include <exception>

namespace account_lifecycle {

namespace {

struct Joined {
  AccountMember member;
  QPointer<const QObject> holder;
  // Tells a member that joined without a holder from one whose holder was destroyed: the QPointer
  // is null in both cases, and only the second may be dropped.
  bool held = false;
};

// Built on first use, so a join made during static initialisation finds the list ready.
QList<Joined>& joined() {
  static QList<Joined> list;
  return list;
}

// The members that take part now; those whose holder went are forgotten.
QList<AccountMember> registered() {
  // Dead holders are noticed only here; until the next walk their entries stay in the list, but
  // nothing calls them.
  joined().removeIf([](const Joined& entry) { return entry.held && !entry.holder; });
  QList<AccountMember> list;
  for (const Joined& entry : joined()) list << entry.member;
  return list;
}

void logFailure(const char* step, const QString& name, const std::exception& error) {
  // The three values go into one arg() call, which replaces all places in a single pass; chained
  // calls would also replace a "%2" that happens to stand inside a name.
  qWarning().noquote() << QStringLiteral("%1 of %2 failed: %3")
                              .arg(QString::fromLatin1(step), name,
                                   QString::fromUtf8(error.what()));
}

}  // namespace

// A name joined again takes over the earlier entry's place together with its new holder: after A,
// B, C, joining B again leaves the order A, B, C.
void join(AccountMember member, const QObject* holder) {
  Joined entry{std::move(member), QPointer<const QObject>(holder), holder != nullptr};
  for (Joined& existing : joined()) {
    if (existing.member.name == entry.member.name) {
      existing = std::move(entry);
      return;
    }
  }
  joined().append(std::move(entry));
}

void joinStore(const QString& name, std::function<void(const std::optional<DataOwner>&)> clear,
               std::function<int(const std::optional<DataOwner>&)> count,
               std::function<int(const std::optional<DataOwner>&)> waiting, AccountItemKind kept) {
  // Designated initialisers must follow the field order of AccountMember, so count comes before
  // clear here although the parameters come the other way round.
  join(AccountMember{.name = name,
                     .count = std::move(count),
                     .clear = std::move(clear),
                     .waiting = std::move(waiting),
                     .kept = kept});
}

// A walk already under way still calls the member, because it works on its own copy.
void leave(const QString& name) {
  joined().removeIf([&name](const Joined& entry) { return entry.member.name == name; });
}

QList<AccountMember> members() { return registered(); }

QCoro::Task<void> stopAll() {
  // A copy: a stop that waits may let a member join or leave meanwhile.
  const QList<AccountMember> list = registered();
  for (const AccountMember& member : list) {
    if (!member.stop) continue;
    try {
      co_await member.stop();
    } catch (const std::exception& error) {
      logFailure("Stop", member.name, error);
    }
  }
}

QCoro::Task<void> pauseAll() {
  const QList<AccountMember> list = registered();
  for (const AccountMember& member : list) {
    try {
      // A member with both callbacks is only paused here; its stop is left to stopAll().
      if (member.pause) {
        member.pause();
      } else if (member.stop) {
        co_await member.stop();
      }
    } catch (const std::exception& error) {
      logFailure("Pause", member.name, error);
    }
  }
}

QStringList stillRunning() {
  QStringList names;
  // No catch here: an exception from a running() check reaches the caller.
  for (const AccountMember& member : registered()) {
    if (member.running && member.running()) names << member.name;
  }
  return names;
}

int countAll(const std::optional<DataOwner>& owner) {
  int total = 0;
  for (const AccountMember& member : registered()) {
    if (!member.count) continue;
    try {
      total += member.count(owner);
    } catch (const std::exception& error) {
      logFailure("Count", member.name, error);
    }
  }
  return total;
}

int countWaiting(const std::optional<DataOwner>& owner) {
  int total = 0;
  for (const AccountMember& member : registered()) {
    // A member that counts 5 items and reports 2 waiting adds 2; without a waiting callback it
    // adds all 5.
    const auto& count = member.waiting ? member.waiting : member.count;
    if (!count) continue;
    try {
      total += count(owner);
    } catch (const std::exception& error) {
      logFailure("Count", member.name, error);
    }
  }
  return total;
}

// With a count of 5, 2 of them waiting and kept set to savedGame, changes grows by 2 and
// savedGames by 3. Without a waiting callback nothing is left over, so kept has no effect and all
// 5 are changes.
AccountItemCounts countKinds(const std::optional<DataOwner>& owner) {
  AccountItemCounts counts;
  for (const AccountMember& member : registered()) {
    if (!member.count) continue;
    try {
      const int all = member.count(owner);
      // Both callbacks run before the first addition, so a member that throws adds nothing to any
      // kind.
      const int waiting = member.waiting ? member.waiting(owner) : all;
      counts.changes += waiting;
      const int kept = all - waiting;
      if (member.kept == AccountItemKind::savedGame) {
        counts.savedGames += kept;
      } else if (member.kept == AccountItemKind::errorReport) {
        counts.errorReports += kept;
      } else {
        counts.changes += kept;
      }
    } catch (const std::exception& error) {
      logFailure("Count", member.name, error);
    }
  }
  return counts;
}

QStringList clearAll(const std::optional<DataOwner>& owner) {
  QStringList failed;
  const QList<AccountMember> list = registered();
  for (const AccountMember& member : list) {
    if (!member.clear) continue;
    try {
      member.clear(owner);
    } catch (const std::exception& error) {
      logFailure("Clear", member.name, error);
      failed << member.name;
    }
  }
  return failed;
}

void ownerChanged() {
  const QList<AccountMember> list = registered();
  for (const AccountMember& member : list) {
    if (!member.ownerChanged) continue;
    try {
      member.ownerChanged();
    } catch (const std::exception& error) {
      logFailure("Reload", member.name, error);
    }
  }
}

void resume() {
  const QList<AccountMember> list = registered();
  for (const AccountMember& member : list) {
    if (!member.resume) continue;
    try {
      member.resume();
    } catch (const std::exception& error) {
      logFailure("Resume", member.name, error);
    }
  }
  // Sent after the loop, so listeners find the members already resumed, and sent even when some of
  // them failed.
  emit Events::instance().resumed();
}

Events& Events::instance() {
  static Events events;
  return events;
}

}  // namespace account_lifecycle
