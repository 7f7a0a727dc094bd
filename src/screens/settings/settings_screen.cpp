/*
 * Shows the settings as sections of cards built from the state of the providers. A change of the
 * settings, the notifications or the theme queues one rebuild, which makes the cards anew (except
 * the printers' one) and hands them to the layout; while the settings load, a progress page stands
 * in their place. A card's callback starts a task on a provider or on the screen and gives it to
 * spawn. The longer tasks, for the year, the clearing and the server, hold the screen by QPointer,
 * because it can be closed while they wait.
 */
#include "screens/settings/settings_screen.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "config/api_config.h"
#include "l10n/app_localizations.h"
#include "navigation/app_navigator.h"
#include "navigation/router.h"
#include "providers/auth/auth_provider.h"
#include "providers/diary/data_provider.h"
#include "providers/health_sync_provider.h"
#include "providers/karma_provider.h"
#include "providers/notification_provider.h"
#include "providers/printer_settings_provider.h"
#include "providers/server_change.h"
#include "providers/settings_provider.h"
#include "providers/sync_provider.h"
#include "registry/app_provider_registry.h"
#include "services/api/api_service.h"
#include "services/auth/auth_service.h"
#include "services/diagnostics/device_info_service.h"
#include "utils/error_utils.h"
#include "utils/spawn.h"
#include "widgets/common/collapsible_header_scaffold.h"
#include "widgets/common/icons.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/requested_sync.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/theme.h"
#include "widgets/dashboard/dashboard_cards.h"
#include "widgets/dashboard/dashboard_karma_refresh.h"
#include "widgets/dashboard/dashboard_quick_actions.h"
#include "widgets/dashboard/dashboard_user_switch_dialog.h"
#include "widgets/settings/settings_adaptive_layout.h"
#include "widgets/settings/settings_cards.h"
#include "widgets/settings/settings_printer_card.h"

namespace {

// A card with a heading, a text and full-width buttons that push a route each.
QWidget* settingsLinkCard(const QString& heading, const QString& text,
                          const QList<std::tuple<QString, QString, QString>>& buttons) {
  // Made without a parent: the card gets its place when _rebuild passes it on in a section.
  auto* card = new SettingsCard(heading, text);
  for (const auto& [icon, label, route] : buttons) {
    auto* button = new QPushButton(makeMaterialIcon(icon, Theme::instance().colors().onPrimary, 20),
                                   label, card);
    button->setProperty("variant", QStringLiteral("filled"));
    // A structured binding cannot be captured by a lambda before C++20, and the list of buttons is
    // gone by the time of a click, so the route is copied into a local of its own.
    const QString target = route;
    QObject::connect(button, &QPushButton::clicked, card, [target] { pushTo(target); });
    card->body()->addWidget(button);
  }
  return card;
}

// Turns the stored locale into the value the language card works with. The territory is dropped,
// so cs_CZ gives "cs", and no locale gives "system", which the card's callback in _rebuild turns
// back into no locale.
QString settingsLocaleValue(const std::optional<QLocale>& locale) {
  if (!locale) return QStringLiteral("system");
  QString code = QLocale::languageToCode(locale->language());
  // The old code of Czech.
  if (code == QStringLiteral("cz")) code = QStringLiteral("cs");
  return code;
}

// Shows a text for two seconds; when the context has no snack bar host, the text is dropped
// silently.
void showSettingsMessage(QWidget* context, const QString& text) {
  SnackBarOptions options;
  options.text = text;
  options.duration = std::chrono::milliseconds(2000);
  if (SnackBarHost* host = SnackBarHost::of(context)) host->show(std::move(options));
}

}  // namespace

