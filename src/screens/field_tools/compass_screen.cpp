/*
 * Builds two pages over one shared compass provider: the live compass, with a dial, a level and
 * information panels, and a settings page with a switch for four of those elements. Neither page
 * keeps a copy of the provider's state. Its changed signal leads to _refresh, which reads the
 * getters again and pushes the values into the widgets, while language and theme changes go
 * through _retranslate, which ends in _refresh. User actions travel the other way, as calls on the
 * provider. The compass page starts the provider from the event loop and stops it when destroyed.
 */
#include "screens/field_tools/compass_screen.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "navigation/router.h"
#include "providers/compass/compass_provider.h"
#include "providers/explorer/world_explorer_provider.h"
#include "utils/spawn.h"
#include "widgets/common/icons.h"
#include "widgets/common/page_title_bar.h"
#include "widgets/common/theme.h"
#include "widgets/field_tools/compass_views.h"

namespace {

// Decodes both literals as UTF-8, because the Czech ones carry diacritics, and hands them to
// AppLocalizations::pair. The result is a plain string that does not follow a later language
// change, so callers fetch it again in _retranslate.
QString compassScreenText(const char* cs, const char* en) {
  return AppLocalizations::pair(QString::fromUtf8(cs), QString::fromUtf8(en));
}

// Hands back two things: the title label through the reference, for _retranslate to fill, and the
// bar as the return value, which the caller must add to its own layout.
QHBoxLayout* compassTitleBar(QWidget* page, QLabel*& title) {
  const PageTitleBar made = makePageTitleBar(page, {16, 12, 16, 4});
  title = made.title;
  return made.bar;
}

}  // namespace

// The compass must not be null, since _refresh dereferences it before the constructor ends. The
// explorer may be null, in which case the dial gets an empty list of positions.
CompassScreen::CompassScreen(CompassProvider* compass, WorldExplorerProvider* explorer,
                             QWidget* parent)
    : QWidget(parent), _compass(compass), _explorer(explorer) {
  setObjectName(QStringLiteral("CompassScreen"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  QHBoxLayout* bar = compassTitleBar(this, _title);
  _settings = new QToolButton(this);
  _settings->setObjectName(QStringLiteral("compassSettings"));
  connect(_settings, &QToolButton::clicked, this,
          [this] { pushTo(QStringLiteral("/home/compass/settings")); });
  bar->addWidget(_settings);
  layout->addLayout(bar);

  _dialArea = new QWidget(this);
  _dialArea->setMinimumHeight(180);
  _dialArea->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  // The bubble is created before the dial, so it lies underneath it. Neither is in a layout;
  // _placeDial gives both the same square.
  _bubble = new BubbleLevel(_dialArea);
  _dial = new CompassDial(_dialArea);
  // Installed once both children exist, because the filter leads to _placeDial, which uses them
  // without a check.
  _dialArea->installEventFilter(this);
  layout->addWidget(_dialArea, 1);
  _noHeading = new QLabel(this);
  _noHeading->setObjectName(QStringLiteral("noHeadingNote"));
  _noHeading->setAlignment(Qt::AlignCenter);
  _noHeading->setWordWrap(true);
  _noHeading->setFont(Theme::font(TextStyle::BodySmall));
  layout->addWidget(_noHeading);

  // The panels span the width up to a readable measure, centred on a wide window.
  auto* panelBox = new QWidget(this);
  // The stretches 1:12:1 below work together with this cap. A row of 1400 px would give the panels
  // 1200, so they stop at 672 and the remaining 728 is split between the two sides.
  panelBox->setMaximumWidth(672);
  panelBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* panels = new QVBoxLayout(panelBox);
  panels->setContentsMargins(16, 4, 16, 8);
  panels->setSpacing(8);
  _lineLevel = new LineLevelPanel(this);
  _banner = new CalibrationBanner(this);
  // Dismissing only informs the provider. The banner's visibility is decided in _refresh from
  // needsCalibration().
  connect(_banner, &CalibrationBanner::dismissed, this, [this] { _compass->dismissCalibration(); });
  _gps = new GpsInfoPanel(this);
  _satellites = new SatellitePanel(this);
  for (QWidget* panel : {static_cast<QWidget*>(_lineLevel), static_cast<QWidget*>(_banner),
                         static_cast<QWidget*>(_gps), static_cast<QWidget*>(_satellites)}) {
    panels->addWidget(panel);
    panel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }
  auto* centred = new QHBoxLayout;
  centred->setContentsMargins(0, 0, 0, 0);
  centred->addStretch(1);
  centred->addWidget(panelBox, 12);
  centred->addStretch(1);
  layout->addLayout(centred);

  connect(_compass, &ChangeNotifier::changed, this, [this] { _refresh(); });
  if (_explorer) connect(_explorer, &ChangeNotifier::changed, this, [this] { _refresh(); });
  connect(&Theme::instance(), &Theme::changed, this, [this] { _retranslate(); });
  // Must come after all widgets are created, as it writes to nearly every one of them and then
  // runs the first _refresh.
  _retranslate();

  QPointer<CompassProvider> holder(_compass);
  QPointer<CompassScreen> self(this);
  // Deferred to the event loop so the provider starts after construction has finished. With this
  // as the context the call is dropped if the page dies first, and holder covers the provider
  // going away.
  QTimer::singleShot(0, this, [holder, self] {
    if (holder && self)
      spawn(holder->start(), QStringLiteral("CompassProvider.start"), ErrorKind::caught);
  });
}

CompassScreen::~CompassScreen() {
  if (_compass) _compass->stop();
}

void CompassScreen::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) _retranslate();
}

