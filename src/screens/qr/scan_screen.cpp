/*
 * Builds the scan page and leads its sources (typed text, camera, picture, clipboard) into
 * submitText, which extracts a code and hands it to the QrScanPath. The path calls back through
 * the steps set up in the constructor to send, queue, show the sheet or show a message. Two flags
 * are kept apart: _busy spans a whole submission or a picture or clipboard reading and pauses the
 * camera, while _submitting follows only the online try and drives the button. Reading a picture
 * or the clipboard has to release _busy before passing its text on, because submitText returns at
 * once while it is set.
 */
#include "screens/qr/scan_screen.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <stdexcept>

#include "l10n/app_localizations.h"
#include "models/qr_scan_code.h"
#include "providers/qr_games_provider.h"
#include "registry/app_provider_registry.h"
#include "screens/qr/qr_scan_path.h"
#include "services/auth/auth_service.h"
#include "utils/outside_bounds.h"
#include "utils/spawn.h"
#include "widgets/common/button_kind.h"
#include "widgets/common/collapsible_header_scaffold.h"
#include "widgets/common/icons.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/theme.h"
#include "widgets/qr/camera_scan_view.h"

namespace {

constexpr int kCodeMaxLength = outside_bounds::kCodeLength;

QString scanText(const char* cs, const char* en) {
  return AppLocalizations::pair(QString::fromUtf8(cs), QString::fromUtf8(en));
}

}  // namespace

// Wires the page to the app's shared providers and throws std::logic_error when there is no
// registry. The functions capture plain pointers to the provider and the auth service, so both
// must outlive the returned Services.
ScanScreen::Services ScanScreen::Services::fromRegistry(qint64 gameId) {
  AppProviderRegistry* registry = AppProviderRegistry::instance();
  if (!registry) throw std::logic_error("ScanScreen: no registry");
  Services s;
  QrGamesProvider* games = registry->read<QrGamesProvider>();
  s.scan = [games, gameId](QString code, std::optional<double> lat, std::optional<double> lng) {
    return games->scan(std::move(code), gameId, lat, lng);
  };
  s.handleOfflineScan = [games](QString code, bool isChain, qint64 id, std::optional<double> lat,
                                std::optional<double> lng) {
    return games->handleOfflineScan(std::move(code), isChain, id, lat, lng);
  };
  s.holder = games;
  AuthService* auth = registry->read<AuthService>();
  s.sheet.accessToken = [auth] { return auth->getAccessToken(); };
  s.reader = QrCodeReader::Sources::system();
  return s;
}

