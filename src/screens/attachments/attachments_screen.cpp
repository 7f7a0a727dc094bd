/*
 * Shows the attachment gallery and runs its uploads as coroutines. The first show event starts the
 * token fetch and then load(), which sets the state fields; view() derives one of four states from
 * them and _rebuild() puts it on the screen, so a changed field needs a _rebuild() after it. The
 * upload flows settle a file and a target event, upload, then reload the list and poll for a
 * preview. Server and database access goes through the Services functions. The user can leave
 * while a task is suspended, so members are used after an await only once a QPointer to the screen
 * has been checked.
 */
#include "screens/attachments/attachments_screen.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "navigation/app_navigator.h"
#include "navigation/page_result.h"
#include "navigation/router.h"
#include "providers/diary/data_provider.h"
#include "registry/app_provider_registry.h"
#include "screens/attachments/attachment_detail_screen.h"
#include "services/attachments/attachment_names.h"
#include "services/attachments/attachments_service.h"
#include "services/auth/auth_service.h"
#include "services/storage/database_service.h"
#include "utils/holding_task.h"
#include "utils/spawn.h"
#include "widgets/attachments/attachment_event_pickers.h"
#include "widgets/attachments/attachment_upload_feedback.h"
#include "widgets/attachments/attachments_list_content.h"
#include "widgets/common/back_button.h"
#include "widgets/common/button_kind.h"
#include "widgets/common/icons.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/theme.h"
#include "widgets/common/video_upload_progress_dialog.h"

namespace {

// Canvas size handed to the drawing editor, for blank drawings and picked pictures alike.
const QSize kGalleryCanvas(2048, 2048);

// Pulling the list down runs the full load; the screen may have gone by the time the pull ends.
QCoro::Task<void> refreshGallery(QPointer<AttachmentsScreen> screen) {
  // load() makes its own check when it resumes, so nothing of the screen is touched here after the
  // await.
  if (screen) co_await screen->load();
}

// Builds the icon-over-text column shared by the error and empty views. The caller receives the
// label through `message` and fills it itself. Only the upper stretch is added here: the caller
// appends its own widgets and then the lower stretch that centres the column. The view has no
// parent until it is added to the stack.
QWidget* galleryStateView(const QString& icon, QLabel** message) {
  auto* view = new QWidget;
  auto* layout = new QVBoxLayout(view);
  layout->addStretch(1);
  auto* glyph = new QLabel;
  const auto drawGlyph = [glyph, icon] {
    glyph->setPixmap(materialIconPixmap(icon, 64, Theme::instance().colors().onSurfaceVariant));
  };
  drawGlyph();
  // The glyph is the context object, so the connection ends with it and the lambda cannot draw on
  // a deleted label.
  QObject::connect(&Theme::instance(), &Theme::changed, glyph, drawGlyph);
  glyph->setAlignment(Qt::AlignCenter);
  layout->addWidget(glyph);
  auto* label = new QLabel;
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  label->setTextFormat(Qt::PlainText);
  layout->addWidget(label);
  *message = label;
  return view;
}

}  // namespace

// Binds the functions to one AttachmentsService that the closures share through a shared_ptr. The
// three arguments stay raw pointers, and userName uses `auth` directly, so they have to outlive
// the returned Services.
AttachmentsScreen::Services AttachmentsScreen::Services::overServer(ApiService* api,
                                                                    DatabaseService* database,
                                                                    AuthService* auth) {
  auto service = std::make_shared<AttachmentsService>(api, database, auth);
  Services s;
  s.fetchAndCache = [service] {
    // The shared_ptr goes along with the task, so the service can outlive the screen that owns
    // this closure while a request is still running.
    return whileHolding(service, service->fetchAndCacheAttachments());
  };
  s.fetch = [service] { return whileHolding(service, service->fetchAttachments()); };
  // This one returns a finished list and not a task, so nothing has to be held beyond the call.
  s.cached = [service] { return service->getCachedAttachments(); };
  s.accessToken = [service] { return whileHolding(service, service->getAccessToken()); };
  s.userName = [auth] { return auth->getUserName(); };
  s.upload = [service](qint64 id, QString path, QString name) {
    return whileHolding(service, service->uploadAttachment(id, std::move(path), std::move(name)));
  };
  s.uploadVideo = [service](qint64 id, QString path, QString name,
                            ApiService::UploadProgress progress) {
    return whileHolding(
        service, service->uploadVideo(id, std::move(path), std::move(name), std::move(progress)));
  };
  return s;
}