// Resizing the area moves no children by itself, so the dial is placed again here. The base result
// is returned so that the area still handles its own event.
bool CompassScreen::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _dialArea && event->type() == QEvent::Resize) _placeDial();
  return QWidget::eventFilter(watched, event);
}

void CompassScreen::_placeDial() {
  // The largest centred square with 8 px free on the tighter axis. An area of 400 x 300 gives a
  // side of 284 at (58, 8); below 16 px the side is held at 0 instead of going negative.
  const int side = std::max(0, std::min(_dialArea->width(), _dialArea->height()) - 16);
  const QRect square((_dialArea->width() - side) / 2, (_dialArea->height() - side) / 2, side, side);
  _dial->setGeometry(square);
  _bubble->setGeometry(square);
}

// Also runs on theme changes, because the icon and the style sheet have the colour baked in when
// they are made.
void CompassScreen::_retranslate() {
  const ColorScheme& colors = Theme::instance().colors();
  _title->setText(compassScreenText("Kompas", "Compass"));
  _settings->setToolTip(compassScreenText("Nastavení", "Settings"));
  _settings->setAccessibleName(_settings->toolTip());
  _settings->setIcon(makeMaterialIcon(u"tune", colors.onSurfaceVariant));
  _noHeading->setText(
      compassScreenText("Bez senzoru směru — sever nahoře", "No heading sensor — north is up"));
  _noHeading->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(colors.onSurfaceVariant)));
  _lineLevel->retranslate();
  _banner->retranslate();
  _refresh();
}

void CompassScreen::_refresh() {
  const CompassProvider& c = *_compass;
  _dial->setHeading(c.heading());
  const QList<IncomingPosition> positions =
      _explorer ? _explorer->incomingPositions() : QList<IncomingPosition>{};
  _dial->setMarkers(userBearings(c.position(), c.showExplorer(), positions));
  // The level shows only what a tilt sensor measured.
  const bool level = c.showLevel() && c.hasTilt();
  // The bubble and the line level exclude each other: a device lying flat shows the bubble, a
  // tilted one the line, and without tilt data or with the level switched off both are hidden.
  _bubble->setVisible(level && c.isFlat());
  _bubble->setTilt(c.tiltX(), c.tiltY());
  _lineLevel->setVisible(level && !c.isFlat());
  _lineLevel->setAngle(rollDegrees(c.tiltX(), c.tiltY()));
  // Both conditions are needed: a source that exists but has not delivered a heading yet keeps the
  // note hidden.
  _noHeading->setVisible(!c.hasHeadingSource() && !c.heading());
  _banner->setVisible(c.needsCalibration());
  _gps->setVisible(c.showGps());
  _gps->setFix(c.position());
  _satellites->setVisible(c.showSatellites());
  _satellites->setFix(c.position());
  // Uses the area's present size. If panels shown or hidden above change it, the layout's resize
  // brings _placeDial round again through the event filter.
  _placeDial();
}

