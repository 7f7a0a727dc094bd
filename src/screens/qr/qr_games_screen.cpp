/*
 * Shows the list of QR games with its banners, cards and messages, and opens a game when its card
 * is tapped. The provider holds the list: its changed signal, a theme or language change and a new
 * column count on resize all end in one rebuild, which throws the rows away and draws them anew
 * from the provider and the screen's own flags. Beside that runs a location pass, a coroutine that
 * asks for the permission, reads one position and decides whether the refusal banner shows. The
 * position found is kept and handed over as route data when a game opens. Position source and
 * navigation come in as replaceable functions, with system() giving the real ones.
 */
#include "screens/qr/qr_games_screen.h"

#include <QDebug>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "navigation/router.h"
#include "platform/location/position_source.h"
#include "platform/preferences/preference_store.h"
#include "providers/qr_games_provider.h"
#include "screens/qr/qr_banner.h"
#include "utils/spawn.h"
#include "widgets/common/adaptive_breakpoints.h"
#include "widgets/common/button_kind.h"
#include "widgets/common/collapsible_header_scaffold.h"
#include "widgets/common/icons.h"
#include "widgets/common/immersive_mode.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/theme.h"

namespace qr_games_screen_detail {

// The recorded trip the compass and the explorer replay instead of the machine's positions.
const QString kNmeaLogKey = QStringLiteral("location_nmea_log");

// The chip's text in its colour, darkened on the light scheme and lightened on the dark one so
// that it reads on the colour's own pale fill.
QColor readableText(const QColor& color) {
  // The factors are percentages: lighter(150) makes the colour half as bright again, darker(220)
  // divides its brightness by 2.2.
  return Theme::instance().isDark() ? color.lighter(150) : color.darker(220);
}

// Returns a label without a parent; the layout it ends up in gives it one. The style sheet selects
// by object name, so a caller that renames the chip must put the new name into the selector too,
// or the colours and padding stop applying.
QLabel* chipLabel(const QString& text, const QColor& color) {
  auto* chip = new QLabel(text);
  chip->setObjectName(QStringLiteral("qrGameChip"));
  chip->setTextFormat(Qt::PlainText);
  chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  chip->setFont(Theme::font(TextStyle::LabelSmall));
  chip->setStyleSheet(QStringLiteral("QLabel#qrGameChip { color: %1; background: %2; "
                                     "border-radius: 8px; padding: 2px 8px; }")
                          .arg(Theme::css(readableText(color)),
                               Theme::withOpacity(color, 0.15).name(QColor::HexArgb)));
  return chip;
}

}  // namespace qr_games_screen_detail

namespace qgs = qr_games_screen_detail;

// Day, month and year go unpadded, hours and minutes with two digits: 5 March 2024, 9:07 local
// time, gives "5.3.2024 09:07". A missing or invalid time gives the "unknown date" text instead.
QString qrOfflineStamp(const std::optional<QDateTime>& time) {
  if (!time || !time->isValid()) return tr2("neznámé datum", "unknown date");
  const QDateTime local = time->toLocalTime();
  return QStringLiteral("%1.%2.%3 %4:%5")
      .arg(local.date().day())
      .arg(local.date().month())
      .arg(local.date().year())
      .arg(local.time().hour(), 2, 10, QLatin1Char('0'))
      .arg(local.time().minute(), 2, 10, QLatin1Char('0'));
}

QrGamesScreen::Services QrGamesScreen::Services::system() {
  Services s;
  // The lambda captures nothing, so the coroutine it starts depends on no state of the lambda
  // object while it waits for the preference.
  s.position = []() -> QCoro::Task<std::unique_ptr<PositionSource>> {
    QString log;
    if (const std::shared_ptr<PreferenceStore> store = PreferenceStore::instance()) {
      try {
        const std::optional<QString> stored = co_await store->getString(qgs::kNmeaLogKey);
        log = stored.value_or(QString());
      } catch (const PreferenceTypeError&) {
        // A value of another type names no log.
      }
    }
    // An unset preference, a missing store and a value of the wrong type all arrive here as an
    // empty log.
    co_return createSystemPositionSource(log);
  };
  s.push = [](const QString& location, std::any extra) { pushTo(location, std::move(extra)); };
  return s;
}

