#pragma once
// A sync run the user asked for (the header's sync button, F5, a clearing that downloads again):
// every such run tells its failure the same way, as a snack bar with the provider's failure line.

#include <QCoro/QCoroTask>
#include <optional>

class QWidget;
class SyncProvider;

// Runs the sync for `year` and waits for it; when it failed and `context` is still shown, shows
// SyncProvider::failureText as an error snack bar of `context`'s window. Answers whether the run
// succeeded (false too when the provider went away meanwhile).
QCoro::Task<bool> runRequestedSync(QWidget* context, SyncProvider* sync, std::optional<int> year);
