#pragma once
// Uploads a watch session: its cells in one request, then its trail, then tells the watch the
// accepted counts. Server failures are not caught: they reach the message dispatcher, which then
// tells the watch to keep the session (there is no retry and no local queue for recordings).

#include <QCoro/QCoroTask>
#include <QString>

#include "services/explorer/explorer_batch_processor.h"
#include "utils/json.h"

class ApiService;

struct ExplorerForwardResult {
  qint64 cellsAccepted = 0;
  qint64 trailsAccepted = 0;
};

QCoro::Task<ExplorerForwardResult> forwardExplorerBatch(ApiService* api, ExplorerBatch batch,
                                                        QString logSrc);
QCoro::Task<void> forwardExplorerSession(ApiService* api, Json session,
                                         QString logSrc = QStringLiteral("app"));
