#pragma once
// One running instance per user receives the links of later launches.
//
// The first instance listens on a local socket whose name belongs to the user (in the user's
// private runtime directory when there is one, so no other user can connect). A later launch with
// a link connects, writes the link as one line of UTF-8 and exits; the running instance reads
// lines of at most kMaxLinkBytes and emits each one that is a valid URL. Stale sockets of an
// instance that ended without cleaning up are removed before listening. The socket file is made
// readable and writable by the user alone, and connections from other users are dropped.

#include <QObject>
#include <QString>
#include <QUrl>
#include <chrono>

class QSocketNotifier;

class SingleInstanceChannel : public QObject {
  Q_OBJECT
 public:
  static constexpr qsizetype kMaxLinkBytes = 8192;

  explicit SingleInstanceChannel(QString name = defaultName(), QObject* parent = nullptr);
  ~SingleInstanceChannel() override;

  // "<runtime dir>/orvik-links", or "orvik-links-<user>" in the temporary directory without one.
  static QString defaultName();

  // Hands `link` to the instance listening under the name; false when none answers in time.
  // Blocks for at most `timeout` (used before the event loop runs).
  bool handOver(const QUrl& link, std::chrono::milliseconds timeout = std::chrono::seconds(2));

  // Starts listening; false when another instance is listening already or the socket cannot be
  // made.
  bool listen();
  bool isListening() const;
  QString name() const { return _name; }

 signals:
  void linkReceived(const QUrl& link);

 private:
  class Peer;

  void _accept();
  void _close();

  QString _name;
  int _listener = -1;
  QSocketNotifier* _listenerNotifier = nullptr;
  // The socket file this instance made, removed at the end only while it is still that file.
  QString _socketPath;
  quint64 _socketDevice = 0;
  quint64 _socketInode = 0;
};
