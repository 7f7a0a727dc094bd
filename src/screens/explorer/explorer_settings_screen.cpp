/*
 * Shows the explorer's settings as a column or list of section cards and writes changes to the
 * explorer holder through spawned tasks. _rebuild() makes the cards anew when the theme, the
 * language or the administrator's right changes; _refresh() copies the holder's values into the
 * existing controls when the holder notifies. A change therefore travels from control to holder
 * and comes back as a notification that redraws the control. The page itself keeps the state of
 * the area download and of the cache clearing in members, so both outlive a rebuild. Work that
 * waits holds a guarded pointer to the page, which may close in the meantime.
 */
#include "screens/explorer/explorer_settings_screen.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "l10n/app_localizations.h"
#include "navigation/app_navigator.h"
#include "providers/auth/auth_provider.h"
#include "providers/explorer/world_explorer_provider.h"
#include "registry/app_provider_registry.h"
#include "screens/explorer/explorer_settings_pending_screen.h"
#include "screens/explorer/explorer_settings_rows.h"
#include "screens/explorer/explorer_settings_sharing.h"
#include "screens/placeholder_screen.h"
#include "services/explorer/cached_network_tile_provider.h"
#include "utils/spawn.h"
#include "widgets/common/button_kind.h"
#include "widgets/common/collapsible_header_scaffold.h"
#include "widgets/common/flow_layout.h"
#include "widgets/common/icons.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/theme.h"
#include "widgets/settings/settings_adaptive_layout.h"
#include "widgets/settings/settings_cards.h"

namespace explorer_settings_screen_detail {

using namespace explorer_settings_rows;

// Seconds. _refresh() pairs these with _intervalChips by index, so the chips must be made in this
// order.
constexpr int kIntervals[] = {10, 30, 60, 300};
// Metres, paired by index with _accuracyChips. _refresh() compares them with ==, which works
// because a chip hands the holder this very number.
constexpr double kAccuracies[] = {50, 60, 80, 120, 200};
// Each slider step is 5 % of opacity: 0.35 in the holder is step 7.
constexpr int kOpacitySteps = 20;
// A bare slider groove is thinner than a finger; each keeps a grabbable height.
constexpr int kSliderHeight = 32;

// A label with an icon in front and a value in bold primary at the right.
QLabel* valueRow(QVBoxLayout* into, QWidget* parent, const QString& iconName,
                 const QString& title) {
  auto* row = new QHBoxLayout;
  row->addWidget(icon(iconName, 24, Theme::instance().colors().onSurfaceVariant, parent));
  // The title takes the spare width and so pushes the value to the right edge. The value starts
  // empty; _refresh() fills it through the returned label.
  row->addWidget(new QLabel(title, parent), 1);
  auto* value = new QLabel(parent);
  QFont bold = value->font();
  bold.setWeight(QFont::Bold);
  value->setFont(bold);
  value->setStyleSheet(
      QStringLiteral("color: %1;").arg(Theme::css(Theme::instance().colors().primary)));
  row->addWidget(value);
  into->addLayout(row);
  return value;
}

QPushButton* chip(const QString& text, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  // A checkable button flips itself when clicked, before its handler runs. The click handlers
  // therefore call _refresh() to put the mark back to what the holder says.
  button->setCheckable(true);
  setButtonKind(button, ButtonKind::chip);
  return button;
}

// A small filled circle in `color` with a faint outline.
QPixmap colorDot(QColor color, qreal dpr) {
  // The size is in device pixels: at a ratio of 2 the pixmap is 28 by 28. Setting the ratio before
  // the painter starts lets the drawing below use the 14 by 14 logical square.
  QPixmap pixmap(QSize(14, 14) * dpr);
  pixmap.setDevicePixelRatio(dpr);
  // A new pixmap's content is undefined, so it is cleared before the circle is drawn.
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  QColor outline = Theme::instance().colors().onSurface;
  outline.setAlpha(40);
  painter.setPen(QPen(outline, 1));
  painter.setBrush(color);
  // A circle of 12 in a square of 14 leaves one pixel around it, room for the outline and its
  // smoothing.
  painter.drawEllipse(QRectF(1, 1, 12, 12));
  return pixmap;
}

// Both wordings stay as literals and are chosen when the map card is built, so a rebuild after a
// language change translates the legend.
struct LegendEntry {
  QColor color;
  const char* cs;
  const char* en;
};
// The colours are opaque here; _refresh() gives the dots the opacity the hexagons have.
const LegendEntry kLegend[] = {{QColor(0x4C, 0xAF, 0x50), "pěšky", "on foot"},
                               {QColor(0xFF, 0xB3, 0x00), "běh", "running"},
                               {QColor(0x5C, 0x6B, 0xC0), "vozidlo", "vehicle"}};

}  // namespace explorer_settings_screen_detail

using namespace explorer_settings_screen_detail;

WorldExplorerSettingsScreen::Services WorldExplorerSettingsScreen::Services::fromRegistry() {
  Services services;
  AppProviderRegistry* registry = AppProviderRegistry::instance();
  // Without a registry the page gets neither holder nor administrator check, and treats the
  // missing check as "not an administrator". The position, cache, download and page-opening hooks
  // stay unset in either case; the page then uses the holder, CachedNetworkTileProvider and the
  // app navigator.
  if (!registry) return services;
  services.explorer = registry->read<WorldExplorerProvider>();
  AuthProvider* auth = registry->read<AuthProvider>();
  services.authChanged = auth;
  // The check may be called after the auth provider has gone; the guarded pointer then makes it
  // answer false.
  QPointer<AuthProvider> held(auth);
  services.isAdmin = [held] { return held && held->isAdmin(); };
  services.candidates = ExplorerShareCandidates::fromRegistry();
  return services;
}

