#include "widgets/common/requested_sync.h"

#include <QPointer>
#include <QWidget>

#include "providers/sync_provider.h"
#include "widgets/common/snack_bar.h"

QCoro::Task<bool> runRequestedSync(QWidget* context, SyncProvider* sync, std::optional<int> year) {
  QPointer<QWidget> shown(context);
  QPointer<SyncProvider> provider(sync);
  if (!provider) co_return false;
  co_await provider->sync(true, year);
  if (!provider) co_return false;
  const std::optional<QString> failure = provider->failureText();
  // The user asked for this run: its failure is told, not only kept in the provider.
  if (failure && shown) showSnackBar(shown, *failure, SnackBarVariant::Error);
  co_return !failure;
}
