/*
 * Builds the content for one scan result, wraps it in a modal bottom sheet and waits until that
 * sheet has closed. The accepted content runs two independent things from its constructor: a tick
 * that redraws the countdown from a stored opening time, and a coroutine that closes the sheet
 * after the same span. A picture, when there is one, loads in a third coroutine. Each coroutine
 * guards itself with a QPointer, because the user can close the sheet while it waits.
 */
#include "widgets/qr/qr_scan_result_sheet.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "config/media_request.h"
#include "config/outside_address.h"
#include "l10n/app_localizations.h"
#include "utils/monotonic_clock.h"
#include "utils/spawn.h"
#include "widgets/common/bottom_sheet.h"
#include "widgets/common/button_kind.h"
#include "widgets/common/icons.h"
#include "widgets/common/network_image_view.h"
#include "widgets/common/theme.h"

namespace {

// The pixmap is rendered for the parent's device pixel ratio, so the parent must be given and not
// null.
QLabel* qrSheetSymbol(const QString& name, int size, const QColor& color, QWidget* parent) {
  auto* symbol = new QLabel(parent);
  symbol->setAlignment(Qt::AlignCenter);
  symbol->setPixmap(materialIconPixmap(name, size, color, parent->devicePixelRatioF()));
  symbol->setMinimumHeight(size);
  return symbol;
}

// Plain text is forced because the checkpoint's label passes through here: markup in it is shown
// as characters, not interpreted.
QLabel* qrSheetText(const QString& text, TextStyle style, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  label->setFont(Theme::font(style));
  return label;
}

// Closes through `parent`, the sheet's content, with the result true; the timed close in
// `_closeLater` passes false instead.
QPushButton* qrSheetButton(const QString& text, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  setButtonKind(button, ButtonKind::filled);
  QObject::connect(button, &QPushButton::clicked, parent,
                   [parent] { BottomSheet::close(parent, QVariant(true)); });
  return button;
}

// A monotonic clock keeps the countdown right when the system time is changed while the sheet is
// open.
qint64 qrSheetNowMs() { return MonotonicClock::system().nowMicroseconds() / 1000; }

}  // namespace

QrAcceptedSheet::QrAcceptedSheet(qint64 points, std::optional<QString> label,
                                 std::optional<QString> imageUrl, QrResultSheetServices services,
                                 QWidget* parent)
    : QWidget(parent), _services(std::move(services)) {
  setObjectName(QStringLiteral("qrAcceptedSheet"));
  const ColorScheme& colors = Theme::instance().colors();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(12);
  // A missing and an empty address are treated alike: the check symbol takes the picture's place
  // and no load starts.
  if (imageUrl && !imageUrl->isEmpty()) {
    _picture = new NetworkImageView(this);
    _picture->setObjectName(QStringLiteral("qrCheckpointPicture"));
    _picture->setFit(NetworkImageView::Fit::Contain);
    _picture->setCornerRadius(12);
    _picture->setPreferredSize(QSize(200, 200));
    _picture->setFixedSize(200, 200);
    // Nothing where the picture does not load.
    connect(_picture, &NetworkImageView::stateChanged, this, [this](NetworkImageView::State s) {
      if (s == NetworkImageView::State::Failed) _picture->hide();
    });
    column->addWidget(_picture, 0, Qt::AlignHCenter);
    spawn(_loadPicture(*imageUrl), QStringLiteral("QrAcceptedSheet.picture"), ErrorKind::caught);
  } else {
    auto* check = qrSheetSymbol(QStringLiteral("check_circle"), 64, colors.green700, this);
    check->setObjectName(QStringLiteral("qrAcceptedCheck"));
    column->addWidget(check);
  }
  column->addWidget(qrSheetText(AppLocalizations::pair(QStringLiteral("Stanoviště nalezeno!"),
                                                       QStringLiteral("Checkpoint found!")),
                                TextStyle::HeadlineSmall, this));
  if (label && !label->isEmpty()) {
    auto* name = qrSheetText(*label, TextStyle::BodyLarge, this);
    name->setProperty("role", QStringLiteral("secondary"));
    column->addWidget(name);
  }
  QFont big = Theme::font(TextStyle::BodyLarge);
  big.setPixelSize(36);
  big.setBold(true);
  auto* pointsText = new QLabel(
      AppLocalizations::pair(QStringLiteral("+%1 bodů"), QStringLiteral("+%1 pts")).arg(points),
      this);
  pointsText->setObjectName(QStringLiteral("qrPoints"));
  pointsText->setAlignment(Qt::AlignCenter);
  pointsText->setFont(big);
  pointsText->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(colors.green700)));
  column->addWidget(pointsText);

  _countdown = new QProgressBar(this);
  _countdown->setObjectName(QStringLiteral("qrCloseCountdown"));
  // The bar counts in thousandths of the time left, so it starts full at 1000 and ends at 0.
  _countdown->setRange(0, 1000);
  _countdown->setValue(1000);
  _countdown->setTextVisible(false);
  _countdown->setFixedHeight(4);
  column->addWidget(_countdown);
  column->addWidget(qrSheetButton(
      AppLocalizations::pair(QStringLiteral("Pokračovat"), QStringLiteral("Continue")), this));

  // The bar follows the time itself, not a running animation: it shows how long is left even when
  // the event loop was busy.
  _openedAtMs = qrSheetNowMs();
  _tick = new QTimer(this);
  // Over the 5000 ms this gives about 100 steps, each lowering the bar by about 10 of its 1000
  // units.
  _tick->setInterval(50);
  connect(_tick, &QTimer::timeout, this, [this] {
    _countdown->setValue(static_cast<int>(remaining() * 1000));
    // The tick only drives the bar and stops itself at zero; closing the sheet is left to
    // `_closeLater`.
    if (remaining() <= 0) _tick->stop();
  });
  _tick->start();
  // The wait can be supplied from outside, which changes when the sheet closes but not the bar, as
  // that reads the clock.
  TimedWait wait = _services.closeWait ? _services.closeWait : ownedTimedWait(this);
  spawn(_closeLater(std::move(wait)), QStringLiteral("QrAcceptedSheet.close"), ErrorKind::caught);
}

