/*
 * Builds the cards of the settings pages and runs the dialogs around a change of server. A card is
 * given its current values and callbacks when it is built, puts its controls into the body layout
 * of the SettingsCard base, mostly through addSwitchRow, and reports a user's choice through the
 * callback without storing it. SettingsAppLinksCard differs: it starts a coroutine that fills in
 * its rows once the link status is known. The server change at the end is a chain of coroutines:
 * runServerChange asks the question, shows a progress dialog after a yes, closes it when the
 * change ends and reports a failure in a snack bar. Those coroutines hold widgets as QPointer,
 * because a page can disappear while they wait.
 */
#include "widgets/settings/settings_cards.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

#include "config/api_config.h"
#include "l10n/app_localizations.h"
#include "services/app_links_status_service.h"
#include "utils/error_utils.h"
#include "utils/spawn.h"
#include "widgets/common/button_kind.h"
#include "widgets/common/dialogs.h"
#include "widgets/common/icons.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/theme.h"

namespace {

// The colour is read from the theme once and written into the label's own style sheet. The text
// format stays at Qt's automatic detection, so a caller showing text that is not the application's
// own has to set plain text itself, as SettingsServerCard does with its address.
QLabel* settingsGreyText(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  QFont font = label->font();
  font.setPixelSize(13);
  label->setFont(font);
  label->setStyleSheet(
      QStringLiteral("color: %1;").arg(Theme::css(Theme::instance().colors().grey600)));
  return label;
}

// A card's action: the theme's kind, its icon in the kind's label colour.
QPushButton* settingsActionButton(const QString& objectName, const QString& icon,
                                  const QString& text, ButtonKind kind, QWidget* parent) {
  // The icon is made in one given colour and does not follow the button's text, so the colour is
  // worked out from the same kind that setButtonKind gets below. Changing one without the other
  // would leave icon and label in different colours.
  const QColor color = buttonContentColor(kind, Theme::instance().colors());
  auto* button = new QPushButton(makeMaterialIcon(icon, color, 20), text, parent);
  button->setObjectName(objectName);
  button->setCursor(Qt::PointingHandCursor);
  setButtonKind(button, kind);
  return button;
}

// Written without an alpha byte: the QColor constructor that takes a QRgb ignores alpha and makes
// the colour opaque.
constexpr QRgb kSettingsDeepPurple = 0x673AB7;

}  // namespace

// Works on a copy and leaves the caller's map as it was; QMap shares its data until the insert
// detaches the copy. A key already present is overwritten, a new one is added: {email: true} with
// "push" and false gives {email: true, push: false}.
QMap<QString, bool> updatedSettingsNotificationPreferences(const QMap<QString, bool>& preferences,
                                                           const QString& key, bool value) {
  QMap<QString, bool> updated = preferences;
  updated.insert(key, value);
  return updated;
}

// ---- SettingsCard ----