QrGamesScreen::QrGamesScreen(QrGamesProvider* games, Services services, QWidget* parent)
    : QWidget(parent), _games(games), _services(std::move(services)) {
  setObjectName(QStringLiteral("QrGamesScreen"));
  auto* body = new QWidget;
  _list = new QVBoxLayout(body);
  _list->setContentsMargins(16, 8, 16, 16);
  _list->setSpacing(8);
  _scaffold = new CollapsibleHeaderScaffold(tr2("QR Stopovaná", "QR Trail Hunt"), body);
  _refreshButton = new QToolButton;
  _refreshButton->setObjectName(QStringLiteral("qrGamesRefresh"));
  connect(_refreshButton, &QToolButton::clicked, this, [this] {
    spawn(_refresh(), QStringLiteral("QrGamesScreen.refresh"), ErrorKind::caught);
  });
  _scaffold->setActions({_refreshButton});
  // Holds the screen weakly, so a refresh asked for after the screen is gone does nothing.
  _scaffold->setOnRefresh([self = QPointer<QrGamesScreen>(this)]() -> QCoro::Task<void> {
    if (self) co_await self->_refresh();
  });
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new ImmersiveMode(_scaffold));
  if (_games) connect(_games, &ChangeNotifier::changed, this, [this] { _rebuild(); });
  connect(&Theme::instance(), &Theme::changed, this, [this] { _retranslate(); });
  // Also draws the first rows, so it has to come after the scaffold, the refresh button and the
  // list layout exist.
  _retranslate();
  // After the first frame: the list, then the position.
  QTimer::singleShot(0, this, [this] {
    // The timer has the screen as its context object, so this does not run if the screen is
    // destroyed first.
    if (_games) {
      spawn(_games->fetchGames(), QStringLiteral("QrGamesProvider.fetchGames"), ErrorKind::caught);
    }
    // Started without awaiting the fetch, so either of the two may finish first; both lead to a
    // rebuild that reads the current state.
    spawn(requestLocation(), QStringLiteral("QrGamesScreen.requestLocation"), ErrorKind::caught);
  });
}

// Defined here, where the type of the held position source is complete and can be destroyed.
QrGamesScreen::~QrGamesScreen() = default;

void QrGamesScreen::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) _retranslate();
  QWidget::changeEvent(event);
}

void QrGamesScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The grid's columns follow the window; rebuilt only when they change.
  const AdaptiveBreakpoints breakpoints = AdaptiveBreakpoints::of(this);
  // Zero stands for the plain one-column list; a landscape tablet gets 2 columns, a landscape
  // window of desktop width 3. The expression must stay the same as in _rebuild, which stores its
  // result: if they differed, the comparison below could fail on every resize and rebuild each
  // time.
  const int columns = breakpoints.isLandscape() && breakpoints.isTabletOrLarger()
                          ? (breakpoints.isDesktopWidth() ? 3 : 2)
                          : 0;
  if (columns != _shownColumns) _rebuild();
}

// Serves theme changes as well as language changes: the icon is painted in a theme colour, and the
// cards have their texts and colours fixed when built, so both need making again.
void QrGamesScreen::_retranslate() {
  const ColorScheme& colors = Theme::instance().colors();
  _scaffold->setTitle(tr2("QR Stopovaná", "QR Trail Hunt"));
  _refreshButton->setIcon(makeMaterialIcon(u"refresh", colors.onSurface));
  _refreshButton->setToolTip(tr2("Obnovit", "Refresh"));
  _refreshButton->setAccessibleName(_refreshButton->toolTip());
  _rebuild();
}

QString QrGamesScreen::offlineText(const std::optional<QDateTime>& lastSync) {
  return tr2("Offline — zobrazena uložená data z ", "Offline — showing cached data from ") +
         qrOfflineStamp(lastSync);
}

// An unknown mode falls through to "Free"; modeColor has the same fallback, so text and colour
// agree.
QString QrGamesScreen::modeText(const QString& mode) {
  if (mode == u"chain") return tr2("Řetězová", "Chain");
  if (mode == u"team") return tr2("Týmová", "Team");
  return tr2("Volná", "Free");
}

