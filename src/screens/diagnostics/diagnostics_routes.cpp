/*
 * Pairs each diagnostic path with a function that creates a new screen whenever the route is
 * built.
 */
#include "screens/diagnostics/diagnostics_routes.h"

#include "models/diagnostics/report_log_attachment.h"
#include "screens/diagnostics/report_problem_screen.h"
#include "screens/diagnostics/wear_debug_screen.h"

QList<AppRoute> diagnosticsRoutes() {
  return {
      AppRoute{QStringLiteral("report-problem"),
               [](const RouteState& state) -> QWidget* {
                 // Null opens the form without a log; otherwise the log is copied, so the screen
                 // keeps its own.
                 const auto* log = state.extraAs<ReportLogAttachment>();
                 return new ReportProblemScreen(log ? std::optional<ReportLogAttachment>(*log)
                                                    : std::nullopt);
               }},
      AppRoute{QStringLiteral("wear-debug"),
               [](const RouteState&) -> QWidget* { return new WearDebugScreen(); }},
  };
}
