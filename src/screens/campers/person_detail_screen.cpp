/*
 * Shows one camper, found by id in DataProvider, with a profile card, a karma card and an event
 * history. Changes of data, settings, colours or language lead to _rebuild, which looks the camper
 * up again and replaces the profile card, while the karma card and the history stay and are only
 * updated. _arrange moves these parts between a column and a row as the window changes. The access
 * token arrives after the first frame, and an uploaded photo through a sync; the flag _uploading
 * swaps the card for a progress bar meanwhile.
 */
#include "screens/campers/person_detail_screen.h"

#include <QDesktopServices>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>

#include "config/media_request.h"
#include "config/outside_address.h"
#include "l10n/app_localizations.h"
#include "navigation/app_navigator.h"
#include "navigation/router.h"
#include "providers/auth/auth_provider.h"
#include "providers/diary/data_provider.h"
#include "providers/karma_provider.h"
#include "providers/settings_provider.h"
#include "providers/sync_provider.h"
#include "registry/app_provider_registry.h"
#include "screens/campers/add_edit_camper_screen.h"
#include "screens/diary/add_event_screen.h"
#include "services/api/api_service.h"
#include "services/auth/auth_service.h"
#include "utils/error_utils.h"
#include "utils/spawn.h"
#include "widgets/attachments/media_pickers.h"
#include "widgets/campers/person_detail_views.h"
#include "widgets/common/adaptive_breakpoints.h"
#include "widgets/common/adaptive_page.h"
#include "widgets/common/back_button.h"
#include "widgets/common/button_kind.h"
#include "widgets/common/collapsible_header_scaffold.h"
#include "widgets/common/icons.h"
#include "widgets/common/network_image_view.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/theme.h"
#include "widgets/diary/event_avatar.h"
#include "widgets/person/person_karma_card.h"

namespace {

// The camper's photo fitted inside a black area, zoomed by the wheel between half and four times;
// a ring while it loads, a white broken-image sign when it cannot be loaded.
class CamperPhotoView : public NetworkImageView {
 public:
  static constexpr double kMinZoom = 0.5;
  static constexpr double kMaxZoom = 4.0;

  explicit CamperPhotoView(QWidget* parent) : NetworkImageView(parent) {
    _ring = new ProgressRing(40, this);
    _ring->setColor(QColor(Qt::white));
    _ring->hide();
    // The ring follows changes of state only, so the view has to be built before setSource is
    // called, as fullScreenCamperPhoto does.
    connect(this, &NetworkImageView::stateChanged, this,
            [this](State state) { _ring->setVisible(state == State::Loading); });
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    NetworkImageView::resizeEvent(event);
    // The ring is in no layout, so it is centred by hand at each resize.
    _ring->move((width() - _ring->width()) / 2, (height() - _ring->height()) / 2);
  }
  void wheelEvent(QWheelEvent* event) override {
    // A step up and a step down cancel out, since 1.25 * 0.8 is 1. From 1.0, six steps up give
    // about 3.81 and the seventh, 4.77, is cut to 4.0; three steps down give 0.512 and the fourth,
    // 0.41, becomes 0.5.
    _zoom = std::clamp(_zoom * (event->angleDelta().y() > 0 ? 1.25 : 0.8), kMinZoom, kMaxZoom);
    update();
    // Accepting keeps the wheel from reaching a parent widget that would act on it too.
    event->accept();
  }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.fillRect(rect(), Qt::black);
    if (state() == State::Loaded && !image().isNull()) {
      QSizeF size = image().size();
      // Fits first, then zooms about the centre. A 1600x1200 photo in an 800x800 view becomes
      // 800x600; at zoom 2 it is 1600x1200 again with its corner at (-400, -200), and the painter
      // cuts off what lies outside the widget.
      size.scale(QSizeF(this->size()), Qt::KeepAspectRatio);
      size *= _zoom;
      const QRectF target(width() / 2.0 - size.width() / 2, height() / 2.0 - size.height() / 2,
                          size.width(), size.height());
      painter.drawImage(target, image());
    } else if (state() == State::Failed) {
      const QRectF icon(width() / 2.0 - 32, height() / 2.0 - 32, 64, 64);
      paintMaterialIcon(painter, QStringLiteral("broken_image"), icon, Qt::white);
    }
  }

