/*
 * Submits a code when its page opens and shows the outcome. submitScan() stores either a result or
 * an error text, view() derives one of four views from those two fields, and _rebuild() replaces
 * the page's content to match. A change of theme or language runs only _rebuild(), so it does not
 * submit the code again; the retry button does, after clearing the error. The picture of an
 * accepted scan loads in its own coroutine, which may outlast the view it belongs to.
 */
#include "screens/qr/deep_link_scan_screen.h"

#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <stdexcept>

#include "config/media_request.h"
#include "config/outside_address.h"
#include "l10n/app_localizations.h"
#include "navigation/app_navigator.h"
#include "providers/qr_games_provider.h"
#include "registry/app_provider_registry.h"
#include "services/auth/auth_service.h"
#include "utils/spawn.h"
#include "widgets/common/button_kind.h"
#include "widgets/common/collapsible_header_scaffold.h"
#include "widgets/common/icons.h"
#include "widgets/common/network_image_view.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/theme.h"

namespace {

QString linkScanText(const char* cs, const char* en) {
  return AppLocalizations::pair(QString::fromUtf8(cs), QString::fromUtf8(en));
}

// Plain text matters here because one of these labels shows sLabel from the scan's answer: any
// markup in it appears as typed characters.
QLabel* linkScanLabel(const QString& text, QWidget* parent, const char* name) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  return label;
}

// The icon is drawn into a pixmap for the parent's pixel ratio and one fixed colour, so a change
// of theme needs a new symbol.
QLabel* linkScanSymbol(const QString& icon, int size, const QColor& color, QWidget* parent,
                       const char* name) {
  auto* symbol = new QLabel(parent);
  symbol->setObjectName(QString::fromLatin1(name));
  symbol->setAlignment(Qt::AlignCenter);
  symbol->setPixmap(materialIconPixmap(icon, size, color, parent->devicePixelRatioF()));
  return symbol;
}

// Closes the page when it is the one on top (a router pop would close whatever is).
void closeLinkScanPage(QWidget* page) {
  // The search stops at the nearest navigator even when the page is not on top there, so no outer
  // navigator is popped in its place. Without a navigator nothing happens.
  for (QWidget* up = page->parentWidget(); up; up = up->parentWidget()) {
    if (auto* navigator = qobject_cast<AppNavigator*>(up)) {
      if (navigator->topPage() == page) navigator->maybePop();
      return;
    }
  }
}

}  // namespace

// Both functions hold plain pointers to the registry's objects, which have to outlive the page.
// The token is fetched when a picture needs it, not stored here.
DeepLinkScanScreen::Services DeepLinkScanScreen::Services::fromRegistry() {
  AppProviderRegistry* registry = AppProviderRegistry::instance();
  if (!registry) throw std::logic_error("DeepLinkScanScreen: no registry");
  Services s;
  QrGamesProvider* games = registry->read<QrGamesProvider>();
  s.scan = [games](QString code) { return games->scan(std::move(code), std::nullopt); };
  AuthService* auth = registry->read<AuthService>();
  s.accessToken = [auth] { return auth->getAccessToken(); };
  return s;
}