// Stores the year, then syncs, then refreshes the karma, each step waiting for the one before, so
// the sync already runs with the new year stored. An exception from the first two steps leaves the
// rest undone and no message is returned. The functions are taken by value because they must live
// in the coroutine's frame across the waits. Year 2024 returns "Rok změněn na 2024"; no year
// returns the text for all years.
QCoro::Task<QString> applySettingsSelectedYearChange(
    std::optional<int> year, std::function<QCoro::Task<void>(std::optional<int>)> setSelectedYear,
    std::function<QCoro::Task<void>(bool, std::optional<int>)> sync,
    std::function<void(std::optional<int>)> refreshKarma) {
  QCoro::Task<void> storing = setSelectedYear(year);
  co_await std::move(storing);
  QCoro::Task<void> syncing = sync(true, year);
  co_await std::move(syncing);
  if (refreshKarma) refreshKarma(year);
  co_return year ? QStringLiteral("Rok změněn na ") + QString::number(*year)
                 : QStringLiteral("Zobrazují se všechny roky");
}

// Joins the result of applySettingsSelectedYearChange with a translated ending, for example "Rok
// změněn na 2024 - data aktualizována". The first part is Czech in both languages.
QString settingsYearChangedMessage(const QString& firstPart) {
  return firstPart + QStringLiteral(" - ") + tr2("data aktualizována", "data refreshed");
}

// Makes the two pages first, as _rebuild switches between them. The progress page is added first
// and so is the current one; without a registry _rebuild returns early and that page stays.
SettingsScreen::SettingsScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("SettingsScreen"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  _stack = new QStackedWidget;
  _progress = new QWidget(_stack);
  auto* progressLayout = new QVBoxLayout(_progress);
  progressLayout->addWidget(new ProgressRing(40, _progress), 0, Qt::AlignCenter);
  _layout = new SettingsAdaptiveLayout({}, 0, _stack);
  _stack->addWidget(_progress);
  _stack->addWidget(_layout);
  _scaffold = new CollapsibleHeaderScaffold(tr2("Nastavení", "Settings"), _stack, this);
  outer->addWidget(_scaffold);

  if (AppProviderRegistry* registry = AppProviderRegistry::instance()) {
    // Several changes in one turn of the event loop end in a single rebuild. The zero timer also
    // moves the rebuild out of the notifier's signal, which may come from a card that would be
    // replaced while its own handler still runs. With the screen as the timer's context, nothing
    // fires after the screen is destroyed.
    const auto queueRebuild = [this] {
      if (_rebuildQueued) return;
      _rebuildQueued = true;
      QTimer::singleShot(0, this, [this] {
        // Cleared before the rebuild, so a change notified during it queues another one and is not
        // lost.
        _rebuildQueued = false;
        _rebuild();
      });
    };
    connect(registry->read<SettingsProvider>(), &ChangeNotifier::changed, this, queueRebuild);
    connect(registry->read<NotificationProvider>(), &ChangeNotifier::changed, this, queueRebuild);
    // The cards take their icons' and accents' colours when they are made: a switch of theme
    // makes them again, as any change of the settings does.
    connect(&Theme::instance(), &Theme::changed, this, queueRebuild);
    // A QCoro task starts running at once, not at the next turn of the loop, so it comes after the
    // stack and the layout that its _rebuild needs.
    spawn(_loadDiagnostics(), QStringLiteral("SettingsScreen.diagnostics"), ErrorKind::caught);
  }
  // The first build is direct, not queued, so settings that are already loaded show without a turn
  // of the progress page.
  _rebuild();
}

SettingsScreen::~SettingsScreen() = default;

bool SettingsScreen::showsProgress() const { return _stack->currentWidget() == _progress; }

// Reads the version and the signed-in user for the About card, then rebuilds. The members are set
// together after both waits, so a rebuild in between still shows the placeholders and not half of
// the values. After each wait the screen may be gone, which is why self is checked before a member
// is touched.
QCoro::Task<void> SettingsScreen::_loadDiagnostics() {
  QPointer<SettingsScreen> self(this);
  const PackageInfo package = DeviceInfoService::currentPackage();
  // Its own reader of the same secure store.
  AuthService auth;
  const std::optional<QString> name = co_await auth.getUserName();
  if (!self) co_return;
  const std::optional<QString> id = co_await auth.getUserId();
  if (!self) co_return;
  // Version 2.1.0 with build number 57 reads "2.1.0 (build 57)".
  _version =
      package.version + QStringLiteral(" (build ") + package.buildNumber + QStringLiteral(")");
  _userName = name;
  _userId = id;
  _rebuild();
}

