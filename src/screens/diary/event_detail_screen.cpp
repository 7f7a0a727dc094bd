/*
 * Shows one diary event with its reactions, comments and attachments, and runs the actions a user
 * starts from it. The state lives in the screen's fields: an action changes them and calls
 * _rebuild(), which chooses between loading, error, not-found and content and passes the current
 * values to the cards. Construction starts _init(), which fetches the sign-in context and then
 * loads the event; a failed load goes through the offline fallback. The actions are coroutines and
 * the screen may be deleted while they wait, so they hold a QPointer to it and check that before
 * using the screen again. Comments are queued locally and sent by a sync run, while attachments
 * are uploaded directly and queued when that fails.
 */
#include "screens/diary/event_detail_screen.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "navigation/app_navigator.h"
#include "navigation/page_result.h"
#include "navigation/router.h"
#include "printing/printer_service.h"
#include "printing/receipt/esc_pos_receipt_builder.h"
#include "providers/diary/data_provider.h"
#include "providers/printer_settings_provider.h"
#include "providers/settings_provider.h"
#include "providers/sound_library_provider.h"
#include "providers/sync_provider.h"
#include "registry/app_provider_registry.h"
#include "screens/attachments/attachment_detail_screen.h"
#include "screens/attachments/drawing_editor_screen.h"
#include "screens/diary/add_event_screen.h"
#include "services/attachments/attachment_names.h"
#include "services/auth/auth_service.h"
#include "services/diary/event_comments.h"
#include "services/diary/event_reactions_controller.h"
#include "services/diary/pending_changes_service.h"
#include "utils/holding_task.h"
#include "utils/spawn.h"
#include "widgets/attachments/attachment_upload_feedback.h"
#include "widgets/common/adaptive_page.h"
#include "widgets/common/back_button.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/pull_to_refresh.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/theme.h"
#include "widgets/diary/event_attachments_section.h"
#include "widgets/diary/event_comments_section.h"
#include "widgets/diary/event_detail_cards.h"
#include "widgets/diary/event_dialogs.h"
#include "widgets/diary/event_persons.h"
#include "widgets/diary/event_print_dialog.h"
#include "widgets/diary/event_reactions_bar.h"

namespace {

// Canvas size handed to the drawing editor, both for a new drawing and for editing a picture.
constexpr QSize kDetailCanvas(2048, 2048);

QString detailErrorText(const std::exception_ptr& error) { return exceptionText(error); }

// Pulling the page down runs the load; the screen may have gone by the time the pull ends.
QCoro::Task<void> reloadShownEventDetail(QPointer<EventDetailScreen> screen) {
  if (screen) co_await screen->loadEventDetail();
}

// A view that is replaced may hold the button whose click replaced it: it goes after the click,
// and out of the page at once.
void retireDetailView(QWidget* view) {
  // Null is accepted, so callers can pass a member that has not been set yet.
  if (!view) return;
  view->hide();
  // Losing the parent also takes the widget out of its layout, so a new view can be inserted in
  // its place before the deferred deletion runs.
  view->setParent(nullptr);
  view->deleteLater();
}

}  // namespace

// Fills in the functions that talk to the server, plus the user name. They share one
// EventDetailService through a captured shared pointer, so it lives as long as a copy of one of
// these functions does. Local data, sync, printing and navigation are left unset here;
// fromRegistry() adds them. The service and userName work with the given pointers, which this
// function does not own.
EventDetailScreen::Services EventDetailScreen::Services::overServer(ApiService* api,
                                                                    AuthService* auth) {
  auto service = std::make_shared<EventDetailService>(api, auth);
  Services s;
  s.loadAuthContext = [service] { return whileHolding(service, service->loadAuthContext()); };
  s.fetchEventDetail = [service](qint64 id) {
    return whileHolding(service, service->fetchEventDetail(id));
  };
  s.fetchReactions = [service](qint64 id) {
    return whileHolding(service, service->fetchReactions(id));
  };
  s.sendReaction = [service](qint64 id, bool removal, QString key) {
    // A removal names just the event; the key matters when a reaction is added.
    return whileHolding(service,
                        removal ? service->removeReaction(id) : service->addReaction(id, key));
  };
  s.uploadAttachment = [service](qint64 id, QString path, QString name) {
    return whileHolding(service, service->uploadAttachment(id, path, name));
  };
  s.uploadVideo = [service](qint64 id, QString path, QString name,
                            ApiService::UploadProgress progress) {
    return whileHolding(service, service->uploadVideo(id, path, name, std::move(progress)));
  };
  s.fetchLinkableAttachments = [service] {
    return whileHolding(service, service->fetchLinkableAttachments());
  };
  s.linkAttachments = [service](QList<qint64> ids, qint64 id) {
    return whileHolding(service, service->linkAttachments(ids, id));
  };
  s.updateEvent = [service](qint64 id, QString note, double points, QList<qint64> add,
                            QList<qint64> remove, QList<Json> personPoints) {
    return whileHolding(service, service->updateEvent(id, note, points, add, remove, personPoints));
  };
  s.deleteEvent = [service](qint64 id) { return whileHolding(service, service->deleteEvent(id)); };
  s.userName = [auth]() -> QCoro::Task<std::optional<QString>> {
    // Without an auth service there is no name, and the caller has to supply a substitute, as
    // _pickAndUpload() does with "user".
    if (!auth) co_return std::nullopt;
    const std::optional<QString> name = co_await auth->getUserName();
    co_return name;
  };
  return s;
}

// Starts from overServer() and adds what comes from the app's providers. The providers are
// captured as QPointers because the functions may be called after a provider is gone: they then
// give null, an empty value or a task that ends at once. Throws std::logic_error when there is no
// registry.
EventDetailScreen::Services EventDetailScreen::Services::fromRegistry() {
  AppProviderRegistry* registry = AppProviderRegistry::instance();
  if (!registry) throw std::logic_error("EventDetailScreen: no registry");
  QPointer<DataProvider> data(registry->read<DataProvider>());
  QPointer<SettingsProvider> settings(registry->read<SettingsProvider>());
  QPointer<SyncProvider> sync(registry->read<SyncProvider>());
  QPointer<PrinterSettingsProvider> printer(registry->read<PrinterSettingsProvider>());
  Services s = overServer(registry->read<ApiService>(), registry->read<AuthService>());
  s.data = [data] { return data.data(); };
  s.selectedYear = [settings] {
    return settings ? settings->selectedYear() : std::optional<int>();
  };
  s.sync = [sync](std::optional<int> year) -> QCoro::Task<void> {
    if (sync) co_await sync->sync(false, year);
  };
  s.documentsDirectory = applicationDocumentsDirectory;
  s.printerSettings = [printer] { return printer.data(); };
  s.sendReceipt = [](QByteArray bytes, QString address) {
    return PrinterService::instance().sendReceiptBytes(bytes, address);
  };
  s.downloadEditableImage = downloadEditableAttachmentImage;
  QPointer<SoundLibraryProvider> sounds(registry->read<SoundLibraryProvider>());
  s.soundLibrary = [sounds] { return sounds ? sounds->gallery() : QList<SoundEntry>(); };
  // The campers are passed as nullopt, so the new form starts with the note and points of this
  // event but not with its people. Without a navigator nothing opens.
  s.openAddEvent = [](QString note, double points) {
    if (AppNavigator* navigator = appNavigatorKey()) {
      navigator->push(
          new AddEventScreen(AddEventScreen::Services::fromRegistry(), std::nullopt, note, points),
          navigator->currentLocation());
    }
  };
  s.openPersonDetail = [](qint64 personId) {
    pushTo(QStringLiteral("/home/persons/") + QString::number(personId));
  };
  return s;
}