// Whole minutes from 60 seconds up: 30 gives "30 s" and 300 gives "5 min". The division drops a
// remainder, so 90 would read "1 min".
QString WorldExplorerSettingsScreen::intervalLabel(int seconds) {
  if (seconds >= 60) return QStringLiteral("%1 min").arg(seconds / 60);
  return QStringLiteral("%1 s").arg(seconds);
}

QString WorldExplorerSettingsScreen::accuracyLabel(double metres) {
  // Rounded to whole metres: 8.6 reads "±9 m".
  return QStringLiteral("±%1 m").arg(std::llround(metres));
}

WorldExplorerSettingsScreen::WorldExplorerSettingsScreen(Services services, QWidget* parent)
    : QWidget(parent), _services(std::move(services)), _explorer(_services.explorer) {
  _layout = new SettingsAdaptiveLayout({}, 0);
  _scaffold = new CollapsibleHeaderScaffold(QString(), _layout, this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(_scaffold);
  if (_explorer) {
    // A changed administrator's right adds or removes a whole section, which takes a rebuild.
    // Otherwise the controls are updated in place, which keeps a slider being dragged alive.
    connect(_explorer, &ChangeNotifier::changed, this, [this] {
      if (_admin != (_services.isAdmin && _services.isAdmin())) {
        _rebuild();
      } else {
        _refresh();
      }
    });
  }
  if (_services.authChanged) {
    // Other changes of the account do not touch this page, so the cards are left alone unless the
    // right differs from the one they were built for.
    connect(_services.authChanged, &ChangeNotifier::changed, this, [this] {
      if (_admin != (_services.isAdmin && _services.isAdmin())) _rebuild();
    });
  }
  // Colours are baked into the icons and style sheets when a card is built, so a new theme needs
  // new cards.
  connect(&Theme::instance(), &Theme::changed, this, [this] { _rebuild(); });
  _rebuild();
}

void WorldExplorerSettingsScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The shares and scopes are asked for on the first show alone; returning to the page does not
  // ask again.
  if (_fetched) return;
  _fetched = true;
  // After the first frame; the sharing card shows what the holder has until the lists come.
  QTimer::singleShot(0, this, [this] {
    // The timer is bound to the page and does not fire once the page is destroyed. A page hidden
    // again by this time asks for nothing.
    if (!isVisible() || !_explorer) return;
    // The two requests are spawned separately, so neither waits for the other to finish.
    spawn(_explorer->fetchOutgoingShares(), QStringLiteral("WorldExplorerSettings.shares"),
          ErrorKind::caught);
    spawn(_explorer->fetchSharingScopes(), QStringLiteral("WorldExplorerSettings.scopes"),
          ErrorKind::caught);
  });
}

void WorldExplorerSettingsScreen::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Labels get their wording when they are built, so a new language means new cards.
  if (event->type() == QEvent::LanguageChange) _rebuild();
}

void WorldExplorerSettingsScreen::_rebuild() {
  // Remembers which right the cards are built for; the listeners compare against it to tell
  // whether a rebuild is due.
  _admin = _services.isAdmin && _services.isAdmin();
  _scaffold->setTitle(settingsText("Nastavení průzkumníku", "Explorer Settings"));
  // The card builders append to these lists. Left uncleared, they would keep the chips and dots of
  // the replaced cards, and the index pairing with kIntervals and kAccuracies would break.
  _intervalChips.clear();
  _accuracyChips.clear();
  _legendDots.clear();
  // Null here means there is no administrator's card. _refresh() tests this pointer before
  // touching any widget of that card, which matters when the right has just been lost.
  _accuracyValue = nullptr;
  _readings = nullptr;
  _viewAll = nullptr;
  QList<SettingsSection> sections;
  sections.append({settingsText("Záznam trasy", "Trail recording"), QStringLiteral("route"),
                   _buildTrailCard()});
  sections.append({settingsText("Mapa", "Map"), QStringLiteral("map"), _buildMapCard()});
  sections.append({settingsText("Sdílení mé polohy", "My location sharing"),
                   QStringLiteral("share_location"), _buildSharingCard()});
  sections.append(
      {QStringLiteral("Offline mapy"), QStringLiteral("download"), _buildOfflineCard()});
  sections.append({settingsText("Trasy a záznamy", "Trails & records"), QStringLiteral("storage"),
                   _buildDataCard()});
  // Added last, so the positions of the other sections are the same with and without it.
  if (_admin) {
    sections.append(
        {QStringLiteral("Admin"), QStringLiteral("admin_panel_settings"), _buildAdminCard()});
  }
  _layout->setSections(std::move(sections));
  // The refreshes come after the last card is built, because _refresh() reaches into widgets from
  // several of them. They also restore a running download or clearing, whose state lives in
  // members, to the new cards.
  _refresh();
  _refreshOffline();
  _refreshClearing();
}

