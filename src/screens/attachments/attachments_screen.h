#pragma once
// "/home/attachments": the gallery of every attachment of the camp. Loads the server's list (the
// offline copy when that fails), shows it by kind in a grid or a list, opens an attachment over the
// whole list, opens a linked event, and uploads new pictures, videos and drawings to an event the
// user picks, then polls until the server has made the new file's previews.

#include <QCoro/QCoroTask>
#include <QWidget>
#include <functional>
#include <optional>

#include "models/diary/attachment.h"
#include "models/diary/event.h"
#include "screens/attachments/drawing_editor_screen.h"
#include "services/api/api_service.h"
#include "services/attachments/attachment_refresh.h"
#include "widgets/attachments/media_pickers.h"

class AttachmentsListContent;
class AuthService;
class DatabaseService;
class MediaPicker;
class QLabel;
class QStackedWidget;
class QToolButton;

class AttachmentsScreen : public QWidget {
  Q_OBJECT
 public:
  struct Services {
    std::function<QCoro::Task<QList<Attachment>>()> fetchAndCache;
    std::function<QCoro::Task<QList<Attachment>>()> fetch;  // the quiet reload: no offline copy
    std::function<QList<Attachment>()> cached;
    std::function<QCoro::Task<std::optional<QString>>()> accessToken;
    std::function<QCoro::Task<std::optional<QString>>()> userName;
    std::function<QCoro::Task<qint64>(qint64 eventId, QString path, QString name)> upload;
    std::function<QCoro::Task<qint64>(qint64 eventId, QString path, QString name,
                                      ApiService::UploadProgress)>
        uploadVideo;
    std::function<QList<Event>()> events;  // every event stored locally
    std::function<void(qint64 eventId, std::optional<Event> stored)> openEvent;
    std::function<QCoro::Task<void>(QStringList urls)> evict;  // null: the shared image cache
    AttachmentPollWait wait;                                   // null: timers
    MediaPicker* picker = nullptr;                             // null: the installed one
    bool cameraAvailable = false;
    // The calls through the gallery's own gateway over these services (all outlive every
    // screen); each call keeps the gateway until it has ended, the screen may close meanwhile.
    static Services overServer(ApiService* api, DatabaseService* database, AuthService* auth);
    // overServer with the registry's services, and the registry's events.
    static Services fromRegistry();
  };

  enum class View { loading, error, empty, list };

  explicit AttachmentsScreen(Services services, QWidget* parent = nullptr);
  ~AttachmentsScreen() override;

  // The start-up load runs after the first paint; tests may start it themselves.
  QCoro::Task<void> start();
  QCoro::Task<void> load();

  // The upload procedures of the upload sheet.
  void openUploadSheet();
  QCoro::Task<void> pickAndUploadImage(MediaSource source);
  QCoro::Task<void> pickAndUploadVideo(MediaSource source);
  QCoro::Task<void> createAndUploadDrawing();

  // Opens the detail pager over the whole shown list at `attachment`.
  void openAttachment(const Attachment& attachment);
  void openLinkedEvent(qint64 eventId);

  View view() const;
  QString title() const;
  const QList<Attachment>& attachments() const { return _attachments; }
  bool isOffline() const { return _isOffline; }
  bool isUploading() const { return _isUploading; }
  const std::optional<QString>& errorText() const { return _error; }
  AttachmentsListContent* content() const { return _content; }
  QToolButton* uploadButton() const { return _fab; }
  QWidget* offlineBanner() const { return _banner; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QCoro::Task<void> _quietReload();
  QCoro::Task<std::optional<qint64>> _pickTargetEvent();
  QCoro::Task<QString> _pickedName(QString path, MediaSource source, QString prefix);
  QCoro::Task<void> _uploadImage(qint64 eventId, QString fileName, QString path);
  QCoro::Task<void> _uploadVideo(qint64 eventId, QString fileName, QString path);
  QCoro::Task<std::optional<DrawingEditorResult>> _openEditor(std::optional<QString> path,
                                                              std::optional<QString> name);
  QCoro::Task<void> _afterUpload(QString fileName, bool isVideo);
  void _startPreviewPoll(const QString& fileName);
  std::optional<Attachment> _findByName(const QString& fileName) const;
  void _start(QCoro::Task<void>&& task, const QString& context);
  void _rebuild();

  Services _services;
  QList<Attachment> _attachments;
  bool _isLoading = true;
  std::optional<QString> _error;
  bool _isOffline = false;
  std::optional<QString> _token;
  bool _isUploading = false;
  bool _started = false;

  QLabel* _title = nullptr;
  QStackedWidget* _states = nullptr;
  QWidget* _loadingView = nullptr;
  QWidget* _errorView = nullptr;
  QLabel* _errorMessage = nullptr;
  QWidget* _emptyView = nullptr;
  QWidget* _listPage = nullptr;
  QWidget* _banner = nullptr;
  AttachmentsListContent* _content = nullptr;
  QToolButton* _fab = nullptr;
  // Each sets one fixed text of the page in the current language.
  QList<std::function<void()>> _texts;
};