// Builds the fixed frame (bar, title, slot for the actions, scrolling body) and leaves the cards
// to _rebuild(). The first _rebuild() shows the loading view, as the sign-in context has not been
// read yet, and _init() takes over from there.
EventDetailScreen::EventDetailScreen(Services services, qint64 eventId,
                                     std::optional<Event> initialEvent, QWidget* parent)
    : QWidget(parent),
      _services(std::move(services)),
      _eventId(eventId),
      _commentField(std::make_unique<QLineEdit>()),
      _images(std::make_unique<AvatarImages>()) {
  setObjectName(QStringLiteral("EventDetailScreen"));
  // The screen owns the field and lends it to the comments section through _commentsArgs(); until
  // then it has no parent and must not appear as a window.
  _commentField->hide();
  // The controller sends through this callback and reports through changed(), which redraws the
  // reactions bar by way of _rebuild().
  _reactions = new EventReactionsController(
      [this](bool removal, QString key) {
        return _services.sendReaction(_eventId, removal, std::move(key));
      },
      this);
  connect(_reactions, &EventReactionsController::changed, this, [this] { _rebuild(); });

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(8, 8, 8, 4);
  bar->addWidget(new BackButton(this));
  _title = new QLabel(this);
  _title->setFont(Theme::font(TextStyle::TitleLarge));
  bar->addWidget(_title, 1);
  _actionsSlot = new QVBoxLayout;
  bar->addLayout(_actionsSlot);
  layout->addLayout(bar);
  _scroll = new QScrollArea;
  _scroll->setWidgetResizable(true);
  _scroll->setFrameShape(QFrame::NoFrame);
  _pull = new PullToRefresh(_scroll, this);
  QPointer<EventDetailScreen> self(this);
  _pull->setOnRefresh([self] { return reloadShownEventDetail(self); });
  layout->addWidget(_pull, 1);
  // The page's one body: the cards are made once and updated where they stand, so a change keeps
  // the scroll position, a playing comment and a recording under way.
  _content = new QWidget;
  _bodyLayout = new QVBoxLayout(_content);
  // The closing stretch stays the last item of the layout; _rebuild() inserts views before it and
  // turns its factor on and off.
  _bodyLayout->addStretch(1);
  _scroll->setWidget(_content);

  // An event passed by the opener appears as soon as _init() has the sign-in context, without
  // waiting for the server: loadEventDetail() then finds an event and does not switch to the
  // loading view.
  if (initialEvent) _event = std::move(initialEvent);
  // The cards take their backgrounds and icons from the scheme when built: a theme switch builds
  // them again in the new scheme.
  connect(&Theme::instance(), &Theme::changed, this, [this] { _restyle(); });
  _rebuild();
  _start(_init(), QStringLiteral("EventDetailScreen.init"));
}

EventDetailScreen::~EventDetailScreen() {
  // The section borrows the field; it goes first, while the section still exists.
  _commentField.reset();
}

// Starts a task that no caller waits for, such as one begun by a button. The context is the label
// handed to spawn() with it.
void EventDetailScreen::_start(QCoro::Task<void>&& task, const QString& context) {
  spawn(std::move(task), context, ErrorKind::caught);
}

const std::optional<ReactionData>& EventDetailScreen::reactions() const {
  return _reactions->reactions();
}

// The answer depends on the signed-in user's id, which is set by _init(), so it can change between
// the first _rebuild() and the next one. Without an event it is false.
bool EventDetailScreen::canEditEvent() const {
  return _event && canEditEventDetail(_currentUserId, *_event);
}

bool EventDetailScreen::canManageEventPersons() const {
  return _event && canManageEventDetailPersons(_currentUserId, *_event);
}

QString EventDetailScreen::title() const {
  return _isOffline ? AppLocalizations::pair(QStringLiteral("Detail události (offline)"),
                                             QStringLiteral("Event detail (offline)"))
                    : AppLocalizations::pair(QStringLiteral("Detail události"),
                                             QStringLiteral("Event detail"));
}

// Reads the sign-in context first, since the token is needed for pictures and the user id decides
// which actions are offered. Setting _authLoaded is what lets _rebuild() leave the loading state.
QCoro::Task<void> EventDetailScreen::_init() {
  QPointer<EventDetailScreen> self(this);
  const EventDetailAuthContext context = co_await _services.loadAuthContext();
  if (!isMounted(self)) co_return;
  _accessToken = context.accessToken;
  _currentUserId = context.currentUserId;
  // Set before _rebuild(), so the cards made there already find the token in the shared image
  // source.
  _images->setToken(_accessToken);
  _authLoaded = true;
  _rebuild();
  co_await loadEventDetail();
}

// Fetches the event from the server and replaces the shown one. It serves the first load, pull to
// refresh, the retry button and the reload after a change. An exception and an empty answer are
// treated alike: both go to _applyOfflineFallback().
QCoro::Task<void> EventDetailScreen::loadEventDetail() {
  QPointer<EventDetailScreen> self(this);
  // The loading view is for a page with nothing to show. On a first open without a passed event
  // this is true and the ring appears; on a later refresh it is false and the cards stay in place.
  _isLoading = !_event.has_value();
  _errorMessage.reset();
  _rebuild();
  std::optional<Event> fetched;
  bool failed = false;
  try {
    fetched = co_await _services.fetchEventDetail(_eventId);
  } catch (const std::exception&) {
    failed = true;
  }
  // The screen may have been deleted during the wait, so this check has to come before any member
  // is used.
  if (!isMounted(self)) co_return;
  if (!failed && fetched) {
    _event = std::move(fetched);
    _isOffline = false;
    _isLoading = false;
    _rebuild();
    // Reactions load in a task of their own, so the event is visible without waiting for them and
    // a failure there does not count as a failed load.
    _start(_loadReactions(), QStringLiteral("EventDetailScreen.reactions"));
    co_return;
  }
  _applyOfflineFallback();
}

// Hands both the event on the page and a copy from the local store to buildEventDetailFallback(),
// which decides what is shown, whether the title says offline and whether an error message
// replaces the cards. Either of the two may be missing.
void EventDetailScreen::_applyOfflineFallback() {
  std::optional<Event> stored;
  if (DataProvider* data = _services.data ? _services.data() : nullptr) {
    // Copied out of the shared pointer, so later changes to the stored object do not alter what
    // the page holds.
    if (std::shared_ptr<Event> event = data->getEvent(_eventId)) stored = *event;
  }
  EventDetailFallbackResult result = buildEventDetailFallback(_event, stored);
  _event = std::move(result.event);
  _isOffline = result.isOffline;
  _errorMessage = result.errorMessage;
  _isLoading = false;
  _rebuild();
}

