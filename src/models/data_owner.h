#pragma once
// Who a queued item, a saved game or a cached private record belongs to: a server (the
// serverOriginKey of its base URL) and a user id on it. Two servers may know different people
// under the same id, so neither part alone names anyone.
//
// Every such record is stamped with its owner when it is made; a send takes only the signed-in
// owner's items, a screen shows only theirs. Records written before they carried an owner read
// unchanged: a part they lack is the stored last owner's (whoever owned everything on this device
// before the account now signed in), which is the signed-in account itself unless a user switch
// is still unanswered.

#include <QString>
#include <optional>

struct DataOwner {
  QString origin;
  QString userId;
  bool operator==(const DataOwner&) const = default;
};

// The owners an item's stamp is compared with.
struct DataOwners {
  // None while nobody is signed in: then nothing is anyone's to send or show.
  std::optional<DataOwner> signedIn;
  // The owner of what carries no stamp of its own.
  DataOwner stored;

  // The item's owner, its missing parts taken from the stored owner.
  DataOwner ownerOf(const std::optional<QString>& origin,
                    const std::optional<QString>& userId) const {
    return DataOwner{origin.value_or(stored.origin), userId.value_or(stored.userId)};
  }
  bool owns(const std::optional<QString>& origin, const std::optional<QString>& userId) const {
    return signedIn && ownerOf(origin, userId) == *signedIn;
  }
  // The server part alone, for records whose user part is kept in a form of their own.
  bool ownsOrigin(const std::optional<QString>& origin) const {
    return signedIn && origin.value_or(stored.origin) == signedIn->origin;
  }
};

// Whether an item stamped with `origin` and `userId` is `owner`'s, a part it lacks being taken
// from that owner (as DataOwners::ownerOf does with it as the stored owner); every item is when no
// owner is given.
inline bool isOwnersItem(const std::optional<DataOwner>& owner,
                         const std::optional<QString>& origin,
                         const std::optional<QString>& userId) {
  return !owner || DataOwners{std::nullopt, *owner}.ownerOf(origin, userId) == *owner;
}

// The same two, for a record that keeps its owner in `ownerOrigin` and `ownerUserId`.
template <class Record>
bool ownsRecord(const DataOwners& owners, const Record& record) {
  return owners.owns(record.ownerOrigin, record.ownerUserId);
}
template <class Record>
bool isOwnersRecord(const std::optional<DataOwner>& owner, const Record& record) {
  return isOwnersItem(owner, record.ownerOrigin, record.ownerUserId);
}