QWidget* WorldExplorerSettingsScreen::_buildTrailCard() {
  const QString autoLine =
      settingsText("Záznam trasy se automaticky spustí, kdykoliv zahájíte průzkum.",
                   "Trail recording starts automatically whenever you begin exploring.");
  auto* card = new SettingsCard(settingsText("Záznam trasy", "Trail recording"), autoLine);
  card->addDivider();
  const QColor ink = Theme::instance().colors().onSurfaceVariant;
  // The switch handlers hold a guarded pointer to the holder, so a toggle after the holder has
  // gone does nothing.
  QPointer<WorldExplorerProvider> explorer = _explorer;
  _autoStart = card->addSwitchRow(
      QStringLiteral("explorerAutoStart"), QStringLiteral("play_arrow"), ink,
      settingsText("Automaticky zapnout při průzkumu", "Auto-start when exploring"), autoLine,
      _explorer && _explorer->autoStartTrail(), true, [explorer](bool on) {
        if (explorer)
          spawn(explorer->setAutoStartTrail(on), QStringLiteral("WorldExplorerSettings.autoStart"));
      });
  _trailEnabled = card->addSwitchRow(
      QStringLiteral("explorerTrailEnabled"), QStringLiteral("route"), ink,
      settingsText("Záznam trasy", "Record trail"),
      settingsText("Zobrazí modrou čáru vaší aktuální procházky na mapě.",
                   "Shows a blue line of your current walk on the map."),
      _explorer && _explorer->trailEnabled(), true, [explorer](bool on) {
        if (explorer)
          spawn(explorer->setTrailEnabled(on), QStringLiteral("WorldExplorerSettings.trail"));
      });

  // The interval controls sit in a widget of their own so that _refresh() can hide them together
  // while trail recording is off.
  _intervalBox = new QWidget(card);
  auto* column = new QVBoxLayout(_intervalBox);
  column->setContentsMargins(0, 0, 0, 0);
  auto* head = new QHBoxLayout;
  head->addWidget(icon(QStringLiteral("timer"), 24, ink, _intervalBox));
  head->addWidget(new QLabel(settingsText("Interval záznamu", "Recording interval"), _intervalBox),
                  1);
  column->addLayout(head);
  auto* chips = new FlowLayout;
  for (const int seconds : kIntervals) {
    QPushButton* button = chip(intervalLabel(seconds), _intervalBox);
    button->setObjectName(QStringLiteral("explorerIntervalChip"));
    connect(button, &QPushButton::clicked, this, [this, seconds] {
      // A tap keeps the chip as the holder has it; the holder's word redraws it.
      _refresh();
      // Tapping the interval already in force saves nothing: with 30 in the holder, the "30 s"
      // chip ends here and "1 min" spawns one save.
      if (_explorer && _explorer->trailInterval() != seconds) {
        spawn(_explorer->setTrailInterval(seconds),
              QStringLiteral("WorldExplorerSettings.interval"));
      }
    });
    chips->addWidget(button);
    _intervalChips << button;
  }
  column->addLayout(chips);
  column->addWidget(
      greyText(settingsText("Kratší interval = přesnější trasa, vyšší spotřeba baterie.",
                            "Shorter interval = more accurate trail, higher battery usage."),
               _intervalBox));
  card->body()->addWidget(_intervalBox);
  return card;
}

QWidget* WorldExplorerSettingsScreen::_buildMapCard() {
  const QString title = settingsText("Intenzita barev hexagonů", "Hex color intensity");
  auto* card = new SettingsCard(settingsText("Mapa", "Map"), title);
  card->addDivider();
  _opacityValue = valueRow(card->body(), card, QStringLiteral("opacity"), title);
  _opacityValue->setObjectName(QStringLiteral("explorerOpacityValue"));
  auto* sliderRow = new QHBoxLayout;
  const QColor grey = Theme::instance().colors().grey600;
  sliderRow->addWidget(icon(QStringLiteral("hexagon_outlined"), 18, grey, card));
  _opacity = new QSlider(Qt::Horizontal, card);
  _opacity->setMinimumHeight(kSliderHeight);
  _opacity->setObjectName(QStringLiteral("explorerOpacity"));
  _opacity->setRange(0, kOpacitySteps);
  _opacity->setAccessibleName(title);
  sliderRow->addWidget(_opacity, 1);
  sliderRow->addWidget(icon(QStringLiteral("hexagon"), 18, grey, card));
  card->body()->addLayout(sliderRow);
  // Fires on each step, by drag or by key: step 7 saves 7 / 20 = 0.35. _refresh() blocks the
  // signal when it moves the slider itself, so the holder's own value is not saved back.
  connect(_opacity, &QSlider::valueChanged, this, [this](int step) {
    if (_explorer) {
      spawn(_explorer->setHexOpacity(double(step) / kOpacitySteps),
            QStringLiteral("WorldExplorerSettings.opacity"));
    }
  });
  auto* legend = new QHBoxLayout;
  legend->addStretch(1);
  for (const LegendEntry& entry : kLegend) {
    auto* dot = new QLabel(card);
    dot->setObjectName(QStringLiteral("explorerLegendDot"));
    // The opaque colour is kept on the dot, because _refresh() repaints the pixmap with a new
    // alpha each time and needs the original to start from.
    dot->setProperty("baseColor", entry.color);
    legend->addWidget(dot);
    _legendDots << dot;
    legend->addWidget(new QLabel(settingsText(entry.cs, entry.en), card));
    legend->addSpacing(12);
  }
  legend->addStretch(1);
  card->body()->addLayout(legend);
  card->addDivider();
  // The tile cache: what it is for, and the button that empties it (a circle while it does).
  auto* cacheRow = new QHBoxLayout;
  cacheRow->addWidget(
      icon(QStringLiteral("map"), 24, Theme::instance().colors().onSurfaceVariant, card), 0,
      Qt::AlignTop);
  auto* cacheTexts = new QVBoxLayout;
  cacheTexts->setSpacing(0);
  cacheTexts->addWidget(new QLabel(settingsText("Cache dlaždic mapy", "Map tile cache"), card));
  cacheTexts->addWidget(greyText(
      settingsText("Stažené dlaždice pro offline prohlížení. Vymazáním uvolníte místo — při "
                   "příštím otevření se znovu stáhnou.",
                   "Downloaded tiles for offline viewing. Clearing frees space — tiles "
                   "re-download next time."),
      card));
  cacheRow->addLayout(cacheTexts, 1);
  _clearButton = new QPushButton(settingsText("Vymazat", "Clear"), card);
  _clearButton->setObjectName(QStringLiteral("explorerClearTileCache"));
  setButtonKind(_clearButton, ButtonKind::outlined);
  cacheRow->addWidget(_clearButton);
  // The ring and the button share the end of the row; _refreshClearing() shows one of them at a
  // time.
  _clearRing = new ProgressRing(24, card);
  _clearRing->setObjectName(QStringLiteral("explorerClearingTileCache"));
  cacheRow->addWidget(_clearRing);
  card->body()->addLayout(cacheRow);
  connect(_clearButton, &QPushButton::clicked, this, [this] {
    // The flag keeps a second clearing from starting while one is still running.
    if (!_clearingCache) spawn(_clearCache(), QStringLiteral("WorldExplorerSettings.clearCache"));
  });
  return card;
}