// The address stored in the settings wins over the API service's base address. Only a null value
// counts as not stored; a stored empty text is shown as it is.
QString SettingsScreen::_serverText() const {
  AppProviderRegistry* registry = AppProviderRegistry::instance();
  if (!registry) return {};
  const std::optional<QString>& stored = registry->read<SettingsProvider>()->serverUrl();
  return stored ? *stored : registry->read<ApiService>()->baseUrl();
}

// Reads the whole state again and makes the sections from it, so a card needs no update path of
// its own. While the settings load it only turns to the progress page, and the sections set
// earlier stay in the layout behind it.
void SettingsScreen::_rebuild() {
  AppProviderRegistry* registry = AppProviderRegistry::instance();
  if (!registry) return;
  SettingsProvider* settings = registry->read<SettingsProvider>();
  if (settings->isLoading()) {
    _stack->setCurrentWidget(_progress);
    return;
  }
  NotificationProvider* notifications = registry->read<NotificationProvider>();
  // The callbacks below run long after this method has returned, so they capture guarded pointers
  // to the provider and the screen and do nothing once those are gone.
  QPointer<SettingsProvider> held(settings);
  QPointer<SettingsScreen> self(this);
  const auto run = [](QCoro::Task<void> task, const char* what) {
    spawn(std::move(task), QString::fromLatin1(what), ErrorKind::caught);
  };
  // Made once and put into each new list of sections, unlike the other cards, so it keeps its own
  // state when an unrelated setting changes.
  if (!_printerCard) {
    _printerCard = new SettingsPrinterCard(QStringLiteral("Tiskárny"),
                                           registry->read<PrinterSettingsProvider>());
  }
  QList<SettingsSection> sections;
  sections.append(
      {tr2("Přihlášení", "Sign in"), QStringLiteral("qr_code_scanner"),
       settingsLinkCard(tr2("Přihlásit přes QR", "Sign in via QR"),
                        tr2("Naskenujte QR kód zobrazený na webu pro schválení přihlášení.",
                            "Scan the QR code shown on the web to approve the sign-in."),
                        {{QStringLiteral("qr_code"), tr2("Přihlásit přes QR", "Sign in via QR"),
                          QStringLiteral("/home/login-approve-scan")}})});
  sections.append({tr2("Vzhled", "Appearance"), QStringLiteral("palette"),
                   new SettingsThemeModeCard(settings->themeMode(), [held, run](ThemeMode mode) {
                     if (held) run(held->setThemeMode(mode), "SettingsScreen.theme");
                   })});
  sections.append(
      {tr2("Jazyk", "Language"), QStringLiteral("language"),
       new SettingsLanguageCard(settingsLocaleValue(settings->locale()), [held, run](QString v) {
         if (!held) return;
         // The reverse of settingsLocaleValue: "system" becomes no locale, and "cs" becomes
         // QLocale("cs").
         const std::optional<QLocale> locale =
             v == QStringLiteral("system") ? std::nullopt : std::optional<QLocale>(QLocale(v));
         run(held->setLocale(locale), "SettingsScreen.locale");
       })});
  // A section takes one widget, so the two year cards share a column without margins.
  auto* year = new QWidget;
  auto* yearColumn = new QVBoxLayout(year);
  yearColumn->setContentsMargins(0, 0, 0, 0);
  yearColumn->setSpacing(16);
  // The choice goes to _changeYear and not straight to the provider, since a new year also needs a
  // sync and fresh karma.
  yearColumn->addWidget(new SettingsYearCard(
      settings->selectedYear(), settings->availableYears(), [self](std::optional<int> chosen) {
        if (self)
          spawn(self->_changeYear(chosen), QStringLiteral("SettingsScreen.year"),
                ErrorKind::caught);
      }));
  yearColumn->addWidget(new SettingsYearInfoCard);
  sections.append({tr2("Rok táboru", "Camp year"), QStringLiteral("calendar_month"), year});
  // Without a notification provider the card gets an empty map. The channel switches go through
  // _setNotificationChannel, which can put them back after a failure; the content sync switch is
  // an ordinary setting and goes to the settings provider.
  sections.append({tr2("Notifikace", "Notifications"), QStringLiteral("notifications"),
                   new SettingsNotificationPreferencesCard(
                       notifications ? notifications->preferences() : QMap<QString, bool>{},
                       settings->fcmContentSyncEnabled(),
                       [self](QString key, bool value) {
                         if (self)
                           spawn(self->_setNotificationChannel(key, value),
                                 QStringLiteral("SettingsScreen.notifications"), ErrorKind::caught);
                       },
                       [held, run](bool on) {
                         if (held)
                           run(held->setFcmContentSyncEnabled(on), "SettingsScreen.contentSync");
                       })});
  // The three questions are asked of the provider by key, and a provider that is gone answers no
  // to each of them.
  sections.append(
      {tr2("Rychlé akce na dashboardu", "Dashboard quick actions"),
       QStringLiteral("dashboard_customize"),
       new SettingsQuickActionsCard(buildSettingsQuickActionItems(
           [held](const QString& key) { return held && held->isQuickActionForced(key); },
           [held](const QString& key) { return held && held->isQuickActionHidden(key); },
           [held](const QString& key) { return held && held->isQuickActionVisible(key); },
           [held, run](const QString& key, bool visible) {
             if (held) run(held->setQuickActionVisible(key, visible), "SettingsScreen.quickAction");
           }))});
  sections.append({tr2("QR Stopovaná", "QR Trail"), QStringLiteral("qr_code_scanner"),
                   new SettingsQrOptionsCard(
                       settings->qrScanLock(), settings->useHwScanner(),
                       [held, run](bool on) {
                         if (held) run(held->setQrScanLock(on), "SettingsScreen.qrScanLock");
                       },
                       [held, run](bool on) {
                         if (held) run(held->setUseHwScanner(on), "SettingsScreen.hwScanner");
                       })});
  sections.append({QStringLiteral("Tiskárny"), QStringLiteral("print"), _printerCard});
  // Both this card and the server card only start a task of the screen; the question to the user
  // is asked inside that task.
  sections.append({tr2("Údržba dat", "Data maintenance"), QStringLiteral("cleaning_services"),
                   new SettingsDataMaintenanceCard([self] {
                     if (self)
                       spawn(self->_clearLocalData(), QStringLiteral("SettingsScreen.clear"),
                             ErrorKind::caught);
                   })});
  sections.append({QStringLiteral("Server"), QStringLiteral("dns"),
                   new SettingsServerCard(_serverText(), [self] {
                     if (self)
                       spawn(self->_changeServer(), QStringLiteral("SettingsScreen.server"),
                             ErrorKind::caught);
                   })});
  sections.append(
      {QStringLiteral("Podpora"), QStringLiteral("report_problem"),
       settingsLinkCard(QStringLiteral("Nahlásit problém"),
                        QStringLiteral("Popiš chybu nebo co nefunguje — pomůžeš nám to opravit."),
                        {{QStringLiteral("report_problem"), QStringLiteral("Nahlásit problém"),
                          QStringLiteral("/home/report-problem")},
                         {QStringLiteral("watch"), QStringLiteral("Wear log"),
                          QStringLiteral("/home/wear-debug")}})});
  // Until _loadDiagnostics has finished, the version shows "…", the name reads as not signed in
  // and the id is a dash. A user without a stored name or id keeps the last two.
  sections.append(
      {tr2("O aplikaci", "About"), QStringLiteral("info_outline"),
       new SettingsAppInfoCard(_version.value_or(QStringLiteral("…")),
                               _userName.value_or(tr2("(nepřihlášen)", "(not signed in)")),
                               _userId.value_or(QStringLiteral("—")), _serverText())});
  sections.append(
      {tr2("Otevírání odkazů", "Opening links"), QStringLiteral("link"), new SettingsAppLinksCard});
  // The page is turned only after the new sections are in, so the progress page never gives way to
  // an empty layout.
  _layout->setSections(std::move(sections));
  _stack->setCurrentWidget(_layout);
}

