#include "screens/campers/person_detail_screen.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/app_provider_registry.h"
#include "config/api_config.h"
#include "l10n/app_localizations.h"
#include "navigation/app_navigator.h"
#include "navigation/router.h"
#include "providers/auth/auth_provider.h"
#include "providers/diary/data_provider.h"
#include "providers/karma_provider.h"
#include "providers/settings_provider.h"
#include "providers/sync_provider.h"
#include "screens/campers/add_edit_camper_screen.h"
#include "screens/diary/add_event_screen.h"
#include "services/api/api_service.h"
#include "services/auth/auth_service.h"
#include "utils/error_utils.h"
#include "utils/spawn.h"
#include "widgets/campers/person_detail_views.h"
#include "widgets/common/back_button.h"
#include "widgets/common/icons.h"
#include "widgets/common/network_image_view.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/theme.h"
#include "widgets/diary/event_avatar.h"
#include "widgets/person/person_karma_card.h"

namespace {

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
  title->setTextFormat(Qt::PlainText);
  header->addWidget(title, 1);
  layout->addLayout(header);
  auto* image = new NetworkImageView(page);
  image->setFit(NetworkImageView::Fit::Contain);
  HttpHeaders headers;
  if (token) headers.append({"Authorization", "Bearer " + token->toUtf8()});
  image->setSource(QUrl(ApiConfig::mediaUrl(path)), headers);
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
  services.isAdmin = [signedIn] { return signedIn->isAdmin(); };
  ApiService* api = registry->read<ApiService>();
  services.uploadPhoto = [api](qint64 id, QString file) {
    return api->uploadCamperPhoto(id, std::move(file));
  };
  SyncProvider* sync = registry->read<SyncProvider>();
  services.sync = [sync](std::optional<int> year) { return sync->sync(false, year); };
  AuthService* auth = registry->read<AuthService>();
  services.accessToken = [auth] { return auth->getAccessToken(); };
  services.pickImage = []() -> QCoro::Task<std::optional<QString>> {
    const QString file = QFileDialog::getOpenFileName(
        nullptr, QString(), QString(), QStringLiteral("Images (*.png *.jpg *.jpeg *.webp)"));
    if (file.isEmpty()) co_return std::nullopt;
    co_return file;
  };
  services.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
  services.editCamper = [](const Camper& camper) {
    spawn(openCamperForm(camper), QStringLiteral("PersonDetailScreen.edit"));
  };
  services.addEvent = [](const Camper& camper) {
    if (AppNavigator* navigator = appNavigatorKey()) {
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
  auto* header = new QHBoxLayout;
  header->setContentsMargins(8, 8, 8, 8);
  header->addWidget(new BackButton(this));
  auto* title = new QLabel(tr2("Detail táborníka", "Camper detail"), this);
  title->setFont(Theme::font(TextStyle::TitleLarge));
  header->addWidget(title, 1);
  const QColor iconColor = Theme::instance().colors().onSurface;
  _edit = new QToolButton(this);
  _edit->setObjectName(QStringLiteral("editCamper"));
  _edit->setIcon(makeMaterialIcon(u"edit", iconColor));
  _edit->setToolTip(tr2("Upravit táborníka", "Edit camper"));
  _edit->setAccessibleName(_edit->toolTip());
  header->addWidget(_edit);
  _addEvent = new QToolButton(this);
  _addEvent->setObjectName(QStringLiteral("addEventForCamper"));
  _addEvent->setIcon(makeMaterialIcon(u"event_note", iconColor));
  _addEvent->setToolTip(tr2("Přidat událost", "Add event"));
  _addEvent->setAccessibleName(_addEvent->toolTip());
  header->addWidget(_addEvent);
  outer->addLayout(header);
  connect(_edit, &QToolButton::clicked, this, [this] {
    if (auto camper = _services.data->getCamper(_id); camper && _services.editCamper)
      _services.editCamper(*camper);
  });
  connect(_addEvent, &QToolButton::clicked, this, [this] {
    if (auto camper = _services.data->getCamper(_id); camper && _services.addEvent)
      _services.addEvent(*camper);
  });

  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* content = new QWidget(scroll);
  _body = new QVBoxLayout(content);
  scroll->setWidget(content);
  outer->addWidget(scroll, 1);

  const DataProvider* data = _services.data;
  const CamperLookup camper = [data](qint64 id) { return data->getCamper(id); };
  _notFound = new QLabel(tr2("Táborník nenalezen", "Camper not found"), content);
  _notFound->setAlignment(Qt::AlignCenter);
  _body->addWidget(_notFound);
  _profileSlot = new QWidget(content);
  new QVBoxLayout(_profileSlot);
  _profileSlot->layout()->setContentsMargins(0, 0, 0, 0);
  _body->addWidget(_profileSlot);
  _karmaCard =
      new PersonKarmaCard(_services.karma, _id, _services.settings->selectedYear(), content);
  _body->addWidget(_karmaCard);
  _history = new PersonEventHistorySection(
      EventAvatarSources{camper, _images.get()},
      [this](const Event& event) {
        if (_services.openEvent) _services.openEvent(event);
      },
      content);
  _body->addWidget(_history);
  _body->addStretch();

  connect(_services.data, &ChangeNotifier::changed, this, [this] { _rebuild(); });
  connect(_services.settings, &ChangeNotifier::changed, this, [this] { _rebuild(); });
  _rebuild();
  QTimer::singleShot(0, this, [this] {
    if (_services.accessToken) spawn(_readToken(), QStringLiteral("PersonDetailScreen.token"));
  });
}

PersonDetailScreen::~PersonDetailScreen() = default;

QString PersonDetailScreen::notFoundText() const {
  return _notFound->isVisibleTo(this) ? _notFound->text() : QString();
}

void PersonDetailScreen::_rebuild() {
  const std::shared_ptr<Camper> camper = _services.data->getCamper(_id);
  const std::optional<int> year = _services.settings->selectedYear();
  _notFound->setVisible(!camper);
  _edit->setVisible(camper != nullptr);
  _addEvent->setVisible(camper != nullptr);
  _profileSlot->setVisible(camper != nullptr);
  _karmaCard->setVisible(camper != nullptr);
  _history->setVisible(camper != nullptr);
  if (!camper) return;

  // Later: the camera badge that started an upload may still be handling its click.
  _profile = nullptr;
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
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedWidth(120);
    boxLayout->addWidget(progress, 0, Qt::AlignCenter);
    _profileSlot->layout()->addWidget(box);
  } else {
    PersonProfileCard::Callbacks callbacks;
    callbacks.onLink = _services.openUrl;
    if (camper->sProfileImage && !camper->sProfileImage->isEmpty()) {
      const QString path = *camper->sProfileImage;
      const QString name = camper->fullName();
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
  _karmaCard->setYear(year);
  _history->setEvents(_services.data->getEventsForPerson(_id, year));
}

QCoro::Task<void> PersonDetailScreen::_readToken() {
  QPointer<PersonDetailScreen> self(this);
  const std::optional<QString> token = co_await _services.accessToken();
  if (!self || !token) co_return;
  _token = token;
  _images->setToken(token);
  _rebuild();
}

QCoro::Task<void> PersonDetailScreen::uploadPhoto() {
  QPointer<PersonDetailScreen> self(this);
  if (!_services.pickImage || _uploading) co_return;
  const std::optional<QString> file = co_await _services.pickImage();
  if (!self || !file) co_return;
  _uploading = true;
  _rebuild();
  const auto upload = _services.uploadPhoto;
  const auto sync = _services.sync;
  const qint64 id = _id;
  std::optional<QString> failure;
  try {
    co_await upload(id, *file);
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
  _uploading = false;
  _rebuild();
}
