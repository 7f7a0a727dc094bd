/*
 * Works out which account is signed in and which one last owned the stored data. A callback
 * installed by the application answers while its holder lives; otherwise AuthService reads both
 * from secure storage and the preferences.
 */
#include "services/auth/data_owners.h"

#include <QPointer>

#include "config/server_origin.h"
#include "services/api/api_service.h"
#include "services/auth/auth_service.h"

namespace {

struct InstalledOwners {
  QPointer<const QObject> holder;
  DataOwnersNow owners;
};

InstalledOwners& installedOwners() {
  static InstalledOwners installed;
  return installed;
}

}  // namespace

void installDataOwnersNow(const QObject* holder, DataOwnersNow owners) {
  installedOwners() = InstalledOwners{holder, std::move(owners)};
}

std::optional<DataOwners> installedDataOwners() {
  const InstalledOwners& installed = installedOwners();
  // A holder passed as null counts as gone, so owners installed with it are not used.
  if (!installed.holder || !installed.owners) return std::nullopt;
  return installed.owners();
}

QCoro::Task<DataOwners> readDataOwners(QString baseUrl) {
  if (const std::optional<DataOwners> known = installedDataOwners()) co_return *known;
  AuthService auth;
  const QString origin = serverOriginKey(baseUrl);
  const bool signedIn = co_await auth.isAuthenticated();
  const std::optional<QString> userId = co_await auth.getUserId();
  const std::optional<QString> storedId = co_await auth.getLastSessionUserId();
  const std::optional<QString> storedOrigin = co_await auth.getLastSessionOrigin();
  DataOwners owners;
  // A session whose user id was never stored is an account of its own, owner of nothing else's.
  if (signedIn) owners.signedIn = DataOwner{origin, userId.value_or(QString())};
  if (storedId && !storedId->isEmpty()) {
    // With user 7 signed in and 5 stored, signedIn is 7 and stored stays 5, so the two differ.
    owners.stored = DataOwner{storedOrigin.value_or(origin), *storedId};
  } else if (owners.signedIn) {
    owners.stored = *owners.signedIn;
  }
  co_return owners;
}

DataOwnersReader storedDataOwnersReader(ApiService* api) {
  return [api]() -> QCoro::Task<DataOwners> {
    // Read at each call, so a changed server address is followed; the api object must outlive the
    // reader.
    const QString base = api->baseUrl();
    co_return co_await readDataOwners(base);
  };
}