// Sends a copy of the whole preference map with one key changed, not just the key. The parameters
// are values because the coroutine outlives the card's callback that passed them.
QCoro::Task<void> SettingsScreen::_setNotificationChannel(QString key, bool value) {
  AppProviderRegistry* registry = AppProviderRegistry::instance();
  if (!registry) co_return;
  NotificationProvider* notifications = registry->read<NotificationProvider>();
  const QMap<QString, bool> updated =
      updatedSettingsNotificationPreferences(notifications->preferences(), key, value);
  QPointer<SettingsScreen> self(this);
  try {
    co_await notifications->updatePreferences(updated);
  } catch (const std::exception&) {
    // The held map is unchanged: the switch goes back to it.
    if (self) _rebuild();
    // Passed on after the switch is put back, so that spawn, which started the task, still gets
    // the error.
    throw;
  }
}

// Wires the providers into applySettingsSelectedYearChange. The change does not depend on the
// screen: if it is closed meanwhile, storing, sync and karma still run and only the message is
// left out. A provider that is gone makes its step do nothing.
QCoro::Task<void> SettingsScreen::_changeYear(std::optional<int> year) {
  QPointer<SettingsScreen> self(this);
  AppProviderRegistry* registry = AppProviderRegistry::instance();
  if (!registry) co_return;
  QPointer<SettingsProvider> settings(registry->read<SettingsProvider>());
  QPointer<SyncProvider> sync(registry->read<SyncProvider>());
  QPointer<KarmaProvider> karma(registry->read<KarmaProvider>());
  // Read before the first wait, so the karma is refreshed for the user who chose the year.
  const std::optional<QString> userId = registry->read<AuthProvider>()->userId();
  // A lambda that is a coroutine reads its captures from the lambda object, which must outlive the
  // task. The copies held as parameters in applySettingsSelectedYearChange do so until it ends.
  const auto store = [settings](std::optional<int> y) -> QCoro::Task<void> {
    if (settings) co_await settings->setSelectedYear(y);
  };
  const auto syncYear = [sync](bool manual, std::optional<int> y) -> QCoro::Task<void> {
    if (sync) co_await sync->sync(manual, y);
  };
  const auto refresh = [karma, userId](std::optional<int> y) {
    if (karma) refreshDashboardKarma(karma, y, userId);
  };
  // An exception from storing or syncing leaves here too, so the success message is never shown
  // after one.
  const QString first = co_await applySettingsSelectedYearChange(year, store, syncYear, refresh);
  if (!self) co_return;
  showSettingsMessage(this, settingsYearChangedMessage(first));
}