void WorldExplorerSettingsScreen::_refreshClearing() {
  if (!_clearButton) return;
  _clearButton->setVisible(!_clearingCache);
  _clearRing->setVisible(_clearingCache);
}

QCoro::Task<void> WorldExplorerSettingsScreen::_clearCache() {
  // After the wait the page may no longer exist, so its members are reached again only once this
  // guard has been tested.
  QPointer<WorldExplorerSettingsScreen> self(this);
  _clearingCache = true;
  _refreshClearing();
  // The function is copied into the coroutine's own frame, so it stays valid during the wait even
  // if the page and its _services are destroyed.
  std::function<QCoro::Task<void>()> clear = _services.clearCache;
  if (!clear) clear = &CachedNetworkTileProvider::clearCache;
  std::exception_ptr failure;
  try {
    co_await clear();
  } catch (...) {
    // Passed on below, once the button is back.
    failure = std::current_exception();
  }
  if (self) {
    // The message belongs to success alone. The flag below is reset after a failure too, or the
    // button would stay hidden behind the ring.
    if (!failure) {
      SnackBarOptions options;
      options.text = settingsText("Cache dlaždic byla vymazána", "Tile cache cleared");
      SnackBarHost::of(self)->show(std::move(options));
    }
    self->_clearingCache = false;
    self->_refreshClearing();
  }
  // Thrown again even when the page has gone, so the failure reaches whoever spawned the task.
  if (failure) std::rethrow_exception(failure);
}

QWidget* WorldExplorerSettingsScreen::_buildSharingCard() {
  // The card does not follow the holder through this page's other widgets; _refresh() tells it to
  // update by calling its refresh().
  _sharing = new ExplorerSharingCard(_explorer, _services.candidates);
  return _sharing;
}

// km is the distance from the centre to each side, so 5 gives a box 10 km across. A degree of
// latitude is taken as 111 km, and a degree of longitude shrinks with the cosine of the latitude:
// at 60° and 5 km the box reaches about 0.045° north and 0.090° east. The latitude must stay clear
// of the poles, where the cosine nears zero. The box is filled in the order north, south, east,
// west.
geo::GeoBox WorldExplorerSettingsScreen::areaAround(double lat, double lng, double km) {
  const double dLat = km / 111.0;
  const double dLng = km / (111.0 * std::cos(lat * M_PI / 180.0));
  return geo::GeoBox{lat + dLat, lat - dLat, lng + dLng, lng - dLng};
}

QString WorldExplorerSettingsScreen::tooLargeText() {
  return QStringLiteral(
             "Oblast je větší, než pojme mezipaměť (%1 dlaždic) — zmenšete radius nebo rozsah "
             "zoomu.")
      .arg(kCacheTiles);
}

QString WorldExplorerSettingsScreen::estimateText(qint64 tiles) {
  // Counts 40 KB a tile: 1000 tiles give 1000 × 40 / 1024, shown as 39 MB.
  return QStringLiteral("Odhadovaný počet dlaždic: ~%1 (~%2 MB)")
      .arg(tiles)
      .arg(QString::number(double(tiles) * 40.0 / 1024.0, 'f', 0));
}

