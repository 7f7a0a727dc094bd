#pragma once
// A desktop notifier for tests: records every toast handed over; setUp and show fail on request.

#include <QList>
#include <optional>

#include "platform/notifications/desktop_notifier.h"

class FakeDesktopNotifier : public DesktopNotifier {
 public:
  QCoro::Task<void> setUp(QString appName) override;
  QCoro::Task<void> show(DesktopToast toast) override;

  // When set, setUp fails with this text.
  std::optional<QString> setUpError;
  // When set, show fails with this text (and records nothing).
  std::optional<QString> showError;

  QList<QString> setUpNames;
  QList<DesktopToast> toasts;
};