// Throws without a registry, so a caller has to test AppProviderRegistry::instance() first, as the
// route does. It adds the event list and the navigation to what overServer binds.
AttachmentsScreen::Services AttachmentsScreen::Services::fromRegistry() {
  AppProviderRegistry* registry = AppProviderRegistry::instance();
  if (!registry) throw std::logic_error("AttachmentsScreen: no registry");
  // The closure below can be called after the provider has gone; it then returns an empty list.
  QPointer<DataProvider> data(registry->read<DataProvider>());
  Services s = overServer(registry->read<ApiService>(), registry->read<DatabaseService>(),
                          registry->read<AuthService>());
  s.events = [data] {
    QList<Event> events;
    if (!data) return events;
    for (const auto& event : data->events()) {
      // Null entries are skipped and the others copied, so the list does not depend on the
      // provider's objects afterwards.
      if (event) events << *event;
    }
    return events;
  };
  s.openEvent = [](qint64 id, std::optional<Event> stored) {
    std::any extra;
    // A locally stored event travels along as the route's extra. Otherwise the extra stays empty
    // and only the path names the event, for example /home/events/42 for id 42.
    if (stored) extra = *stored;
    pushTo(QStringLiteral("/home/events/") + QString::number(id), extra);
  };
  return s;
}

// Creates the views of all four states once; later changes only switch between them. Translated
// texts are kept as setters in _texts, which run at the end of the constructor and again on a
// language change, so a new label needs its setter in that list and not a single setText call.
AttachmentsScreen::AttachmentsScreen(Services services, QWidget* parent)
    : QWidget(parent), _services(std::move(services)) {
  setObjectName(QStringLiteral("AttachmentsScreen"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  _title = new QLabel(this);
  auto* header = makePageHeader(this, _title);
  layout->addLayout(header);

  _states = new QStackedWidget(this);
  layout->addWidget(_states, 1);
  _loadingView = new QWidget;
  auto* loadingLayout = new QVBoxLayout(_loadingView);
  loadingLayout->addWidget(new ProgressRing, 0, Qt::AlignCenter);
  _states->addWidget(_loadingView);

  _errorView = galleryStateView(QStringLiteral("cloud_off"), &_errorMessage);
  _errorView->setObjectName(QStringLiteral("AttachmentsErrorView"));
  auto* hint = new QLabel;
  _texts << [hint] {
    hint->setText(tr2("Zkontrolujte připojení k internetu a zkuste to znovu.",
                      "Check your internet connection and try again."));
  };
  hint->setAlignment(Qt::AlignCenter);
  hint->setWordWrap(true);
  // The cast is valid because galleryStateView gives its view a QVBoxLayout; changing the layout
  // there means changing it here and for the empty view.
  auto* errorLayout = static_cast<QVBoxLayout*>(_errorView->layout());
  errorLayout->addWidget(hint);
  auto* retry = new QPushButton;
  const auto drawRetry = [retry] {
    retry->setIcon(makeMaterialIcon(
        u"refresh", buttonContentColor(ButtonKind::filled, Theme::instance().colors())));
  };
  drawRetry();
  connect(&Theme::instance(), &Theme::changed, retry, drawRetry);
  _texts << [retry] { retry->setText(tr2("Zkusit znovu", "Try again")); };
  retry->setObjectName(QStringLiteral("retryButton"));
  connect(retry, &QPushButton::clicked, this,
          [this] { _start(load(), QStringLiteral("AttachmentsScreen.retry")); });
  errorLayout->addWidget(retry, 0, Qt::AlignCenter);
  errorLayout->addStretch(1);
  _states->addWidget(_errorView);

  QLabel* emptyText = nullptr;
  _emptyView = galleryStateView(QStringLiteral("attach_file"), &emptyText);
  _texts << [emptyText] { emptyText->setText(tr2("Žádné přílohy", "No attachments")); };
  static_cast<QVBoxLayout*>(_emptyView->layout())->addStretch(1);
  _emptyView->setObjectName(QStringLiteral("AttachmentsEmptyView"));
  _states->addWidget(_emptyView);

  _listPage = new QWidget;
  auto* listLayout = new QVBoxLayout(_listPage);
  listLayout->setContentsMargins(0, 0, 0, 0);
  _banner = new QWidget;
  _banner->setObjectName(QStringLiteral("AttachmentsOfflineBanner"));
  auto* bannerRow = new QHBoxLayout(_banner);
  auto* bannerIcon = new QLabel;
  bannerIcon->setPixmap(materialIconPixmap(u"cloud_off", 24, Theme::instance().colors().orange700));
  bannerRow->addWidget(bannerIcon);
  auto* bannerText = new QLabel;
  _texts << [bannerText] {
    bannerText->setText(
        tr2("Jste offline. Zobrazena jsou uložená data.", "You are offline. Saved data is shown."));
  };
  bannerText->setWordWrap(true);
  bannerRow->addWidget(bannerText, 1);
  auto* bannerRetry = new QPushButton;
  _texts << [bannerRetry] { bannerRetry->setText(tr2("Zkusit znovu", "Try again")); };
  bannerRetry->setProperty("variant", QStringLiteral("text"));
  connect(bannerRetry, &QPushButton::clicked, this,
          [this] { _start(load(), QStringLiteral("AttachmentsScreen.bannerRetry")); });
  bannerRow->addWidget(bannerRetry);
  listLayout->addWidget(_banner);
  QPointer<AttachmentsScreen> self(this);
  AttachmentCardActions actions;
  // The callbacks are handed to the list content, so they check a QPointer instead of relying on a
  // captured this.
  actions.openAttachment = [self](const Attachment& attachment) {
    if (self) self->openAttachment(attachment);
  };
  actions.openEvent = [self](const AttachmentEvent& event) {
    if (self) self->openLinkedEvent(event.nId);
  };
  _content = new AttachmentsListContent(actions);
  _content->setOnRefresh([self] { return refreshGallery(self); });
  listLayout->addWidget(_content, 1);
  _states->addWidget(_listPage);

  // A child of the screen but in no layout: resizeEvent places it by hand, and it has to be raised
  // to stay above the stack.
  _fab = new QToolButton(this);
  _fab->setObjectName(QStringLiteral("uploadAttachmentFab"));
  _fab->setIconSize(QSize(24, 24));
  _fab->setFixedSize(56, 56);
  setButtonKind(_fab, ButtonKind::fab);
  // It floats over the page's lower corner.
  _fab->setProperty("overlay", true);
  _texts << [fab = _fab] {
    fab->setToolTip(tr2("Nahrát přílohu", "Upload attachment"));
    fab->setAccessibleName(fab->toolTip());
  };
  connect(_fab, &QToolButton::clicked, this, [this] { openUploadSheet(); });
  // The upload icon is drawn in a theme colour, and _rebuild() draws it again.
  connect(&Theme::instance(), &Theme::changed, this, [this] { _rebuild(); });
  // Has to follow the last addition to _texts, or the labels added later would start out empty.
  for (const std::function<void()>& text : _texts) text();
  _rebuild();
}

AttachmentsScreen::~AttachmentsScreen() = default;

// Hands the task to spawn and returns at once. Nobody awaits the result, which is why the tasks
// started here guard themselves against the end of the screen. `context` names the task for spawn.
void AttachmentsScreen::_start(QCoro::Task<void>&& task, const QString& context) {
  spawn(std::move(task), context, ErrorKind::caught);
}

void AttachmentsScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A widget gets a show event each time it appears again; the flag keeps that from repeating the
  // first load.
  if (_started) return;
  _started = true;
  // After the first paint: nothing of the load stands before the page is shown.
  QPointer<AttachmentsScreen> self(this);
  QTimer::singleShot(0, this, [self] {
    if (self) self->_start(self->start(), QStringLiteral("AttachmentsScreen.start"));
  });
}

QCoro::Task<void> AttachmentsScreen::start() {
  QPointer<AttachmentsScreen> self(this);
  // Set here as well, so that calling start() before the screen is shown does not lead to a second
  // start from showEvent.
  _started = true;
  if (_services.accessToken) {
    const std::optional<QString> token = co_await _services.accessToken();
    if (!isMounted(self)) co_return;
    _token = token;
    // The list content receives the token before load() runs, so it already has it when the
    // attachments arrive.
    _content->setToken(token);
    _rebuild();
  }
  auto pending = load();
  co_await std::move(pending);
}

// Loads from the server and falls back to the stored copy. A fetched list counts as success even
// when empty and gives the list or the empty view. After a failed fetch, three stored attachments
// give the list with the offline banner, while none give the error view. The flags are reset
// first, so the spinner replaces an earlier error or banner.
QCoro::Task<void> AttachmentsScreen::load() {
  QPointer<AttachmentsScreen> self(this);
  _isLoading = true;
  _error.reset();
  _isOffline = false;
  _rebuild();
  bool fetched = false;
  QList<Attachment> list;
  try {
    auto pending = _services.fetchAndCache();
    list = co_await std::move(pending);
    fetched = true;
  } catch (const std::exception&) {
    fetched = false;
  }
  // Stands before both outcomes, since a failure can also arrive after the screen has gone.
  if (!isMounted(self)) co_return;
  if (fetched) {
    _attachments = list;
    _isLoading = false;
    _rebuild();
    co_return;
  }
  QList<Attachment> cached;
  try {
    cached = _services.cached ? _services.cached() : QList<Attachment>();
  } catch (const std::exception&) {
    // A store that cannot be read counts as an empty one, so the user gets the error view with its
    // retry button.
    cached.clear();
  }
  if (!cached.isEmpty()) {
    _attachments = cached;
    _isOffline = true;
  } else {
    _error = tr2("Nepodařilo se načíst přílohy", "Could not load attachments");
  }
  _isLoading = false;
  _rebuild();
}

// Swaps in a fresh list without the loading state, so the gallery stays visible while the preview
// poll runs. It leaves _error and _isOffline alone. A failing fetch throws to the awaiting poll
// before anything is assigned, so the old list remains.
QCoro::Task<void> AttachmentsScreen::_quietReload() {
  QPointer<AttachmentsScreen> self(this);
  auto pending = _services.fetch();
  const QList<Attachment> list = co_await std::move(pending);
  if (!isMounted(self)) co_return;
  _attachments = list;
  _rebuild();
}

// The order of the tests matters: loading hides everything else, and an error hides rows left from
// an earlier load. With five rows present, a reload shows the spinner until it ends, and a reload
// that fails with nothing stored shows the error and not the five rows.
AttachmentsScreen::View AttachmentsScreen::view() const {
  if (_isLoading) return View::loading;
  if (_error) return View::error;
  if (_attachments.isEmpty()) return View::empty;
  return View::list;
}

QString AttachmentsScreen::title() const {
  return _isOffline ? tr2("Přílohy (offline)", "Attachments (offline)")
                    : tr2("Přílohy", "Attachments");
}

// Carries the state fields over to the widgets. It changes none of the fields, so it can be called
// repeatedly, also for a mere theme or language change.
void AttachmentsScreen::_rebuild() {
  _title->setText(title());
  switch (view()) {
    case View::loading:
      _states->setCurrentWidget(_loadingView);
      break;
    case View::error:
      // view() returns error only while _error is set, so the dereference is valid.
      _errorMessage->setText(*_error);
      _states->setCurrentWidget(_errorView);
      break;
    case View::empty:
      _states->setCurrentWidget(_emptyView);
      break;
    case View::list:
      _banner->setVisible(_isOffline);
      _content->setAttachments(_attachments);
      _states->setCurrentWidget(_listPage);
      break;
  }
  // Offline hides the button altogether, while a running picture upload leaves it visible but
  // disabled, with an hourglass. Video uploads do not set _isUploading; they show their progress
  // in a dialog.
  _fab->setVisible(!_isOffline);
  _fab->setEnabled(!_isUploading);
  const QColor icon = buttonContentColor(ButtonKind::fab, Theme::instance().colors());
  _fab->setIcon(makeMaterialIcon(_isUploading ? u"hourglass_empty" : u"add_photo_alternate", icon));
  _fab->raise();
}

void AttachmentsScreen::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) {
    // The title is not among these setters because it depends on _isOffline; the _rebuild() that
    // follows renews it.
    for (const std::function<void()>& text : _texts) text();
    _rebuild();
  }
  QWidget::changeEvent(event);
}

void AttachmentsScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Keeps 16 pixels to the right and bottom edges. On a page of 400 by 800 the 56 pixel button
  // lands at x = 400 - 56 - 16 = 328 and y = 800 - 56 - 16 = 728.
  _fab->move(width() - _fab->width() - 16, height() - _fab->height() - 16);
  _fab->raise();
}

// ---- Opening ----

void AttachmentsScreen::openAttachment(const Attachment& attachment) {
  // The position is looked up by id: with ids 7, 9 and 12 in the list, attachment 9 gives index 1.
  // Without a match it stays 0, the first page.
  int index = 0;
  for (int i = 0; i < _attachments.size(); ++i) {
    if (_attachments.at(i).nId == attachment.nId) {
      index = i;
      break;
    }
  }
  QList<EventAttachment> pages;
  for (const Attachment& a : _attachments) pages << a.toEventAttachment();
  // All loaded attachments become pages, so the user can leaf through the whole gallery. The empty
  // edit action leaves the detail page without its edit button.
  openAttachmentDetail(pages, this, attachment.toEventAttachment(), index, {}, _token);
}

// Passes on the locally stored event when its id is found and nullopt otherwise; the event is
// opened in both cases, provided that openEvent is set.
void AttachmentsScreen::openLinkedEvent(qint64 eventId) {
  std::optional<Event> stored;
  if (_services.events) {
    for (const Event& event : _services.events()) {
      if (event.nId == eventId) {
        stored = event;
        break;
      }
    }
  }
  if (_services.openEvent) _services.openEvent(eventId, stored);
}

