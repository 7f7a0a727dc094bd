/*
 * The constructor builds the card's widgets once, and updateRows afterwards shows the state of the
 * provider and of `_searching` in them. The save, type, remove and search handlers start
 * coroutines through spawn; what these write to the provider comes back through its changed
 * signal, which runs updateRows again. The address and port fields stand outside that loop, so a
 * change notice does not overwrite what the user is typing. The card can be destroyed while a
 * coroutine waits, so the coroutines hold a QPointer to it and look at that before they touch the
 * card again.
 */
#include "widgets/settings/settings_printer_card.h"

#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

#include "printing/printer_service.h"
#include "providers/printer_settings_provider.h"
#include "utils/error_utils.h"
#include "utils/spawn.h"
#include "widgets/common/button_kind.h"
#include "widgets/common/dialogs.h"
#include "widgets/common/icons.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/theme.h"

namespace {

// These mark a printer that is set. They are the same in both colour schemes, unlike the grey of
// "Nepřipojeno", which comes from the current scheme.
const QColor kReceiptAddressColor{0x00, 0x96, 0x88};  // teal
const QColor kLabelAddressColor{0x3F, 0x51, 0xB5};    // indigo

// Returned without a parent; the layout it is added to hands it to the card, which then owns it.
QFrame* printerCardDivider() {
  auto* line = new QFrame;
  line->setFrameShape(QFrame::HLine);
  line->setProperty("role", "divider");
  return line;
}

// The card outlives the settings screen's rebuilds, so its icons are drawn again in the new
// scheme's colours when the theme switches.
QLabel* rowIcon(const char* name) {
  auto* icon = new QLabel;
  // The lambda keeps the bare `name` pointer and reads it again at each theme change, so callers
  // must pass a string that outlives the icon, such as a literal.
  const auto draw = [icon, name] {
    icon->setPixmap(materialIconPixmap(QString::fromLatin1(name), 24,
                                       Theme::instance().colors().onSurfaceVariant));
  };
  draw();
  // With the label as the context object, Qt drops the connection when the label dies, so `draw`
  // cannot run on a deleted icon.
  QObject::connect(&Theme::instance(), &Theme::changed, icon, draw);
  icon->setFixedSize(32, 32);
  icon->setAlignment(Qt::AlignCenter);
  return icon;
}

// Like rowIcon it redraws itself on a theme change, so `icon` must be a string that outlives the
// button.
QToolButton* rowButton(const char* icon, const QString& tooltip) {
  auto* button = new QToolButton;
  const auto draw = [button, icon] {
    button->setIcon(
        makeMaterialIcon(QString::fromLatin1(icon), Theme::instance().colors().primary));
  };
  draw();
  QObject::connect(&Theme::instance(), &Theme::changed, button, draw);
  button->setToolTip(tooltip);
  // The button shows no text, so a screen reader needs the name given separately.
  button->setAccessibleName(tooltip);
  button->setAutoRaise(true);
  return button;
}

// Text and colour are set together, so a row cannot keep the colour of its former state.
void setSubtitle(QLabel* label, const QString& text, const QColor& color) {
  label->setText(text);
  label->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(color)));
}

}  // namespace