// Loads the reactions and marks the bar as loading meanwhile. On failure the reactions shown
// before are kept and no message appears.
QCoro::Task<void> EventDetailScreen::_loadReactions() {
  QPointer<EventDetailScreen> self(this);
  if (!isMounted(self)) co_return;
  _isLoadingReactions = true;
  _rebuild();
  std::optional<ReactionData> reactions;
  bool ok = true;
  try {
    reactions = co_await _services.fetchReactions(_eventId);
  } catch (const std::exception&) {
    ok = false;
  }
  if (!isMounted(self)) co_return;
  _isLoadingReactions = false;
  if (ok) {
    // Reached on success alone; an empty answer is passed on as well and replaces the earlier
    // reactions.
    _reactions->setReactions(reactions);
  }
  _rebuild();
}

QCoro::Task<void> EventDetailScreen::_reloadAfterCommentSync() {
  // The server's event, not the local copy: the local box lags behind the detail (attachments
  // uploaded here are not in it until a later pull), so it would drop what the page shows. The
  // load falls back to the local copy when the server is out of reach.
  co_await loadEventDetail();
}

// Closes and empties the input once a comment is in the local queue. This comes before the sending
// is over, so the user can write another comment while the sync run still goes.
void EventDetailScreen::_finishPendingCommentSubmit() {
  _commentField->clear();
  _isSubmittingComment = false;
  _showCommentInput = false;
  _rebuild();
}

// ---- Comments ----

QCoro::Task<void> EventDetailScreen::submitComment() {
  QPointer<EventDetailScreen> self(this);
  const QString text = _commentField->text().trimmed();
  // Blank text is ignored, and so is a second submit while the first is still being queued, which
  // would otherwise store the comment twice.
  if (text.isEmpty() || _isSubmittingComment) co_return;
  _isSubmittingComment = true;
  _rebuild();
  DataProvider* data = _services.data();
  QPointer<DataProvider> store(data);
  // The store is checked when the callback runs, not when it is made. Throwing for a missing store
  // lets it end up in `failure` like any other queuing error, so the text is kept.
  PendingCommentStore add = [store](std::shared_ptr<PendingComment> comment) -> QCoro::Task<void> {
    if (!store) throw std::runtime_error("Úložiště dat není k dispozici");
    auto stored = store->addPendingComment(std::move(comment));
    co_await std::move(stored);
  };
  // Passed along to be run with the queued comment. It closes the input and shows a one-second
  // message; the screen may be gone by then, hence the check.
  PendingCommentQueued onQueued = [self](std::shared_ptr<PendingComment>) {
    if (!isMounted(self)) return;
    self->_finishPendingCommentSubmit();
    SnackBarOptions options;
    options.text = QStringLiteral("Odesílání komentáře...");
    options.duration = std::chrono::milliseconds(1000);
    SnackBarHost::of(self)->show(options);
  };
  std::function<bool()> mounted = [self] { return isMounted(self); };
  PendingCommentSync sync = _services.sync;
  const std::optional<int> year = _services.selectedYear();
  // C++ does not allow co_await in a catch handler, and members may be used only after the mounted
  // check, so the exception is kept here and dealt with below.
  std::exception_ptr failure;
  try {
    auto pending1 = submitPendingEventComment(add, _eventId, onQueued, year, mounted, sync, text);
    co_await std::move(pending1);
  } catch (const std::exception&) {
    failure = std::current_exception();
  }
  if (!isMounted(self)) co_return;
  if (failure) {
    // Nothing was queued: the text stays for another try.
    _isSubmittingComment = false;
    _rebuild();
    _showActionError(failure);
    co_return;
  }
  co_await _reloadAfterCommentSync();
}

// Queues a recorded voice message and sends it by a sync run, along the same path as
// submitComment(). The helper also gets the recording's path and length and the documents
// directory.
QCoro::Task<void> EventDetailScreen::submitAudioComment(VoiceCommentRecording recording) {
  QPointer<EventDetailScreen> self(this);
  if (_isSubmittingComment) co_return;
  _isSubmittingComment = true;
  _rebuild();
  QPointer<DataProvider> store(_services.data());
  PendingCommentStore add = [store](std::shared_ptr<PendingComment> comment) -> QCoro::Task<void> {
    if (!store) throw std::runtime_error("Úložiště dat není k dispozici");
    auto stored = store->addPendingComment(std::move(comment));
    co_await std::move(stored);
  };
  PendingCommentQueued onQueued = [self](std::shared_ptr<PendingComment>) {
    if (!isMounted(self)) return;
    self->_finishPendingCommentSubmit();
    showSnackBar(self, AppLocalizations::pair(QStringLiteral("Odesílání hlasové zprávy..."),
                                              QStringLiteral("Sending voice message...")));
  };
  std::function<bool()> mounted = [self] { return isMounted(self); };
  PendingCommentSync sync = _services.sync;
  const std::optional<int> year = _services.selectedYear();
  const QString documents = _services.documentsDirectory();
  std::exception_ptr failure;
  try {
    auto pending2 = submitPendingAudioComment(add, recording.path, recording.durationMs, _eventId,
                                              onQueued, year, mounted, sync, documents);
    co_await std::move(pending2);
  } catch (const std::exception&) {
    failure = std::current_exception();
  }
  if (!isMounted(self)) co_return;
  // Reset for both outcomes, so the section accepts input again before the error is shown or the
  // reload starts.
  _isSubmittingComment = false;
  _rebuild();
  if (failure) {
    _showActionError(failure);
    co_return;
  }
  co_await _reloadAfterCommentSync();
}

// Queues a comment that refers to a library sound by its id. No helper runs the steps here as it
// does for text and voice: this method stores the comment, reports it, starts the sync and
// reloads, in that order.
QCoro::Task<void> EventDetailScreen::submitSoundComment(QString soundId) {
  QPointer<EventDetailScreen> self(this);
  if (_isSubmittingComment) co_return;
  _isSubmittingComment = true;
  _rebuild();
  auto comment = std::make_shared<PendingComment>(
      PendingComment::createPendingSoundComment(_eventId, soundId));
  // The year is passed as for every other comment: a run without one would pull the summary of
  // the current year over the selected one's.
  const std::optional<int> year = _services.selectedYear();
  std::exception_ptr failure;
  try {
    DataProvider* data = _services.data();
    // Thrown inside the try, so a missing store is reported the same way as a failed write.
    if (!data) throw std::runtime_error("Úložiště dat není k dispozici");
    auto stored = data->addPendingComment(comment);
    co_await std::move(stored);
  } catch (const std::exception&) {
    failure = std::current_exception();
  }
  if (!isMounted(self)) co_return;
  if (failure) {
    _isSubmittingComment = false;
    _rebuild();
    _showActionError(failure);
    co_return;
  }
  showSnackBar(this, AppLocalizations::pair(QStringLiteral("Odesílání zvukové reakce..."),
                                            QStringLiteral("Sending sound reaction...")));
  // The input is released before the sync run is awaited; a slow connection would otherwise block
  // further comments until the run ends.
  _finishPendingCommentSubmit();
  auto pending3 = _services.sync(year);
  co_await std::move(pending3);
  if (!isMounted(self)) co_return;
  co_await _reloadAfterCommentSync();
}

