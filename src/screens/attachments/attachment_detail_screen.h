#pragma once
// The page that shows a list of attachments one at a time over black: pictures through the image
// cache (the token only to the current server, as a header), previous and next buttons and the
// arrow keys, the action that links the shown attachment to further events and, when the opener
// gives one, the action that edits the shown picture.
//
// A video or audio page plays in the page: its player is prepared when the page is first shown
// (streamed with the bearer header, see AttachmentMediaPlayer), paused when the user pages away
// and resumed, not prepared again, when they come back. A failed preparation keeps its text for
// the page. Where nothing here can play the file, the page shows a crossed-out desktop and
// "Otevřít v prohlížeči", which downloads the file of the current server (with the bearer header)
// into the private download folder and opens the local copy with the desktop's program; a path
// that leads to another server is refused, and the token never enters a URL.

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <functional>
#include <optional>

#include "models/diary/event.h"
#include "services/diary/event_attachments.h"
#include "widgets/attachments/attachment_media_player.h"

class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;

using AttachmentEditAction = std::function<void(const EventAttachment&)>;

class AttachmentDetailScreen : public QWidget {
  Q_OBJECT
 public:
  struct Services {
    std::function<QList<Event>()> events;  // every event stored locally
    std::function<QCoro::Task<EventAttachmentLinkResult>(qint64 attachmentId, QList<qint64>)> link;
    // null: the system's streaming player
    std::function<AttachmentMediaPlayer*(const EventAttachment&, const MediaRequest&, QObject*)>
        createPlayer;
    static Services fromRegistry();  // empty without a registry
  };

  AttachmentDetailScreen(QList<EventAttachment> attachments, int index,
                         std::optional<QString> token, AttachmentEditAction onEditImageAttachment,
                         QWidget* parent = nullptr);
  void setServices(Services services) { _services = std::move(services); }

  const EventAttachment& current() const { return _attachments.at(_index); }
  int currentIndex() const { return _index; }
  int count() const { return int(_attachments.size()); }
  QString title() const;
  // Null when there is no edit action; hidden while the page shows no picture.
  QPushButton* editButton() const { return _edit; }
  QToolButton* linkButton() const { return _link; }
  QToolButton* previousButton() const { return _previous; }
  QToolButton* nextButton() const { return _next; }
  // The error text stored for the page, if any.
  std::optional<QString> pageError(int index) const;
  // The page's file downloaded and opened outside (see above); `button` shows the download and is
  // enabled again after it. A failure shows a red snack bar and opens nothing.
  QCoro::Task<void> openOutside(int index, QPointer<QPushButton> button = {});
  // The page's player once its preparation started, and whether it is ready.
  AttachmentMediaPlayer* player(int index) const { return _players.value(index); }
  bool isPlayerReady(int index) const { return _ready.contains(index); }

  void goTo(int index);
  // The linking flow for the shown attachment.
  QCoro::Task<void> linkCurrentAttachment();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QWidget* _buildPage(int index);
  void _rebuild();
  void _activateCurrent();
  void _prepare(int index);
  void _showMediaState(int index);
  QWidget* _unsupportedView(int index);
  void _slidePages(int from, int to);

  QList<EventAttachment> _attachments;
  int _index;
  std::optional<QString> _token;
  AttachmentEditAction _onEdit;
  Services _services;
  QHash<int, QString> _errors;
  QHash<int, AttachmentMediaPlayer*> _players;  // children of this screen
  QSet<int> _ready;
  QHash<int, QWidget*> _mediaHosts;
  QSet<int> _openingOutside;  // pages whose file is on its way to the desktop
  QLabel* _title = nullptr;
  QStackedWidget* _pages = nullptr;
  QPushButton* _edit = nullptr;
  QToolButton* _link = nullptr;
  QToolButton* _previous = nullptr;
  QToolButton* _next = nullptr;
  QWidget* _dots = nullptr;  // only with two or more pages
  QPointer<QWidget> _slide;  // the running page slide
};

// Pushes the page over `attachments` at `attachment` (found by id; else `initialIndex`, clamped)
// on the application's navigator. Nothing for an empty list.
void openAttachmentDetail(QList<EventAttachment> attachments, QWidget* context,
                          std::optional<EventAttachment> attachment = std::nullopt,
                          int initialIndex = 0, AttachmentEditAction onEditImageAttachment = {},
                          std::optional<QString> token = std::nullopt);