CompassSettingsScreen::CompassSettingsScreen(CompassProvider* compass, QWidget* parent)
    : QWidget(parent), _compass(compass) {
  setObjectName(QStringLiteral("CompassSettingsScreen"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(compassTitleBar(this, _title));
  auto* scroll = new QScrollArea(this);
  // Lets the content follow the viewport's width, so that the wrapped subtitles break instead of
  // running out sideways.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(16, 8, 16, 16);
  column->setSpacing(4);
  _section = new QLabel(content);
  QFont section = Theme::font(TextStyle::LabelSmall);
  section.setBold(true);
  section.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
  _section->setFont(section);
  column->addWidget(_section);
  // The order here is a contract: _retranslate and _refresh match their texts and values to these
  // rows by index. A row added or moved here must be added or moved in both. The name is also the
  // key passed to setSetting.
  const struct {
    const char* name;
    const char* icon;
  } rows[] = {{"level", "bubble_chart"},
              {"gps", "my_location"},
              {"satellites", "satellite_alt"},
              {"explorer", "people_outline"}};
  for (const auto& r : rows) {
    auto* row = new QWidget(content);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 8, 0, 8);
    line->setSpacing(16);
    line->addWidget(new MaterialIconLabel(QString::fromLatin1(r.icon), 24,
                                          Theme::instance().colors().onSurfaceVariant, row));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new QLabel(row);
    title->setFont(Theme::font(TextStyle::BodyLarge));
    auto* subtitle = new QLabel(row);
    subtitle->setFont(Theme::font(TextStyle::BodySmall));
    subtitle->setWordWrap(true);
    texts->addWidget(title);
    texts->addWidget(subtitle);
    line->addLayout(texts, 1);
    auto* toggle = new QCheckBox(row);
    toggle->setObjectName(QStringLiteral("compassSwitch_") + QString::fromLatin1(r.name));
    const QString name = QString::fromLatin1(r.name);
    // Uses clicked, which setChecked does not emit, so a refresh cannot write a setting back. The
    // name is captured by value because it ends with the loop pass.
    connect(toggle, &QCheckBox::clicked, this, [this, name](bool on) {
      spawn(_compass->setSetting(name, on), QStringLiteral("CompassProvider.setSetting"),
            ErrorKind::caught);
    });
    line->addWidget(toggle);
    column->addWidget(row);
    _rows.append({name, title, subtitle, toggle});
  }
  column->addStretch(1);
  // The scroll area takes ownership of content, which was created without a parent. The layout is
  // already filled at this point, as QScrollArea expects.
  scroll->setWidget(content);
  layout->addWidget(scroll, 1);
  connect(_compass, &ChangeNotifier::changed, this, [this] { _refresh(); });
  connect(&Theme::instance(), &Theme::changed, this, [this] { _retranslate(); });
  _retranslate();
  QPointer<CompassProvider> holder(_compass);
  QTimer::singleShot(0, this, [holder] {
    // A page opened while the compass is not running still needs the stored values, so they are
    // loaded here; a running provider is left alone.
    if (holder && !holder->running())
      spawn(holder->loadSettings(), QStringLiteral("CompassProvider.loadSettings"),
            ErrorKind::caught);
  });
}

void CompassSettingsScreen::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) _retranslate();
}

void CompassSettingsScreen::_retranslate() {
  const ColorScheme& colors = Theme::instance().colors();
  _title->setText(compassScreenText("Nastavení kompasu", "Compass settings"));
  _section->setText(compassScreenText("Zobrazované prvky", "Displayed elements"));
  _section->setStyleSheet(QStringLiteral("color: %1;").arg(colors.primary.name()));
  // Same order as the rows built in the constructor: index 2, for example, is the satellite text
  // for the "satellites" row.
  const struct {
    const char* titleCs;
    const char* titleEn;
    const char* subtitleCs;
    const char* subtitleEn;
  } texts[] = {
      {"Vodováha", "Bubble level", "Jemný indikátor roviny na pozadí",
       "Subtle level indicator in the background"},
      {"GPS souřadnice a výška", "GPS coordinates & altitude",
       "Zeměpisná šířka/délka, nadmořská výška", "Latitude/longitude, elevation"},
      {"Satelitní signál", "Satellite signal", "Přesnost GPS a síla signálu",
       "GPS accuracy and signal strength"},
      {"Uživatelé z Průzkumníku", "Explorer users",
       "Směr a vzdálenost sdílených uživatelů na kompasu",
       "Direction and distance of shared users on the compass"},
  };
  for (int i = 0; i < _rows.size(); ++i) {
    _rows[i].title->setText(compassScreenText(texts[i].titleCs, texts[i].titleEn));
    _rows[i].subtitle->setText(compassScreenText(texts[i].subtitleCs, texts[i].subtitleEn));
    _rows[i].subtitle->setStyleSheet(
        QStringLiteral("color: %1;").arg(Theme::css(colors.onSurfaceVariant)));
    _rows[i].toggle->setAccessibleName(_rows[i].title->text());
  }
  _refresh();
}

void CompassSettingsScreen::_refresh() {
  // Same order again, so values[3] drives the "explorer" switch.
  const bool values[] = {_compass->showLevel(), _compass->showGps(), _compass->showSatellites(),
                         _compass->showExplorer()};
  for (int i = 0; i < _rows.size(); ++i) {
    // Keeps the toggled signal quiet while the box merely mirrors the provider.
    const QSignalBlocker block(_rows[i].toggle);
    _rows[i].toggle->setChecked(values[i]);
  }
}