QString WorldExplorerSettingsScreen::downloadedText(qint64 tiles, int failed, double km,
                                                    int minZoom, int maxZoom) {
  const QString area =
      QStringLiteral("(%1 km, zoom %2–%3)").arg(std::llround(km)).arg(minZoom).arg(maxZoom);
  // Without failures the short wording is used. With 100 tiles and 3 failures the longer one below
  // reads 97 of 100, and the subtraction is held at zero should more failures than tiles be
  // reported.
  if (failed <= 0) return QStringLiteral("Staženo %1 dlaždic %2").arg(tiles).arg(area);
  return QStringLiteral("Staženo %1 z %2 dlaždic %3, %4 se nepodařilo stáhnout")
      .arg(std::max<qint64>(0, tiles - failed))
      .arg(tiles)
      .arg(area)
      .arg(failed);
}

void WorldExplorerSettingsScreen::setDownloadArea(double km, int minZoom, int maxZoom) {
  // Moving the sliders runs their handlers, which write the fields from the slider positions. The
  // exact values are therefore stored afterwards: 7 km puts the slider on step 1, whose handler
  // stores 5, and the assignment below makes it 7 again. The offline card has to be built before
  // this is called.
  _radius->setValue(int(std::lround(km / 5)));
  _zoomLow->setValue(minZoom);
  _zoomHigh->setValue(maxZoom);
  _downloadRadiusKm = km;
  _downloadMinZoom = minZoom;
  // Keeps the range from being reversed: the highest level is raised to the lowest if it was given
  // below it.
  _downloadMaxZoom = std::max(minZoom, maxZoom);
  _refreshOffline();
}

QWidget* WorldExplorerSettingsScreen::_buildOfflineCard() {
  auto* card = new SettingsCard(
      QStringLiteral("Offline mapy"),
      QStringLiteral("Stáhni dlaždice OSM do mezipaměti pro použití bez internetu."));
  card->addDivider();
  const auto sliderRow = [card](const QString& label, QSlider* slider, QLabel* value) {
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(label, card));
    row->addWidget(slider, 1);
    row->addWidget(value);
    card->body()->addLayout(row);
  };
  _radius = new QSlider(Qt::Horizontal, card);
  _radius->setMinimumHeight(kSliderHeight);
  _radius->setObjectName(QStringLiteral("explorerDownloadRadius"));
  // Six steps of 5 km each, so 5 to 30 km.
  _radius->setRange(1, 6);
  _radius->setValue(int(std::lround(_downloadRadiusKm / 5)));
  _radiusValue = new QLabel(card);
  sliderRow(QStringLiteral("Radius:"), _radius, _radiusValue);
  // Connected after the value is set, so a rebuild does not replace an exact radius such as 7 km
  // with the slider's 5.
  connect(_radius, &QSlider::valueChanged, this, [this](int step) {
    _downloadRadiusKm = step * 5.0;
    _refreshOffline();
  });
  // The lowest and the highest level, each never past the other.
  auto* zooms = new QWidget(card);
  auto* zoomRow = new QHBoxLayout(zooms);
  zoomRow->setContentsMargins(0, 0, 0, 0);
  _zoomLow = new QSlider(Qt::Horizontal, zooms);
  _zoomHigh = new QSlider(Qt::Horizontal, zooms);
  for (QSlider* zoom : {_zoomLow, _zoomHigh}) zoom->setMinimumHeight(kSliderHeight);
  for (QSlider* slider : {_zoomLow, _zoomHigh}) {
    slider->setRange(8, 17);
    zoomRow->addWidget(slider, 1);
  }
  // Both values are restored before the handlers are connected. Otherwise restoring 12 to 15 would
  // go wrong: setting the low slider to 12 would push the high one from 8 to 12, store 12 as the
  // highest level, and the 15 would be lost.
  _zoomLow->setValue(_downloadMinZoom);
  _zoomHigh->setValue(_downloadMaxZoom);
  _zoomValue = new QLabel(card);
  _zoomValue->setObjectName(QStringLiteral("explorerDownloadZoom"));
  {
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Zoom:"), card));
    row->addWidget(zooms, 1);
    row->addWidget(_zoomValue);
    card->body()->addLayout(row);
  }
  connect(_zoomLow, &QSlider::valueChanged, this, [this](int level) {
    // Pushes the other slider along: low moved to 14 with high at 12 takes high to 14. That runs
    // the high slider's handler at once, which finds low already at 14 and pushes nothing back, so
    // the two do not chase each other.
    if (level > _zoomHigh->value()) _zoomHigh->setValue(level);
    _downloadMinZoom = level;
    // Read from the slider after the push, so the stored pair is in order when the estimate is
    // counted.
    _downloadMaxZoom = _zoomHigh->value();
    _refreshOffline();
  });
  connect(_zoomHigh, &QSlider::valueChanged, this, [this](int level) {
    // The same the other way: high moved down to 9 with low at 12 takes low to 9.
    if (level < _zoomLow->value()) _zoomLow->setValue(level);
    _downloadMaxZoom = level;
    _downloadMinZoom = _zoomLow->value();
    _refreshOffline();
  });
  _estimate = greyText(QString(), card);
  _estimate->setObjectName(QStringLiteral("explorerDownloadEstimate"));
  card->body()->addWidget(_estimate);
  _tooLarge = greyText(tooLargeText(), card);
  _tooLarge->setObjectName(QStringLiteral("explorerDownloadTooLarge"));
  card->body()->addWidget(_tooLarge);
  _downloadButton = new QPushButton(QStringLiteral("Stáhnout oblast"), card);
  _downloadButton->setObjectName(QStringLiteral("explorerDownloadArea"));
  _downloadButton->setIcon(
      makeMaterialIcon(QStringLiteral("download"),
                       buttonContentColor(ButtonKind::filled, Theme::instance().colors())));
  card->body()->addWidget(_downloadButton);
  connect(_downloadButton, &QPushButton::clicked, this, [this] {
    spawn(_startDownload(), QStringLiteral("WorldExplorerSettings.download"), ErrorKind::caught);
  });
  _progressBox = new QWidget(card);
  auto* progress = new QVBoxLayout(_progressBox);
  progress->setContentsMargins(0, 0, 0, 0);
  _progressBar = new QProgressBar(_progressBox);
  // A thousand steps let the bar move by tenths of a percent, finer than the whole percents
  // written beneath it.
  _progressBar->setRange(0, 1000);
  _progressBar->setTextVisible(false);
  progress->addWidget(_progressBar);
  auto* progressRow = new QHBoxLayout;
  _progressText = new QLabel(_progressBox);
  _progressText->setObjectName(QStringLiteral("explorerDownloadPercent"));
  progressRow->addWidget(_progressText, 1);
  _cancelDownload = new QPushButton(QStringLiteral("Zrušit"), _progressBox);
  setButtonKind(_cancelDownload, ButtonKind::text);
  progressRow->addWidget(_cancelDownload);
  progress->addLayout(progressRow);
  card->body()->addWidget(_progressBox);
  // This raises the flag the running download asks about and changes nothing else; the progress
  // stays visible until the download returns. The button can be reached only while a download
  // runs, and _startDownload() makes the flag before it shows this box.
  connect(_cancelDownload, &QPushButton::clicked, this, [this] { *_downloadCancelled = true; });
  return card;
}

