#pragma once
// The one road of a checkpoint code from a scanning page to the server, shared by the scan page
// and the game page's keyboard wedge: the online try; with an answer, its sheet; without one, the
// offline step (the queue, or in a chain game the clock's refusal) and its message. A code is on
// the road from its send until its sheet has closed or its offline message is shown, and the road
// is busy all that time, so the offline step runs once for each code and never twice for one.
//
// What arrives while the road is busy depends on the page:
// - ignore (the scan page): the code is not taken; the field keeps its text.
// - waitInLine (the wedge): a scanner reads one checkpoint after another, and a hanging network
//   must not lose them. A code different from the one on the road and from those already waiting
//   waits in line and goes next (at most kWaitingLimit of them; a further one is refused aloud).
//   A repeat of one of them is a double read of the same label and is dropped.
// Each code that waits, and each one dropped, leaves a line in the QR log, under the account that
// scanned it.
//
// With the QR holder in its steps, every code on the road or waiting is the holder's from its
// taking (QrGamesProvider::takeScan): when the page goes while the network hangs, each is put into
// the offline queue at once, and the one in flight leaves the queue again if its answer still
// comes. A step that throws puts the codes waiting behind it there too, and says which they are.

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>

#include "models/data_owner.h"
#include "models/qr_game_models.h"

class QrGamesProvider;

class QrScanPath : public QObject {
  Q_OBJECT
 public:
  enum class WhileBusy { ignore, waitInLine };
  enum class Outcome {
    answered,      // the server answered; its sheet has closed
    queued,        // no answer: the scan waits in the offline queue
    clockRefused,  // no answer, and the chain game's clock check refused it
    failed,        // no answer, and the scan could not be stored either (said so)
    ignored,       // the road was busy (ignore)
    waiting,       // the road was busy: the code goes after those before it
    repeat,        // the code was on the road or waiting already: dropped as a double read
    full,          // too many codes wait already: refused (said so)
  };
  static constexpr int kWaitingLimit = 20;

  struct Steps {
    // QrGamesProvider::scan with the page's game and position: the answer, none when it failed.
    std::function<QCoro::Task<std::optional<QrScanResult>>(QString code)> scan;
    // QrGamesProvider::handleOfflineScan with the game's mode, id and position: none when queued,
    // else the clock difference.
    std::function<QCoro::Task<std::optional<std::chrono::milliseconds>>(QString code)> offline;
    // The answer's sheet; completes when it has closed.
    std::function<QCoro::Task<void>(QrScanResult result)> showResult;
    // A transient message of the page.
    std::function<void(const QString& text, bool warning)> message;
    // Each code's road has ended (before the next waiting code starts).
    std::function<void(const QString& code, Outcome outcome)> done;
    // The QR holder that keeps the codes taken, with the page's position; none: the page alone.
    QPointer<QrGamesProvider> holder;
    std::optional<double> latitude;
    std::optional<double> longitude;
  };

  QrScanPath(qint64 gameId, WhileBusy whileBusy, Steps steps, QObject* parent = nullptr);
  ~QrScanPath() override;

  // A code is on the road (its send, its sheet or its offline step).
  bool isBusy() const { return _current.has_value(); }
  // The online try runs.
  bool isSending() const { return _sending; }
  // The codes waiting behind the one on the road, in arrival order.
  const QStringList& waiting() const { return _waiting; }

  // Takes an extracted code. While the road is free it completes when the code's road (and that
  // of every code waiting behind it) has ended, answering the code's own outcome; otherwise at
  // once (ignored, waiting, repeat or full).
  QCoro::Task<Outcome> submit(QString code);

  // The page's line while codes wait.
  static QString waitingText(const QStringList& codes);
  static QString queuedText();
  // `difference` in whole minutes, cut towards zero.
  static QString clockText(std::chrono::milliseconds difference);

 signals:
  void busyChanged(bool busy);
  void sendingChanged(bool sending);
  void waitingChanged();

 private:
  struct Taken {
    quint64 ticket = 0;  // the holder's; 0 without one
    std::optional<DataOwner> owner;
  };
  QCoro::Task<Outcome> _run(QString code);
  void _take(const QString& code);
  // The codes waiting go into the holder's queue (or, without one, are dropped); both said aloud.
  void _leaveWaiting(const QString& why);
  void _log(const QString& event, const QString& code, const QString& why = {}) const;
  static void _logFor(const std::optional<DataOwner>& owner, qint64 gameId, const QString& event,
                      const QString& code, const QString& why = {});

  qint64 _gameId;
  WhileBusy _whileBusy;
  Steps _steps;
  std::optional<QString> _current;
  QStringList _waiting;
  QHash<QString, Taken> _taken;
  bool _sending = false;
};
