#pragma once
// One diary event and everything done to it: loaded from the server, else the local copy, else
// the event the opener passed ("Detail události (offline)"), else "Událost nenalezena" with a
// retry. Shows reactions (only after a server load), comments (always queued locally and sent by a
// sync run), attachments (uploaded at once, queued when the upload fails), and offers copy, print
// and, to the event's originator only, edit, delete and person management. After deleting the
// event it closes with true.
//
// Every step after a wait checks that the screen is still on the navigator; a screen closed
// meanwhile is never touched again. Work that outlives it (an upload that failed, a comment's
// queue entry) goes on to its end and is told through the window's snack bar host.

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "models/diary/attachment.h"
#include "models/diary/event.h"
#include "models/diary/event_reactions.h"
#include "models/sound_entry.h"
#include "services/api/api_service.h"
#include "services/attachments/attachment_refresh.h"
#include "services/diary/event_detail_service.h"
#include "widgets/attachments/media_pickers.h"

class AudioRecorder;
class AuthService;
class AvatarImages;
class DataProvider;
class EventAttachmentsSection;
class EventCommentsSection;
class EventDetailAppBarActions;
class EventDetailMainCard;
class EventDetailMetaCard;
class EventReactionsBar;
class EventReactionsController;
class PrinterSettingsProvider;
class QLabel;
class PullToRefresh;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;
struct EventCommentsSectionArgs;
struct VoiceCommentRecording;

class EventDetailScreen : public QWidget {
  Q_OBJECT
 public:
  struct Services {
    std::function<QCoro::Task<EventDetailAuthContext>()> loadAuthContext;
    std::function<QCoro::Task<std::optional<Event>>(qint64)> fetchEventDetail;
    std::function<QCoro::Task<std::optional<ReactionData>>(qint64)> fetchReactions;
    // One reaction tap: removal true for a DELETE, else a POST of `key`.
    std::function<QCoro::Task<std::optional<ReactionData>>(qint64, bool removal, QString key)>
        sendReaction;
    std::function<QCoro::Task<void>(qint64, QString path, QString name)> uploadAttachment;
    std::function<QCoro::Task<void>(qint64, QString path, QString name, ApiService::UploadProgress)>
        uploadVideo;
    std::function<QCoro::Task<QList<Attachment>>()> fetchLinkableAttachments;
    std::function<QCoro::Task<EventAttachmentLinkResult>(QList<qint64>, qint64)> linkAttachments;
    std::function<QCoro::Task<void>(qint64, QString note, double points, QList<qint64> add,
                                    QList<qint64> remove, QList<Json> personPoints)>
        updateEvent;
    std::function<QCoro::Task<void>(qint64)> deleteEvent;
    std::function<QCoro::Task<std::optional<QString>>()> userName;
    std::function<DataProvider*()> data;
    std::function<std::optional<int>()> selectedYear;
    // A sync run (not manual) for the year, waited for.
    std::function<QCoro::Task<void>(std::optional<int>)> sync;
    std::function<QString()> documentsDirectory;
    std::function<PrinterSettingsProvider*()> printerSettings;
    std::function<QCoro::Task<void>(QByteArray, QString address)> sendReceipt;
    std::function<QCoro::Task<QString>(std::optional<QString>, EventAttachment)>
        downloadEditableImage;
    AttachmentPollWait wait;  // null: timers
    std::function<void(QString note, double points)> openAddEvent;
    std::function<void(qint64 personId)> openPersonDetail;
    MediaPicker* picker = nullptr;  // null: the installed one
    // The voice comments' recorder; null: the system's microphone.
    std::function<std::unique_ptr<AudioRecorder>()> recorder;
    // The sound library as the client holds it now; null: none. A sound comment whose answer
    // names only its sound id is shown from its entry.
    std::function<QList<SoundEntry>()> soundLibrary;
    bool cameraAvailable = false;
    // The calls through the screen's own gateway over `api` and `auth` (both outlive every
    // screen); each call keeps the gateway until it has ended, the screen may close meanwhile.
    static Services overServer(ApiService* api, AuthService* auth);
    // overServer with the registry's clients, and the registry's data, settings, sync and printer.
    static Services fromRegistry();
  };

  EventDetailScreen(Services services, qint64 eventId,
                    std::optional<Event> initialEvent = std::nullopt, QWidget* parent = nullptr);
  ~EventDetailScreen() override;

  qint64 eventId() const { return _eventId; }
  const std::optional<Event>& event() const { return _event; }
  bool isOffline() const { return _isOffline; }
  bool isLoading() const { return _isLoading; }
  bool authLoaded() const { return _authLoaded; }
  const std::optional<QString>& errorMessage() const { return _errorMessage; }
  const std::optional<ReactionData>& reactions() const;
  bool isSubmittingComment() const { return _isSubmittingComment; }
  bool showCommentInput() const { return _showCommentInput; }
  bool isUploadingAttachment() const { return _isUploadingAttachment; }
  bool isPrinting() const { return _isPrinting; }
  bool canEditEvent() const;
  bool canManageEventPersons() const;
  QString title() const;
  bool usesTwoColumns() const { return _twoColumns; }
  QLineEdit* commentField() const { return _commentField.get(); }
  EventCommentsSection* commentsSection() const { return _comments; }
  EventAttachmentsSection* attachmentsSection() const { return _attachments; }
  // Null while no event is shown.
  EventDetailAppBarActions* appBarActions() const { return _actions; }
  // The page's body: the cards while an event is shown, else the state view.
  QWidget* content() const { return _content; }
  QScrollArea* scrollArea() const { return _scroll; }
  PullToRefresh* pullToRefresh() const { return _pull; }