DeepLinkScanScreen::DeepLinkScanScreen(QString code, Services services, QWidget* parent)
    : QWidget(parent), _code(std::move(code)), _services(std::move(services)) {
  setObjectName(QStringLiteral("DeepLinkScanScreen"));
  _content = new QWidget;
  _column = new QVBoxLayout(_content);
  _column->setContentsMargins(32, 32, 32, 32);
  _column->setSpacing(16);
  _scaffold =
      new CollapsibleHeaderScaffold(linkScanText("QR Stopovaná", "QR Trail Hunt"), _content, this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(_scaffold);
  // Colours are baked into the pixmaps and the points' style sheet, so a new scheme needs new
  // widgets.
  connect(&Theme::instance(), &Theme::changed, this, [this] { _rebuild(); });
  // Neither a result nor an error exists yet, so this shows the waiting view. The timer below has
  // the page as its context and does not fire once the page is gone.
  _rebuild();
  // Once, after the page's first frame.
  QTimer::singleShot(0, this, [this] {
    spawn(submitScan(), QStringLiteral("DeepLinkScanScreen.submit"), ErrorKind::caught);
  });
}

// An error outranks a result. With neither, the scan counts as still running, which is why the
// retry button only has to clear _error to bring the ring back.
DeepLinkScanScreen::View DeepLinkScanScreen::view() const {
  if (_error) return View::failed;
  if (!_result) return View::waiting;
  return _result->bAccepted ? View::accepted : View::refused;
}

// A disabled checkpoint gets the same general message as an answer without a reason; other reasons
// pass through unchanged.
QString DeepLinkScanScreen::refusalText(const std::optional<QString>& reason) {
  if (reason == QStringLiteral("checkpoint_disabled")) return qrScanReasonMessage(std::nullopt);
  return qrScanReasonMessage(reason);
}

QCoro::Task<void> DeepLinkScanScreen::submitScan() {
  // A call during a running scan returns without sending, so the code is not submitted twice at
  // once.
  if (_submitting) co_return;
  _submitting = true;
  QPointer<DeepLinkScanScreen> self(this);
  const std::optional<QrScanResult> result = co_await _services.scan(_code);
  if (!self) co_return;
  _submitting = false;
  // No result means the scan got no answer. A refusal is a result too, with bAccepted false, and
  // so does not end up here as an error.
  if (result) {
    _result = result;
  } else {
    _error = linkScanText("Nepodařilo se odeslat sken. Zkontroluj připojení.",
                          "Failed to submit scan. Check your connection.");
  }
  _rebuild();
}

void DeepLinkScanScreen::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) {
    // The title belongs to the scaffold, outside the column that _rebuild() refills, so it is set
    // separately.
    _scaffold->setTitle(linkScanText("QR Stopovaná", "QR Trail Hunt"));
    // The failure's text is kept as it was said; the rest follows the language.
    if (_error) {
      // _error holds finished text, not a key, so it has to be made again in the new language
      // before _rebuild() shows it.
      _error = linkScanText("Nepodařilo se odeslat sken. Zkontroluj připojení.",
                            "Failed to submit scan. Check your connection.");
    }
    _rebuild();
  }
  QWidget::changeEvent(event);
}