// ---- Attachments ----

QList<EventAttachment> EventDetailScreen::_eventAttachments() const {
  // Gives an empty list both when no event is loaded and when the event carries no attachment
  // list, so callers need no check of their own.
  return _event && _event->aAttachments ? *_event->aAttachments : QList<EventAttachment>();
}

// Offers the sources for a new attachment. Each choice starts its own task through _start(), so
// the upload does not depend on this coroutine, which just waits for the sheet.
QCoro::Task<void> EventDetailScreen::showAttachmentPickerSheet() {
  QPointer<EventDetailScreen> self(this);
  AttachmentSourceActions actions;
  actions.cameraAvailable = _services.cameraAvailable;
  actions.onDraw = [self] {
    if (self) self->_start(self->createAndUploadDrawing(), QStringLiteral("EventDetail.drawing"));
  };
  actions.onImage = [self](MediaSource source) {
    if (self) self->_start(self->pickAndUploadImage(source), QStringLiteral("EventDetail.image"));
  };
  actions.onVideo = [self](MediaSource source) {
    if (self) self->_start(self->pickAndUploadVideo(source), QStringLiteral("EventDetail.video"));
  };
  actions.onLinkExisting = [self] {
    if (self) self->_start(self->showLinkAttachmentSheet(), QStringLiteral("EventDetail.link"));
  };
  auto pending4 = showAttachmentSourcePickerSheet(this, actions);
  co_await std::move(pending4);
}

QCoro::Task<void> EventDetailScreen::pickAndUploadImage(MediaSource source) {
  return _pickAndUpload(source, /*video=*/false);
}

QCoro::Task<void> EventDetailScreen::pickAndUploadVideo(MediaSource source) {
  return _pickAndUpload(source, /*video=*/true);
}

// The common path for pictures and videos: pick a file, ask for the user's name, build the upload
// name from both, then upload. Closing the picker without a file ends it silently.
QCoro::Task<void> EventDetailScreen::_pickAndUpload(MediaSource source, bool video) {
  QPointer<EventDetailScreen> self(this);
  auto picking = video ? pickAttachmentVideo(source, this, _services.picker)
                       : pickAttachmentImage(source, this, _services.picker);
  const std::optional<PickedMedia> picked = co_await std::move(picking);
  if (!picked || !isMounted(self)) co_return;
  const std::optional<QString> user = co_await _services.userName();
  if (!isMounted(self)) co_return;
  // The name is built from the local path, the user, the source and a prefix. A video from the
  // camera with no known user, for example, passes "user", AttachmentSource::camera and "video".
  const QString name = buildEventAttachmentFileName(
      picked->path, user.value_or(QStringLiteral("user")),
      source == MediaSource::camera ? AttachmentSource::camera : AttachmentSource::gallery,
      video ? QStringLiteral("video") : QStringLiteral("foto"));
  // A video is uploaded straight away; a picture first goes through the choice of sending it as it
  // is or editing it.
  auto uploading =
      video ? _uploadVideoFile(name, picked->path) : _chooseImageUploadFlow(name, picked->path);
  co_await std::move(uploading);
}

// Pushes the drawing editor and waits for its result. With a path it edits that picture, with none
// it starts a new drawing. An empty result, also given when there is no navigator, tells the
// caller to upload nothing.
QCoro::Task<std::optional<DrawingEditorResult>> EventDetailScreen::_openEditor(
    std::optional<QString> path, std::optional<QString> name) {
  AppNavigator* navigator = appNavigatorKey();
  if (!navigator) co_return std::nullopt;
  auto* editor = new DrawingEditorScreen(path, name, kDetailCanvas);
  auto pending7 = pushForResult<DrawingEditorResult>(navigator, editor);
  const std::optional<DrawingEditorResult> result = co_await std::move(pending7);
  co_return result;
}

// Asks whether to send the picture as it is or to edit it first. Closing the question uploads
// nothing.
QCoro::Task<void> EventDetailScreen::_chooseImageUploadFlow(QString fileName, QString path) {
  QPointer<EventDetailScreen> self(this);
  const std::optional<ImageAttachmentEditChoice> choice =
      co_await showImageAttachmentEditChoiceSheet(this);
  if (!choice || !isMounted(self)) co_return;
  if (*choice == ImageAttachmentEditChoice::sendOriginal) {
    auto pending8 = _uploadImageAttachment(fileName, path);
    co_await std::move(pending8);
    co_return;
  }
  const std::optional<QString> editorImage = path;
  const std::optional<QString> editorName = buildEditedAttachmentFileName(fileName);
  auto pending9 = _openEditor(editorImage, editorName);
  const std::optional<DrawingEditorResult> edited = co_await std::move(pending9);
  // Leaving the editor without a result uploads neither picture, not even the original.
  if (!edited || !isMounted(self)) co_return;
  // After an edit both pictures go up one after the other: first the original under its own name,
  // then the edited one under the name and path the editor returned.
  auto pending10 = _uploadImageAttachment(fileName, path);
  co_await std::move(pending10);
  if (!isMounted(self)) co_return;
  auto pending11 = _uploadImageAttachment(edited->fileName, edited->path);
  co_await std::move(pending11);
}

QCoro::Task<void> EventDetailScreen::createAndUploadDrawing() {
  QPointer<EventDetailScreen> self(this);
  const std::optional<QString> none;
  auto pending12 = _openEditor(none, none);
  const std::optional<DrawingEditorResult> drawn = co_await std::move(pending12);
  if (!drawn || !isMounted(self)) co_return;
  auto pending13 = _uploadImageAttachment(drawn->fileName, drawn->path);
  co_await std::move(pending13);
}

// Uploads one picture and puts it in the local queue if the upload fails. The uploading flag is
// set for the whole time and reaches the attachments card through _rebuild().
QCoro::Task<void> EventDetailScreen::_uploadImageAttachment(QString fileName, QString path) {
  QPointer<EventDetailScreen> self(this);
  if (isMounted(self)) {
    _isUploadingAttachment = true;
    _rebuild();
  }
  bool uploaded = false;
  try {
    auto pending14 = _services.uploadAttachment(_eventId, path, fileName);
    co_await std::move(pending14);
    uploaded = true;
  } catch (const std::exception&) {
    // Not reported as an error: the flag alone sends the file on to the pending queue below.
    uploaded = false;
  }
  // Covers the work after the upload attempt. The exception is held back so that the uploading
  // flag is cleared first, then rethrown to the caller; editExistingImageAttachment() turns it
  // into its own message.
  std::exception_ptr failure;
  try {
    if (uploaded) {
      if (isMounted(self)) {
        // The follow-up work gets two callbacks: one reloads the event so the new attachment
        // appears, the other starts the wait for its preview. Both check the screen when they run,
        // as it may have closed by then.
        std::function<QCoro::Task<void>()> reload = [self]() -> QCoro::Task<void> {
          if (self) co_await self->loadEventDetail();
        };
        std::function<void(QString)> after = [self](QString name) {
          if (isMounted(self)) self->_schedulePostUploadRefresh(name);
        };
        auto pending15 = handleSuccessfulAttachmentUpload(this, fileName, false, reload, after);
        co_await std::move(pending15);
      }
    } else {
      auto pending16 = _savePendingAttachmentAfterUploadFailure(fileName, false, path);
      co_await std::move(pending16);
    }
  } catch (const std::exception&) {
    failure = std::current_exception();
  }
  if (isMounted(self)) {
    _isUploadingAttachment = false;
    _rebuild();
  }
  if (failure) std::rethrow_exception(failure);
}

