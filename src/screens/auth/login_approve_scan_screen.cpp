/*
 * Turns a QR code's text into a sign-in approval question. Text arrives by three ways, the
 * camera's signal, a picture and the clipboard, and all of them end in takeText, which parses it
 * and awaits the approve service. One busy flag is shared by reading and approving: while it is
 * set, further input is dropped and the reader is paused. Each coroutine watches the screen
 * through a QPointer, because the page can be closed while a file is being picked or the dialog is
 * open.
 */
#include "screens/auth/login_approve_scan_screen.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "navigation/login_request_navigation_controller.h"
#include "services/auth/login_request_payload.h"
#include "utils/spawn.h"
#include "widgets/common/button_kind.h"
#include "widgets/common/collapsible_header_scaffold.h"
#include "widgets/common/icons.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/theme.h"
#include "widgets/qr/camera_scan_view.h"

namespace {

constexpr int kIconSize = 64;

// A camera crossed out: scanning is not available here.
class NoCameraIcon : public QWidget {
 public:
  explicit NoCameraIcon(QWidget* parent = nullptr) : QWidget(parent) {
    setObjectName(QStringLiteral("noCameraIcon"));
    setFixedSize(kIconSize, kIconSize);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The shapes below use a 24 by 24 grid. At the fixed size of 64 the scale is 64 / 24, about
    // 2.67, so the pen of 2 units comes out a little over 5 pixels wide.
    p.scale(width() / 24.0, height() / 24.0);
    const QColor grey(Qt::gray);
    p.setPen(QPen(grey, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(3, 7, 18, 13), 2, 2);
    p.drawLine(QPointF(8, 7), QPointF(9.5, 4.5));
    p.drawLine(QPointF(9.5, 4.5), QPointF(14.5, 4.5));
    p.drawLine(QPointF(14.5, 4.5), QPointF(16, 7));
    p.drawEllipse(QPointF(12, 13.5), 3.5, 3.5);
    p.drawLine(QPointF(2.5, 2.5), QPointF(21.5, 21.5));
  }
};

}  // namespace

// An empty Services still has the system's reader sources; its missing approve function is filled
// in by the constructor below.
LoginApproveScanScreen::LoginApproveScanScreen(QWidget* parent)
    : LoginApproveScanScreen(Services{}, parent) {}

LoginApproveScanScreen::LoginApproveScanScreen(Services services, QWidget* parent)
    : QWidget(parent), _services(std::move(services)) {
  // Filled in before any input is connected, so takeText can call approve without testing it. A
  // caller that gives its own function replaces the dialog.
  if (!_services.approve) {
    _services.approve = [](QString challenge, QList<int> numbers) {
      return showLoginNumberDialog(std::move(challenge), std::move(numbers));
    };
  }
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(0);
  column->addStretch(1);
  _reader = new QrCodeReader(_services.reader, body);
  // The reader has no camera view when there is no camera to show. The icon then takes the place,
  // and the picture and clipboard buttons remain as the ways in.
  if (CameraScanView* view = _reader->cameraView()) {
    column->addWidget(view, 3);
  } else {
    _noCamera = new NoCameraIcon(body);
    column->addWidget(_noCamera, 0, Qt::AlignHCenter);
  }
  connect(_reader, &QrCodeReader::seen, this, [this](const QString& text) {
    spawn(takeText(text), QStringLiteral("LoginScan.camera"));
  });
  column->addSpacing(16);
  _hint = new QLabel(body);
  _hint->setObjectName(QStringLiteral("loginApproveScanHint"));
  _hint->setTextFormat(Qt::PlainText);
  _hint->setAlignment(Qt::AlignCenter);
  _hint->setWordWrap(true);
  QFont font = _hint->font();
  font.setPixelSize(16);
  _hint->setFont(font);
  column->addWidget(_hint);
  column->addSpacing(16);
  // One under the other, as on the checkpoint scan page.
  auto* sources = new QVBoxLayout;
  sources->setSpacing(8);
  _pictureButton = new QPushButton(body);
  _pictureButton->setObjectName(QStringLiteral("loginScanFromPicture"));
  setButtonKind(_pictureButton, ButtonKind::outlined);
  connect(_pictureButton, &QPushButton::clicked, this,
          [this] { spawn(_read(true), QStringLiteral("LoginScan.picture")); });
  sources->addWidget(_pictureButton);
  _pasteButton = new QPushButton(body);
  _pasteButton->setObjectName(QStringLiteral("loginScanFromClipboard"));
  setButtonKind(_pasteButton, ButtonKind::outlined);
  connect(_pasteButton, &QPushButton::clicked, this,
          [this] { spawn(_read(false), QStringLiteral("LoginScan.paste")); });
  sources->addWidget(_pasteButton);
  column->addLayout(sources);
  column->addStretch(1);

  _scaffold = new CollapsibleHeaderScaffold(titleText(), body, this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(_scaffold);
  connect(&Theme::instance(), &Theme::changed, this, [this] { _retranslate(); });
  // Runs last, since it writes to the scaffold, the hint and both buttons, which must all exist by
  // now.
  _retranslate();
}

QString LoginApproveScanScreen::titleText() {
  return AppLocalizations::pair(QStringLiteral("Přihlásit přes QR"),
                                QStringLiteral("Sign in via QR"));
}

QString LoginApproveScanScreen::hintText() {
  return AppLocalizations::pair(
      QStringLiteral("Naskenujte QR kód zobrazený na webu pro schválení přihlášení."),
      QStringLiteral("Scan the QR code shown on the web to approve the sign-in."));
}

QString LoginApproveScanScreen::notARequestText() {
  return AppLocalizations::pair(QStringLiteral("Tento QR kód není žádost o přihlášení."),
                                QStringLiteral("This QR code is not a sign-in request."));
}

// The flag and the reader's pause change together, so the camera does not go on reporting codes
// that takeText would drop.
void LoginApproveScanScreen::_setBusy(bool busy) {
  _busy = busy;
  _reader->setPaused(busy);
}

// Reached from the camera, from _read and from outside callers. Text that does not parse as a
// request gives a snack bar and leaves the page ready for the next code.
QCoro::Task<void> LoginApproveScanScreen::takeText(QString text) {
  if (_busy) co_return;
  const std::optional<LoginRequestPayload> request = parseLoginRequestPayload(text.trimmed());
  if (!request) {
    SnackBarOptions options;
    options.text = notARequestText();
    SnackBarHost::of(this)->show(std::move(options));
    co_return;
  }
  _setBusy(true);
  QPointer<LoginApproveScanScreen> self(this);
  // The dialog decides (and says nothing for a request of fewer than two numbers).
  co_await _services.approve(request->challenge, request->numbers);
  // The page may have been closed while the dialog was open; its members must not be touched then.
  if (!self) co_return;
  _setBusy(false);
}

// Busy from before the picker opens until the reading is back, so a second click or a camera code
// cannot start another request meanwhile.
QCoro::Task<void> LoginApproveScanScreen::_read(bool fromPicture) {
  if (_busy) co_return;
  _setBusy(true);
  QPointer<LoginApproveScanScreen> self(this);
  QrReading reading;
  if (fromPicture) {
    reading = co_await _reader->readPicture();
  } else {
    reading = co_await _reader->readClipboard();
  }
  if (!self) co_return;
  // Must come before takeText, which returns at once while the flag is set and would drop the text
  // just read.
  _setBusy(false);
  // Three outcomes: a text is acted on, a message is shown, and a reading with neither, for which
  // nothing is said, simply ends.
  if (reading.text) {
    co_await takeText(*reading.text);
  } else if (!reading.message.isEmpty()) {
    SnackBarOptions options;
    options.text = reading.message;
    SnackBarHost::of(this)->show(std::move(options));
  }
}

void LoginApproveScanScreen::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) _retranslate();
  QWidget::changeEvent(event);
}

// Serves both the language and the theme change: the texts depend on the first, the icon colours
// on the second, and setting both each time is harmless.
void LoginApproveScanScreen::_retranslate() {
  const ColorScheme& colors = Theme::instance().colors();
  _scaffold->setTitle(titleText());
  _hint->setText(hintText());
  _pictureButton->setText(AppLocalizations::pair(QStringLiteral("Načíst z obrázku…"),
                                                 QStringLiteral("Read from a picture…")));
  _pictureButton->setIcon(
      makeMaterialIcon(u"image", buttonContentColor(ButtonKind::outlined, colors)));
  _pasteButton->setText(
      AppLocalizations::pair(QStringLiteral("Vložit ze schránky"), QStringLiteral("Paste")));
  _pasteButton->setIcon(
      makeMaterialIcon(u"content_paste", buttonContentColor(ButtonKind::outlined, colors)));
}