 private:
  ProgressRing* _ring = nullptr;
  double _zoom = 1.0;
};

// The photo on a black page, fitted inside it, under a black header with the name.
QWidget* fullScreenCamperPhoto(const QString& path, const QString& name,
                               const std::optional<QString>& token) {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("FullScreenImageScreen"));
  page->setStyleSheet(
      QStringLiteral("QWidget#FullScreenImageScreen { background: black; }"
                     "QLabel { color: white; }"));
  page->setAttribute(Qt::WA_StyledBackground);
  auto* layout = new QVBoxLayout(page);
  auto* header = new QHBoxLayout;
  header->addWidget(new BackButton(page));
  auto* title = new QLabel(name, page);
  // The name is data: with the label's default format, a name that looks like markup would be
  // drawn as rich text.
  title->setTextFormat(Qt::PlainText);
  header->addWidget(title, 1);
  layout->addLayout(header);
  auto* image = new CamperPhotoView(page);
  const MediaRequest request = outside_address::camperPhoto.read(path, token);
  // The headers belong to this address and token, so both come from the same request.
  image->setSource(request.url, request.headers);
  layout->addWidget(image, 1);
  return page;
}

}  // namespace

PersonDetailScreen::Services PersonDetailScreen::Services::fromRegistry() {
  AppProviderRegistry* registry = AppProviderRegistry::instance();
  Services services;
  services.data = registry->read<DataProvider>();
  services.settings = registry->read<SettingsProvider>();
  services.karma = registry->read<KarmaProvider>();
  AuthProvider* signedIn = registry->read<AuthProvider>();
  // Asks at each call instead of keeping the answer, so a change of role counts from the next
  // _rebuild on.
  services.isAdmin = [signedIn] { return signedIn->isAdmin(); };
  ApiService* api = registry->read<ApiService>();
  services.uploadPhoto = [api](qint64 id, QString file) {
    return api->uploadCamperPhoto(id, std::move(file));
  };
  SyncProvider* sync = registry->read<SyncProvider>();
  services.sync = [sync](std::optional<int> year) { return sync->sync(false, year); };
  AuthService* auth = registry->read<AuthService>();
  services.accessToken = [auth] { return auth->getAccessToken(); };
  services.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
  services.editCamper = [](const Camper& camper) {
    spawn(openCamperForm(camper), QStringLiteral("PersonDetailScreen.edit"));
  };
  services.addEvent = [](const Camper& camper) {
    if (AppNavigator* navigator = appNavigatorKey()) {
      // The form gets its own copy of the camper, so later changes in DataProvider do not reach
      // into an open form.
      const QList<std::shared_ptr<Camper>> campers = {std::make_shared<Camper>(camper)};
      navigator->push(new AddEventScreen(AddEventScreen::Services::fromRegistry(), campers));
    }
  };
  services.openEvent = [](const Event& event) {
    pushTo(QStringLiteral("/home/events/") + QString::number(event.nId), event);
  };
  return services;
}

