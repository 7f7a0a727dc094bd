#pragma once
// Where links opened from outside reach the application: the link the process was launched with
// and the links later launches hand over while it runs (see single_instance_channel.h).
//
// One source exists per process (`instance()`); main fills it, the deep-link controller reads it.
// Tests make their own.

#include <QObject>
#include <QStringList>
#include <QUrl>
#include <optional>

class IncomingLinkSource : public QObject {
  Q_OBJECT
 public:
  explicit IncomingLinkSource(QObject* parent = nullptr) : QObject(parent) {}

  static IncomingLinkSource* instance();

  // The link that launched the application, if any.
  std::optional<QUrl> initialLink() const { return _initialLink; }
  void setInitialLink(std::optional<QUrl> link) { _initialLink = std::move(link); }

  // A link that arrived while running.
  void deliver(const QUrl& link) { emit linkReceived(link); }

  // The launch link among the command-line arguments (the program name excluded): the first
  // argument that is a URL of the "orvik" or "https" scheme; none otherwise.
  static std::optional<QUrl> linkFromArguments(const QStringList& arguments);

 signals:
  void linkReceived(const QUrl& link);
  // A link that could not be read; the deep-link controller ignores it.
  void linkFailed(const QString& error);

 private:
  std::optional<QUrl> _initialLink;
};
