#pragma once
// "/home/qr-scan/<code>": a checkpoint code that came as a link, sent once (online only, nothing
// is queued) right after the page is first drawn, and the answer: points, a refusal, or a failure
// with "Try again". The code is sent exactly as the link gave it.

#include <QCoro/QCoroTask>
#include <QWidget>
#include <functional>
#include <optional>

#include "models/qr_game_models.h"

class CollapsibleHeaderScaffold;
class QVBoxLayout;

class DeepLinkScanScreen : public QWidget {
  Q_OBJECT
 public:
  struct Services {
    // QrGamesProvider::scan without a game: the answer, none when it failed.
    std::function<QCoro::Task<std::optional<QrScanResult>>(QString code)> scan;
    // The token for the checkpoint's picture (sent only to the current server).
    std::function<QCoro::Task<std::optional<QString>>()> accessToken;
    static Services fromRegistry();
  };
  enum class View { waiting, failed, accepted, refused };

  DeepLinkScanScreen(QString code, Services services, QWidget* parent = nullptr);

  const QString& code() const { return _code; }
  View view() const;
  const std::optional<QrScanResult>& result() const { return _result; }
  const std::optional<QString>& error() const { return _error; }

  // What the page says for a refusal: the reason's message, except that a disabled checkpoint (and
  // any reason not listed) reads as a plain refusal.
  static QString refusalText(const std::optional<QString>& reason);

  QCoro::Task<void> submitScan();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void _rebuild();

  QString _code;
  Services _services;
  std::optional<QrScanResult> _result;
  std::optional<QString> _error;
  bool _submitting = false;
  CollapsibleHeaderScaffold* _scaffold = nullptr;
  QWidget* _content = nullptr;
  QVBoxLayout* _column = nullptr;
};
