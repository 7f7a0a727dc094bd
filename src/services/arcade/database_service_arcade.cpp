// The arcade's part of the local database: the results box (history and send queue in one) and
// the saved games box.

#include "models/arcade/arcade_records.h"
#include "models/qorm_for_qt.h"
#include "services/storage/box_catalog.h"
#include "services/storage/database_service.h"
#include "services/storage/synced_records.h"

namespace {

auto arcadeResultsBox() { return openedBox<ArcadeGameResult>(DatabaseService::kArcadeResultsBox); }
auto arcadeSavedGamesBox() {
  return openedBox<ArcadeSavedGame>(DatabaseService::kArcadeSavedGamesBox);
}

}  // namespace

// Adds without a key of its own, so two equal results both stay in the box. Nothing here suspends:
// the write is done by the time the call returns.
QCoro::Task<void> DatabaseService::saveArcadeResult(std::shared_ptr<ArcadeGameResult> result) {
  arcadeResultsBox()->add(std::move(result));
  co_return;
}

// Scans the whole box and keeps its order; game and variant must both match exactly, letter case
// included.
RecordList<ArcadeGameResult> DatabaseService::getArcadeResults(const QString& game,
                                                               const QString& variant) const {
  RecordList<ArcadeGameResult> results;
  for (const auto& result : arcadeResultsBox()->values()) {
    if (result && result->game == game && result->variant == variant) results << result;
  }
  return results;
}

RecordList<ArcadeGameResult> DatabaseService::getUnsyncedArcadeResults() const {
  return unsyncedRecords(arcadeResultsBox());
}

int DatabaseService::countUnsyncedArcadeResults(const std::optional<DataOwner>& owner) {
  int count = 0;
  for (const auto& result : arcadeResultsBox()->values()) {
    if (result && !result->synced && isOwnersItem(owner, result->ownerOrigin, result->ownerUserId))
      ++count;
  }
  return count;
}

QCoro::Task<void> DatabaseService::markArcadeResultSynced(
    std::shared_ptr<ArcadeGameResult> result) {
  storeAsSynced(*result);
  co_return;
}

QCoro::Task<void> DatabaseService::saveArcadeState(std::shared_ptr<ArcadeSavedGame> saved) {
  // The key is taken in a statement of its own because the next line moves `saved` away; read
  // inside that call, the pointer could already be empty. A put under the same key replaces the
  // earlier game.
  const QString key = saved->storageKey();
  arcadeSavedGamesBox()->put(qorm::Key(key.toStdString()), std::move(saved));
  co_return;
}

// Looks up at most two keys, the owner's own and then the one without an owner, so a signed-in
// owner is also offered a game stored while nobody was named.
std::shared_ptr<ArcadeSavedGame> DatabaseService::getArcadeState(
    const QString& game, const QString& variant, const std::optional<DataOwner>& owner) const {
  auto box = arcadeSavedGamesBox();
  if (owner) {
    if (auto own = box->get(qorm::Key(ArcadeSavedGame::keyFor(game, variant, owner).toStdString())))
      return own;
  }
  if (auto older = box->get(qorm::Key(ArcadeSavedGame::keyFor(game, variant).toStdString())))
    return older;
  // A named owner stops here: the scan below ignores ownership and could hand out somebody else's
  // game.
  if (owner) return nullptr;
  // No owner to ask for (a process that shows nobody's): whoever's it is.
  for (const auto& saved : box->values()) {
    // With several owners' games of this variant, the first in box order wins.
    if (saved && saved->game == game && saved->variant == variant) return saved;
  }
  return nullptr;
}

QCoro::Task<void> DatabaseService::clearArcadeState(QString game, QString variant,
                                                    std::optional<DataOwner> owner) {
  auto box = arcadeSavedGamesBox();
  // Goes by the fields of each record instead of building keys, so one pass finds both the owner's
  // game and an ownerless one.
  for (const qorm::Key& key : box->keys()) {
    const auto saved = box->get(key);
    if (!saved || saved->game != game || saved->variant != variant) continue;
    // The owner's own, and one of no named owner; without an owner (nobody signed in) only the
    // latter: the named owners' games stay theirs.
    const bool named = saved->ownerOrigin && saved->ownerUserId;
    // For owner A, with games of A, of B and of nobody, the first and the last go and B's stays. A
    // record with only one of origin and user id counts as unnamed and goes too.
    if (!named || (owner && DataOwner{*saved->ownerOrigin, *saved->ownerUserId} == *owner))
      box->deleteKey(key);
  }
  co_return;
}

int DatabaseService::countArcadeSavedGames(const std::optional<DataOwner>& owner) {
  // Must come before the open check, or a box still waiting to open would be counted as 0.
  BoxCatalog::openIfWaiting(kArcadeSavedGamesBox);
  if (!qorm::Qorm().isBoxOpen(kArcadeSavedGamesBox)) return 0;
  int count = 0;
  for (const auto& saved : arcadeSavedGamesBox()->values()) {
    if (saved && isOwnersItem(owner, saved->ownerOrigin, saved->ownerUserId)) ++count;
  }
  return count;
}

namespace {

template <class R>
void deleteOwnersRecords(const std::shared_ptr<qorm::Box<R>>& box, const DataOwner& owner) {
  for (const auto& record : box->values()) {
    // Deleting works through the record itself, not a key, so one that is in no box is passed
    // over.
    if (record && record->isInBox() &&
        isOwnersItem(owner, record->ownerOrigin, record->ownerUserId))
      record->deleteFromBox();
  }
}

}  // namespace

void DatabaseService::clearArcadeBoxes(const std::optional<DataOwner>& owner) {
  // A box still waiting to open holds the previous user's results all the same.
  BoxCatalog::openIfWaiting(kArcadeResultsBox);
  BoxCatalog::openIfWaiting(kArcadeSavedGamesBox);
  auto& store = qorm::Qorm();
  // Each box is checked separately: one that could not be opened is skipped and the other is still
  // emptied.
  if (store.isBoxOpen(kArcadeResultsBox)) {
    if (owner) {
      deleteOwnersRecords(arcadeResultsBox(), *owner);
    } else {
      arcadeResultsBox()->clear();
    }
  }
  if (store.isBoxOpen(kArcadeSavedGamesBox)) {
    if (owner) {
      deleteOwnersRecords(arcadeSavedGamesBox(), *owner);
    } else {
      arcadeSavedGamesBox()->clear();
    }
  }
}