// Without a channel the card borrows the shared service's one: the shared_ptr around it has a
// deleter that does nothing, so the last copy going away does not delete an object the card does
// not own. A channel handed in is held with ordinary shared ownership.
SettingsPrinterCard::SettingsPrinterCard(const QString& title, PrinterSettingsProvider* provider,
                                         std::shared_ptr<BluetoothPrinterChannel> channel,
                                         QWidget* parent)
    : QWidget(parent),
      _provider(provider),
      _channel(channel
                   ? std::move(channel)
                   : std::shared_ptr<BluetoothPrinterChannel>(&PrinterService::instance().channel(),
                                                              [](BluetoothPrinterChannel*) {})) {
  auto* layout = new QVBoxLayout(this);
  auto* titleLabel = new QLabel(title);
  titleLabel->setFont(Theme::font(TextStyle::TitleMedium));
  layout->addWidget(titleLabel);
  auto* hint = new QLabel(QStringLiteral("Nastavení účtenkové (BT) a štítkové (síť) tiskárny."));
  hint->setFont(Theme::font(TextStyle::BodySmall));
  hint->setProperty("role", "secondary");
  hint->setWordWrap(true);
  layout->addWidget(hint);
  layout->addWidget(printerCardDivider());

  // The receipt printer.
  auto* receiptRow = new QHBoxLayout;
  receiptRow->addWidget(rowIcon("receipt"));
  auto* receiptTexts = new QVBoxLayout;
  receiptTexts->addWidget(new QLabel(QStringLiteral("Účtenková tiskárna (BT)")));
  _receiptSubtitle = new QLabel;
  // The subtitle shows a stored address; plain text keeps QLabel from reading characters in it as
  // markup.
  _receiptSubtitle->setTextFormat(Qt::PlainText);
  _receiptSubtitle->setFont(Theme::font(TextStyle::BodySmall));
  receiptTexts->addWidget(_receiptSubtitle);
  receiptRow->addLayout(receiptTexts, 1);
  _removeReceipt = rowButton("clear", QStringLiteral("Odebrat tiskárnu"));
  receiptRow->addWidget(_removeReceipt);
  _searchRing = new ProgressRing(20);
  receiptRow->addWidget(_searchRing);
  _searchButton = rowButton("bluetooth_searching", QStringLiteral("Hledat BT tiskárny"));
  receiptRow->addWidget(_searchButton);
  layout->addLayout(receiptRow);
  layout->addWidget(printerCardDivider());

  // The label printer.
  auto* labelRow = new QHBoxLayout;
  labelRow->addWidget(rowIcon("label"));
  auto* labelTexts = new QVBoxLayout;
  labelTexts->addWidget(new QLabel(QStringLiteral("Štítková tiskárna (síť / TCP)")));
  _labelSubtitle = new QLabel;
  _labelSubtitle->setTextFormat(Qt::PlainText);
  _labelSubtitle->setFont(Theme::font(TextStyle::BodySmall));
  labelTexts->addWidget(_labelSubtitle);
  labelRow->addLayout(labelTexts, 1);
  layout->addLayout(labelRow);

  auto* segments = new QHBoxLayout;
  segments->setSpacing(0);
  _typeGroup = new QButtonGroup(this);
  // Checking one segment unchecks the other. updateRows relies on this, as it calls
  // setChecked(true) on one of them and leaves the other alone.
  _typeGroup->setExclusive(true);
  _datamaxSegment = new QPushButton(QStringLiteral("Datamax (DPL)"));
  _zebraSegment = new QPushButton(QStringLiteral("Zebra (ZPL)"));
  for (QPushButton* segment : {_datamaxSegment, _zebraSegment}) {
    segment->setCheckable(true);
    setButtonKind(segment, ButtonKind::segment);
    segments->addWidget(segment, 1);
  }
  // The ids are the enum's own values, so the idClicked handler can cast an id straight back to a
  // LabelPrinterType.
  _typeGroup->addButton(_datamaxSegment, static_cast<int>(LabelPrinterType::datamax));
  _typeGroup->addButton(_zebraSegment, static_cast<int>(LabelPrinterType::zebra));
  layout->addLayout(segments);

  auto* addressRow = new QHBoxLayout;
  _hostField = new QLineEdit;
  _hostField->setPlaceholderText(QStringLiteral("192.168.1.100"));
  _hostField->setAccessibleName(QStringLiteral("IP adresa"));
  _hostField->setToolTip(QStringLiteral("IP adresa"));
  _hostField->setInputMethodHints(Qt::ImhPreferNumbers);
  _portField = new QLineEdit;
  _portField->setPlaceholderText(QStringLiteral("9100"));
  _portField->setAccessibleName(QStringLiteral("Port"));
  _portField->setToolTip(QStringLiteral("Port"));
  _portField->setInputMethodHints(Qt::ImhDigitsOnly);
  // The star accepts an empty field as well. QLineEdit sends returnPressed only for acceptable
  // input, so Return saves from an empty port field too.
  _portField->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), _portField));
  _saveButton = new QPushButton(QStringLiteral("Uložit"));
  addressRow->addWidget(_hostField, 3);
  addressRow->addWidget(_portField, 1);
  addressRow->addWidget(_saveButton);
  layout->addLayout(addressRow);

  // Without a provider the fields stay empty and show their placeholders, and the save, type and
  // remove handlers return at once.
  if (_provider) {
    _hostField->setText(_provider->labelPrinterHost());
    _portField->setText(QString::number(_provider->labelPrinterPort()));
    connect(_provider, &ChangeNotifier::changed, this, &SettingsPrinterCard::updateRows);
  }
  connect(_saveButton, &QPushButton::clicked, this, &SettingsPrinterCard::saveLabelPrinter);
  connect(_hostField, &QLineEdit::returnPressed, this, &SettingsPrinterCard::saveLabelPrinter);
  connect(_portField, &QLineEdit::returnPressed, this, &SettingsPrinterCard::saveLabelPrinter);
  // idClicked comes from clicks and not from setChecked, so updateRows can check a segment without
  // writing the type back to the provider.
  connect(_typeGroup, &QButtonGroup::idClicked, this, [this](int id) {
    if (!_provider) return;
    spawn(_provider->setLabelPrinterType(static_cast<LabelPrinterType>(id)),
          QStringLiteral("SettingsPrinterCard.setLabelPrinterType"), ErrorKind::caught);
  });
  connect(_removeReceipt, &QToolButton::clicked, this, [this] {
    if (!_provider) return;
    spawn(_provider->setReceiptPrinterAddress(std::nullopt),
          QStringLiteral("SettingsPrinterCard.setReceiptPrinterAddress"), ErrorKind::caught);
  });
  connect(_searchButton, &QToolButton::clicked, this, [this] {
    // Two searches would share `_searching`, and the first to end would hide the ring while the
    // other still ran.
    if (_searching) return;
    spawn(searchPrinters(), QStringLiteral("SettingsPrinterCard.searchPrinters"),
          ErrorKind::caught);
  });
  updateRows();
}