PersonDetailScreen::PersonDetailScreen(Services services, qint64 camperId, QWidget* parent)
    : QWidget(parent),
      _services(std::move(services)),
      _id(camperId),
      _images(std::make_unique<AvatarImages>()) {
  setObjectName(QStringLiteral("PersonDetailScreen"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  _scaffold = new CollapsibleHeaderScaffold(QString(), nullptr, this);
  outer->addWidget(_scaffold);
  _edit = new QToolButton;
  _edit->setObjectName(QStringLiteral("editCamper"));
  _edit->setAutoRaise(true);
  // Captures the button, not the screen, and is connected with the button as context, so the
  // connection ends together with what it draws on.
  const auto drawEdit = [edit = _edit] {
    edit->setIcon(makeMaterialIcon(
        u"edit", buttonContentColor(ButtonKind::icon, Theme::instance().colors())));
  };
  drawEdit();
  connect(&Theme::instance(), &Theme::changed, _edit, drawEdit);
  _scaffold->setActions({_edit});
  _addEvent = makeCampersFab(u"event_note", QString());
  _addEvent->setObjectName(QStringLiteral("addEventForCamper"));
  _scaffold->setFloatingActionButton(_addEvent);
  connect(_edit, &QToolButton::clicked, this, [this] {
    // Looked up at the click, so the form starts from the camper as it is now; if it has gone
    // meanwhile, nothing opens.
    if (auto camper = _services.data->getCamper(_id); camper && _services.editCamper)
      _services.editCamper(*camper);
  });
  connect(_addEvent, &QPushButton::clicked, this, [this] {
    if (auto camper = _services.data->getCamper(_id); camper && _services.addEvent)
      _services.addEvent(*camper);
  });

  auto* content = new QWidget;
  _body = new QVBoxLayout(content);
  _body->setContentsMargins(0, 0, 0, 0);
  _scaffold->setBody(content);

  const DataProvider* data = _services.data;
  const CamperLookup camper = [data](qint64 id) { return data->getCamper(id); };
  _notFound = new QLabel(content);
  _notFound->setAlignment(Qt::AlignCenter);
  _body->addWidget(_notFound, 1);
  // A lasting frame around the profile card: _rebuild exchanges the card inside it, while _arrange
  // moves the frame without knowing what it holds.
  _profileSlot = new QWidget(content);
  new QVBoxLayout(_profileSlot);
  _profileSlot->layout()->setContentsMargins(0, 0, 0, 0);
  _karmaCard =
      new PersonKarmaCard(_services.karma, _id, _services.settings->selectedYear(), content);
  _history = new PersonEventHistorySection(
      EventAvatarSources{camper, _images.get()},
      [this](const Event& event) {
        if (_services.openEvent) _services.openEvent(event);
      },
      content);
  // Has to come after the three slots are made, since it places them, and before _rebuild, since
  // _showSlots uses the _arrangement made here.
  _arrange();

  connect(_services.data, &ChangeNotifier::changed, this, [this] { _rebuild(); });
  connect(_services.settings, &ChangeNotifier::changed, this, [this] { _rebuild(); });
  // The profile and the history draw their icons and secondary texts in the scheme's colours.
  connect(&Theme::instance(), &Theme::changed, this, [this] { _rebuild(); });
  _retranslate();
  _rebuild();
  // The page appears without waiting for the token. Until _readToken has it, the profile card is
  // built with an empty one.
  QTimer::singleShot(0, this, [this] {
    if (_services.accessToken) spawn(_readToken(), QStringLiteral("PersonDetailScreen.token"));
  });
}

// Defined here because the unique_ptr in _images needs the complete AvatarImages type to delete
// it.
PersonDetailScreen::~PersonDetailScreen() = default;

QString PersonDetailScreen::notFoundText() const {
  // isVisibleTo asks whether the label would show if the screen did, so the answer is also right
  // before the window is on screen, where isVisible would be false.
  return _notFound->isVisibleTo(this) ? _notFound->text() : QString();
}

void PersonDetailScreen::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) {
    _retranslate();
    // _retranslate reaches only the title, the buttons and the label; the profile card is made
    // anew here, after the switch of language.
    _rebuild();
  }
  QWidget::changeEvent(event);
}

void PersonDetailScreen::_retranslate() {
  _scaffold->setTitle(tr2("Detail táborníka", "Camper detail"));
  _edit->setToolTip(tr2("Upravit táborníka", "Edit camper"));
  _edit->setAccessibleName(_edit->toolTip());
  const QString addEvent = tr2("Přidat událost", "Add event");
  _addEvent->setToolTip(addEvent);
  _addEvent->setAccessibleName(addEvent);
  _notFound->setText(tr2("Táborník nenalezen", "Camper not found"));
}

void PersonDetailScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  _arrange();
}

// Puts the three slots into the column, or into the row of the page frame, when the window's
// class asks for the other arrangement.
void PersonDetailScreen::_arrange() {
  const AdaptiveBreakpoints breakpoints = AdaptiveBreakpoints::of(this);
  const bool wide = breakpoints.isLandscape() && breakpoints.isTabletOrLarger();
  // Resizing calls this often, so it stops early unless the arrangement changes. _arranged lets
  // the first call through even when _wide already equals the answer; otherwise there would be no
  // _arrangement.
  if (_arranged && wide == _wide) return;
  _arranged = true;
  _wide = wide;
  QWidget* old = _arrangement;
  _arrangement = new QWidget(_body->parentWidget());
  auto* outer = new QVBoxLayout(_arrangement);
  outer->setContentsMargins(0, 0, 0, 0);
  // Wide means landscape and at least tablet size: profile and karma card on the left, history on
  // the right, in equal shares. A portrait tablet or a landscape phone gets the column.
  if (wide) {
    auto* row = new QWidget;
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    auto* left = new QWidget(row);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(_profileSlot);
    leftLayout->addWidget(_karmaCard);
    leftLayout->addStretch();
    rowLayout->addWidget(left, 1, Qt::AlignTop);
    rowLayout->addWidget(_history, 1, Qt::AlignTop);
    auto* page = new AdaptivePage(row, AdaptivePage::kListWidth, _arrangement);
    page->setPadding(QMargins());
    page->setSafeArea(false);
    outer->addWidget(page);
  } else {
    outer->addWidget(_profileSlot);
    outer->addWidget(_karmaCard);
    outer->addWidget(_history);
  }
  // Room below the last item, so the floating button covers none of it.
  outer->addSpacing(88);
  outer->addStretch();
  _body->addWidget(_arrangement);
  // Comes after the slots were added to the new layouts, which gives them a new parent. Deleting
  // the old arrangement while it still held them would delete them too.
  if (old) old->deleteLater();
  // Changing a widget's parent hides it, and the new arrangement has not been shown yet, so
  // visibility is settled again here.
  _showSlots(_services.data->getCamper(_id) != nullptr);
}

// Shows either the "not found" label or the whole page with its two buttons, never both.
void PersonDetailScreen::_showSlots(bool found) {
  _notFound->setVisible(!found);
  _edit->setVisible(found);
  _addEvent->setVisible(found);
  _arrangement->setVisible(found);
  _profileSlot->setVisible(found);
  _karmaCard->setVisible(found);
  _history->setVisible(found);
}

