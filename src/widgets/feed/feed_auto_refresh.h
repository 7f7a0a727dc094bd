#pragma once
// The noticeboard's auto refresh: while on, every 60 seconds the refresh action runs, unless the
// predicate says no (the feed closed or loading) or the previous refresh still runs, so two
// refreshes never overlap. Off when made; the owner turns it on and off.

#include <QCoro/QCoroTask>
#include <QObject>
#include <QTimer>
#include <functional>

class SocialFeedAutoRefreshController : public QObject {
  Q_OBJECT
 public:
  static constexpr int kIntervalMs = 60'000;

  SocialFeedAutoRefreshController(std::function<QCoro::Task<void>()> refresh,
                                  std::function<bool()> canRefresh, QObject* parent = nullptr);

  // On starts the periodic timer, off stops it; the same value again changes nothing.
  void setEnabled(bool enabled);
  bool isEnabled() const { return _timer.isActive(); }
  bool isBusy() const { return _busy; }
  int intervalMs() const { return _timer.interval(); }
  // What each timeout does (tests call it instead of waiting a minute).
  void tick();

 private:
  QCoro::Task<void> _run();

  std::function<QCoro::Task<void>()> _refresh;
  std::function<bool()> _canRefresh;
  QTimer _timer;
  bool _busy = false;
};