std::optional<GeoPoint> WorldExplorerSettingsScreen::_position() const {
  // A position hook, when given, takes the place of the holder entirely, even when it answers with
  // no position.
  if (_services.position) return _services.position();
  return _explorer ? _explorer->currentPosition() : std::nullopt;
}

void WorldExplorerSettingsScreen::_refreshOffline() {
  // The offline card's widgets are made together, so the radius slider stands for all of them:
  // without it there is nothing to update yet.
  if (!_radius) return;
  _radiusValue->setText(QStringLiteral("%1 km").arg(std::llround(_downloadRadiusKm)));
  _zoomValue->setText(QStringLiteral("%1–%2").arg(_downloadMinZoom).arg(_downloadMaxZoom));
  const std::optional<GeoPoint> position = _position();
  // Counted where the download would be: the tile columns a box covers depend on its longitude,
  // and an estimate elsewhere could pass an area the download then refuses.
  const double lat = position ? position->lat : 50.0;
  // With no position the estimate is still shown, for a box at 50° north on the zero meridian,
  // while the button below stays disabled.
  const double lng = position ? position->lng : 0.0;
  const qint64 tiles = CachedNetworkTileProvider::countTiles(
      areaAround(lat, lng, _downloadRadiusKm), _downloadMinZoom, _downloadMaxZoom);
  _estimate->setText(estimateText(tiles));
  // An area that fills the cache exactly is still allowed.
  const bool tooLarge = tiles > kCacheTiles;
  _tooLarge->setVisible(tooLarge);
  // The sliders are locked during a download, so the user cannot move the shown area away from the
  // one being fetched.
  _radius->setEnabled(!_downloading);
  _zoomLow->setEnabled(!_downloading);
  _zoomHigh->setEnabled(!_downloading);
  _downloadButton->setVisible(!_downloading);
  _downloadButton->setEnabled(position.has_value() && !tooLarge);
  _progressBox->setVisible(_downloading);
  // A share of 0.437 puts the bar at 437 of 1000 and the text at "44 %".
  _progressBar->setValue(int(std::lround(_downloadProgress * 1000)));
  _progressText->setText(QStringLiteral("%1 %").arg(std::lround(_downloadProgress * 100)));
}

QCoro::Task<void> WorldExplorerSettingsScreen::_startDownload() {
  QPointer<WorldExplorerSettingsScreen> self(this);
  const std::optional<GeoPoint> position = _position();
  // The button is disabled without a position, but the position can be lost between the last
  // refresh and the tap, so it is tested again here.
  if (!position) {
    SnackBarOptions options;
    options.text = QStringLiteral("Poloha není dostupná — zapněte sledování");
    options.duration = std::chrono::seconds(4);
    SnackBarHost::of(this)->show(std::move(options));
    co_return;
  }
  // The area is fixed in locals before the wait, so the closing message describes what was fetched
  // and not what the members hold by then.
  const double km = _downloadRadiusKm;
  const int minZoom = _downloadMinZoom;
  const int maxZoom = _downloadMaxZoom;
  const geo::GeoBox area = areaAround(position->lat, position->lng, km);
  const qint64 tiles = CachedNetworkTileProvider::countTiles(area, minZoom, maxZoom);
  // The area could have grown past the cache since the estimate (a new position): say so.
  if (tiles > kCacheTiles) {
    _refreshOffline();
    SnackBarOptions options;
    options.text = tooLargeText();
    options.duration = std::chrono::seconds(4);
    SnackBarHost::of(this)->show(std::move(options));
    co_return;
  }
  // Set before _refreshOffline(), which hides the start button and shows the progress box in its
  // place.
  _downloading = true;
  _downloadProgress = 0;
  // Each download has its own flag: the page may close while the download goes on.
  _downloadCancelled = std::make_shared<bool>(false);
  const std::shared_ptr<bool> cancelled = _downloadCancelled;
  _refreshOffline();
  // Copied for the same reason as the clearing function: the copy lives as long as the coroutine,
  // whatever happens to the page.
  Services::Download download = _services.download;
  if (!download) download = &CachedNetworkTileProvider::preDownloadBounds;
  // Named before the wait: a capturing lambda made inside the awaited call is destroyed twice by
  // GCC 12, and the page's guard with it once the page has gone.
  std::function<void(double)> progress = [self](double share) {
    // A share reported after the page has closed is dropped, and the download carries on.
    if (!self) return;
    self->_downloadProgress = share;
    self->_refreshOffline();
  };
  // Holds the flag itself and not the page, so it can be asked safely after the page has gone, and
  // a later download with a new flag does not affect it.
  std::function<bool()> isCancelled = [cancelled] { return *cancelled; };
  const int failed =
      co_await download(area, minZoom, maxZoom, std::move(progress), std::move(isCancelled));
  // With the page closed there is neither state to reset nor a place for the message.
  if (!self) co_return;
  _downloading = false;
  _refreshOffline();
  SnackBarOptions options;
  // The flag is looked at first, so a cancelled download is reported as cancelled without any
  // count of tiles.
  options.text = *cancelled ? QStringLiteral("Stahování zrušeno")
                            : downloadedText(tiles, failed, km, minZoom, maxZoom);
  SnackBarHost::of(this)->show(std::move(options));
}