// ---- Uploads ----

void AttachmentsScreen::openUploadSheet() {
  // Each choice in the sheet starts a task of its own through _start, so the upload flow is not
  // awaited by the sheet's task.
  QPointer<AttachmentsScreen> self(this);
  AttachmentSourceActions actions;
  actions.cameraAvailable = _services.cameraAvailable;
  actions.onDraw = [self] {
    if (self) self->_start(self->createAndUploadDrawing(), QStringLiteral("Attachments.draw"));
  };
  actions.onImage = [self](MediaSource source) {
    if (self) self->_start(self->pickAndUploadImage(source), QStringLiteral("Attachments.image"));
  };
  actions.onVideo = [self](MediaSource source) {
    if (self) self->_start(self->pickAndUploadVideo(source), QStringLiteral("Attachments.video"));
  };
  _start(showAttachmentSourcePickerSheet(this, actions), QStringLiteral("Attachments.sheet"));
}

// Gives the id of the event that receives the upload. It is nullopt both when no event is stored,
// which a snack bar reports, and when the dialog yields no choice; the upload flows then stop
// without a further message.
QCoro::Task<std::optional<qint64>> AttachmentsScreen::_pickTargetEvent() {
  const QList<Event> events = _services.events ? _services.events() : QList<Event>();
  if (events.isEmpty()) {
    showSnackBar(this, tr2("Nejsou k dispozici žádné události", "No events are available"));
    co_return std::nullopt;
  }
  auto pending = showAttachmentEventPickerDialog(this, events);
  const std::optional<qint64> chosen = co_await std::move(pending);
  co_return chosen;
}