// Uploads a video behind a progress dialog, which takes the place of the uploading flag used for
// pictures. As there, a failed upload goes to the pending queue.
QCoro::Task<void> EventDetailScreen::_uploadVideoFile(QString fileName, QString path) {
  QPointer<EventDetailScreen> self(this);
  // This coroutine owns the progress value. The upload callback holds a guarded pointer to it, so
  // a report that comes after the coroutine has ended is dropped.
  auto progress = std::make_unique<UploadProgressValue>();
  QPointer<UploadProgressValue> value(progress.get());
  QPointer<VideoUploadProgressDialog> dialog = showAttachmentVideoUploadProgress(this, value);
  ApiService::UploadProgress onProgress = [value](double fraction) {
    if (value) value->setValue(fraction);
  };
  bool uploaded = false;
  try {
    auto pending19 = _services.uploadVideo(_eventId, path, fileName, onProgress);
    co_await std::move(pending19);
    uploaded = true;
  } catch (const std::exception&) {
    uploaded = false;
  }
  // The dialog belongs to the window: it closes even when the screen has gone meanwhile.
  if (dialog && !dialog->isFinished()) dialog->finish(std::nullopt);
  if (uploaded) {
    if (!isMounted(self)) co_return;
    std::function<QCoro::Task<void>()> reload = [self]() -> QCoro::Task<void> {
      if (self) co_await self->loadEventDetail();
    };
    std::function<void(QString)> after = [self](QString name) {
      if (isMounted(self)) self->_schedulePostUploadRefresh(name);
    };
    auto pending20 = handleSuccessfulAttachmentUpload(this, fileName, true, reload, after);
    co_await std::move(pending20);
    co_return;
  }
  auto pending21 = _savePendingAttachmentAfterUploadFailure(fileName, true, path);
  co_await std::move(pending21);
}

// Stores the file as a pending attachment of this event and tells the user the outcome. The texts
// differ for videos and other files.
QCoro::Task<void> EventDetailScreen::_savePendingAttachmentAfterUploadFailure(QString fileName,
                                                                              bool isVideo,
                                                                              QString path) {
  // Runs on after the screen has closed: the file is kept in the queue either way, and the
  // outcome is told through the window's snack bar host.
  QPointer<EventDetailScreen> self(this);
  // The window, store and documents directory are all read before the first wait, while the screen
  // is still there to ask.
  QPointer<QWidget> window = _window;
  QPointer<DataProvider> data(_services.data ? _services.data() : nullptr);
  const QString documents = _services.documentsDirectory();
  PendingAttachmentStore store =
      [data](std::shared_ptr<PendingAttachment> record) -> QCoro::Task<void> {
    // Throwing here tells the queuing helper that nothing was stored.
    if (!data) throw std::runtime_error("Úložiště dat není k dispozici");
    auto stored = data->addPendingAttachment(std::move(record));
    co_await std::move(stored);
  };
  auto pending22 = queuePendingEventAttachment(store, documents, _eventId, fileName, isVideo, path);
  const PendingAttachmentQueueResult result = co_await std::move(pending22);
  // The message goes to the screen if it is still there, else to the window it was last shown in,
  // else to the navigator. With none of them left the method ends without a message; the result of
  // the queuing is not affected.
  QWidget* host = isMounted(self) ? static_cast<QWidget*>(self.data()) : window.data();
  if (!host) host = appNavigatorKey();
  if (!host) co_return;
  QString text;
  // A result without an attachment means the file could not be queued; its error is optional, so
  // there is a fixed text to fall back on.
  if (!result.attachment) {
    const QString error = result.error ? detailErrorText(result.error)
                                       : QStringLiteral("Unknown pending attachment save error");
    text = (isVideo ? QStringLiteral("Chyba při ukládání videa")
                    : QStringLiteral("Chyba při ukládání přílohy")) +
           QStringLiteral(": ") + error;
  } else {
    text = isVideo ? QStringLiteral("Video bude nahráno po připojení k internetu")
                   : QStringLiteral("Příloha bude nahrána po připojení k internetu");
  }
  showSnackBar(host, text);
  // Makes _showCards() read the pending attachments again, so the queued file appears on the page.
  if (isMounted(self)) _rebuild();
}

// Lets a just uploaded file's preview show up once the server has made it. The pieces collected
// here are given to pollAttachmentPreviewRefresh(), which runs as a separate task, so the upload
// itself is not held up.
void EventDetailScreen::_schedulePostUploadRefresh(const QString& fileName) {
  QPointer<EventDetailScreen> self(this);
  AttachmentPreviewPoll poll;
  poll.evict = [self, fileName]() -> QCoro::Task<void> {
    if (!self) co_return;
    // The attachment is found by file name, as that is what the upload knows. If the loaded event
    // does not list it yet, there is nothing to evict.
    if (const std::optional<EventAttachment> found =
            findEventAttachmentByFileName(self->_eventAttachments(), fileName)) {
      auto pending23 = evictAttachmentCacheUrls(buildEventAttachmentCacheUrls(*found));
      co_await std::move(pending23);
    }
  };
  // Looks at the event as last loaded, so the answer can change only after a reload. It is also
  // false when the screen is gone; isMounted tells the two cases apart.
  poll.hasPreview = [self, fileName] {
    return self &&
           hasGeneratedEventAttachmentPreviewForFileName(self->_eventAttachments(), fileName);
  };
  poll.isMounted = [self] { return isMounted(self); };
  poll.reload = [self]() -> QCoro::Task<void> {
    if (self) co_await self->loadEventDetail();
  };
  poll.wait = _services.wait;
  _start(pollAttachmentPreviewRefresh(poll), QStringLiteral("EventDetail.previewPoll"));
}

// Downloads an attached picture, opens it in the editor and uploads the result under a new name
// built from the old one and the user. The existing attachment is not removed or replaced here. It
// is taken by value because the task goes on after the caller's object may be gone.
QCoro::Task<void> EventDetailScreen::editExistingImageAttachment(EventAttachment attachment) {
  QPointer<EventDetailScreen> self(this);
  showSnackBar(this, AppLocalizations::pair(QStringLiteral("Připravuji obrázek pro úpravu..."),
                                            QStringLiteral("Preparing image for editing...")));
  bool failed = false;
  // Covers the whole chain, from the download to the queuing after a failed upload, so one message
  // serves them all. Leaving the editor returns from inside the try and is not a failure.
  try {
    auto pending24 = _services.downloadEditableImage(_accessToken, attachment);
    const QString downloaded = co_await std::move(pending24);
    if (!isMounted(self)) co_return;
    const std::optional<QString> user = co_await _services.userName();
    if (!isMounted(self)) co_return;
    const QString name = buildUserEditedAttachmentFileName(attachment.sName, user);
    const std::optional<QString> editorImage = downloaded;
    const std::optional<QString> editorName = name;
    auto pending25 = _openEditor(editorImage, editorName);
    const std::optional<DrawingEditorResult> edited = co_await std::move(pending25);
    if (!edited || !isMounted(self)) co_return;
    auto pending26 = _uploadImageAttachment(edited->fileName, edited->path);
    co_await std::move(pending26);
  } catch (const std::exception&) {
    failed = true;
  }
  if (failed && isMounted(self)) {
    showSnackBar(this,
                 AppLocalizations::pair(QStringLiteral("Upravený obrázek se nepodařilo uložit."),
                                        QStringLiteral("Could not save the edited image.")),
                 SnackBarVariant::Error);
  }
}

