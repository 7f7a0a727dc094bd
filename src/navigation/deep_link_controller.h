#pragma once
// Turns links opened from outside ("orvik://…", the server's web links) into routes.
//
// `start` reads the link the application was launched with and hands it to the handler 800 ms
// later, so that the first screens exist by then; links that arrive while the application runs
// are handed over 300 ms after their arrival, in the order they arrived. A second `start` handles
// the launch link again but does not subscribe twice. Errors of the link source are ignored.
//
// A link that arrives before sign-in (or after a server switch) waits as the pending deep link; the
// router's redirect opens it after the next sign-in.

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <optional>

class IncomingLinkSource;

class DeepLinkController : public QObject {
  Q_OBJECT
 public:
  struct Delays {
    std::chrono::milliseconds launchLink{800};
    std::chrono::milliseconds laterLink{300};
  };
  using Handler = std::function<void(const QUrl&)>;

  // Over the process's link source, handing links to handleDeepLink.
  DeepLinkController();
  // Tests give their own source, delays and handler.
  DeepLinkController(IncomingLinkSource* source, Delays delays, Handler handler = {},
                     QObject* parent = nullptr);

  QCoro::Task<void> start();
  bool isStarted() const { return _started; }

 private:
  void _schedule(const QUrl& link, std::chrono::milliseconds delay);

  QPointer<IncomingLinkSource> _source;
  Delays _delays;
  Handler _handler;
  bool _started = false;
  bool _subscribed = false;
};

// The location a link asked for while nobody could open it; consumed by the first redirect after a
// sign-in.
std::optional<QString>& pendingDeepLink();
// The server host the pending location belongs to: a link's location is of its own server, and
// opens on no other. None: of whichever server the user signs in to.
std::optional<QString>& pendingDeepLinkHost();
// Sets both.
void rememberDeepLink(QString route, std::optional<QString> host);
// Takes the pending location when it belongs to `currentHost`; one of another server is dropped.
std::optional<QString> takePendingDeepLink(const QString& currentHost);
