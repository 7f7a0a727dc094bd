/*
 * Shows the recorded trails under a title bar with a recording switch, and wires both to providers
 * handed in as Services. A click on the switch goes out to the explorer provider, and the
 * provider's change signal brings the new state back through _sync, so the provider and not the
 * checkbox holds the truth. A language change takes the same path, since _sync also sets the
 * texts. Opening a trail goes through the push function, which a caller can replace.
 */
#include "screens/explorer/explorer_trails_screen.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <stdexcept>

#include "l10n/app_localizations.h"
#include "navigation/router.h"
#include "providers/explorer/explorer_trail_provider.h"
#include "providers/explorer/world_explorer_provider.h"
#include "providers/health_sync_provider.h"
#include "registry/app_provider_registry.h"
#include "utils/spawn.h"
#include "widgets/common/page_title_bar.h"
#include "widgets/common/theme.h"
#include "widgets/explorer/trail_list.h"

// Leaves push empty on purpose: the constructor fills an empty push with pushTo. Without a
// registry it throws, so nothing is built on missing providers.
ExplorerTrailsScreen::Services ExplorerTrailsScreen::Services::fromRegistry() {
  AppProviderRegistry* registry = AppProviderRegistry::instance();
  if (!registry) throw std::logic_error("ExplorerTrailsScreen: no registry");
  Services s;
  s.trails = registry->read<ExplorerTrailProvider>();
  s.explorer = registry->read<WorldExplorerProvider>();
  s.health = registry->read<HealthSyncProvider>();
  return s;
}

ExplorerTrailsScreen::ExplorerTrailsScreen(Services services, QWidget* parent)
    : QWidget(parent), _services(std::move(services)) {
  setObjectName(QStringLiteral("ExplorerTrailsScreen"));
  if (!_services.push) {
    _services.push = [](const QString& location, std::any extra) {
      pushTo(location, std::move(extra));
    };
  }
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  const PageTitleBar top = makePageTitleBar(this, {16, 12, 16, 4});
  auto* bar = top.bar;
  _title = top.title;
  _title->setObjectName(QStringLiteral("title"));
  _recording = new QCheckBox(this);
  _recording->setObjectName(QStringLiteral("trailRecordingSwitch"));
  _recording->setProperty("variant", QStringLiteral("switch"));
  // clicked comes from the user's press and not from setChecked, so _sync can set the box without
  // calling setTrailEnabled again.
  connect(_recording, &QCheckBox::clicked, this, [this](bool on) {
    if (_services.explorer) {
      spawn(_services.explorer->setTrailEnabled(on),
            QStringLiteral("ExplorerTrailsScreen.setTrailEnabled"), ErrorKind::caught);
    }
  });
  bar->addWidget(_recording);
  layout->addLayout(bar);

  ExplorerTrailsContent::Callbacks callbacks;
  // The trail itself, not the TrailPtr, goes into the std::any, so the receiving route must cast
  // to the trail's own type.
  callbacks.open = [this](const TrailPtr& trail) {
    _services.push(QStringLiteral("/home/games/explorer/trail-detail"), *trail);
  };
  _content = new ExplorerTrailsContent(_services.trails, std::move(callbacks), this);
  layout->addWidget(_content, 1);

  if (_services.explorer)
    connect(_services.explorer, &ChangeNotifier::changed, this, [this] { _sync(); });
  if (_services.health)
    connect(_services.health, &ChangeNotifier::changed, this, [this] { _sync(); });
  // Needs _title and _recording to exist already, as it writes to both.
  _sync();
  // After the first frame: trails finished since the holder was made.
  QPointer<ExplorerTrailProvider> trails(_services.trails);
  // The screen as context drops the call if it is destroyed first; the QPointer covers the
  // provider being destroyed first.
  QTimer::singleShot(0, this, [trails] {
    if (trails) trails->loadTrails();
  });
}

void ExplorerTrailsScreen::_sync() {
  _title->setText(
      AppLocalizations::pair(QStringLiteral("Záznamy tras"), QStringLiteral("Trail Records")));
  // The switch says what it turns on: the recording of the trail while the map tracks.
  _recording->setText(AppLocalizations::pair(QStringLiteral("Nahrávat"), QStringLiteral("Record")));
  // Read from the title, so it must follow the title's setText or it would keep the former
  // language.
  _recording->setAccessibleName(_title->text());
  // Without an explorer provider the switch shows off.
  _recording->setChecked(_services.explorer && _services.explorer->trailEnabled());
}

void ExplorerTrailsScreen::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) _sync();
}