void PersonDetailScreen::_rebuild() {
  const std::shared_ptr<Camper> camper = _services.data->getCamper(_id);
  const std::optional<int> year = _services.settings->selectedYear();
  _showSlots(camper != nullptr);
  // Without a camper the old card stays in its hidden slot, and the karma card and history keep
  // their last values until a camper is found again.
  if (!camper) return;

  // Later: the camera badge that started an upload may still be handling its click.
  _profile = nullptr;
  // Direct children only: deeper widgets belong to these and go with them. The slot's layout is
  // not a widget, so it stays for the next card.
  for (QWidget* child : _profileSlot->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    _profileSlot->layout()->removeWidget(child);
    child->hide();
    child->setParent(nullptr);
    child->deleteLater();
  }
  if (_uploading) {
    auto* box = new QWidget(_profileSlot);
    box->setFixedHeight(120);
    auto* boxLayout = new QVBoxLayout(box);
    auto* progress = new QProgressBar(box);
    // An equal minimum and maximum of 0 makes the bar a busy indicator without a percentage.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedWidth(120);
    boxLayout->addWidget(progress, 0, Qt::AlignCenter);
    _profileSlot->layout()->addWidget(box);
  } else {
    PersonProfileCard::Callbacks callbacks;
    callbacks.onLink = _services.openUrl;
    // An absent or empty path leaves onPhotoTap unset, so there is no full-screen page for a
    // camper without a photo.
    if (camper->sProfileImage && !camper->sProfileImage->isEmpty()) {
      const QString path = *camper->sProfileImage;
      const QString name = camper->fullName();
      // Path and name are copied, as `camper` ends with this call. The token is read at the tap,
      // so it is the one held by then.
      callbacks.onPhotoTap = [this, path, name] {
        if (AppNavigator* navigator = appNavigatorKey())
          navigator->push(fullScreenCamperPhoto(path, name, _token));
      };
    }
    if (_services.isAdmin && _services.isAdmin()) {
      callbacks.onUpload = [this] {
        spawn(uploadPhoto(), QStringLiteral("PersonDetailScreen.upload"));
      };
    }
    _profile = new PersonProfileCard(*camper, _token, callbacks, _profileSlot);
    _profileSlot->layout()->addWidget(_profile);
  }
  // An empty year stands for all years here and in the query of events below.
  _karmaCard->setYear(year);
  _history->setEvents(_services.data->getEventsForPerson(_id, year));
}

QCoro::Task<void> PersonDetailScreen::_readToken() {
  // The screen may be closed during the wait; the QPointer is null then and the members must not
  // be touched.
  QPointer<PersonDetailScreen> self(this);
  const std::optional<QString> token = co_await _services.accessToken();
  if (!self || !token) co_return;
  _token = token;
  // Set before _rebuild, so the history's avatars and the new profile card both have the token
  // when they are drawn again.
  _images->setToken(token);
  _rebuild();
}

QCoro::Task<void> PersonDetailScreen::uploadPhoto() {
  QPointer<PersonDetailScreen> self(this);
  // Ends a call that comes while an upload is running, so two uploads do not share the flag.
  if (_uploading) co_return;
  std::optional<PickedMedia> picked;
  std::optional<QString> pickFailure;
  try {
    picked = co_await pickImageWithin(MediaSource::gallery, QSize(kPhotoMaxWidth, 0), kPhotoQuality,
                                      this, _services.picker);
  } catch (const std::exception& error) {
    // Only the text is kept here; it is shown further down, after the check that the screen still
    // exists.
    pickFailure = describeError(error);
  }
  if (!self) co_return;
  if (pickFailure) {
    showSnackBar(this, QStringLiteral("Nepodařilo se nahrát fotku: ") + *pickFailure,
                 SnackBarVariant::Error);
    co_return;
  }
  // Nothing picked and no failure: the page stays as it is, without a message.
  if (!picked) co_return;
  const QString file = picked->path;
  _uploading = true;
  _rebuild();
  // Copies held by the coroutine: the screen and its _services may be deleted while the upload is
  // under way.
  const auto upload = _services.uploadPhoto;
  const auto sync = _services.sync;
  const qint64 id = _id;
  std::optional<QString> failure;
  try {
    co_await upload(id, file);
    // The sync brings the new photo path into the data. It is skipped when the upload throws, and
    // also when the screen was closed, since the year is read from its services.
    if (self) {
      // The year shown here: a sync without one would put the all-years summary in its place.
      const std::optional<int> year = _services.settings->selectedYear();
      co_await sync(year);
    }
  } catch (const std::exception& error) {
    failure = describeError(error);
  }
  if (!self) co_return;
  if (failure) {
    showSnackBar(this, QStringLiteral("Nepodařilo se nahrát fotku: ") + *failure,
                 SnackBarVariant::Error);
  }
  // Reached after a success as well as a failure, so the bar gives way to the card in both cases.
  // The flag has to be cleared before _rebuild, which would otherwise draw the bar again.
  _uploading = false;
  _rebuild();
}
