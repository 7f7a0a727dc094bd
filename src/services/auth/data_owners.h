#pragma once
// Who the queues compare their items with, read from the stores: the account signed in now (the
// stored user id on the client's server) and the stored last owner (the sign-in's owner record),
// for the sends of any process, the background task's too, which has no state holder to ask.

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "models/data_owner.h"

class ApiService;

// While the application has installed the owners it knows in memory (installDataOwnersNow), they
// are answered at once and nothing waits for the keyring. Otherwise (the background task) the
// stores are read: the signed-in part is none without a stored access token (its user id is empty
// when none is stored). A stored owner that is not known takes the signed-in account's parts
// (nothing was owned by anyone else yet); one stored before owners carried their server is of this
// server.
QCoro::Task<DataOwners> readDataOwners(QString baseUrl);

// Asks the stores at every send; tests hand their own.
using DataOwnersReader = std::function<QCoro::Task<DataOwners>()>;
// The reader over the stores for the server of `api`.
DataOwnersReader storedDataOwnersReader(ApiService* api);
// What screens read at once: the application answers it from the signed-in state.
using DataOwnersNow = std::function<DataOwners()>;
// The application's owners in memory, known from the sign-in (AuthProvider::dataOwners), for as
// long as `holder` (the signed-in state's holder) lives; none uninstalls.
void installDataOwnersNow(const QObject* holder, DataOwnersNow owners);
// None while nothing is installed, or its holder is gone.
std::optional<DataOwners> installedDataOwners();
