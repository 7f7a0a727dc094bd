/*
 * Builds the page of all campers: a title header, the list below it and a floating add button laid
 * over both. The constructor creates the widgets, subscribes to the data holder and fills the list
 * once, and later each change signal runs the same refill. The access token is fetched separately
 * after construction and put into the image store that the list shares, so the list can stand
 * before the token is known. Taps and the add button leave through the callbacks in Services.
 */
#include "screens/campers/persons_list_screen.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "navigation/router.h"
#include "providers/diary/data_provider.h"
#include "registry/app_provider_registry.h"
#include "screens/campers/add_edit_camper_screen.h"
#include "services/auth/auth_service.h"
#include "utils/spawn.h"
#include "widgets/campers/person_detail_views.h"
#include "widgets/campers/persons_list_content.h"
#include "widgets/common/back_button.h"
#include "widgets/common/icons.h"
#include "widgets/common/theme.h"
#include "widgets/diary/event_avatar.h"

PersonsListScreen::Services PersonsListScreen::Services::fromRegistry() {
  AppProviderRegistry* registry = AppProviderRegistry::instance();
  Services services;
  services.data = registry->read<DataProvider>();
  AuthService* auth = registry->read<AuthService>();
  // The lambda keeps the bare pointer, so the auth service has to outlive every copy of these
  // Services.
  services.accessToken = [auth] { return auth->getAccessToken(); };
  services.openPerson = [](qint64 id) {
    pushTo(QStringLiteral("/home/persons/") + QString::number(id));
  };
  services.addCamper = [] {
    spawn(openCamperForm(std::nullopt), QStringLiteral("PersonsListScreen.add"));
  };
  return services;
}

PersonsListScreen::PersonsListScreen(Services services, QWidget* parent)
    : QWidget(parent), _services(std::move(services)), _images(std::make_unique<AvatarImages>()) {
  setObjectName(QStringLiteral("PersonsListScreen"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  _title = new QLabel(this);
  auto* header = makePageHeader(this, _title);
  layout->addLayout(header);
  // The content borrows the image store. The screen's members are destroyed before its child
  // widgets, so the content's destructor must not touch the store.
  _content = new PersonsListContent(
      _images.get(),
      [this](const Camper& camper) {
        if (_services.openPerson) _services.openPerson(camper.nId);
      },
      this);
  layout->addWidget(_content, 1);

  // The button is in no layout: resizeEvent places it.
  _add = makeCampersFab(u"person_add", QString(), this);
  _add->setObjectName(QStringLiteral("addCamperFab"));
  connect(_add, &QPushButton::clicked, this, [this] {
    if (_services.addCamper) _services.addCamper();
  });
  _add->raise();
  _retranslate();

  connect(_services.data, &ChangeNotifier::changed, this, [this] { _reload(); });
  _reload();
  // The zero timer starts the token read once control is back in the event loop. With this screen
  // as its context, it is dropped if the screen is deleted first.
  QTimer::singleShot(0, this, [this] {
    if (_services.accessToken) spawn(_readToken(), QStringLiteral("PersonsListScreen.token"));
  });
}

PersonsListScreen::~PersonsListScreen() = default;

void PersonsListScreen::_reload() {
  _content->setData(_services.data->campers(), _services.data->groups(), _services.data->summary());
}

QCoro::Task<void> PersonsListScreen::_readToken() {
  QPointer<PersonsListScreen> self(this);
  const std::optional<QString> token = co_await _services.accessToken();
  // The screen may have been closed during the wait, so no member is touched before this check.
  if (!self || !token) co_return;
  _images->setToken(token);
  _content->update();
}

void PersonsListScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Keeps 16 px to the right and bottom edges: a 56 by 56 button in a 400 by 800 screen lands at
  // 328, 728.
  _add->move(width() - _add->width() - 16, height() - _add->height() - 16);
  _add->raise();
}

void PersonsListScreen::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) _retranslate();
  QWidget::changeEvent(event);
}

void PersonsListScreen::_retranslate() {
  _title->setText(tr2("Všichni táborníci", "All campers"));
  const QString add = tr2("Přidat táborníka", "Add camper");
  _add->setToolTip(add);
  _add->setAccessibleName(add);
}