// Builds the upload name from the path, the user, the source and the prefix. Without a userName
// function or a known name, the user part is "user". The arguments are taken by value, so they
// live in the coroutine across the await, and no member is read after it; checking the screen is
// left to the callers.
QCoro::Task<QString> AttachmentsScreen::_pickedName(QString path, MediaSource source,
                                                    QString prefix) {
  std::optional<QString> user;
  if (_services.userName) {
    auto pending = _services.userName();
    user = co_await std::move(pending);
  }
  co_return buildEventAttachmentFileName(
      path, user.value_or(QStringLiteral("user")),
      source == MediaSource::camera ? AttachmentSource::camera : AttachmentSource::gallery, prefix);
}

// Opens the drawing editor on the application's navigator and waits for its result. A missing
// navigator and an editor closed without a result both give nullopt, which the callers treat as a
// cancelled edit. A new drawing passes neither path nor name.
QCoro::Task<std::optional<DrawingEditorResult>> AttachmentsScreen::_openEditor(
    std::optional<QString> path, std::optional<QString> name) {
  AppNavigator* navigator = appNavigatorKey();
  if (!navigator) co_return std::nullopt;
  auto* editor = new DrawingEditorScreen(path, name, kGalleryCanvas);
  auto pending = pushForResult<DrawingEditorResult>(navigator, editor);
  const std::optional<DrawingEditorResult> result = co_await std::move(pending);
  co_return result;
}

