#pragma once
// The message channel to a paired smartwatch: sign-in requests go to the watch, the explorer's
// tracking state and upload progress are reported to it, and the watch's own tracking state comes
// back as `peerTrackingStatus`.
//
// A desktop has no watch: every operation completes at once without effect, `isWatchConnected`
// answers false and the peer tracking status stays none. The operations and their arguments are
// the ones a platform with a watch implements; callers use them unchanged.

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

#include "utils/change_notifier.h"

class ApiService;

// What the watch last reported about its own trail recording.
struct PeerTrackingStatus {
  QDateTime at;
  bool tracking = false;

  bool operator==(const PeerTrackingStatus&) const = default;
};

// An observable value: none until the watch reports, then its last report.
class PeerTrackingStatusValue : public ChangeNotifier {
  Q_OBJECT
 public:
  using ChangeNotifier::ChangeNotifier;
  const std::optional<PeerTrackingStatus>& value() const { return _value; }
  void setValue(std::optional<PeerTrackingStatus> value) {
    if (value == _value) return;
    _value = std::move(value);
    notifyListeners();
  }

 private:
  std::optional<PeerTrackingStatus> _value;
};

class WearBridge {
 public:
  // Keeps the application's server client for the bridge's own calls. Returns at once.
  static void init(ApiService* api) { _api = api; }
  static ApiService* api() { return _api; }

  // Registers the background message dispatcher as the platform's background entry.
  static QCoro::Task<void> registerBackgroundCallback() { co_return; }
  // Replays sessions the watch recorded while nothing could receive them.
  static QCoro::Task<void> reprocessPendingSessions() { co_return; }

  // Before the sign-in request's notification: offers the request and its numbers on the watch.
  static QCoro::Task<void> sendLoginRequestToWatch(QString challenge, QList<int> numbers) {
    (void)challenge;
    (void)numbers;
    co_return;
  }
  // True when explorer tracking starts, false when it stops or the position fails.
  static QCoro::Task<void> sendExplorerStatus(bool tracking) {
    (void)tracking;
    co_return;
  }
  // The server's accepted counts for one uploaded watch session.
  static QCoro::Task<void> sendExplorerProgress(int cellsAccepted, int trailsAccepted) {
    (void)cellsAccepted;
    (void)trailsAccepted;
    co_return;
  }
  // Asks the watch for its tracking state; the answer (if any) arrives in `peerTrackingStatus`.
  static QCoro::Task<void> queryWatchTrackingStatus() { co_return; }
  static QCoro::Task<bool> isWatchConnected() { co_return false; }

  // The watch's last tracking report; the explorer treats the watch as tracking while `tracking`
  // is true and the report is at most kPeerTrackingFreshnessSeconds old.
  static PeerTrackingStatusValue& peerTrackingStatus();
  static constexpr int kPeerTrackingFreshnessSeconds = 900;

 private:
  static inline ApiService* _api = nullptr;
};