SettingsCard::SettingsCard(const QString& title, const QString& explanation, QWidget* parent)
    : QFrame(parent) {
  setProperty("role", QStringLiteral("card"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 16, 16, 16);
  layout->setSpacing(8);
  auto* heading = new QLabel(title, this);
  // SettingsYearInfoCard finds the heading by this name in order to hide it, so the two strings
  // must stay the same.
  heading->setObjectName(QStringLiteral("settingsCardTitle"));
  heading->setFont(Theme::font(TextStyle::TitleLarge));
  layout->addWidget(heading);
  // Without an explanation no label is added at all, since an empty one would still take a line
  // and another gap of 8.
  if (!explanation.isEmpty()) layout->addWidget(settingsGreyText(explanation, this));
  // The body is placed last, so whatever a derived card adds in its own constructor, which runs
  // after this one, ends up below the heading and the explanation.
  _body = new QVBoxLayout;
  _body->setSpacing(8);
  layout->addLayout(_body);
}

// The line goes to the current end of the body, so where it appears depends on when it is called
// among the other additions.
void SettingsCard::addDivider() {
  auto* divider = new QFrame(this);
  divider->setFrameShape(QFrame::HLine);
  _body->addWidget(divider);
}

// Builds one row of icon, texts and switch and appends it to the body. An empty icon name leaves
// out the icon and its column; a caption of nullopt leaves out the second line, while an empty
// string would still add a label. The returned check box belongs to the card, so the caller must
// not delete it or keep the pointer beyond the card's life.
QCheckBox* SettingsCard::addSwitchRow(const QString& objectName, const QString& icon,
                                      const QColor& iconColor, const QString& title,
                                      const std::optional<QString>& caption, bool value,
                                      bool enabled, std::function<void(bool)> onChanged) {
  auto* row = new QHBoxLayout;
  if (!icon.isEmpty()) {
    auto* iconLabel = new QLabel(this);
    iconLabel->setPixmap(materialIconPixmap(icon, 24, iconColor, devicePixelRatioF()));
    // Aligned to the top so that the icon stays beside the title when a long caption wraps over
    // several lines.
    row->addWidget(iconLabel, 0, Qt::AlignTop);
  }
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  texts->addWidget(new QLabel(title, this));
  if (caption) texts->addWidget(settingsGreyText(*caption, this));
  // The stretch gives the texts all spare width, which keeps the switches of successive rows in
  // line at the right edge.
  row->addLayout(texts, 1);
  auto* toggle = new QCheckBox(this);
  toggle->setObjectName(objectName);
  // The title is a separate label and the check box has no text of its own, so without this name a
  // screen reader would have nothing to announce for the switch.
  toggle->setAccessibleName(title);
  toggle->setChecked(value);
  toggle->setEnabled(enabled);
  // A check box without text is only as big as its indicator; the row's switch is a target of
  // a fingertip's size, the indicator centred in it.
  toggle->setMinimumSize(32, 32);
  // Connected only after setChecked above, so the initial value does not call back. Later on,
  // toggled also fires when code changes the check box, so a setChecked on the returned pointer
  // that alters its state reaches onChanged like a click does.
  connect(toggle, &QCheckBox::toggled, this, [onChanged = std::move(onChanged)](bool on) {
    if (onChanged) onChanged(on);
  });
  row->addWidget(toggle);
  _body->addLayout(row);
  return toggle;
}

// ---- the cards ----

SettingsThemeModeCard::SettingsThemeModeCard(ThemeMode mode,
                                             std::function<void(ThemeMode)> onChanged,
                                             QWidget* parent)
    : SettingsCard(tr2("Vzhled", "Appearance"), {}, parent) {
  setObjectName(QStringLiteral("SettingsThemeModeCard"));
  auto* row = new QHBoxLayout;
  row->setSpacing(0);
  auto* group = new QButtonGroup(this);
  group->setExclusive(true);
  const QList<std::tuple<ThemeMode, QString, QString>> segments = {
      {ThemeMode::system, QStringLiteral("Auto"), QStringLiteral("brightness_auto")},
      {ThemeMode::light, tr2("Světlý", "Light"), QStringLiteral("light_mode")},
      {ThemeMode::dark, tr2("Tmavý", "Dark"), QStringLiteral("dark_mode")}};
  // The exclusive group lets one segment be checked at a time; the one equal to the given mode
  // starts checked.
  for (const auto& [segmentMode, label, icon] : segments) {
    auto* button = new QPushButton(makeMaterialIcon(icon, Theme::instance().colors().onSurface, 18),
                                   label, this);
    button->setCheckable(true);
    button->setChecked(segmentMode == mode);
    setButtonKind(button, ButtonKind::segment);
    group->addButton(button);
    // The lambda below outlives the local list of segments, so it takes its own copy of the mode
    // instead of depending on the loop's binding into that list.
    const ThemeMode chosen = segmentMode;
    // Uses clicked and not toggled: choosing a segment also unchecks the previous one, so toggled
    // would fire on two buttons for one choice.
    connect(button, &QPushButton::clicked, this, [onChanged, chosen, mode] {
      // The selected segment again changes nothing.
      if (chosen != mode && onChanged) onChanged(chosen);
    });
    row->addWidget(button, 1);
  }
  body()->addLayout(row);
}

SettingsLanguageCard::SettingsLanguageCard(const QString& value,
                                           std::function<void(QString)> onChanged, QWidget* parent)
    : SettingsCard(tr2("Jazyk", "Language"),
                   tr2("Vyberte jazyk aplikace.", "Choose the app language."), parent) {
  setObjectName(QStringLiteral("SettingsLanguageCard"));
  auto* combo = new QComboBox(this);
  combo->setObjectName(QStringLiteral("languageChoice"));
  combo->addItem(makeMaterialIcon(u"language", Theme::instance().colors().onSurface, 18),
                 tr2("Podle systému", "System default"), QStringLiteral("system"));
  combo->addItem(tr2("Čeština", "Czech"), QStringLiteral("cs"));
  combo->addItem(tr2("Angličtina", "English"), QStringLiteral("en"));
  // findData gives -1 for a value that is not in the list, and max turns that into the first
  // entry. So "en" selects index 2, while an unknown code such as "de" selects index 0, the system
  // default.
  combo->setCurrentIndex(std::max(0, combo->findData(value)));
  // The signal activated comes from the user's choice and not from setCurrentIndex, so filling the
  // box does not call back. It is also sent when the current entry is picked again, so onChanged
  // has to cope with an unchanged value.
  connect(combo, &QComboBox::activated, this, [combo, onChanged](int index) {
    if (onChanged) onChanged(combo->itemData(index).toString());
  });
  body()->addWidget(combo);
}

SettingsYearCard::SettingsYearCard(std::optional<int> year, const QList<int>& years,
                                   std::function<void(std::optional<int>)> onChanged,
                                   QWidget* parent)
    : SettingsCard(
          tr2("Rok táboru", "Camp year"),
          tr2("Vyberte rok táboru pro zobrazení dat", "Choose the camp year for displayed data"),
          parent) {
  setObjectName(QStringLiteral("SettingsYearCard"));
  addDivider();
  auto* row = new QHBoxLayout;
  auto* icon = new QLabel(this);
  icon->setPixmap(materialIconPixmap(u"calendar_today", 24, Theme::instance().colors().primary));
  row->addWidget(icon);
  auto* combo = new QComboBox(this);
  combo->setObjectName(QStringLiteral("yearChoice"));
  // An invalid QVariant as the item's data stands for no particular year; the handler below turns
  // it back into nullopt. This entry must stay first, because index 0 is the fallback of the
  // selection.
  combo->addItem(tr2("Všechny roky", "All years"), QVariant());
  for (int y : years) combo->addItem(QString::number(y), y);
  // With the years 2025 and 2024, the year 2024 is found at index 2, after the entry for all
  // years. No year, or one missing from the list, selects index 0, and this alone does not call
  // onChanged.
  combo->setCurrentIndex(year ? std::max(0, combo->findData(*year)) : 0);
  connect(combo, &QComboBox::activated, this, [combo, onChanged](int index) {
    const QVariant data = combo->itemData(index);
    if (onChanged) onChanged(data.isValid() ? std::optional<int>(data.toInt()) : std::nullopt);
  });
  row->addWidget(combo, 1);
  body()->addLayout(row);
}

SettingsYearInfoCard::SettingsYearInfoCard(QWidget* parent) : SettingsCard({}, {}, parent) {
  setObjectName(QStringLiteral("SettingsYearInfoCard"));
  // The base class makes a heading even for an empty title. Hidden, it takes no room in the
  // layout, so the row with the icon below serves as this card's heading.
  if (auto* empty = findChild<QLabel*>(QStringLiteral("settingsCardTitle"))) empty->hide();
  auto* row = new QHBoxLayout;
  auto* icon = new QLabel(this);
  icon->setPixmap(materialIconPixmap(u"info", 20, Theme::instance().colors().primary));
  row->addWidget(icon);
  auto* title = new QLabel(tr2("Informace", "Information"), this);
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  row->addWidget(title, 1);
  body()->addLayout(row);
  body()->addWidget(settingsGreyText(
      tr2("Po změně roku se automaticky načtou data pro vybraný rok táboru. Aplikace zobrazí "
          "souhrn, události a táborníky pouze za zvolený rok.",
          "After changing the year, data for the selected camp year is loaded automatically. The "
          "app shows the summary, events, and campers only for the selected year."),
      this));
}

// The channel switches share one callback that receives the channel's key, while the refresh
// switch has a callback of its own, although its object name has the same "notify_" prefix. Hence
// onChannel is copied into each channel's row, and onContentSync can be moved because it is used
// once.
SettingsNotificationPreferencesCard::SettingsNotificationPreferencesCard(
    const QMap<QString, bool>& preferences, bool contentSync,
    std::function<void(QString, bool)> onChannel, std::function<void(bool)> onContentSync,
    QWidget* parent)
    : SettingsCard(tr2("Notifikace", "Notifications"),
                   tr2("Nastavte, jakým způsobem chcete dostávat upozornění.",
                       "Choose how you want to receive alerts."),
                   parent) {
  setObjectName(QStringLiteral("SettingsNotificationPreferencesCard"));
  addDivider();
  const QList<std::tuple<QString, QString, QString>> channels = {
      {QStringLiteral("email"), tr2("E-mail", "Email"),
       tr2("Zasílat notifikace e-mailem", "Send notifications by email")},
      {QStringLiteral("push"), tr2("Push notifikace", "Push notifications"),
       tr2("Zasílat push notifikace na zařízení", "Send push notifications to this device")},
      {QStringLiteral("inapp"), tr2("V aplikaci", "In app"),
       tr2("Zobrazovat notifikace v aplikaci", "Show notifications in the app")}};
  for (const auto& [key, title, caption] : channels) {
    const QString channel = key;
    // A channel missing from the map counts as switched on: with only {email: false} stored, email
    // shows off while push and inapp show on.
    addSwitchRow(QStringLiteral("notify_") + key, {}, {}, title, caption,
                 preferences.value(key, true), true, [onChannel, channel](bool on) {
                   if (onChannel) onChannel(channel, on);
                 });
  }
  addSwitchRow(QStringLiteral("notify_refresh"), {}, {},
               tr2("Automaticky obnovovat data", "Automatically refresh data"),
               tr2("Po notifikaci o nové události, komentáři nebo příloze spustit synchronizaci.",
                   "Run synchronization after a notification about a new event, comment, or "
                   "attachment."),
               contentSync, true, std::move(onContentSync));
}

SettingsQuickActionsCard::SettingsQuickActionsCard(const QList<SettingsQuickActionItem>& items,
                                                   QWidget* parent)
    : SettingsCard(tr2("Rychlé akce na dashboardu", "Dashboard quick actions"),
                   tr2("Vyberte, která tlačítka se zobrazí v sekci Rychlé akce.",
                       "Choose which buttons are shown in the Quick actions section."),
                   parent) {
  setObjectName(QStringLiteral("SettingsQuickActionsCard"));
  addDivider();
  // A locked item still shows its value, but its icon turns grey and its switch is disabled, so
  // the user cannot change it. The key becomes part of the switch's object name, so keys should be
  // unique within the list.
  for (const SettingsQuickActionItem& item : items) {
    addSwitchRow(QStringLiteral("quickAction_") + item.key, item.icon,
                 item.locked ? Theme::instance().colors().grey600 : item.color, item.title,
                 item.caption, item.value, !item.locked, item.onChanged);
  }
}

SettingsQrOptionsCard::SettingsQrOptionsCard(bool scanLock, bool hwScanner,
                                             std::function<void(bool)> onScanLock,
                                             std::function<void(bool)> onHwScanner, QWidget* parent)
    : SettingsCard(tr2("QR Stopovaná", "QR Trail"),
                   tr2("Nastavení pro QR hry.", "Settings for QR games."), parent) {
  setObjectName(QStringLiteral("SettingsQrOptionsCard"));
  addDivider();
  const QColor purple(kSettingsDeepPurple);
  addSwitchRow(QStringLiteral("qrScanLock"), QStringLiteral("lock"), purple,
               tr2("Zámek při skenování", "Scanner lock"),
               tr2("Zabraňuje náhodnému zavření skeneru — pro ukončení je nutné přejet slider.",
                   "Prevents accidentally closing the scanner — to exit, swipe the slider."),
               scanLock, true, std::move(onScanLock));
  addSwitchRow(QStringLiteral("useHwScanner"), QStringLiteral("qr_code_scanner"), purple,
               tr2("HW čtečka čárových kódů", "Hardware barcode scanner"),
               tr2("Pro zařízení bez kamery (např. Zebra). Skenování probíhá přes HW čtečku "
                   "místo kamery.",
                   "For devices without a camera, such as Zebra devices. Scanning uses the "
                   "hardware scanner instead of the camera."),
               hwScanner, true, std::move(onHwScanner));
}

// A click calls onClear at once, without a question from the card. Confirming is left to the owner
// of the callback; showSettingsDataMaintenanceConfirmationDialog below provides the dialog for it.
SettingsDataMaintenanceCard::SettingsDataMaintenanceCard(std::function<void()> onClear,
                                                         QWidget* parent)
    : SettingsCard(tr2("Údržba dat", "Data maintenance"),
                   tr2("Vymazání lokálních dat vynutí úplnou resynchronizaci ze serveru.",
                       "Clearing local data forces a full resynchronization from the server."),
                   parent) {
  setObjectName(QStringLiteral("SettingsDataMaintenanceCard"));
  auto* button = settingsActionButton(QStringLiteral("clearLocalData"), QStringLiteral("delete"),
                                      tr2("Vymazat lokální data", "Clear local data"),
                                      ButtonKind::danger, this);
  connect(button, &QPushButton::clicked, this, [onClear = std::move(onClear)] {
    if (onClear) onClear();
  });
  body()->addWidget(button);
}

SettingsServerCard::SettingsServerCard(const QString& serverUrl, std::function<void()> onChange,
                                       QWidget* parent)
    : SettingsCard(QStringLiteral("Server"), {}, parent) {
  setObjectName(QStringLiteral("SettingsServerCard"));
  auto* url = settingsGreyText(serverUrl, this);
  // The address is shown literally; with automatic detection, a text that looks like markup would
  // be rendered as rich text.
  url->setTextFormat(Qt::PlainText);
  body()->addWidget(url);
  auto* button =
      settingsActionButton(QStringLiteral("changeServer"), QStringLiteral("dns"),
                           tr2("Změnit server", "Change server"), ButtonKind::outlined, this);
  connect(button, &QPushButton::clicked, this, [onChange = std::move(onChange)] {
    if (onChange) onChange();
  });
  body()->addWidget(button);
}

SettingsInfoTile::SettingsInfoTile(const QString& icon, const QString& title, const QString& value,
                                   QWidget* parent)
    : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  auto* iconLabel = new QLabel(this);
  iconLabel->setPixmap(materialIconPixmap(icon, 20, Theme::instance().colors().onSurfaceVariant));
  row->addWidget(iconLabel, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  texts->addWidget(new QLabel(title, this));
  // The value is plain text for the same reason as the server's address, and can be selected by
  // mouse or keyboard so that a version or an ID can be copied.
  _value = new QLabel(value, this);
  _value->setTextFormat(Qt::PlainText);
  _value->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  QFont font = _value->font();
  font.setPixelSize(13);
  _value->setFont(font);
  texts->addWidget(_value);
  row->addLayout(texts, 1);
}

SettingsAppInfoCard::SettingsAppInfoCard(const QString& version, const QString& userName,
                                         const QString& userId, const QString& server,
                                         QWidget* parent)
    : SettingsCard(tr2("O aplikaci", "About"), {}, parent) {
  setObjectName(QStringLiteral("SettingsAppInfoCard"));
  addDivider();
  body()->addWidget(
      new SettingsInfoTile(QStringLiteral("info"), tr2("Verze", "Version"), version, this));
  body()->addWidget(new SettingsInfoTile(QStringLiteral("person"),
                                         tr2("Přihlášen jako", "Signed in as"), userName, this));
  body()->addWidget(
      new SettingsInfoTile(QStringLiteral("tag"), tr2("ID uživatele", "User ID"), userId, this));
  body()->addWidget(
      new SettingsInfoTile(QStringLiteral("dns"), QStringLiteral("API server"), server, this));
}

// The progress ring and the empty row layout are created before load() is started at the end. A
// QCoro task runs immediately up to its first suspension, and load() uses both members, so they
// must exist by then. The rows sit above the explanatory text because their layout joins the body
// first, even though it is filled later.
SettingsAppLinksCard::SettingsAppLinksCard(QWidget* parent)
    : SettingsCard(tr2("Otevírání odkazů", "Opening links"), {}, parent) {
  setObjectName(QStringLiteral("SettingsAppLinksCard"));
  addDivider();
  _progress = new ProgressRing(24, this);
  body()->addWidget(_progress, 0, Qt::AlignHCenter);
  _rows = new QVBoxLayout;
  body()->addLayout(_rows);
  body()->addWidget(settingsGreyText(
      tr2("Pokud odkaz z e-mailu neotevře rovnou appku, zkontrolujte tady stav ověření a "
          "případně povolte \"Otevírat podporované odkazy\" v nastavení appky.",
          "If a link from an email doesn't open the app directly, check the verification status "
          "here and enable \"Open supported links\" in the app settings if needed."),
      this));
  // No "Otevřít nastavení odkazů" here: the desktop has no settings page of an application's
  // links, and a button that leads nowhere is worse than none. The links reach the application
  // through its scheme handler, which the desktop entry installs.
  spawn(load(), QStringLiteral("SettingsAppLinksCard.load"), ErrorKind::caught);
}

// Waits for the link status, then replaces the ring with one row per host. The host list and the
// service are locals of the coroutine, so they live on in its frame while it is suspended.
QCoro::Task<void> SettingsAppLinksCard::load() {
  QPointer<SettingsAppLinksCard> self(this);
  const QStringList hosts = ApiConfig::webHosts();
  AppLinksStatusService service;
  const AppLinksStatus status = co_await service.getStatus(hosts);
  // The card may have been deleted during the wait. This check has to come before the first use of
  // a member, since `this` would then be dangling.
  if (!self) co_return;
  _progress->hide();
  // This does not end the method: the hosts are still listed below the notice, and a host without
  // an entry in the states is shown as unknown.
  if (!status.isSupported) {
    _rows->addWidget(settingsGreyText(
        tr2("Tento Android nepodporuje zjištění stavu ověření (vyžaduje Android 12+).",
            "This Android version doesn't support checking verification status (requires "
            "Android 12+)."),
        this));
  }
  const ColorScheme& colors = Theme::instance().colors();
  // The icon, colour and label start out as those of the unknown state, and the switch replaces
  // them for the other states. It has no default branch, so a compiler that checks enum switches
  // can point out a newly added state.
  for (const QString& host : hosts) {
    QString icon = QStringLiteral("help");
    QColor color = colors.grey600;
    QString label = tr2("Neznámo", "Unknown");
    switch (status.states.value(host, DomainLinkState::unknown)) {
      case DomainLinkState::verified:
        icon = QStringLiteral("check_circle");
        color = colors.green700;
        label = tr2("Ověřeno", "Verified");
        break;
      case DomainLinkState::approved:
        icon = QStringLiteral("check_circle_outline");
        color = QColor(0x21, 0x96, 0xF3);
        label = tr2("Schváleno ručně", "Manually approved");
        break;
      case DomainLinkState::notVerified:
        icon = QStringLiteral("cancel");
        color = colors.red700;
        label = tr2("Neověřeno", "Not verified");
        break;
      case DomainLinkState::unknown:
        break;
    }
    auto* row = new QHBoxLayout;
    auto* iconLabel = new QLabel(this);
    iconLabel->setPixmap(materialIconPixmap(icon, 20, color));
    row->addWidget(iconLabel);
    auto* name = new QLabel(host, this);
    name->setTextFormat(Qt::PlainText);
    row->addWidget(name, 1);
    auto* state = new QLabel(label, this);
    state->setObjectName(QStringLiteral("linkState"));
    row->addWidget(state);
    _rows->addLayout(row);
  }
}

namespace {

// The strings are taken by value because this is a coroutine: they move into its frame, where
// references to a caller's temporaries could dangle after the first suspension. The dialog's
// optional answer is passed on unchanged, so callers must handle an empty one.
QCoro::Task<std::optional<bool>> settingsConfirmation(QWidget* context, QString title, QString text,
                                                      QString cancel, QString confirm,
                                                      bool destructive) {
  ConfirmDialogOptions options;
  options.title = std::move(title);
  options.message = std::move(text);
  options.cancelLabel = std::move(cancel);
  options.confirmLabel = std::move(confirm);
  options.destructive = destructive;
  co_return co_await showConfirmDialog(context, std::move(options));
}

}  // namespace

QCoro::Task<std::optional<bool>> showSettingsServerChangeConfirmationDialog(
    QWidget* context, QString title, QString text, QString cancel, QString confirm) {
  // Going on forgets the server and the tokens (and deletes what is queued): not the answer of a
  // stray Return.
  return settingsConfirmation(context, std::move(title), std::move(text), std::move(cancel),
                              std::move(confirm), true);
}

QCoro::Task<std::optional<bool>> showSettingsDataMaintenanceConfirmationDialog(
    QWidget* context, QString title, QString text, QString cancel, QString confirm) {
  // Marked destructive as well, like the change of server. The function is no coroutine itself; it
  // hands back the inner task, whose frame owns the moved strings.
  return settingsConfirmation(context, std::move(title), std::move(text), std::move(cancel),
                              std::move(confirm), true);
}

// Appends what would be lost as a separate paragraph after a blank line. When there is nothing to
// report, the text comes back unchanged, without trailing line breaks.
QString settingsDataLossText(const QString& text, const AccountItemCounts& lost) {
  const QString losses = accountItemsLostText(lost);
  if (losses.isEmpty()) return text;
  return text + QStringLiteral("\n\n") + losses;
}

// For callers that know only a number of pending changes: 3 becomes counts with changes = 3 and
// the other fields at their defaults, and the overload above does the rest.
QString settingsDataLossText(const QString& text, int pendingCount) {
  return settingsDataLossText(text, AccountItemCounts{.changes = pendingCount});
}

QCoro::Task<bool> askSettingsServerChange(QPointer<QWidget> context, AccountItemCounts queued,
                                          bool signedIn) {
  // Without a widget to ask on, the answer is no, so a change is never confirmed without the user
  // having been asked.
  if (!context) co_return false;
  const QString text = settingsDataLossText(
      signedIn
          ? tr2("Budete odhlášeni a budete si muset vybrat server znovu.",
                "You will be signed out and will need to choose a server again.")
          : tr2("Budete si muset vybrat server znovu.", "You will need to choose a server again."),
      queued);
  QCoro::Task<std::optional<bool>> asking = showSettingsServerChangeConfirmationDialog(
      context.data(), tr2("Změnit server?", "Change server?"), text, tr2("Zrušit", "Cancel"),
      tr2("Pokračovat", "Continue"));
  const std::optional<bool> answer = co_await std::move(asking);
  // An empty optional does not equal true, so only an explicit yes counts. The context is tested
  // again because it may have been destroyed while the dialog was open, and that too counts as no.
  co_return answer == true && context;
}

// Passes on the result of the change, or turns its exception into a snack bar and false, so the
// caller sees false for a reported failure. The message is kept in an optional, which also tells a
// failure apart from a change that merely returned false.
QCoro::Task<bool> tellServerChangeFailure(QCoro::Task<bool> changing, QPointer<QWidget> context,
                                          QPointer<QWidget> elsewhere) {
  std::optional<QString> failure;
  bool left = false;
  try {
    left = co_await std::move(changing);
  } catch (const std::exception&) {
    // std::current_exception gives the exception only while it is being handled, so the text has
    // to be made inside the handler.
    failure = describeError(std::current_exception());
  }
  if (!failure) co_return left;
  // Chosen after the wait, because the settings page may be gone by then; the second widget takes
  // over in that case. With both gone nothing is shown, but the result is still false.
  QWidget* where = context ? context.data() : elsewhere.data();
  if (where) {
    showSnackBar(
        where,
        tr2("Server se nepodařilo změnit: %1", "The server could not be changed: %1").arg(*failure),
        SnackBarVariant::Error);
  }
  co_return false;
}

namespace {

// Opens the dialog and returns without waiting for it. As the user cannot dismiss it, whoever
// opens it has to call finish on it; closeProgressAfter does so through the shared slot. The ring
// and the label are created without a parent and get one when their row joins the dialog's body.
DialogOverlay* openServerChangeProgress(QWidget* context) {
  auto* dialog = new DialogOverlay(context);
  dialog->setObjectName(QStringLiteral("serverChangeProgress"));
  // Nothing to answer: it ends with the change.
  dialog->setDismissible(false);
  dialog->setTitle(tr2("Mění se server…", "Changing the server…"));
  auto* row = new QHBoxLayout;
  row->setSpacing(16);
  row->addWidget(new ProgressRing(24));
  auto* text = new QLabel(tr2("Odhlašování ze serveru…", "Signing out of the server…"));
  text->setWordWrap(true);
  text->setProperty("role", "secondary");
  text->setFont(Theme::font(TextStyle::BodyMedium));
  row->addWidget(text, 1);
  dialog->body()->addLayout(row);
  dialog->open();
  return dialog;
}

using ProgressSlot = std::shared_ptr<QPointer<DialogOverlay>>;

// Puts the question and, only after a yes, opens the progress dialog and stores it in the slot for
// closeProgressAfter. The parameters are copies held in the coroutine's frame; in particular
// `confirm` stays alive until the answer has come, which matters if it is a lambda that is itself
// a coroutine and uses its captures.
QCoro::Task<bool> askThenShowProgress(ServerChangeConfirmation confirm, AccountItemCounts queued,
                                      QPointer<QWidget> context, QPointer<QWidget> elsewhere,
                                      ProgressSlot progress) {
  QCoro::Task<bool> asking = confirm(queued);
  const bool confirmed = co_await std::move(asking);
  // Looked up after the answer, since either widget may vanish while the question is open. Without
  // a widget the change goes ahead with no progress dialog: the return value depends on the answer
  // alone.
  QWidget* where = context ? context.data() : elsewhere.data();
  if (confirmed && where) *progress = openServerChangeProgress(where);
  co_return confirmed;
}

QCoro::Task<bool> closeProgressAfter(QCoro::Task<bool> changing, ProgressSlot progress) {
  // The exception is held here so that success and failure pass through the same closing step,
  // then thrown again for tellServerChangeFailure. The slot is empty when the user declined or the
  // dialog has already been destroyed, and finish is then skipped.
  std::exception_ptr failure;
  bool left = false;
  try {
    left = co_await std::move(changing);
  } catch (const std::exception&) {
    failure = std::current_exception();
  }
  // Closed before a failure is told, so that its snack bar is not under the dialog.
  if (*progress) (*progress)->finish(std::nullopt);
  if (failure) std::rethrow_exception(failure);
  co_return left;
}

}  // namespace

// Nests the steps: changeServerConfirmed gets a question that also opens the progress dialog,
// closeProgressAfter surrounds it, and tellServerChangeFailure surrounds both. If the user says
// yes and the change then throws, the dialog is stored in the slot, finished, the exception
// rethrown, shown in a snack bar, and the result is false.
QCoro::Task<bool> runServerChange(ServerChangeParts parts, ServerChangeQuestion question,
                                  ServerChangeConfirmation confirm, QPointer<QWidget> context,
                                  QPointer<QWidget> elsewhere,
                                  std::function<void()> beforeForgetting) {
  // Shared because the dialog does not exist yet when the slot is handed out: askThenShowProgress
  // fills it later and closeProgressAfter reads it at the end. A plain QPointer passed by value
  // would be copied while still null, and the dialog would never be closed.
  const ProgressSlot progress = std::make_shared<QPointer<DialogOverlay>>();
  // The lambda is not a coroutine; it passes copies of its captures into the frame of
  // askThenShowProgress, so the running question does not depend on the lambda. The counts arrive
  // by reference and are copied there too.
  const ServerChangeConfirmation asking = [confirm, context, elsewhere,
                                           progress](const AccountItemCounts& queued) {
    return askThenShowProgress(confirm, queued, context, elsewhere, progress);
  };
  // QCoro tasks start as soon as they are created, so the change is already under way here, before
  // the co_await below.
  QCoro::Task<bool> changing = closeProgressAfter(
      changeServerConfirmed(std::move(parts), question, asking, std::move(beforeForgetting)),
      progress);
  co_return co_await tellServerChangeFailure(std::move(changing), context, elsewhere);
}