// Lets the user attach files that are already on the server. The list is fetched before the sheet
// opens, and a failed fetch ends with a message instead of an empty sheet.
QCoro::Task<void> EventDetailScreen::showLinkAttachmentSheet() {
  QPointer<EventDetailScreen> self(this);
  QList<Attachment> attachments;
  bool failed = false;
  try {
    attachments = co_await _services.fetchLinkableAttachments();
  } catch (const std::exception&) {
    failed = true;
  }
  if (!isMounted(self)) co_return;
  if (failed) {
    showSnackBar(this, QStringLiteral("Nepodařilo se načíst přílohy"));
    co_return;
  }
  auto pending27 = showEventLinkAttachmentSheet(this, attachments, _accessToken);
  const std::optional<QList<qint64>> chosen = co_await std::move(pending27);
  // Closing the sheet and confirming it with nothing chosen both end here without a request.
  if (!isMounted(self) || !chosen || chosen->isEmpty()) co_return;
  auto pending28 = _services.linkAttachments(*chosen, _eventId);
  const EventAttachmentLinkResult result = co_await std::move(pending28);
  if (!isMounted(self)) co_return;
  showSnackBar(this, result.summary());
  // The summary is shown in any case, but the event has changed only if at least one link was
  // made.
  if (result.linked > 0) co_await loadEventDetail();
}

// ---- Event changes ----

void EventDetailScreen::_showActionError(const std::exception_ptr& error) {
  showSnackBar(this, QStringLiteral("Chyba: ") + detailErrorText(error), SnackBarVariant::Error);
}

// Opens the form for a new event with this one's note and points; a missing note becomes an empty
// text. This event is not changed.
void EventDetailScreen::copyEvent() {
  if (!_event || !_services.openAddEvent) return;
  _services.openAddEvent(_event->sNote.value_or(QString()), _event->pointsValue());
}

QCoro::Task<void> EventDetailScreen::showEditDialog() {
  QPointer<EventDetailScreen> self(this);
  if (!_event) co_return;
  // A copy, because a reload can replace _event while the dialog is open.
  const Event event = *_event;
  // The dialog calls this to save. The error message is shown here and false returned; the final
  // answer comes back from showEventEditDialog() and decides about the reload.
  EventEditAction save = [self, id = event.nId](EventEditResult result) -> QCoro::Task<bool> {
    if (!self) co_return false;
    // Copied before the wait: the screen and its own Services may be deleted while the request is
    // under way.
    Services services = self->_services;
    try {
      // The empty lists add no one, remove no one and set no points for single persons; this
      // dialog changes just the note and the common points.
      auto pending29 = services.updateEvent(id, result.note, result.points, {}, {}, {});
      co_await std::move(pending29);
    } catch (const std::exception&) {
      if (isMounted(self)) self->_showActionError(std::current_exception());
      co_return false;
    }
    co_return true;
  };
  auto pending30 =
      showEventEditDialog(this, event.sNote.value_or(QString()), event.pointsValue(), save);
  const bool saved = co_await std::move(pending30);
  if (!saved || !isMounted(self)) co_return;
  showSnackBar(this, QStringLiteral("Událost byla upravena"));
  co_await loadEventDetail();
}

// Asks before deleting the event, then closes the page. The id and the delete function are copied
// beforehand, so the request depends neither on the screen nor on the event it holds.
QCoro::Task<void> EventDetailScreen::showDeleteConfirmation() {
  QPointer<EventDetailScreen> self(this);
  if (!_event) co_return;
  QPointer<AppNavigator> navigator(appNavigatorKey());
  const qint64 id = _event->nId;
  auto deleteFn = _services.deleteEvent;
  EventDeleteAction action = [self, deleteFn, id]() -> QCoro::Task<bool> {
    try {
      co_await deleteFn(id);
    } catch (const std::exception&) {
      if (isMounted(self)) self->_showActionError(std::current_exception());
      co_return false;
    }
    co_return true;
  };
  auto pending31 = showEventDeleteConfirmationDialog(this, id, action);
  const bool deleted = co_await std::move(pending31);
  if (!deleted || !isMounted(self)) co_return;
  showSnackBar(this, QStringLiteral("Událost byla smazána"));
  // Pops only when this page is still on top, since another page opened meanwhile would be closed
  // instead. The value true is handed back as the page's result.
  if (navigator && navigator->topPage() == self.data()) navigator->popWith(true);
}

// Edits who belongs to the event and the points of single persons. It does nothing for an event
// that came without a list of persons.
QCoro::Task<void> EventDetailScreen::showPersonManagementSheet() {
  QPointer<EventDetailScreen> self(this);
  if (!_event || !_event->aPersons) co_return;
  const Event event = *_event;
  QList<Camper> campers;
  if (DataProvider* data = _services.data()) {
    // The campers are copied by value, so the sheet works on its own list whatever happens to the
    // provider's objects while it is open.
    for (const auto& camper : data->campers()) campers << *camper;
  }
  auto update = _services.updateEvent;
  EventPersonManagementAction save =
      [self, update, event](EventPersonManagementResult result) -> QCoro::Task<bool> {
    try {
      // The update call takes the note and the common points too, so they are sent as they were
      // when the sheet opened, along with the changes to the persons.
      auto pending32 = update(event.nId, event.sNote.value_or(QString()), event.pointsValue(),
                              result.addedIds, result.removedIds, result.personPointsJson());
      co_await std::move(pending32);
    } catch (const std::exception&) {
      if (isMounted(self)) self->_showActionError(std::current_exception());
      co_return false;
    }
    co_return true;
  };
  auto pending33 = showEventPersonManagementSheet(this, *event.aPersons, campers, save);
  const bool saved = co_await std::move(pending33);
  if (!saved || !isMounted(self)) co_return;
  co_await loadEventDetail();
}

// ---- Receipts ----

