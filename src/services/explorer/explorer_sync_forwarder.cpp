/*
 * Turns one recorded session into a batch of cells plus an optional trail, uploads the parts in
 * turn and passes the accepted counts on to the watch. forwardExplorerSession processes and logs
 * the session, then hands a batch that holds something to forwardExplorerBatch. Each step awaits
 * the one before it, so an exception from either upload skips all later steps, the progress
 * message included.
 */
#include "services/explorer/explorer_sync_forwarder.h"

#include <QLoggingCategory>

#include "models/explorer/explorer_models.h"
#include "models/record_fields.h"
#include "services/api/api_service.h"
#include "services/diagnostics/file_log.h"
#include "services/watch/wear_bridge.h"

Q_LOGGING_CATEGORY(lcWearExplorer, "WearExplorer")

QCoro::Task<ExplorerForwardResult> forwardExplorerBatch(ApiService* api, ExplorerBatch batch,
                                                        QString logSrc) {
  // Both counts start at 0, and a part the batch does not have keeps that 0. The caller cannot
  // tell it from a part of which the server accepted nothing.
  ExplorerForwardResult result;
  if (!batch.cells.isEmpty()) {
    const ExplorerSyncCounts counts = co_await api->syncExplorerCells(batch.cells);
    const QString detail = QStringLiteral("accepted=%1 rejected=%2 teleport=%3")
                               .arg(counts.accepted)
                               .arg(counts.rejected)
                               .arg(counts.teleport);
    WearLog::log(QStringLiteral("backend-cells"), detail, logSrc);
    qCInfo(lcWearExplorer).noquote() << QStringLiteral("syncExplorerCells ") + detail;
    result.cellsAccepted = counts.accepted;
  }
  if (batch.trail) {
    QList<Json> trails{*batch.trail};
    // By now the cells have been taken by the server. If this call throws, their count is lost
    // with the result, and sending the session again sends the same cells again.
    const ExplorerSyncCounts counts = co_await api->syncExplorerTrails(std::move(trails));
    const QString detail =
        QStringLiteral("accepted=%1 rejected=%2").arg(counts.accepted).arg(counts.rejected);
    WearLog::log(QStringLiteral("backend-trails"), detail, logSrc);
    qCInfo(lcWearExplorer).noquote() << QStringLiteral("syncExplorerTrails ") + detail;
    result.trailsAccepted = counts.accepted;
  }
  co_return result;
}

QCoro::Task<void> forwardExplorerSession(ApiService* api, Json session, QString logSrc) {
  const Json* points = record_json::member(session, "points");
  // Used for the log line alone: a missing or non-array "points" counts as 0 and does not stop the
  // processing.
  const qsizetype pointCount =
      points != nullptr && points->is_array() ? static_cast<qsizetype>(points->size()) : 0;
  const ExplorerBatch batch = ExplorerBatchProcessor::standard().process(session);
  const Json* idJson = record_json::member(session, "id");
  const QString id = idJson == nullptr ? QStringLiteral("null") : record_json::textForm(*idJson);
  WearLog::log(QStringLiteral("batch-processed"),
               QStringLiteral("id=%1 bodů=%2 → buněk=%3, trasa=%4")
                   .arg(id)
                   .arg(pointCount)
                   .arg(batch.cells.size())
                   .arg(batch.trail ? QStringLiteral("ano") : QStringLiteral("ne")),
               logSrc);
  // An empty batch ends here with no request and no progress message to the watch.
  if (batch.isEmpty()) {
    WearLog::log(QStringLiteral("batch-empty"), QStringLiteral("id=%1 — nic k nahrání").arg(id),
                 logSrc);
    co_return;
  }
  const ExplorerForwardResult result = co_await forwardExplorerBatch(api, batch, logSrc);
  co_await WearBridge::sendExplorerProgress(static_cast<int>(result.cellsAccepted),
                                            static_cast<int>(result.trailsAccepted));
}