// Clears in a fixed order: leaveAccount asks and deletes, then the health data go, then the sync
// downloads again. A refusal or a failure at one step ends the task before the next, and the
// closing message appears only when all of them succeeded.
QCoro::Task<void> SettingsScreen::_clearLocalData() {
  QPointer<SettingsScreen> self(this);
  AppProviderRegistry* registry = AppProviderRegistry::instance();
  if (!registry) co_return;
  // The account's work stops before anything is counted, and starts again once the data are
  // gone (or the question was declined).
  AccountExit exit;
  exit.data = registry->read<DataProvider>();
  // Asked with the counts of the account's items, so the text can tell what would be lost. A
  // screen closed before the question counts as a refusal.
  exit.ask = [self](const AccountItemCounts& count) -> QCoro::Task<AccountExitAnswer> {
    if (!self) co_return AccountExitAnswer::cancel;
    const QString text = settingsDataLossText(
        tr2("Všechna lokální data budou smazána a znovu stažena ze serveru.",
            "All local data will be deleted and downloaded from the server again."),
        count);
    const std::optional<bool> confirmed = co_await showSettingsDataMaintenanceConfirmationDialog(
        self, tr2("Vymazat lokální data?", "Clear local data?"), text, tr2("Zrušit", "Cancel"),
        tr2("Vymazat", "Delete"));
    // Only an explicit yes clears: a dialog closed without an answer gives null, which does not
    // equal true, and a screen closed during the question also cancels.
    co_return self&& confirmed == true ? AccountExitAnswer::clear : AccountExitAnswer::cancel;
  };
  // A clearing that fails has deleted nothing: no download again, and the user hears why.
  std::optional<QString> failure;
  AccountExitResult left;
  try {
    left = co_await leaveAccount(std::move(exit));
  } catch (const std::exception&) {
    // The text is made inside the handler, because std::current_exception returns null once the
    // handler is left.
    failure = describeError(std::current_exception());
  }
  if (!self) co_return;
  if (failure) {
    showSnackBar(
        this,
        tr2("Lokální data se nepodařilo vymazat: %1", "Local data could not be cleared: %1")
            .arg(*failure),
        SnackBarVariant::Error);
    co_return;
  }
  if (left.answer != AccountExitAnswer::clear) co_return;
  // Cleared separately, as leaveAccount was given only the data provider, and only after the
  // answer, so a refusal leaves the health data alone.
  co_await registry->read<HealthSyncProvider>()->clearLocalData();
  if (!self) co_return;
  // Read after the waits, so the download uses the year selected now and not the one from before
  // the question.
  const std::optional<int> year = registry->read<SettingsProvider>()->selectedYear();
  const bool synced = co_await runRequestedSync(this, registry->read<SyncProvider>(), year);
  if (!self) co_return;
  // The data are gone from the device either way; a failed download again must not read as done.
  if (!synced) co_return;
  showSettingsMessage(this, tr2("Lokální data vymazána a znovu synchronizována",
                                "Local data cleared and synchronized again"));
}