  // The screen's actions, as its views start them; each returns once it has ended.
  QCoro::Task<void> loadEventDetail();
  QCoro::Task<void> submitComment();
  QCoro::Task<void> submitAudioComment(VoiceCommentRecording recording);
  QCoro::Task<void> submitSoundComment(QString soundId);
  QCoro::Task<void> showAttachmentPickerSheet();
  QCoro::Task<void> pickAndUploadImage(MediaSource source);
  QCoro::Task<void> pickAndUploadVideo(MediaSource source);
  QCoro::Task<void> createAndUploadDrawing();
  QCoro::Task<void> editExistingImageAttachment(EventAttachment attachment);
  QCoro::Task<void> showLinkAttachmentSheet();
  QCoro::Task<void> showEditDialog();
  QCoro::Task<void> showDeleteConfirmation();
  QCoro::Task<void> showPersonManagementSheet();
  QCoro::Task<void> printEvent();
  void copyEvent();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  // Icons and colours are drawn when a view is made: a language switch makes the views again.
  void changeEvent(QEvent* event) override;

 private:
  QCoro::Task<void> _init();
  void _applyOfflineFallback();
  QCoro::Task<void> _loadReactions();
  // After a comment's sync run: the event as the server has it now.
  QCoro::Task<void> _reloadAfterCommentSync();
  void _finishPendingCommentSubmit();
  enum class BodyState { none, loading, error, notFound, content };
  // Shows the state in the views where they stand.
  void _rebuild();
  // Makes every view again, in the current scheme and language.
  void _restyle();
  void _updateActions();
  void _showCards();
  void _arrangeCards();
  EventCommentsSectionArgs _commentsArgs();
  // Picks a picture or a video, names it after the user and uploads it.
  QCoro::Task<void> _pickAndUpload(MediaSource source, bool video);
  QCoro::Task<void> _chooseImageUploadFlow(QString fileName, QString path);
  QCoro::Task<void> _uploadImageAttachment(QString fileName, QString path);
  QCoro::Task<void> _uploadVideoFile(QString fileName, QString path);
  QCoro::Task<void> _savePendingAttachmentAfterUploadFailure(QString fileName, bool isVideo,
                                                             QString path);
  void _schedulePostUploadRefresh(const QString& fileName);
  QCoro::Task<std::optional<struct DrawingEditorResult>> _openEditor(std::optional<QString> path,
                                                                     std::optional<QString> name);
  QList<EventAttachment> _eventAttachments() const;
  void _showActionError(const std::exception_ptr& error);
  QCoro::Task<bool> _saveEdit(double points, QString note);
  QCoro::Task<bool> _deleteEventAction();
  void _start(QCoro::Task<void>&& task, const QString& context);

  Services _services;
  qint64 _eventId;
  std::optional<Event> _event;
  bool _isLoading = false;
  std::optional<QString> _errorMessage;
  bool _isOffline = false;
  std::optional<QString> _accessToken;
  bool _authLoaded = false;
  std::optional<qint64> _currentUserId;
  bool _isSubmittingComment = false;
  bool _showAllComments = false;
  bool _showCommentInput = false;
  bool _isUploadingAttachment = false;
  bool _isLoadingReactions = false;
  bool _isPrinting = false;
  bool _twoColumns = false;
  std::unique_ptr<QLineEdit> _commentField;
  std::unique_ptr<AvatarImages> _images;
  EventReactionsController* _reactions = nullptr;
  QLabel* _title = nullptr;
  QVBoxLayout* _actionsSlot = nullptr;
  PullToRefresh* _pull = nullptr;
  QScrollArea* _scroll = nullptr;
  QWidget* _content = nullptr;
  QVBoxLayout* _bodyLayout = nullptr;
  BodyState _bodyState = BodyState::none;
  QWidget* _stateView = nullptr;
  // The frame the cards stand in: one column, or two in an adaptive page.
  QWidget* _cardsHost = nullptr;
  bool _arrangedTwoColumns = false;
  EventDetailAppBarActions* _actions = nullptr;
  std::pair<bool, bool> _actionsShape;  // may edit, may manage persons
  EventDetailMainCard* _main = nullptr;
  EventDetailMetaCard* _meta = nullptr;
  EventReactionsBar* _reactionsBar = nullptr;
  EventCommentsSection* _comments = nullptr;
  EventAttachmentsSection* _attachments = nullptr;
  QPointer<QWidget> _window;
};