QCoro::Task<void> EventDetailScreen::printEvent() {
  QPointer<EventDetailScreen> self(this);
  // One run at a time: the button is disabled while this one goes.
  if (!_event || _isPrinting) co_return;
  _isPrinting = true;
  _rebuild();
  PrinterSettingsProvider* settings = _services.printerSettings();
  QPointer<PrinterSettingsProvider> printer(settings);
  // The settings have to be loaded before isReceiptConfigured() is asked. The provider may
  // disappear during the wait, which is why the guarded pointer is tested again below.
  if (printer) co_await printer->ensureLoaded();
  if (!isMounted(self)) co_return;
  // Has to run on each way out while the screen is alive, or _isPrinting would stay set and refuse
  // further printing. It uses the screen directly, so it may be called only after a mounted check.
  auto finish = [this] {
    _isPrinting = false;
    _rebuild();
  };
  if (!printer || !printer->isReceiptConfigured()) {
    finish();
    showSnackBar(
        this,
        QStringLiteral("Účtenková tiskárna není nastavena. Nastavte ji v Nastavení → Tiskárny."));
    co_return;
  }
  // Read after the check for a configured printer and copied, so all receipts of this run go to
  // the same address even if the settings change while the dialog is open.
  const QString address = *printer->receiptPrinterAddress();
  const Event event = *_event;
  // One entry per receipt, where an empty entry means a receipt without a person. An event with no
  // persons gives one such receipt, with one person that person's; with three the dialog asks, and
  // choosing two gives two receipts.
  QList<std::optional<EventPerson>> recipients;
  const QList<EventPerson> persons = event.aPersons.value_or(QList<EventPerson>());
  if (persons.size() <= 1) {
    recipients << (persons.isEmpty() ? std::nullopt : std::optional<EventPerson>(persons.first()));
  } else {
    auto pending34 = showPrintPersonSelectDialog(this, persons);
    const std::optional<QList<EventPerson>> chosen = co_await std::move(pending34);
    if (!isMounted(self)) co_return;
    if (!chosen || chosen->isEmpty()) {
      finish();
      co_return;
    }
    for (const EventPerson& person : *chosen) recipients << person;
  }
  std::exception_ptr failure;
  // The receipts are sent one at a time, each after the previous has finished. The first failure
  // stops the rest; those already sent are not taken back.
  for (const std::optional<EventPerson>& person : recipients) {
    const QByteArray bytes =
        EscPosReceiptBuilder::buildEventReceipt(event, person ? &*person : nullptr);
    try {
      auto pending35 = _services.sendReceipt(bytes, address);
      co_await std::move(pending35);
    } catch (const std::exception&) {
      failure = std::current_exception();
    }
    if (!isMounted(self)) co_return;
    if (failure) break;
  }
  finish();
  if (failure) {
    showSnackBar(this, QStringLiteral("Tisk selhal: ") + detailErrorText(failure),
                 SnackBarVariant::Error);
  } else {
    showSnackBar(this, QStringLiteral("Vytištěno %1× ✓").arg(recipients.size()));
  }
}

// ---- Views ----

void EventDetailScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const bool two = eventDetailUsesTwoColumns(window()->size());
  // A resize comes for every small change of size, so the page is rebuilt only when the window
  // crosses between one and two columns.
  if (two != _twoColumns) _rebuild();
}

void EventDetailScreen::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) _restyle();
}

void EventDetailScreen::_restyle() {
  // Icons and colours are drawn when a view is made: a new scheme or language makes them again.
  // Called from the theme's or the language's change, never from a view of this screen.
  delete _actions;
  _actions = nullptr;
  delete _stateView;
  _stateView = nullptr;
  // With no current state recorded, the next _rebuild() takes whichever state it finds as a new
  // one.
  _bodyState = BodyState::none;
  // The cards are children of this frame and are deleted with it, so the pointers to them must be
  // cleared too. A null _main is what makes _showCards() build the whole set again.
  delete _cardsHost;
  _cardsHost = nullptr;
  _main = nullptr;
  _meta = nullptr;
  _reactionsBar = nullptr;
  _comments = nullptr;
  _attachments = nullptr;
  _rebuild();
}

// Brings the page in line with the fields and may be called after any change to them. The title,
// column choice and actions are updated first, then either a state view or the cards. Views that
// still fit are kept and updated rather than made again.
void EventDetailScreen::_rebuild() {
  // Work that outlives the screen reports to the window it was shown in.
  if (window() != this) _window = window();
  _title->setText(title());
  _twoColumns = eventDetailUsesTwoColumns(window()->size());
  _updateActions();
  BodyState state = BodyState::content;
  // The order decides when several apply. A passed event still shows the loading view until the
  // sign-in context is read, an error message hides an event that is present, and not-found is
  // left for a finished load with neither.
  if (_isLoading || !_authLoaded) {
    state = BodyState::loading;
  } else if (_errorMessage) {
    state = BodyState::error;
  } else if (!_event) {
    state = BodyState::notFound;
  }
  // A repeated call in the same state keeps its view, so the progress ring is not replaced while
  // it turns.
  if (state != _bodyState) {
    retireDetailView(_stateView);
    _stateView = nullptr;
  }
  _bodyState = state;
  QPointer<EventDetailScreen> self(this);
  if (state != BodyState::content) {
    // Hidden rather than deleted, so the cards keep what they hold until the content comes back.
    if (_cardsHost) _cardsHost->hide();
    if (!_stateView) {
      if (state == BodyState::loading) {
        _stateView = new QWidget;
        auto* loading = new QVBoxLayout(_stateView);
        auto* ring = new ProgressRing(40, _stateView);
        ring->setObjectName(QStringLiteral("loading"));
        loading->addStretch(1);
        loading->addWidget(ring, 0, Qt::AlignCenter);
        loading->addStretch(1);
      } else if (state == BodyState::error) {
        _stateView = new EventDetailStateView([self] {
          if (self) self->_start(self->loadEventDetail(), QStringLiteral("EventDetail.retry"));
        });
      } else {
        // The empty callback is the difference from the error view: there is nothing to retry.
        _stateView = new EventDetailStateView({});
      }
      // Goes in just before the closing stretch. With the stretch alone the count is 1 and the
      // index 0; with a hidden cards frame the count is 2 and the index 1.
      _bodyLayout->insertWidget(_bodyLayout->count() - 1, _stateView, 1);
    }
    // The state view takes the page's height; the closing stretch gives it back to the cards.
    _bodyLayout->setStretch(_bodyLayout->count() - 1, 0);
    return;
  }
  _bodyLayout->setStretch(_bodyLayout->count() - 1, 1);
  _showCards();
}

// Keeps the buttons in the bar matched to what the user may do. They are made again only when one
// of the two permissions changes, for instance once _init() has learned who is signed in;
// otherwise just the printing state is passed on.
void EventDetailScreen::_updateActions() {
  if (!_event) {
    retireDetailView(_actions);
    _actions = nullptr;
    return;
  }
  const std::pair<bool, bool> shape{canEditEvent(), canManageEventPersons()};
  if (_actions && _actionsShape == shape) {
    _actions->setPrinting(_isPrinting);
    return;
  }
  // Retired instead of deleted at once, because this can run inside a click on one of these very
  // buttons.
  retireDetailView(_actions);
  _actionsShape = shape;
  QPointer<EventDetailScreen> self(this);
  EventDetailActions actions;
  actions.canEdit = shape.first;
  actions.canManagePersons = shape.second;
  actions.printing = _isPrinting;
  actions.onPrint = [self] {
    if (self) self->_start(self->printEvent(), QStringLiteral("EventDetail.print"));
  };
  actions.onCopy = [self] {
    if (self) self->copyEvent();
  };
  actions.onManagePersons = [self] {
    if (self)
      self->_start(self->showPersonManagementSheet(), QStringLiteral("EventDetail.persons"));
  };
  actions.onEdit = [self] {
    if (self) self->_start(self->showEditDialog(), QStringLiteral("EventDetail.edit"));
  };
  actions.onDelete = [self] {
    if (self) self->_start(self->showDeleteConfirmation(), QStringLiteral("EventDetail.delete"));
  };
  _actions = new EventDetailAppBarActions(actions, this);
  _actionsSlot->addWidget(_actions);
}