// Asks for the picture, the event and then the edit choice; giving up at any of these ends the
// flow before anything is sent. An edited picture leads to two uploads, first the original and
// then the edited file.
QCoro::Task<void> AttachmentsScreen::pickAndUploadImage(MediaSource source) {
  QPointer<AttachmentsScreen> self(this);
  auto pending1 = pickAttachmentImage(source, this, _services.picker);
  const std::optional<PickedMedia> picked = co_await std::move(pending1);
  if (!picked || !isMounted(self)) co_return;
  auto pending2 = _pickTargetEvent();
  const std::optional<qint64> eventId = co_await std::move(pending2);
  if (!eventId || !isMounted(self)) co_return;
  auto pending3 = _pickedName(picked->path, source, QStringLiteral("foto"));
  const QString name = co_await std::move(pending3);
  if (!isMounted(self)) co_return;
  const std::optional<ImageAttachmentEditChoice> choice =
      co_await showImageAttachmentEditChoiceSheet(this);
  if (!choice || !isMounted(self)) co_return;
  if (*choice == ImageAttachmentEditChoice::sendOriginal) {
    auto pending4 = _uploadImage(*eventId, name, picked->path);
    co_await std::move(pending4);
    co_return;
  }
  const std::optional<QString> editorImage = picked->path;
  // This is only the name the editor starts with; the upload below uses the name that the editor
  // returns.
  const std::optional<QString> editorName = buildEditedAttachmentFileName(name);
  auto pending5 = _openEditor(editorImage, editorName);
  const std::optional<DrawingEditorResult> edited = co_await std::move(pending5);
  // Leaving the editor sends nothing, not even the original, which is why the original is uploaded
  // only after this point.
  if (!edited || !isMounted(self)) co_return;
  auto pending6 = _uploadImage(*eventId, name, picked->path);
  co_await std::move(pending6);
  if (!isMounted(self)) co_return;
  // _uploadImage reports a failed upload itself and returns normally, so the edited file is still
  // sent when the original was not accepted.
  auto pending7 = _uploadImage(*eventId, edited->fileName, edited->path);
  co_await std::move(pending7);
}

// Asks for the event before opening the editor, so cancelling that choice cannot cost the user a
// finished drawing. The editor supplies both the file and its name, so _pickedName is not needed.
QCoro::Task<void> AttachmentsScreen::createAndUploadDrawing() {
  QPointer<AttachmentsScreen> self(this);
  auto pending1 = _pickTargetEvent();
  const std::optional<qint64> eventId = co_await std::move(pending1);
  if (!eventId || !isMounted(self)) co_return;
  const std::optional<QString> none;
  auto pending2 = _openEditor(none, none);
  const std::optional<DrawingEditorResult> drawn = co_await std::move(pending2);
  if (!drawn || !isMounted(self)) co_return;
  auto pending3 = _uploadImage(*eventId, drawn->fileName, drawn->path);
  co_await std::move(pending3);
}

// Follows the order of the picture flow but has no edit step, so there is one upload at most.
QCoro::Task<void> AttachmentsScreen::pickAndUploadVideo(MediaSource source) {
  QPointer<AttachmentsScreen> self(this);
  auto pending1 = pickAttachmentVideo(source, this, _services.picker);
  const std::optional<PickedMedia> picked = co_await std::move(pending1);
  if (!picked || !isMounted(self)) co_return;
  auto pending2 = _pickTargetEvent();
  const std::optional<qint64> eventId = co_await std::move(pending2);
  if (!eventId || !isMounted(self)) co_return;
  auto pending3 = _pickedName(picked->path, source, QStringLiteral("video"));
  const QString name = co_await std::move(pending3);
  if (!isMounted(self)) co_return;
  auto pending4 = _uploadVideo(*eventId, name, picked->path);
  co_await std::move(pending4);
}

// Uploads one picture and blocks the upload button meanwhile. A std::exception from the upload
// ends here as a snack bar and is not passed on, so a caller cannot tell success from failure.
QCoro::Task<void> AttachmentsScreen::_uploadImage(qint64 eventId, QString fileName, QString path) {
  QPointer<AttachmentsScreen> self(this);
  if (isMounted(self)) {
    _isUploading = true;
    _rebuild();
  }
  QString failure;
  bool uploaded = false;
  try {
    auto pending = _services.upload(eventId, path, fileName);
    co_await std::move(pending);
    uploaded = true;
  } catch (const std::exception&) {
    // current_exception() gives the failure only inside the handler, so the text is made here and
    // shown further down.
    failure = attachmentErrorText(std::current_exception());
  }
  // Reset before the outcome is handled, so the button is enabled again after a failure as well as
  // a success.
  if (isMounted(self)) {
    _isUploading = false;
    _rebuild();
  }
  if (!isMounted(self)) co_return;
  if (!uploaded) {
    showAttachmentUploadErrorSnackBar(this, failure, false);
    co_return;
  }
  auto pending2 = _afterUpload(fileName, false);
  co_await std::move(pending2);
}