// Also copes with a provider that is null or already destroyed, since `_provider` is a QPointer:
// both rows then read "Nepřipojeno" and Datamax is checked.
void SettingsPrinterCard::updateRows() {
  const ColorScheme& colors = Theme::instance().colors();
  const std::optional<QString> address =
      _provider ? _provider->receiptPrinterAddress() : std::nullopt;
  if (address) {
    setSubtitle(_receiptSubtitle, *address, kReceiptAddressColor);
  } else {
    setSubtitle(_receiptSubtitle, QStringLiteral("Nepřipojeno"), colors.grey600);
  }
  _removeReceipt->setVisible(address.has_value());
  _searchRing->setVisible(_searching);
  _searchButton->setVisible(!_searching);

  const QString host = _provider ? _provider->labelPrinterHost() : QString();
  const int port = _provider ? _provider->labelPrinterPort() : 9100;
  const bool configured = _provider && _provider->isLabelConfigured();
  setSubtitle(_labelSubtitle,
              host.isEmpty() ? QStringLiteral("Nepřipojeno") : host + ':' + QString::number(port),
              configured ? kLabelAddressColor : colors.grey600);
  const bool zebra = _provider && _provider->labelPrinterType() == LabelPrinterType::zebra;
  (zebra ? _zebraSegment : _datamaxSegment)->setChecked(true);
}

// Looks up the snack bar host from this card, so a coroutine must check its `self` before calling
// it.
void SettingsPrinterCard::notice(const QString& text, int milliseconds) {
  SnackBarOptions options;
  options.text = text;
  options.duration = std::chrono::milliseconds(milliseconds);
  SnackBarHost::of(this)->show(std::move(options));
}

void SettingsPrinterCard::saveLabelPrinter() {
  if (!_provider) return;
  const QString host = _hostField->text().trimmed();
  bool ok = false;
  int port = _portField->text().trimmed().toInt(&ok, 10);
  // toInt fails on an empty field and on a number too large for an int, such as 99999999999; both
  // end up with the default port.
  if (!ok) port = PrinterSettingsProvider::kDefaultLabelPort;
  if (QWidget* focused = focusWidget()) focused->clearFocus();
  spawn(storeLabelPrinter(host, port), QStringLiteral("SettingsPrinterCard.save"),
        ErrorKind::caught);
}