ScanScreen::ScanScreen(QrGame game, std::optional<QrGamePosition> position, Services services,
                       QWidget* parent)
    : QWidget(parent), _game(std::move(game)), _position(position), _services(std::move(services)) {
  setObjectName(QStringLiteral("ScanScreen"));
  const ColorScheme& colors = Theme::instance().colors();
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(12);
  column->addStretch(1);
  QrScanPath::Steps steps;
  // A plain function, not a coroutine: it needs the page only until the service has returned its
  // task, so a page closing later does not leave the suspended call with a dangling capture.
  steps.scan = [this](QString code) {
    std::optional<double> lat;
    std::optional<double> lng;
    if (_position) {
      lat = _position->latitude;
      lng = _position->longitude;
    }
    return _services.scan(std::move(code), lat, lng);
  };
  steps.offline = [this](QString code) {
    std::optional<double> lat;
    std::optional<double> lng;
    if (_position) {
      lat = _position->latitude;
      lng = _position->longitude;
    }
    // The game's mode alone selects the chain handling: only the exact text "chain" does, any
    // other value is treated as not chain.
    return _services.handleOfflineScan(std::move(code), _game.sMode == QLatin1String("chain"),
                                       _game.nId, lat, lng);
  };
  steps.showResult = [this](QrScanResult result) {
    return showQrScanResultSheet(this, std::move(result), _services.sheet);
  };
  steps.message = [this](const QString& text, bool warning) { _showMessage(text, warning); };
  // The holder gets the position too, separately from the two functions above, because the path
  // registers a code with it before the send starts.
  steps.holder = _services.holder;
  if (_position) {
    steps.latitude = _position->latitude;
    steps.longitude = _position->longitude;
  }
  // As a child widget's object, the path is deleted after the page's own members are gone. Its
  // destructor therefore has to work from the copies in its steps, not from _services or
  // _position.
  _path = new QrScanPath(_game.nId, QrScanPath::WhileBusy::ignore, std::move(steps), this);
  connect(_path, &QrScanPath::sendingChanged, this,
          [this](bool sending) { _setSubmitting(sending); });
  _reader = new QrCodeReader(_services.reader, this);
  // Without a camera there is no view; the large symbol below is shown in its place and the hint
  // changes its wording.
  if (CameraScanView* view = _reader->cameraView()) column->addWidget(view, 3);
  // Camera readings arrive as raw text and pass the same code check as typed ones. The task is
  // detached through spawn, since a slot cannot wait for it.
  connect(_reader, &QrCodeReader::seen, this, [this](const QString& text) {
    spawn(submitText(text, false), QStringLiteral("ScanScreen.camera"));
  });
  _symbol = new QLabel(body);
  _symbol->setObjectName(QStringLiteral("scanSymbol"));
  _symbol->setAlignment(Qt::AlignCenter);
  _symbol->setPixmap(materialIconPixmap(QStringLiteral("qr_code_scanner"), 64, colors.grey600,
                                        devicePixelRatioF()));
  _symbol->setVisible(!_reader->cameraView());
  column->addWidget(_symbol);
  _hint = new QLabel(body);
  _hint->setObjectName(QStringLiteral("scanHint"));
  _hint->setTextFormat(Qt::PlainText);
  _hint->setAlignment(Qt::AlignCenter);
  _hint->setWordWrap(true);
  column->addWidget(_hint);

  _field = new QLineEdit(body);
  _field->setObjectName(QStringLiteral("checkpointCode"));
  _field->setMaxLength(kCodeMaxLength);
  column->addWidget(_field);
  _counter = new QLabel(body);
  _counter->setObjectName(QStringLiteral("checkpointCodeCounter"));
  _counter->setAlignment(Qt::AlignRight);
  _counter->setProperty("role", QStringLiteral("secondary"));
  _counter->setFont(Theme::font(TextStyle::BodySmall));
  column->addWidget(_counter);
  // Letters come out capitals, as codes are printed.
  connect(_field, &QLineEdit::textEdited, this, [this](const QString& text) {
    const QString upper = text.toUpper();
    if (upper == text) return;
    const int cursor = _field->cursorPosition();
    // Capitals can be longer than the original ("ß" becomes "SS"), so the result is cut to the
    // limit again. setText moves the cursor to the end, which is why its position is saved and put
    // back; otherwise typing in the middle would jump.
    _field->setText(upper.left(kCodeMaxLength));
    _field->setCursorPosition(cursor);
  });
  // textChanged also reports changes made by code, so the counter returns to 0 when submitText
  // clears the field.
  connect(_field, &QLineEdit::textChanged, this, [this](const QString& text) {
    _counter->setText(QStringLiteral("%1/%2").arg(text.size()).arg(kCodeMaxLength));
  });
  // Enter does not depend on the submit button being enabled; the _busy check in submitText is
  // what stops a second one.
  connect(_field, &QLineEdit::returnPressed, this,
          [this] { spawn(submitText(_field->text(), true), QStringLiteral("ScanScreen.enter")); });

  _submit = new QPushButton(body);
  _submit->setObjectName(QStringLiteral("scanSubmit"));
  setButtonKind(_submit, ButtonKind::filled);
  _submitRing = new ProgressRing(16, _submit);
  _submitRing->setColor(colors.onSurfaceVariant);
  _submitRing->hide();
  connect(_submit, &QPushButton::clicked, this,
          [this] { spawn(submitText(_field->text(), true), QStringLiteral("ScanScreen.submit")); });
  column->addWidget(_submit);

  // One under the other: side by side they do not fit a phone's width in every language.
  auto* sources = new QVBoxLayout;
  sources->setSpacing(8);
  _pictureButton = new QPushButton(body);
  _pictureButton->setObjectName(QStringLiteral("scanFromPicture"));
  setButtonKind(_pictureButton, ButtonKind::outlined);
  connect(_pictureButton, &QPushButton::clicked, this,
          [this] { spawn(readPicture(), QStringLiteral("ScanScreen.picture")); });
  sources->addWidget(_pictureButton);
  _pasteButton = new QPushButton(body);
  _pasteButton->setObjectName(QStringLiteral("scanFromClipboard"));
  setButtonKind(_pasteButton, ButtonKind::outlined);
  connect(_pasteButton, &QPushButton::clicked, this,
          [this] { spawn(paste(), QStringLiteral("ScanScreen.paste")); });
  sources->addWidget(_pasteButton);
  column->addLayout(sources);
  column->addStretch(1);

  _scaffold = new CollapsibleHeaderScaffold(_game.sName, body, this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(_scaffold);
  // The symbol is a pixmap drawn in a fixed colour, so a new theme needs a new one. The button
  // icons are coloured the same way and are rebuilt by _retranslate.
  connect(&Theme::instance(), &Theme::changed, this, [this] {
    _symbol->setPixmap(materialIconPixmap(QStringLiteral("qr_code_scanner"), 64,
                                          Theme::instance().colors().grey600, devicePixelRatioF()));
    _retranslate();
  });
  // The field has not changed yet, so textChanged has not filled the counter; the first value is
  // set by hand.
  _counter->setText(QStringLiteral("0/%1").arg(kCodeMaxLength));
  _retranslate();
}

ScanScreen::~ScanScreen() = default;

QString ScanScreen::hintText(bool withCamera) {
  if (withCamera)
    return scanText("Zadej kód stanoviště ručně:", "Enter the checkpoint code manually:");
  return scanText("Kamera není k dispozici.\nZadej kód stanoviště ručně:",
                  "Camera not available.\nEnter the checkpoint code manually:");
}

void ScanScreen::_setBusy(bool busy) {
  _busy = busy;
  // The camera stops at a code and under its sheet.
  _reader->setPaused(busy);
}

void ScanScreen::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) _retranslate();
  QWidget::changeEvent(event);
}