QColor QrGamesScreen::modeColor(const QString& mode) {
  if (mode == u"chain") return QColor(0xFF, 0x98, 0x00);
  if (mode == u"team") return QColor(0x21, 0x96, 0xF3);
  return QColor(0x4C, 0xAF, 0x50);
}

// The end is tested before the start, so a game with both times reads as finished, as does one
// with an end but no start. statusColor must keep the same order.
QString QrGamesScreen::statusText(const QrGame& game) {
  if (game.dtEnded) return tr2("Skončila", "Finished");
  if (!game.dtStarted) return tr2("Připravuje se", "Upcoming");
  return tr2("Aktivní", "Active");
}

QColor QrGamesScreen::statusColor(const QrGame& game) {
  if (game.dtEnded) return QColor(0x75, 0x75, 0x75);
  if (!game.dtStarted) return QColor(0x1E, 0x88, 0xE5);
  return QColor(0x43, 0xA0, 0x47);
}

// Finished games still open; only one with neither a start nor an end is held back.
bool QrGamesScreen::opens(const QrGame& game) { return game.dtStarted || game.dtEnded; }

void QrGamesScreen::openGame(const QrGame& game) {
  if (!opens(game)) {
    showSnackBar(this, tr2("Hra ještě nezačla.", "Game hasn't started yet."));
    return;
  }
  if (_services.push) {
    // The position goes along as it stands at the tap, which may be before the location pass has
    // found one.
    _services.push(QStringLiteral("/home/games/qr/%1").arg(game.nId),
                   QrGameRouteExtra{game, _position});
  }
}

QCoro::Task<void> QrGamesScreen::_refresh() {
  QPointer<QrGamesProvider> games = _games;
  // Nothing is drawn from here; the rows follow the provider's changed signal.
  if (games) co_await games->fetchGames();
}

// Checks the permission, asks for it if needed, then reads one position. The outcome is gathered
// in local variables and written to the screen at the end, apart from the banner, which is hidden
// early once the permission is there.
QCoro::Task<void> QrGamesScreen::requestLocation() {
  // One pass at a time: "Allow" pressed during a pass waits for nothing.
  if (_requesting || !_services.position) co_return;
  _requesting = true;
  QPointer<QrGamesScreen> self(this);
  // Starts as refused, so a refusal, an exception or a missing fix all end with the banner; only a
  // real fix clears it.
  bool denied = true;
  std::optional<PositionFix> fix;
  try {
    _source = co_await _services.position();
    if (!self) co_return;
    PositionSource* source = _source.get();
    LocationPermission permission = co_await source->checkPermission();
    if (!self) co_return;
    qDebug().noquote() << "[QR] location permission" << locationPermissionText(permission);
    // Only a plain denial leads to a prompt; deniedForever skips it and goes straight to the
    // banner.
    if (permission == LocationPermission::denied) {
      permission = co_await source->requestPermission();
      // The screen may have been closed while the request was pending; the coroutine then ends
      // without touching its members.
      if (!self) co_return;
      qDebug().noquote() << "[QR] location permission requested"
                         << locationPermissionText(permission);
    }
    if (permission != LocationPermission::denied &&
        permission != LocationPermission::deniedForever &&
        permission != LocationPermission::unableToDetermine) {
      // Hides the banner before the wait for a fix. If none comes, denied stays true and the last
      // rebuild brings the banner back, even though the permission was granted.
      _locationDenied = false;
      _rebuild();
      fix = co_await source->currentPosition(_services.fixLimit);
      if (!self) co_return;
      denied = !fix;
    }
  } catch (const std::exception& error) {
    // A platform that cannot answer counts as a refusal: only the banner tells of it.
    if (!self) co_return;
    qDebug().noquote() << "[QR] location failed:" << error.what();
  }
  // Reached after success, refusal and a caught exception alike, so that "Allow" can start another
  // pass.
  _requesting = false;
  // Without a new fix the position of an earlier pass is kept.
  if (fix) _position = QrGamePosition{fix->latitude, fix->longitude};
  _locationDenied = denied;
  _rebuild();
}