QWidget* WorldExplorerSettingsScreen::_buildDataCard() {
  auto* card = new SettingsCard(settingsText("Trasy a záznamy", "Trails & records"), QString());
  card->addDivider();
  QPushButton* trails = linkRow(QStringLiteral("route"),
                                settingsText("Záznamy tras", "Trail Records"), nullptr, card);
  connect(trails, &QPushButton::clicked, this,
          [] { pushTo(QStringLiteral("/home/games/explorer/trails")); });
  card->body()->addWidget(trails);
  QPushButton* pending =
      linkRow(QStringLiteral("storage"), settingsText("Čekající záznamy", "Pending records"),
              &_pendingSubtitle, card);
  // linkRow leaves the subtitle empty; _refresh() writes the number of waiting records into it, or
  // that everything has been sent.
  _pendingSubtitle->setObjectName(QStringLiteral("explorerPendingSubtitle"));
  connect(pending, &QPushButton::clicked, this, [this] {
    // The page is created without a parent, so someone has to take it: the hook if one is set,
    // else the navigator. With neither, it is deleted on the spot.
    auto* page = new WorldExplorerPendingDebugScreen(_explorer);
    if (_services.pushPage) {
      _services.pushPage(page);
    } else if (AppNavigator* navigator = appNavigatorKey()) {
      navigator->push(page);
    } else {
      delete page;
    }
  });
  card->body()->addWidget(pending);
  return card;
}

QWidget* WorldExplorerSettingsScreen::_buildAdminCard() {
  auto* card = new SettingsCard(QStringLiteral("Admin"), settingsText("Ladění GPS", "GPS Debug"));
  card->addDivider();
  _accuracyValue = valueRow(card->body(), card, QStringLiteral("gps_fixed"),
                            settingsText("Přesnost pro uznání bodů", "Accuracy threshold"));
  _accuracyValue->setObjectName(QStringLiteral("explorerAccuracyValue"));
  auto* chips = new FlowLayout;
  for (const double metres : kAccuracies) {
    QPushButton* button = chip(accuracyLabel(metres), card);
    button->setObjectName(QStringLiteral("explorerAccuracyChip"));
    // The clicked chip is first set back to the holder's value. Unlike the interval chips, a tap
    // here saves the value even when it is the one already in force.
    connect(button, &QPushButton::clicked, this, [this, metres] {
      _refresh();
      if (_explorer) {
        spawn(_explorer->setDebugMaxGpsAccuracyMeters(metres),
              QStringLiteral("WorldExplorerSettings.accuracy"));
      }
    });
    chips->addWidget(button);
    _accuracyChips << button;
  }
  card->body()->addLayout(chips);
  // The limit in the text comes from the holder's constant, so the hint follows if that constant
  // changes.
  QLabel* hint = greyText(
      settingsText(
          "Platí jen pro ladění správcem. Běžní uživatelé mají pevně %1; body se nepřičtou při "
          "horší odchylce GPS.",
          "Only for administrator debugging. Regular users have a fixed limit of %1; points are "
          "not awarded with worse GPS accuracy.")
          .arg(accuracyLabel(WorldExplorerProvider::kAccuracyLimitMetres)),
      card);
  hint->setObjectName(QStringLiteral("explorerAdminHint"));
  card->body()->addWidget(hint);

  _readings = new QWidget(card);
  auto* readings = new FlowLayout(_readings);
  readings->setContentsMargins(0, 0, 0, 0);
  const QColor ink = Theme::instance().colors().onSurfaceVariant;
  // Makes one icon with its text and hands back both the label and the box around them. _refresh()
  // writes to the label and hides the box, so the icon disappears along with its text.
  const auto reading = [&](const QString& iconName, QLabel** text, QWidget** box) {
    *box = new QWidget(_readings);
    auto* row = new QHBoxLayout(*box);
    row->setContentsMargins(0, 0, 12, 0);
    row->addWidget(icon(iconName, 18, ink, *box));
    *text = new QLabel(*box);
    (*text)->setObjectName(QStringLiteral("explorerGpsReading"));
    row->addWidget(*text);
    readings->addWidget(*box);
  };
  reading(QStringLiteral("my_location"), &_currentReading, &_currentBox);
  reading(QStringLiteral("location_disabled"), &_rejectedReading, &_rejectedBox);
  card->body()->addWidget(_readings);
  card->addDivider();
  QPointer<WorldExplorerProvider> explorer = _explorer;
  _viewAll = card->addSwitchRow(
      QStringLiteral("explorerViewAll"), QStringLiteral("admin_panel_settings"), ink,
      settingsText("Zobrazit všechny na mapě", "Show all on map"),
      settingsText("Vidíte polohy všech aktivních uživatelů bez ohledu na sdílení.",
                   "You can see locations of all active users regardless of sharing."),
      _explorer && _explorer->adminViewAll(), true, [explorer](bool on) {
        if (explorer)
          spawn(explorer->setAdminViewAll(on), QStringLiteral("WorldExplorerSettings.viewAll"));
      });
  return card;
}