// Collects everything the comments section shows and calls. It is made afresh for each update, so
// the section gets current values, and it needs a loaded event, as _event is read without a check.
// The callbacks change a field of the screen and call _rebuild(), which brings the new values back
// through here.
EventCommentsSectionArgs EventDetailScreen::_commentsArgs() {
  QPointer<EventDetailScreen> self(this);
  QPointer<DataProvider> dataRef(_services.data ? _services.data() : nullptr);
  EventCommentsSectionArgs comments;
  comments.comments =
      withLibrarySounds(_event->aComments.value_or(QList<EventComment>()),
                        _services.soundLibrary ? _services.soundLibrary() : QList<SoundEntry>());
  comments.showAllComments = _showAllComments;
  comments.showCommentInput = _showCommentInput;
  comments.isSubmitting = _isSubmittingComment;
  comments.commentField = _commentField.get();
  comments.accessToken = _accessToken;
  comments.images = _images.get();
  // Looked up when the section asks, so a camper stored later is found too. A missing provider,
  // camper or picture gives no image.
  comments.profileImageFor = [dataRef](const EventComment& comment) -> std::optional<QString> {
    if (!dataRef) return std::nullopt;
    std::shared_ptr<Camper> camper = dataRef->getCamper(comment.personId);
    return camper ? camper->sProfileImage : std::nullopt;
  };
  comments.onShowAllComments = [self] {
    if (!self) return;
    self->_showAllComments = true;
    self->_rebuild();
  };
  comments.onShowCommentInput = [self] {
    if (!self) return;
    self->_showCommentInput = true;
    self->_rebuild();
  };
  // Cancelling also throws away the typed text, so the input opens empty the next time.
  comments.onCancelCommentInput = [self] {
    if (!self) return;
    self->_showCommentInput = false;
    self->_commentField->clear();
    self->_rebuild();
  };
  comments.onSubmitComment = [self] {
    if (self) self->_start(self->submitComment(), QStringLiteral("EventDetail.comment"));
  };
  comments.onSubmitAudioComment = [self](const VoiceCommentRecording& recording) {
    if (self) {
      self->_start(self->submitAudioComment(recording), QStringLiteral("EventDetail.voice"));
    }
  };
  comments.onSubmitSoundComment = [self](const QString& soundId) {
    if (self) self->_start(self->submitSoundComment(soundId), QStringLiteral("EventDetail.sound"));
  };
  comments.showMessage = [self](const QString& text) {
    if (self) showSnackBar(self, text);
  };
  comments.recorder = _services.recorder;
  return comments;
}

// Creates the cards on the first call and afterwards passes them new values. _rebuild() calls it
// in the content state alone, which guarantees an event.
void EventDetailScreen::_showCards() {
  const Event& event = *_event;
  DataProvider* data = _services.data ? _services.data() : nullptr;
  QList<std::shared_ptr<PendingAttachment>> pending;
  // Read again on each call, so files queued or sent since the last one are reflected.
  if (data) pending = data->getPendingAttachmentsForEvent(_eventId);
  // The cards are created and dropped together, so this one pointer stands for all of them.
  if (_main) {
    _main->setEvent(event);
    _meta->setEvent(event);
    _comments->apply(_commentsArgs());
    _attachments->apply(_eventAttachments(), pending, _isUploadingAttachment, _accessToken);
  } else {
    QPointer<EventDetailScreen> self(this);
    QPointer<DataProvider> dataRef(data);
    EventAvatarSources sources;
    sources.camper = [dataRef](qint64 id) { return dataRef ? dataRef->getCamper(id) : nullptr; };
    sources.images = _images.get();
    // Made before the main card, which takes the bar in. The pointer is kept so that reactions can
    // be updated without touching the card.
    _reactionsBar = new EventReactionsBar([self](const QString& key) {
      if (self) self->_reactions->tap(key);
    });
    _main = new EventDetailMainCard(
        event, sources,
        [self](qint64 id) {
          if (self && self->_services.openPersonDetail) self->_services.openPersonDetail(id);
        },
        _reactionsBar, _content);
    _meta = new EventDetailMetaCard(event, _content);
    _comments = new EventCommentsSection(_commentsArgs(), _content);
    _attachments = new EventAttachmentsSection(
        _eventAttachments(), pending, _isUploadingAttachment, _accessToken,
        [self] {
          if (self)
            self->_start(self->showAttachmentPickerSheet(), QStringLiteral("EventDetail.add"));
        },
        [self](const EventAttachment& attachment) {
          if (!self) return;
          AttachmentEditAction edit = [self](const EventAttachment& chosen) {
            if (self) {
              self->_start(self->editExistingImageAttachment(chosen),
                           QStringLiteral("EventDetail.editImage"));
            }
          };
          // The detail view gets the whole list together with the tapped attachment. The edit
          // callback leads back to this screen, which does the download and the upload.
          openAttachmentDetail(self->_eventAttachments(), self, attachment, 0, edit,
                               self->_accessToken);
        },
        nullptr, _content);
  }
  _reactionsBar->setReactions(_reactions->reactions(), _isLoadingReactions);
  // Arranged on first use and when the column count has changed; an ordinary update leaves the
  // cards where they stand.
  if (!_cardsHost || _arrangedTwoColumns != _twoColumns) _arrangeCards();
  _cardsHost->show();
}

void EventDetailScreen::_arrangeCards() {
  // The cards move into the new arrangement; only the frame around them is made again.
  const QList<QWidget*> cards = {_main, _meta, _comments, _attachments};
  // The cards must leave the old frame before it is retired, or they would be deleted along with
  // it.
  for (QWidget* card : cards) card->setParent(_content);
  retireDetailView(_cardsHost);
  _arrangedTwoColumns = _twoColumns;
  // Two columns put the event and its details on the left and comments above attachments on the
  // right; one column stacks the same cards in list order.
  if (_twoColumns) {
    auto* row = new QWidget;
    auto* columns = new QHBoxLayout(row);
    auto* left = new QVBoxLayout;
    left->addWidget(_main);
    left->addWidget(_meta);
    left->addStretch(1);
    auto* right = new QVBoxLayout;
    right->addWidget(_comments);
    right->addWidget(_attachments);
    right->addStretch(1);
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);
    _cardsHost = new AdaptivePage(row, AdaptivePage::kListWidth, _content);
  } else {
    _cardsHost = new QWidget(_content);
    auto* column = new QVBoxLayout(_cardsHost);
    column->setContentsMargins(0, 0, 0, 0);
    for (QWidget* card : cards) column->addWidget(card);
  }
  // Index 0 keeps the cards ahead of the closing stretch, whatever else the layout holds.
  _bodyLayout->insertWidget(0, _cardsHost);
  // Qt hides a widget when its parent is changed, so the moved cards have to be shown again.
  for (QWidget* card : cards) card->show();
}