QWidget* QrGamesScreen::_locationBanner() {
  auto* allow = new QPushButton(tr2("Povolit", "Allow"));
  allow->setObjectName(QStringLiteral("qrLocationAllow"));
  connect(allow, &QPushButton::clicked, this, [this] {
    spawn(requestLocation(), QStringLiteral("QrGamesScreen.requestLocation"), ErrorKind::caught);
  });
  return qrBanner(QStringLiteral("qrLocationBanner"), QStringLiteral("location_off"),
                  QColor(0xF5, 0x7C, 0x00), QColor(0xFF, 0x98, 0x00),
                  tr2("Lokalizace není povolena — naskenované kódy nemusí být uznány.",
                      "Location not allowed — scanned codes may not be accepted."),
                  allow, QrBannerShape::card);
}

QWidget* QrGamesScreen::_centredMessage(const QString& icon, const QColor& color,
                                        const QString& text, bool retry) {
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("qrGamesMessage"));
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(16, 48, 16, 16);
  column->setSpacing(12);
  if (!icon.isEmpty()) {
    auto* symbol = new QLabel;
    symbol->setPixmap(materialIconPixmap(icon, 64, color));
    column->addWidget(symbol, 0, Qt::AlignHCenter);
  }
  auto* label = new QLabel(text);
  label->setObjectName(QStringLiteral("qrGamesMessageText"));
  // The text can carry an error message from the provider; plain text keeps Qt from reading markup
  // in it.
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignCenter);
  column->addWidget(label);
  if (retry) {
    auto* again = new QPushButton(tr2("Zkusit znovu", "Try again"));
    again->setObjectName(QStringLiteral("qrGamesRetry"));
    connect(again, &QPushButton::clicked, this, [this] {
      spawn(_refresh(), QStringLiteral("QrGamesScreen.refresh"), ErrorKind::caught);
    });
    column->addWidget(again, 0, Qt::AlignHCenter);
  }
  return box;
}

QWidget* QrGamesScreen::_card(const QrGame& game) {
  const ColorScheme& colors = Theme::instance().colors();
  const QColor mode = modeColor(game.sMode);
  auto* card = new QPushButton;
  card->setObjectName(QStringLiteral("qrGameCard_%1").arg(game.nId));
  setButtonKind(card, ButtonKind::card);
  card->setAccessibleName(game.sName);
  // A push button takes its size hint from its own text and icon, not from the labels laid out
  // inside it, so the height has to be set.
  card->setMinimumHeight(80);
  card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  auto* row = new QHBoxLayout(card);
  row->setContentsMargins(12, 8, 12, 8);
  row->setSpacing(12);
  auto* badge = new QLabel(card);
  badge->setPixmap(materialIconPixmap(u"flag", 22, mode));
  badge->setFixedSize(40, 40);
  badge->setAlignment(Qt::AlignCenter);
  // The radius is half of the 40-pixel side, which makes the badge a circle.
  badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 20px;")
                           .arg(Theme::withOpacity(mode, 0.15).name(QColor::HexArgb)));
  row->addWidget(badge);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(4);
  auto* title = new QLabel(game.sName, card);
  title->setObjectName(QStringLiteral("qrGameName"));
  title->setTextFormat(Qt::PlainText);
  title->setMinimumWidth(0);
  // Ignoring the width hint lets the name take just the room left over, so a long one cannot widen
  // the card.
  title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  QFont semi = Theme::font(TextStyle::TitleSmall);
  semi.setWeight(QFont::DemiBold);
  title->setFont(semi);
  texts->addWidget(title);
  auto* chips = new QHBoxLayout;
  chips->setSpacing(6);
  QLabel* modeChip = qgs::chipLabel(modeText(game.sMode), mode);
  modeChip->setObjectName(QStringLiteral("qrGameModeChip"));
  // The chip was renamed, so its selector has to follow.
  modeChip->setStyleSheet(modeChip->styleSheet().replace(QStringLiteral("#qrGameChip"),
                                                         QStringLiteral("#qrGameModeChip")));
  QLabel* statusChip = qgs::chipLabel(statusText(game), statusColor(game));
  statusChip->setObjectName(QStringLiteral("qrGameStatusChip"));
  statusChip->setStyleSheet(statusChip->styleSheet().replace(QStringLiteral("#qrGameChip"),
                                                             QStringLiteral("#qrGameStatusChip")));
  chips->addWidget(modeChip);
  chips->addWidget(statusChip);
  chips->addStretch(1);
  texts->addLayout(chips);
  row->addLayout(texts, 1);
  auto* count =
      new QLabel(QString::number(game.nCheckpoints) + tr2(" stanovišť", " checkpoints"), card);
  count->setObjectName(QStringLiteral("qrGameCheckpoints"));
  count->setFont(Theme::font(TextStyle::BodySmall));
  count->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(colors.grey600)));
  row->addWidget(count);
  // Lets clicks on the labels reach the button beneath. It must run after the text layout is added
  // to the row, since only then do the chips become children of the card.
  for (QLabel* label : card->findChildren<QLabel*>()) {
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  // The reference points into a list local to _rebuild, gone by the time of a click, so the
  // handler keeps its own copy.
  const QrGame copy = game;
  connect(card, &QPushButton::clicked, this, [this, copy] { openGame(copy); });
  return card;
}