// Sets the texts and also the icons, since language, theme and sending state all end up here. It
// needs the widgets and _reader to exist, so the constructor calls it last.
void ScanScreen::_retranslate() {
  const ColorScheme& colors = Theme::instance().colors();
  _hint->setText(hintText(_reader->cameraView() != nullptr));
  const QString codeLabel = scanText("Kód stanoviště", "Checkpoint code");
  _field->setPlaceholderText(codeLabel);
  _field->setAccessibleName(codeLabel);
  _submit->setText(scanText("Odeslat", "Submit"));
  // While sending, the icon makes room for the ring, which is drawn at the same spot on the
  // button.
  _submit->setIcon(_submitting
                       ? QIcon()
                       : makeMaterialIcon(u"send", buttonContentColor(ButtonKind::filled, colors)));
  _pictureButton->setText(scanText("Načíst z obrázku…", "Read from a picture…"));
  _pictureButton->setIcon(
      makeMaterialIcon(u"image", buttonContentColor(ButtonKind::outlined, colors)));
  _pasteButton->setText(scanText("Vložit ze schránky", "Paste"));
  _pasteButton->setIcon(
      makeMaterialIcon(u"content_paste", buttonContentColor(ButtonKind::outlined, colors)));
}

// Follows sendingChanged, so the button is enabled again as soon as the online try ends. With the
// sheet still open a click does reach submitText, but _busy turns it away.
void ScanScreen::_setSubmitting(bool submitting) {
  _submitting = submitting;
  _submit->setEnabled(!submitting);
  // The small ring takes the symbol's place; the label stays.
  if (submitting) {
    // Centred each time it is shown, because the button's height depends on the layout: a 40 px
    // button and a 16 px ring give y = (40 - 16) / 2 = 12.
    _submitRing->move(16, (_submit->height() - _submitRing->height()) / 2);
    _submitRing->show();
  } else {
    _submitRing->hide();
  }
  // Must come after _submitting is set, since the send icon is chosen from it.
  _retranslate();
}

void ScanScreen::_showMessage(const QString& text, bool warning) {
  SnackBarOptions options;
  options.text = text;
  if (warning) options.variant = SnackBarVariant::Warning;
  SnackBarHost::of(this)->show(std::move(options));
}

QCoro::Task<void> ScanScreen::submitText(QString text, bool fromField) {
  // One submission at a time, whatever its source: a second Enter while the first is on its way
  // (or its sheet is up) would send the same scan again.
  if (_busy) co_return;
  // Set before the first suspension, so a source firing during the wait already finds the page
  // busy.
  _setBusy(true);
  QPointer<ScanScreen> self(this);
  // Text that holds no code ends here with a message and never reaches the path; the page is free
  // again at once.
  const std::optional<QString> code = extractQrCode(text);
  if (!code) {
    // A typed text stays in the field for correcting.
    Q_UNUSED(fromField);
    _showMessage(scanText("Neplatný formát kódu", "Invalid code format"));
    _setBusy(false);
    co_return;
  }
  // Comes back only when the code's sheet has closed or its offline step is over, which can take
  // as long as the user leaves the sheet open. The page may have been closed by then, hence the
  // check of self.
  const QrScanPath::Outcome outcome = co_await _path->submit(*code);
  if (!self) co_return;
  // A scan that could not be stored keeps its code in the field, to be tried again.
  if (outcome != QrScanPath::Outcome::failed) _field->clear();
  _setBusy(false);
}

QCoro::Task<void> ScanScreen::readPicture() {
  if (_busy) co_return;
  // The picking counts as a submission: nothing else is taken meanwhile.
  _setBusy(true);
  QPointer<ScanScreen> self(this);
  const QrReading reading = co_await _reader->readPicture();
  if (!self) co_return;
  // Released before _take, not after: submitText would see _busy and drop the text just read.
  _setBusy(false);
  co_await _take(reading);
}

// Takes the same order of steps as readPicture: busy during the reading, free again, then the
// common _take.
QCoro::Task<void> ScanScreen::paste() {
  if (_busy) co_return;
  _setBusy(true);
  QPointer<ScanScreen> self(this);
  const QrReading reading = co_await _reader->readClipboard();
  if (!self) co_return;
  _setBusy(false);
  co_await _take(reading);
}

// A text wins over a message. A reading with neither leaves the page as it was, without a word.
QCoro::Task<void> ScanScreen::_take(QrReading reading) {
  if (reading.text) {
    // Goes through submitText, so text from a picture or the clipboard gets the same check, busy
    // handling and outcome as a typed code.
    co_await submitText(*reading.text, false);
  } else if (!reading.message.isEmpty()) {
    _showMessage(reading.message);
  }
}
