/*
 * Gives each stopwatch test a signed-in leader, an initialised database and a service, and
 * redirects Qt's messages so that a test can compare the sync lines it caused. SetUp builds these
 * in order of need: the base environment, the database, the sign-in, and then the service, which
 * is handed pointers to the API client and the database. TearDown goes back the other way. Tests
 * put results straight into the database with store or save them through the service, then read
 * what reached the server with posted and posts. The captured lines sit in one list for the whole
 * process, which SetUp empties.
 */
#pragma once
// The stopwatch against the stand-in server and real boxes: a signed-in leader, the database, the
// service, and the "[StopwatchSync]" console lines of the test.

#include <QStringList>
#include <memory>

#include "e2e/auth_test_env.h"
#include "models/stopwatch/stopwatch_records.h"
#include "services/stopwatch/stopwatch_service.h"
#include "services/storage/box_catalog.h"
#include "services/storage/database_service.h"
#include "support/box_support.h"

namespace stopwatch_test {

inline QStringList& syncConsole() {
  static QStringList lines;
  return lines;
}

// While this handler is installed, messages without the prefix are dropped, not passed on to the
// previous handler.
inline void captureSyncConsole(QtMsgType, const QMessageLogContext&, const QString& message) {
  if (message.startsWith(QStringLiteral("[StopwatchSync]"))) syncConsole() << message;
}

inline std::shared_ptr<StopwatchResult> timed(const char* eventId, qint64 camperId, qint64 ms,
                                              std::optional<qint64> by = auth_test::kLeader.id) {
  return std::make_shared<StopwatchResult>(
      QString::fromLatin1(eventId), camperId, QStringLiteral("Camper %1").arg(camperId), ms,
      QDateTime(QDate(2026, 7, 1), QTime(14, 5, 30, 250)), false, QList<qint64>{}, by);
}

class StopwatchEnv : public auth_test::AuthTestEnv {
 protected:
  void SetUp() override {
    AuthTestEnv::SetUp();
    testing_support::runTask(database.init());
    signIn(auth_test::kLeader);
    service = std::make_unique<StopwatchService>(api.get(), &database);
    syncConsole().clear();
    previousHandler = qInstallMessageHandler(captureSyncConsole);
  }
  void TearDown() override {
    qInstallMessageHandler(previousHandler);
    // The service goes first, because it was given pointers into the database and the base
    // environment.
    service.reset();
    testing_support::closeAllBoxes();
    AuthTestEnv::TearDown();
  }

  // What the stand-in keeps of the user's posted results, as "camperId:ms".
  QStringList posted(qint64 userId = auth_test::kLeader.id) const {
    QStringList rows;
    for (const Json& body : server.stopwatchResults(userId)) {
      rows << QStringLiteral("%1:%2")
                  .arg(body["camperId"].get<qint64>())
                  .arg(body["elapsedMilliseconds"].get<qint64>());
    }
    return rows;
  }
  int posts() const {
    return server.countRequests(QStringLiteral("POST"),
                                QStringLiteral("/api/v2/stopwatch/results"));
  }
  void store(const std::shared_ptr<StopwatchResult>& result) {
    testing_support::runTask(database.saveStopwatchResult(result));
  }

  DatabaseService database;
  std::unique_ptr<StopwatchService> service;
  QtMessageHandler previousHandler = nullptr;
};

}  // namespace stopwatch_test