void QrGamesScreen::_rebuild() {
  while (QLayoutItem* item = _list->takeAt(0)) {
    // Deletion is deferred because a rebuild can run from the click of a button that is itself
    // among these rows.
    if (QWidget* widget = item->widget()) widget->deleteLater();
    // The card grid is a nested layout, and deleting it would leave its cards on the page, so its
    // cells are emptied first. This goes one level deep, as far as the rows built below need.
    if (QLayout* inner = item->layout()) {
      while (QLayoutItem* cell = inner->takeAt(0)) {
        if (QWidget* widget = cell->widget()) widget->deleteLater();
        delete cell;
      }
    }
    delete item;
  }
  const AdaptiveBreakpoints breakpoints = AdaptiveBreakpoints::of(this);
  // Stored before the early return, so a resize compares against the current width even without a
  // provider.
  _shownColumns = breakpoints.isLandscape() && breakpoints.isTabletOrLarger()
                      ? (breakpoints.isDesktopWidth() ? 3 : 2)
                      : 0;
  // Stays zero unless a grid is really drawn, while _shownColumns holds what the width would
  // allow.
  _columns = 0;
  if (!_games) return;
  if (_games->isFromCache()) {
    _list->addWidget(qrOfflineBanner(QStringLiteral("qrOfflineBanner"),
                                     offlineText(_games->lastSync()), QrBannerShape::card));
  }
  if (_locationDenied) _list->addWidget(_locationBanner());
  const QList<QrGame> games = _games->games();
  // The first matching state wins: loading hides games already held, and an error hides the list.
  // The banners above are independent of this choice.
  if (_games->isLoading()) {
    auto* ring = new ProgressRing(40);
    ring->setObjectName(QStringLiteral("qrGamesLoading"));
    _list->addSpacing(48);
    _list->addWidget(ring, 0, Qt::AlignHCenter);
  } else if (_games->isOfflineNoCache()) {
    _list->addWidget(_centredMessage(
        QStringLiteral("wifi_off"), QColor(0xFF, 0x98, 0x00),
        tr2("Připoj se k internetu pro načtení her.", "Connect to the internet to load games."),
        true));
  } else if (const std::optional<QString>& error = _games->error()) {
    _list->addWidget(_centredMessage(QStringLiteral("error_outline"),
                                     Theme::instance().colors().red700,
                                     tr2("Chyba: ", "Error: ") + *error, true));
  } else if (games.isEmpty()) {
    _list->addWidget(_centredMessage(
        QString(), QColor(), tr2("Žádné hry nejsou k dispozici", "No games available"), false));
  } else if (_shownColumns > 0) {
    _columns = _shownColumns;
    auto* grid = new QGridLayout;
    grid->setSpacing(0);
    for (int i = 0; i < games.size(); ++i) {
      QWidget* card = _card(games[i]);
      card->setFixedHeight(88);
      // Fills row by row: with 3 columns, game 5 lands in row 1, column 2, and game 6 starts row
      // 2.
      grid->addWidget(card, i / _columns, i % _columns);
    }
    // Equal stretch also reserves the empty columns, so a single game in a 3-column grid takes a
    // third of the width.
    for (int c = 0; c < _columns; ++c) grid->setColumnStretch(c, 1);
    _list->addLayout(grid);
  } else {
    for (const QrGame& game : games) _list->addWidget(_card(game));
  }
  // Takes up the spare height, so the rows stay at the top.
  _list->addStretch(1);
}