// Works like _uploadImage, with a progress dialog in place of the blocked button.
QCoro::Task<void> AttachmentsScreen::_uploadVideo(qint64 eventId, QString fileName, QString path) {
  QPointer<AttachmentsScreen> self(this);
  // The coroutine owns the progress value until it ends; the dialog call and the upload callback
  // get a QPointer to it.
  auto progress = std::make_unique<UploadProgressValue>();
  QPointer<UploadProgressValue> value(progress.get());
  QPointer<VideoUploadProgressDialog> dialog = showAttachmentVideoUploadProgress(this, value);
  ApiService::UploadProgress onProgress = [value](double fraction) {
    // A late progress report finds the pointer null once the coroutine has ended, and does
    // nothing.
    if (value) value->setValue(fraction);
  };
  QString failure;
  bool uploaded = false;
  try {
    auto pending = _services.uploadVideo(eventId, path, fileName, onProgress);
    co_await std::move(pending);
    uploaded = true;
  } catch (const std::exception&) {
    failure = attachmentErrorText(std::current_exception());
  }
  // The dialog belongs to the window: it closes even when the screen has gone meanwhile.
  if (dialog && !dialog->isFinished()) dialog->finish(std::nullopt);
  if (!isMounted(self)) co_return;
  if (!uploaded) {
    showAttachmentUploadErrorSnackBar(this, failure, true);
    co_return;
  }
  auto pending2 = _afterUpload(fileName, true);
  co_await std::move(pending2);
}

// Leaves the steps after an upload to handleSuccessfulAttachmentUpload and gives it two callbacks:
// a full reload, and the start of the preview poll. The poll looks for the file name in
// _attachments, so it finds the new attachment only once a reload has brought it in.
QCoro::Task<void> AttachmentsScreen::_afterUpload(QString fileName, bool isVideo) {
  QPointer<AttachmentsScreen> self(this);
  std::function<QCoro::Task<void>()> reload = [self]() -> QCoro::Task<void> {
    if (self) co_await self->load();
  };
  std::function<void(QString)> after = [self](QString name) {
    if (isMounted(self)) self->_startPreviewPoll(name);
  };
  auto pending = handleSuccessfulAttachmentUpload(this, fileName, isVideo, reload, after);
  co_await std::move(pending);
}

// Compares the whole name, case included. If several attachments share it, the first in list order
// is returned.
std::optional<Attachment> AttachmentsScreen::_findByName(const QString& fileName) const {
  for (const Attachment& a : _attachments) {
    if (a.sName == fileName) return a;
  }
  return std::nullopt;
}

// Describes the poll as a set of callbacks. They keep the file name and not the attachment,
// because _quietReload() replaces the list between the rounds and the preview URLs have to be read
// from the newest row.
void AttachmentsScreen::_startPreviewPoll(const QString& fileName) {
  QPointer<AttachmentsScreen> self(this);
  AttachmentPreviewPoll poll;
  poll.evict = [self, fileName]() -> QCoro::Task<void> {
    if (!self) co_return;
    const std::optional<Attachment> found = self->_findByName(fileName);
    if (!found) co_return;
    const QStringList urls = buildAttachmentCacheUrls(*found);
    // An eviction function from the services takes precedence over the shared one.
    if (self->_services.evict) {
      auto pending = self->_services.evict(urls);
      co_await std::move(pending);
    } else {
      auto pending = evictAttachmentCacheUrls(urls);
      co_await std::move(pending);
    }
  };
  poll.hasPreview = [self, fileName] {
    if (!self) return false;
    const std::optional<Attachment> found = self->_findByName(fileName);
    // One of the three sizes is enough. A screen that has gone or a name not in the list counts as
    // no preview.
    return found && (found->sUrlMedium || found->sUrlSmall || found->sUrlMini);
  };
  poll.isMounted = [self] { return isMounted(self); };
  poll.reload = [self]() -> QCoro::Task<void> {
    if (self) co_await self->_quietReload();
  };
  poll.wait = _services.wait;
  // Runs as a separate task, so the upload flow does not wait for the preview.
  _start(pollAttachmentPreviewRefresh(poll), QStringLiteral("Attachments.previewPoll"));
}