// Empties the column and builds the current view from scratch, so no widget pointer from an
// earlier view may be kept without a guard.
void DeepLinkScanScreen::_rebuild() {
  while (QLayoutItem* item = _column->takeAt(0)) {
    // Later: the view's own button may be what asked for the new view. Until then it is out of
    // sight and answers to no name.
    if (QWidget* widget = item->widget()) {
      widget->hide();
      widget->setObjectName(QString());
      widget->deleteLater();
    }
    // takeAt() hands the item over to the caller. Deleting it does not delete its widget, and a
    // stretch has no widget at all.
    delete item;
  }
  const ColorScheme& colors = Theme::instance().colors();
  // This stretch and the one at the end share the spare height, which keeps the view centred
  // vertically.
  _column->addStretch(1);
  switch (view()) {
    case View::waiting: {
      auto* ring = new ProgressRing(40, _content);
      ring->setObjectName(QStringLiteral("linkScanWaiting"));
      _column->addWidget(ring, 0, Qt::AlignHCenter);
      _column->addWidget(linkScanLabel(linkScanText("Zpracování QR kódu…", "Processing QR code…"),
                                       _content, "linkScanStatus"));
      break;
    }
    case View::failed: {
      _column->addWidget(linkScanSymbol(QStringLiteral("wifi_off"), 64, colors.orange700, _content,
                                        "linkScanOffline"));
      _column->addWidget(linkScanLabel(*_error, _content, "linkScanStatus"));
      auto* retry = new QPushButton(linkScanText("Zkusit znovu", "Try again"), _content);
      setButtonKind(retry, ButtonKind::filled);
      connect(retry, &QPushButton::clicked, this, [this] {
        // The error must go before _rebuild(), or the failed view would be built again. This very
        // button is hidden by that call but lives on until control returns to the event loop.
        _error.reset();
        _rebuild();
        spawn(submitScan(), QStringLiteral("DeepLinkScanScreen.retry"), ErrorKind::caught);
      });
      _column->addWidget(retry, 0, Qt::AlignHCenter);
      auto* close = new QPushButton(linkScanText("Zavřít", "Close"), _content);
      setButtonKind(close, ButtonKind::text);
      connect(close, &QPushButton::clicked, this, [this] { closeLinkScanPage(this); });
      _column->addWidget(close, 0, Qt::AlignHCenter);
      break;
    }
    case View::accepted: {
      const QrScanResult& answer = *_result;
      // An answer with an image address shows the picture in place of the check mark; a missing or
      // empty address gives the check mark.
      if (answer.sImageUrl && !answer.sImageUrl->isEmpty()) {
        auto* picture = new NetworkImageView(_content);
        picture->setObjectName(QStringLiteral("linkScanPicture"));
        picture->setFit(NetworkImageView::Fit::Cover);
        picture->setCornerRadius(12);
        picture->setFixedHeight(180);
        picture->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // A picture that fails to load gives up its space, leaving the title and the points.
        connect(picture, &NetworkImageView::stateChanged, picture,
                [picture](NetworkImageView::State s) {
                  if (s == NetworkImageView::State::Failed) picture->hide();
                });
        _column->addWidget(picture);
        const QString url = *answer.sImageUrl;
        QPointer<NetworkImageView> target(picture);
        // Copied out of the page, so the coroutine below needs nothing from the page while it
        // waits.
        auto token = _services.accessToken;
        // The lambda captures nothing and takes all it needs as parameters: a coroutine keeps
        // those in its own frame, whereas captures would die with this temporary lambda at the
        // first wait.
        spawn(
            [](QPointer<NetworkImageView> view, QString source,
               std::function<QCoro::Task<std::optional<QString>>()> tokenOf) -> QCoro::Task<void> {
              std::optional<QString> bearer;
              if (tokenOf) bearer = co_await tokenOf();
              // A theme change or the closing of the page can delete the picture while the token
              // is fetched.
              if (!view) co_return;
              const MediaRequest request = outside_address::qrPicture.read(source, bearer);
              // A refused address shows no picture, as one that fails to load.
              if (request.url.isEmpty()) {
                view->hide();
                co_return;
              }
              view->setSource(request.url, request.headers);
            }(target, url, token),
            QStringLiteral("DeepLinkScanScreen.picture"), ErrorKind::caught);
      } else {
        _column->addWidget(linkScanSymbol(QStringLiteral("check_circle"), 80, colors.green700,
                                          _content, "linkScanCheck"));
      }
      QLabel* title = linkScanLabel(linkScanText("Stanoviště nalezeno!", "Checkpoint found!"),
                                    _content, "linkScanTitle");
      title->setFont(Theme::font(TextStyle::HeadlineSmall));
      _column->addWidget(title);
      if (answer.sLabel && !answer.sLabel->isEmpty()) {
        QLabel* label = linkScanLabel(*answer.sLabel, _content, "linkScanLabel");
        label->setProperty("role", QStringLiteral("secondary"));
        _column->addWidget(label);
      }
      // A missing award counts as 0 and shows "+0"; an award of 5 shows "+5 bodů" or "+5 pts".
      QLabel* points =
          linkScanLabel(linkScanText("+%1 bodů", "+%1 pts").arg(answer.nPointsAwarded.value_or(0)),
                        _content, "linkScanPoints");
      QFont big = Theme::font(TextStyle::BodyLarge);
      big.setPixelSize(42);
      big.setBold(true);
      points->setFont(big);
      points->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(colors.green700)));
      _column->addWidget(points);
      auto* ok = new QPushButton(QStringLiteral("OK"), _content);
      setButtonKind(ok, ButtonKind::filled);
      connect(ok, &QPushButton::clicked, this, [this] { closeLinkScanPage(this); });
      _column->addWidget(ok, 0, Qt::AlignHCenter);
      break;
    }
    case View::refused: {
      _column->addWidget(
          linkScanSymbol(QStringLiteral("cancel"), 80, colors.red700, _content, "linkScanRefused"));
      QLabel* message = linkScanLabel(refusalText(_result->sReason), _content, "linkScanStatus");
      QFont font = message->font();
      font.setPixelSize(16);
      message->setFont(font);
      _column->addWidget(message);
      auto* ok = new QPushButton(QStringLiteral("OK"), _content);
      setButtonKind(ok, ButtonKind::filled);
      connect(ok, &QPushButton::clicked, this, [this] { closeLinkScanPage(this); });
      _column->addWidget(ok, 0, Qt::AlignHCenter);
      break;
    }
  }
  _column->addStretch(1);
}