// Share of the time left, from the clock: 1250 ms after opening it is 1 - 1250 / 5000 = 0.75. The
// clamp holds it at 0 when the call comes later than the full span.
double QrAcceptedSheet::remaining() const {
  const double shown = static_cast<double>(qrSheetNowMs() - _openedAtMs);
  return std::clamp(1.0 - shown / static_cast<double>(kShownFor.count()), 0.0, 1.0);
}

// `wait` is a by-value parameter, so it lives in the coroutine's frame for as long as it is
// awaited.
QCoro::Task<void> QrAcceptedSheet::_closeLater(TimedWait wait) {
  QPointer<QrAcceptedSheet> self(this);
  co_await wait(kShownFor);
  // A sheet closed earlier (by "Continue", Escape or its window) is not touched.
  if (!self) co_return;
  BottomSheet::close(this, QVariant(false));
}

QCoro::Task<void> QrAcceptedSheet::_loadPicture(QString url) {
  QPointer<QrAcceptedSheet> self(this);
  std::optional<QString> token;
  // Without a token function the request is built with no token, and the coroutine runs on without
  // suspending here.
  if (_services.accessToken) token = co_await _services.accessToken();
  // The sheet may have been closed while the token was fetched, so its members are read only after
  // this check.
  if (!self || !_picture) co_return;
  const MediaRequest request = outside_address::qrPicture.read(url, token);
  _picture->setSource(request.url, request.headers);
}

// Has no timer and no countdown, so it closes through its button or whatever else closes the
// sheet.
QrRejectedSheet::QrRejectedSheet(QString reason, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("qrRejectedSheet"));
  const ColorScheme& colors = Theme::instance().colors();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(16);
  auto* symbol = qrSheetSymbol(QStringLiteral("cancel"), 64, colors.red700, this);
  symbol->setObjectName(QStringLiteral("qrRejectedSymbol"));
  column->addWidget(symbol);
  auto* message = qrSheetText(qrScanReasonMessage(reason), TextStyle::BodyLarge, this);
  message->setObjectName(QStringLiteral("qrRejectedMessage"));
  column->addWidget(message);
  column->addWidget(qrSheetButton(
      AppLocalizations::pair(QStringLiteral("Zkusit znovu"), QStringLiteral("Try again")), this));
}

// Picks the content by `bAccepted` and fills gaps in the answer: missing points are shown as +0, a
// missing reason becomes "unknown". The content is made without a parent and handed to the sheet.
QCoro::Task<void> showQrScanResultSheet(QWidget* context, QrScanResult result,
                                        QrResultSheetServices services) {
  QWidget* content = nullptr;
  if (result.bAccepted) {
    content = new QrAcceptedSheet(result.nPointsAwarded.value_or(0), result.sLabel,
                                  result.sImageUrl, std::move(services));
  } else {
    content = new QrRejectedSheet(result.sReason.value_or(QStringLiteral("unknown")));
  }
  // As high as the content asks, within the window.
  BottomSheetOptions options;
  // With no context or a window without height there is nothing to measure against, and the
  // options keep their defaults.
  const int windowHeight = context && context->window() ? context->window()->height() : 0;
  if (windowHeight > 0) {
    const double wanted =
        static_cast<double>(content->sizeHint().height() + 48) / static_cast<double>(windowHeight);
    // A content hint of 352 in a window 800 high gives (352 + 48) / 800 = 0.5. A hint of 100 would
    // give 0.185 and is raised to 0.3; very tall content stops at 0.9.
    options.initialFraction = std::clamp(wanted, 0.3, 0.9);
    // Keeps the minimum from exceeding the initial fraction.
    options.minFraction = std::min(options.initialFraction, 0.3);
  }
  co_await showModalBottomSheet(context, content, options);
}