QCoro::Task<void> SettingsPrinterCard::storeLabelPrinter(QString host, int port) {
  QPointer self(this);
  // A QCoro task runs at once up to its first suspension, so the provider that saveLabelPrinter
  // has just checked is still there for both calls below.
  QPointer<PrinterSettingsProvider> provider = _provider;
  // Both writes start at once, the host first; "saved" is said only once the store has both.
  QCoro::Task<void> hostWrite = provider->setLabelPrinterHost(host);
  QCoro::Task<void> portWrite = provider->setLabelPrinterPort(port);
  // Null means that nothing has failed. The first error fills it, and an error of the second write
  // does not replace that text.
  QString failure;
  try {
    co_await std::move(hostWrite);
  } catch (const std::exception& error) {
    failure = describeError(error);
  }
  // The port write is awaited even after the host write failed, so the notice appears when both
  // have ended.
  try {
    co_await std::move(portWrite);
  } catch (const std::exception& error) {
    if (failure.isNull()) failure = describeError(error);
  }
  if (!self) co_return;
  if (failure.isNull()) {
    notice(QStringLiteral("Nastavení štítkové tiskárny uloženo"), 2000);
  } else {
    notice(QStringLiteral("Nastavení štítkové tiskárny se nepodařilo uložit: ") + failure, 4000);
  }
}

QCoro::Task<void> SettingsPrinterCard::searchPrinters() {
  QPointer self(this);
  // The local copy keeps a channel handed in by the caller alive until its answer comes, even if
  // the card is destroyed meanwhile.
  std::shared_ptr<BluetoothPrinterChannel> channel = _channel;
  // Set before the first wait, so the ring shows at once. It stays set while the dialog is open
  // and the chosen address is being stored, and the search button stays hidden as long.
  _searching = true;
  updateRows();
  QString failure;
  try {
    const QList<BluetoothDevice> devices = co_await channel->pairedDevices();
    if (!self) co_return;
    if (devices.isEmpty()) {
      notice(QStringLiteral("Žádné spárované BT zařízení nenalezeno"), 4000);
    } else {
      const std::optional<BluetoothDevice> chosen = co_await choosePrinter(this, devices);
      if (!self) co_return;
      // The provider is looked at again here because it may have gone while the dialog was open.
      if (chosen && _provider) {
        QPointer<PrinterSettingsProvider> provider = _provider;
        co_await provider->setReceiptPrinterAddress(chosen->address);
        if (!self) co_return;
      }
    }
  } catch (const std::exception& error) {
    failure = describeError(error);
  }
  // An error can arrive after the card has gone as well, so the check is needed once more outside
  // the try block.
  if (!self) co_return;
  if (!failure.isNull()) notice(QStringLiteral("Chyba BT skenování: ") + failure, 4000);
  _searching = false;
  updateRows();
}

QCoro::Task<std::optional<BluetoothDevice>> SettingsPrinterCard::choosePrinter(
    QWidget* context, QList<BluetoothDevice> devices) {
  auto* dialog = new DialogOverlay(context);
  dialog->setTitle(QStringLiteral("Vybrat tiskárnu"));
  QPointer<DialogOverlay> guard(dialog);
  // An entry answers with its position in the list, so two devices of the same name stay distinct.
  for (int i = 0; i < devices.size(); ++i) {
    auto* entry = new QPushButton;
    setButtonKind(entry, ButtonKind::navigation);
    // The button has no text of its own; its labels are child widgets, so name and address are
    // joined here for a screen reader.
    entry->setAccessibleName(devices[i].name + QStringLiteral(", ") + devices[i].address);
    entry->setObjectName(QStringLiteral("printerEntry"));
    auto* row = new QHBoxLayout(entry);
    row->addWidget(rowIcon("print"));
    auto* texts = new QVBoxLayout;
    auto* name = new QLabel(devices[i].name);
    name->setTextFormat(Qt::PlainText);
    auto* address = new QLabel(devices[i].address);
    address->setTextFormat(Qt::PlainText);
    address->setFont(Theme::font(TextStyle::BodySmall));
    address->setProperty("role", "secondary");
    texts->addWidget(name);
    texts->addWidget(address);
    row->addLayout(texts, 1);
    // Mouse events pass through the labels to the button beneath, so a click on the name or the
    // icon counts as a click on the entry.
    for (QLabel* label : entry->findChildren<QLabel*>()) {
      label->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    entry->setMinimumHeight(56);
    QObject::connect(entry, &QPushButton::clicked, dialog, [guard, i] {
      if (guard) guard->finish(i);
    });
    dialog->body()->addWidget(entry);
  }
  dialog->open();
  const auto answer = co_await dialog->result();
  if (!answer) co_return std::nullopt;
  const int index = answer->toInt();
  // Keeps the index inside the list: with three devices, 0 to 2 pass.
  if (index < 0 || index >= devices.size()) co_return std::nullopt;
  co_return devices[index];
}