void WorldExplorerSettingsScreen::_refresh() {
  // Comes before the test for the holder, because the position hook can supply a place for the
  // estimate without one.
  _refreshOffline();
  // Without a holder the remaining controls keep what they were built with.
  if (!_explorer) return;
  const WorldExplorerProvider& e = *_explorer;
  // Setting a switch would otherwise run its handler and save the holder's own value back to it.
  // The blocker stays in force until the method returns.
  const QSignalBlocker autoBlock(_autoStart);
  _autoStart->setChecked(e.autoStartTrail());
  const QSignalBlocker trailBlock(_trailEnabled);
  _trailEnabled->setChecked(e.trailEnabled());
  _intervalBox->setVisible(e.trailEnabled());
  for (qsizetype i = 0; i < _intervalChips.size(); ++i)
    _intervalChips[i]->setChecked(kIntervals[i] == e.trailInterval());

  const double opacity = e.hexOpacity();
  _opacityValue->setText(QStringLiteral("%1 %").arg(std::lround(opacity * 100)));
  // While the handle is held, the holder's answer to an earlier step must not pull it back under
  // the finger; the percentage above still follows.
  if (!_opacity->isSliderDown()) {
    // The slider can only stand on a step, so an unblocked signal would alter the setting: 0.33 is
    // shown as step 7, which would be saved as 0.35.
    const QSignalBlocker block(_opacity);
    _opacity->setValue(int(std::lround(opacity * kOpacitySteps)));
  }
  // Opacity as an alpha from 0 to 255: 0.5 becomes 128.
  const int alpha = int(std::lround(opacity * 255));
  for (QLabel* dot : _legendDots) {
    QColor color = dot->property("baseColor").value<QColor>();
    color.setAlpha(alpha);
    dot->setProperty("dotAlpha", alpha);
    dot->setPixmap(colorDot(color, devicePixelRatioF()));
  }

  _sharing->refresh();

  // Counted by the holder, cells and revisits alike, so the row changes as records are queued or
  // sent.
  const int pending = e.pendingCount();
  _pendingSubtitle->setText(
      pending > 0 ? settingsText("%1 záznamů čeká na odeslání", "%1 records pending").arg(pending)
                  : settingsText("Vše odesláno", "All sent"));

  // The card is there for an administrator only, and its other widgets exist exactly when this
  // label does.
  if (_accuracyValue) {
    // The label shows the limit from maxGpsAccuracyMeters(), while the chips below mark the debug
    // setting. A debug value that is not in kAccuracies leaves the chips unmarked.
    _accuracyValue->setText(accuracyLabel(e.maxGpsAccuracyMeters()));
    for (qsizetype i = 0; i < _accuracyChips.size(); ++i)
      _accuracyChips[i]->setChecked(kAccuracies[i] == e.debugMaxGpsAccuracyMeters());
    const auto current = e.lastGpsAccuracy();
    const auto rejected = e.lastRejectedGpsAccuracy();
    // The row is hidden when there is no reading at all, so it leaves no gap. The tests ask
    // whether a reading exists, not how large it is, so an accuracy of 0 would still be shown.
    _readings->setVisible(current || rejected);
    _currentBox->setVisible(bool(current));
    if (current)
      _currentReading->setText(settingsText("teď %1", "current %1").arg(accuracyLabel(*current)));
    _rejectedBox->setVisible(bool(rejected));
    if (rejected) {
      _rejectedReading->setText(
          settingsText("poslední odmítnuto %1", "last rejected %1").arg(accuracyLabel(*rejected)));
    }
    const QSignalBlocker viewBlock(_viewAll);
    _viewAll->setChecked(e.adminViewAll());
  }
}

// The route can be built without a registry and then shows a placeholder bearing the page's name.
// With one, the services are looked up each time the page is built, not when the route is
// declared.
AppRoute explorerSettingsRoute() {
  return AppRoute{QStringLiteral("settings"), [](const RouteState&) -> QWidget* {
                    if (!AppProviderRegistry::instance())
                      return new PlaceholderScreen(QStringLiteral("WorldExplorerSettingsScreen"));
                    return new WorldExplorerSettingsScreen(
                        WorldExplorerSettingsScreen::Services::fromRegistry());
                  }};
}