// Gathers the providers and the question for runServerChange, which carries out the change. The
// question is set to be asked in every case, even with nothing queued.
QCoro::Task<void> SettingsScreen::_changeServer() {
  AppProviderRegistry* registry = AppProviderRegistry::instance();
  if (!registry) co_return;
  // Once confirmed, the long-lived holders finish the change even when signing out closes this
  // screen.
  ServerChangeParts parts{registry->read<AuthProvider>(), registry->read<SettingsProvider>(),
                          registry->read<DataProvider>(), registry->read<HealthSyncProvider>(),
                          registry->read<AuthService>()};
  const QPointer<QWidget> context(this);
  // An ordinary function that hands on the dialog's task; the guarded pointer tells the dialog
  // whether this screen still exists.
  const ServerChangeConfirmation confirm = [context](const AccountItemCounts& queued) {
    return askSettingsServerChange(context, queued);
  };
  // Given along as a second widget, because context becomes null when this screen is destroyed
  // during the change.
  const QPointer<QWidget> elsewhere(appNavigatorKey());
  co_await runServerChange(std::move(parts), ServerChangeQuestion::always, confirm, context,
                           elsewhere);
}

// The card texts are translated when the cards are made, so a new language needs a rebuild. The
// title belongs to the scaffold, which _rebuild does not touch, and is set separately.
void SettingsScreen::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) {
    _scaffold->setTitle(tr2("Nastavení", "Settings"));
    _rebuild();
  }
  QWidget::changeEvent(event);
}
