#pragma once
// The answer to one checkpoint scan, in a bottom sheet over the scanning page.
//
// Accepted: the checkpoint's picture (or a green check), "Checkpoint found!", the checkpoint's
// label, the points won and a bar running down over 5 seconds, after which the sheet closes by
// itself unless "Continue" closed it first. Refused: a red cancel symbol, what the refusal means
// and "Try again"; it stays until closed.

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "models/qr_game_models.h"
#include "utils/timed_wait.h"

class NetworkImageView;
class QProgressBar;
class QTimer;

struct QrResultSheetServices {
  // The access token for the checkpoint's picture (sent only to the current server); none: no
  // token.
  std::function<QCoro::Task<std::optional<QString>>()> accessToken;
  // The accepted sheet's wait before it closes itself; empty: a timer owned by the sheet.
  TimedWait closeWait;
};

class QrAcceptedSheet : public QWidget {
  Q_OBJECT
 public:
  static constexpr std::chrono::milliseconds kShownFor{5000};

  QrAcceptedSheet(qint64 points, std::optional<QString> label, std::optional<QString> imageUrl,
                  QrResultSheetServices services, QWidget* parent = nullptr);

  // 1 when it opened, 0 once its time is up.
  double remaining() const;
  NetworkImageView* picture() const { return _picture; }

 private:
  QCoro::Task<void> _closeLater(TimedWait wait);
  QCoro::Task<void> _loadPicture(QString url);

  QrResultSheetServices _services;
  NetworkImageView* _picture = nullptr;
  QProgressBar* _countdown = nullptr;
  QTimer* _tick = nullptr;
  qint64 _openedAtMs = 0;
};

class QrRejectedSheet : public QWidget {
  Q_OBJECT
 public:
  explicit QrRejectedSheet(QString reason, QWidget* parent = nullptr);
};

// Opens the sheet for `result` over `context`'s window and completes when it has closed.
QCoro::Task<void> showQrScanResultSheet(QWidget* context, QrScanResult result,
                                        QrResultSheetServices services = {});
