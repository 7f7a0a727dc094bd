// The stopwatch's endpoint of ApiService: one measured time per request.

#include "models/stopwatch/stopwatch_records.h"
#include "services/api/api_endpoint_helpers.h"
#include "services/api/api_service.h"

using namespace api_endpoints;

QCoro::Task<void> ApiService::postStopwatchResult(const StopwatchResult& result) {
  Json body = result.toApiJson();
  co_await send(jsonRequest("POST", QStringLiteral("/api/v2/stopwatch/results"), std::move(body)));
}
