/*
 * Runs a puzzle whose square grid of map pictures starts with turned tiles that taps set upright,
 * from the choice panel to the stored result. The panel's source and size become a variant id,
 * which is handed out as a request; creating or restoring a game then rebuilds the tile list and
 * starts one picture load per tile. Both grid views hold no tile state: they paint from the plugin
 * and pass taps back to it. A generation counter, raised whenever the tile list is rebuilt or
 * dropped, keeps late loads from writing into a newer game.
 */
#include "screens/games/logic/map_tiles_plugin.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

#include "config/map_tile_config.h"
#include "game_logic/arcade/game_random.h"
#include "l10n/app_localizations.h"
#include "platform/image_cache/image_cache.h"
#include "screens/games/puzzles/puzzle_widgets.h"
#include "screens/games/result_metadata.h"
#include "services/arcade/arcade_score_service.h"
#include "utils/spawn.h"
#include "widgets/arcade/arcade_dialogs.h"
#include "widgets/arcade/arcade_views.h"
#include "widgets/common/icons.h"
#include "widgets/common/text_role.h"
#include "widgets/common/theme.h"

namespace {

constexpr int kTurnMs = 150;
// Used for the panel's icon, the history badge and the loading ring; the same colour as 0xFF009688
// in the constructor.
const QColor kTeal(0x00, 0x96, 0x88);

// A metadata value as text: a text as it is, an integer as its digits, anything else "—".
QString mapTilesMeta(const Json& metadata, const char* key) {
  return stored_result::text(metadata, key).value_or(QStringLiteral("—"));
}

QString mapTilesSourceName(const Json& metadata) {
  // A missing, non-text or unknown source falls back to "Mapa". The type is tested before the text
  // is read, because reading a non-text value as a string throws.
  const auto it = metadata.find("source");
  const bool ortho = it != metadata.end() && it->is_string() && it->get<std::string>() == "ortho";
  return ortho ? QStringLiteral("Ortofoto") : QStringLiteral("Mapa");
}

QString mapTilesGridText(const Json& metadata) {
  // The grid is square, so one stored number serves both sides: 4 gives "4×4", and a result
  // without it gives "—×—".
  const QString size = mapTilesMeta(metadata, "gridSize");
  return size + u'×' + size;
}

// The coordinates line, only when the result holds a non-empty one.
std::optional<QString> mapTilesCoords(const Json& metadata) {
  const auto it = metadata.find("coords");
  if (it == metadata.end() || !it->is_string() || it->get<std::string>().empty())
    return std::nullopt;
  return QString::fromStdString(it->get<std::string>());
}

// The label is created without a parent, so the caller has to add it to a layout, which then
// brings it under a widget that owns it.
QLabel* czechLabel(const QString& text, const QString& name, int pixelSize, bool bold) {
  auto* label = new QLabel(text);
  label->setObjectName(name);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  label->setProperty("keepsLanguage", true);
  QFont font = label->font();
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  label->setFont(font);
  return label;
}

// The panel and the game view read their texts again when the language or the scheme changes.
class MapTilesBox : public QWidget {
 public:
  // May stay empty; the box then handles change events as a plain widget.
  std::function<void()> restyle;

 protected:
  void changeEvent(QEvent* event) override {
    QWidget::changeEvent(event);
    if ((event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange) &&
        restyle)
      restyle();
  }
};

}  // namespace

MapTilesPlugin::MapTilesPlugin()
    : HeldGamePlugin({{"map_tiles", "map", 0xFF009688, "Mapové dlaždice", nullptr, true},
                      "map_tiles",
                      "map_3",
                      arcadeSaveOnPop}) {}

MapTilesPlugin::~MapTilesPlugin() {
  // Loads still under way end at their next step: their generation no longer matches.
  ++_generation;
}

// The choices keep the order of MapTilesVariant::ids(), the same list checkResume searches for
// saved games.
QList<ArcadeVariantChoice> MapTilesPlugin::variants() const {
  QList<ArcadeVariantChoice> choices;
  for (const QString& id : MapTilesVariant::ids())
    choices << ArcadeVariantChoice{id, MapTilesVariant::fromId(id).label()};
  return choices;
}

// An empty optional means the plugin or the page went away while the dialog was open. A choice
// without a resume covers the other cases: no service, no saved game, or an offer that was
// declined or dismissed.
QCoro::Task<std::optional<ArcadeResumeChoice>> MapTilesPlugin::checkResume(
    QWidget* context, ArcadeScoreService* service) {
  // The coroutine is suspended while the dialog is open, and both objects can be destroyed in that
  // time. These pointers turn null then, so neither is touched through a stale address.
  QPointer<MapTilesPlugin> self(this);
  QPointer<QWidget> page(context);
  ArcadeResumeChoice choice;
  if (!service) co_return choice;
  // The newest of the six saved games; a later variant wins only when strictly newer.
  std::shared_ptr<ArcadeSavedGame> newest;
  for (const QString& id : MapTilesVariant::ids()) {
    std::shared_ptr<ArcadeSavedGame> found = service->getSavedGame(resultGameId(), id);
    if (found && (!newest || found->savedAt > newest->savedAt)) newest = found;
  }
  if (!newest) co_return choice;
  const ArcadeSavedGame saved = *newest;
  // The label comes from the saved game's own variant, since the panel may be set to another
  // source or size.
  const std::optional<QString> label = MapTilesVariant::fromId(saved.variant).label();
  const std::optional<QString> gameTitle = title();
  const std::optional<bool> answer =
      co_await showArcadeSavedGameResumeDialog(context, saved, label, gameTitle, false);
  if (!self || !page) co_return std::nullopt;
  // Declined or dismissed: the saved game stays stored for the next visit.
  if (answer && *answer) choice.resume = saved;
  co_return choice;
}

void MapTilesPlugin::setImageCache(ImageCache* cache) { _cache = cache; }

// ---- The panel before a game ----

QWidget* MapTilesPlugin::preGameView() {
  // Built on the first call and handed out again as long as the widget lives; the guarded pointer
  // turns null when it is destroyed.
  if (_panel) return _panel;
  auto* panel = new MapTilesBox;
  panel->setObjectName(QStringLiteral("mapTilesChoice"));
  auto* outer = new QVBoxLayout(panel);
  outer->setContentsMargins(16, 16, 16, 16);
  outer->addStretch(1);
  auto* column = new QVBoxLayout;
  column->setSpacing(12);
  auto* mark = new QLabel;
  mark->setObjectName(QStringLiteral("mapTilesChoiceIcon"));
  mark->setAlignment(Qt::AlignCenter);
  mark->setPixmap(materialIconPixmap(u"map", 64, kTeal, panel->devicePixelRatioF()));
  column->addWidget(mark);
  column->addWidget(
      czechLabel(QStringLiteral("Nastavení hry"), QStringLiteral("mapTilesChoiceTitle"), 22, true));
  column->addSpacing(8);
  column->addWidget(
      czechLabel(QStringLiteral("Podklad mapy"), QStringLiteral("mapTilesSourceTitle"), 15, true));
  auto* sources = new QHBoxLayout;
  sources->setSpacing(12);
  sources->addStretch(1);
  for (const MapTileSource& source : mapTileSources()) {
    auto* button = new QPushButton(source.label);
    button->setObjectName(QStringLiteral("mapTilesSource_") + source.id);
    button->setProperty("keepsLanguage", true);
    // The button's link to its source: _refreshPanel and sourceButton find the right button by
    // this property, not by its position or label.
    button->setProperty("sourceId", source.id);
    button->setMinimumHeight(40);
    button->setCursor(Qt::PointingHandCursor);
    // The click handler runs long after the loop has ended, so it captures its own copy of the id
    // and not the loop's reference.
    const QString id = source.id;
    connect(button, &QPushButton::clicked, this, [this, id] { chooseSource(id); });
    sources->addWidget(button);
    _sourceButtons << button;
  }
  sources->addStretch(1);
  column->addLayout(sources);
  column->addSpacing(8);
  column->addWidget(
      czechLabel(QStringLiteral("Obtížnost"), QStringLiteral("mapTilesSizeTitle"), 15, true));
  auto* sizes = new QHBoxLayout;
  sizes->setSpacing(12);
  sizes->addStretch(1);
  // Buttons are appended in rising size, so list position is size minus 3: the 5×5 button sits at
  // position 2. _refreshPanel and sizeButton count on this, so a different first size must be
  // changed there too.
  for (int size = 3; size <= 5; ++size) {
    auto* button = new QPushButton(QStringLiteral("%1×%1").arg(size));
    button->setObjectName(QStringLiteral("mapTilesSize%1").arg(size));
    button->setProperty("keepsLanguage", true);
    button->setMinimumSize(64, 40);
    button->setCursor(Qt::PointingHandCursor);
    connect(button, &QPushButton::clicked, this, [this, size] { chooseGridSize(size); });
    sizes->addWidget(button);
    _sizeButtons << button;
  }
  sizes->addStretch(1);
  column->addLayout(sizes);
  column->addSpacing(16);
  _start = new QPushButton(QStringLiteral("Spustit hru"));
  _start->setObjectName(QStringLiteral("mapTilesStart"));
  _start->setProperty("keepsLanguage", true);
  _start->setProperty("variant", QStringLiteral("filled"));
  _start->setMinimumHeight(44);
  _start->setCursor(Qt::PointingHandCursor);
  connect(_start, &QPushButton::clicked, this, [this] { startFromPanel(); });
  auto* startRow = new QHBoxLayout;
  startRow->addStretch(1);
  startRow->addWidget(_start);
  startRow->addStretch(1);
  column->addLayout(startRow);
  outer->addLayout(column);
  outer->addStretch(1);
  // The panel is a separate widget that could outlive the plugin, so its callbacks go through a
  // guarded pointer.
  QPointer<MapTilesPlugin> self(this);
  panel->restyle = [self] {
    if (self) self->_refreshPanel();
  };
  // With the panel as the connection's context, Qt drops the connection when the panel is
  // destroyed.
  connect(&Theme::instance(), &Theme::changed, panel, [self] {
    if (self) self->_refreshPanel();
  });
  // Must be set before the refresh, which returns at once while _panel is null and would leave the
  // buttons unstyled.
  _panel = panel;
  _refreshPanel();
  return panel;
}

// Redraws the whole panel from _selectedSource and _selectedGridSize. The choosing methods just
// set one of these and call this, so the buttons never hold a choice of their own.
void MapTilesPlugin::_refreshPanel() {
  if (!_panel) return;
  const ColorScheme& colors = Theme::instance().colors();
  // Border and padding add up to the same in both states, so a button keeps its frame size when
  // chosen: 2 + 6 = 8 and 1 + 7 = 8 pixels vertically, 2 + 16 = 18 and 1 + 17 = 18 horizontally.
  const auto style = [&colors](bool chosen, bool bold) {
    const QString weight = bold ? QStringLiteral("font-weight: bold;") : QString();
    if (chosen)
      return QStringLiteral(
                 "QPushButton { background: %1; color: %2; border: 2px solid %3; border-radius: "
                 "20px; padding: 6px 16px; %4 }")
          .arg(colors.primaryContainer.name(), colors.onPrimaryContainer.name(),
               colors.primary.name(), weight);
    return QStringLiteral(
               "QPushButton { background: transparent; color: %1; border: 1px solid #9E9E9E; "
               "border-radius: 20px; padding: 7px 17px; }")
        .arg(colors.onSurface.name());
  };
  // The const view keeps the loop from detaching, and so copying, the shared list.
  for (QPushButton* button : std::as_const(_sourceButtons)) {
    const QString id = button->property("sourceId").toString();
    const bool chosen = id == _selectedSource;
    button->setStyleSheet(style(chosen, false));
    button->setIcon(makeMaterialIcon(mapTileSourceOf(id).icon,
                                     chosen ? colors.onPrimaryContainer : colors.onSurface, 18));
    button->setProperty("chosen", chosen);
  }
  for (int i = 0; i < _sizeButtons.size(); ++i) {
    // Position 0 stands for size 3, so a selected size of 4 marks position 1.
    const bool chosen = i + 3 == _selectedGridSize;
    _sizeButtons[i]->setStyleSheet(style(chosen, chosen));
    _sizeButtons[i]->setProperty("chosen", chosen);
  }
  if (_start) _start->setIcon(makeMaterialIcon(u"play_arrow", colors.onPrimary, 20));
}

QPushButton* MapTilesPlugin::sourceButton(const QString& sourceId) const {
  for (QPushButton* button : _sourceButtons)
    if (button->property("sourceId").toString() == sourceId) return button;
  return nullptr;
}

// QList::value gives a null pointer for a position outside the list, so size 2 or 6 yields null
// instead of a failed access.
QPushButton* MapTilesPlugin::sizeButton(int size) const { return _sizeButtons.value(size - 3); }

void MapTilesPlugin::chooseSource(const QString& sourceId) {
  _selectedSource = sourceId;
  _refreshPanel();
}

void MapTilesPlugin::chooseGridSize(int size) {
  _selectedGridSize = size;
  _refreshPanel();
}

void MapTilesPlugin::startFromPanel() {
  // Builds the variant id from both choices, for instance "map" and 4 into "map_4".
  const QString id = _selectedSource + u'_' + QString::number(_selectedGridSize);
  // The variant goes out before the start request, because the start signal carries no variant of
  // its own.
  emit variantRequested(id);
  emit startRequested();
}

// ---- The game views ----

QWidget* MapTilesPlugin::view() {
  if (_view) return _view;
  auto* view = new MapTilesBox;
  view->setObjectName(QStringLiteral("mapTilesView"));
  auto* layout = new QVBoxLayout(view);
  layout->setContentsMargins(0, 0, 0, 8);
  layout->setSpacing(6);
  // The order of the chips is fixed by _refresh, which fills them by position: 0 clicks, 1 score,
  // 2 time.
  _stats = new PuzzleStatRow({{QStringLiteral("Kliknutí"), QStringLiteral("Clicks")},
                              {QStringLiteral("Skóre"), QStringLiteral("Score")},
                              {QStringLiteral("Čas"), QStringLiteral("Time")}},
                             QStringLiteral("mapTilesStat"));
  layout->addWidget(_stats);
  _grid = new MapTilesGridView(this);
  auto* box = new QHBoxLayout;
  box->setContentsMargins(8, 4, 8, 4);
  box->addWidget(_grid);
  layout->addLayout(box, 1);
  auto* hint = czechLabel(QStringLiteral("Klepni na dlaždici pro otočení o 90°"),
                          QStringLiteral("mapTilesHint"), 12, false);
  setTextRole(hint, TextRole::grey);
  layout->addWidget(hint);
  _view = view;
  // A game may already exist when the view is first asked for; this fills the chips without
  // waiting for the next tap or clock tick.
  _refresh();
  return view;
}

QWidget* MapTilesPlugin::landscapeView() {
  if (_wideView) return _wideView;
  auto* view = new QWidget;
  view->setObjectName(QStringLiteral("mapTilesWideView"));
  auto* layout = new QHBoxLayout(view);
  layout->setContentsMargins(8, 8, 8, 8);
  // A second grid over the same plugin state, so both orientations show the same turns and
  // pictures. It needs no initial refresh, as it reads everything when it paints.
  _wideGrid = new MapTilesGridView(this);
  layout->addWidget(_wideGrid);
  _wideView = view;
  return view;
}

bool MapTilesPlugin::keyDown(QKeyEvent*) { return false; }

void MapTilesPlugin::showElapsed(qint64 elapsedSeconds, bool) {
  // Kept because the score depends on time: _refresh and currentScore both compute it from this
  // value between clock updates.
  _elapsed = elapsedSeconds;
  _refresh();
}

void MapTilesPlugin::phaseChanged(ArcadePhase phase) {
  // Stored for each phase, since isPlaying, and with it tapTile, accepts taps only in the playing
  // phase.
  _phase = phase;
  if (phase == ArcadePhase::choosing) {
    // The result's new game: the panel again, no game behind it.
    ++_generation;
    _game.reset();
    _tiles.clear();
    // Deleting the animations ends their callbacks, which would otherwise go on writing turns by
    // index.
    qDeleteAll(_animations);
    _animations.clear();
  }
  _refresh();
}

void MapTilesPlugin::_refresh() {
  // The grids are repainted before the check for a game, so a dropped game also disappears from
  // the screen. Without a game the chips keep their last values.
  if (_grid) _grid->update();
  if (_wideGrid) _wideGrid->update();
  if (!_stats || !_game) return;
  _stats->setValue(0, QString::number(_game->clicks));
  _stats->setValue(1, QString::number(_game->computeScore(_elapsed)));
  _stats->setValue(2, formatArcadeDuration(_elapsed));
}

// ---- Tiles ----

void MapTilesPlugin::_loadTiles() {
  // Raised before anything else, so loads started for the previous tiles find a different number
  // and end without writing.
  ++_generation;
  qDeleteAll(_animations);
  _animations.clear();
  _tiles.clear();
  if (!_game) return;
  const QString base = map_tile_config::baseFor(_game->sourceId);
  const int g = _game->gridSize;
  for (int i = 0; i < _game->tileCount(); ++i) {
    Tile tile;
    // Tiles are numbered row by row: with g = 3, tile 5 is row 5 / 3 = 1 and column 5 % 3 = 2.
    tile.url = _game->tileUrl(base, i / g, i % g);
    // A tile first appears at its stored rotation, without an animation leading there.
    tile.shown = _game->rotations.value(i);
    _tiles << tile;
    // An empty slot per tile keeps this list as long as _tiles; _animate ignores an index beyond
    // its end.
    _animations << nullptr;
  }
  // Loads start only after the list is complete, because a load may finish at once and write its
  // tile straight away. Each one carries the generation it was started for.
  for (int i = 0; i < _tiles.size(); ++i)
    spawn(_load(i, _tiles[i].url, _generation), QStringLiteral("MapTilesPlugin.loadTile"),
          ErrorKind::caught);
}

// Fetches and decodes one picture. The url is taken by value, so it stays valid across the
// suspension even if the tile it came from is gone.
QCoro::Task<void> MapTilesPlugin::_load(int index, QUrl url, quint64 generation) {
  QPointer<MapTilesPlugin> self(this);
  ImageCache* cache = _cache ? _cache.data() : &ImageCache::shared();
  QByteArray bytes;
  bool failed = false;
  try {
    HttpHeaders headers{{QByteArrayLiteral("User-Agent"), map_tile_config::userAgent()}};
    bytes = co_await cache->fetch(url, std::move(headers));
  } catch (const std::exception&) {
    // A failed fetch is only noted here and then takes the same path as undecodable data, so it
    // too passes the check for a stale load.
    failed = true;
  }
  // Everything may have changed during the fetch. The plugin is tested first, since the other
  // conditions read its members; a differing generation means the tiles belong to another game or
  // were dropped.
  if (!self || self->_generation != generation || index >= self->_tiles.size()) co_return;
  QImage image;
  // Data that is not a readable picture gives a null image, so it ends as failed just like a fetch
  // error.
  if (!failed) image = QImage::fromData(bytes);
  // The reference is taken only after the wait; one taken earlier could point into a list that has
  // since been rebuilt.
  Tile& tile = self->_tiles[index];
  tile.state = image.isNull() ? TileState::failed : TileState::loaded;
  tile.image = std::move(image);
  self->_refresh();
}

MapTilesPlugin::TileState MapTilesPlugin::tileState(int index) const {
  // An index without a tile counts as loading, so a grid painted with no matching tile entry draws
  // the placeholder.
  return index >= 0 && index < _tiles.size() ? _tiles[index].state : TileState::loading;
}

QImage MapTilesPlugin::tileImage(int index) const {
  return index >= 0 && index < _tiles.size() ? _tiles[index].image : QImage();
}

QUrl MapTilesPlugin::tileUrl(int index) const {
  return index >= 0 && index < _tiles.size() ? _tiles[index].url : QUrl();
}

double MapTilesPlugin::shownTurn(int index) const {
  return index >= 0 && index < _tiles.size() ? _tiles[index].shown : 0;
}

// Moves only the drawn turn. The game's own rotation has already changed by then, so the clicks,
// the score and the win do not wait for the animation.
void MapTilesPlugin::_animate(int index, double from, double to) {
  if (index < 0 || index >= _animations.size()) return;
  // A tap during a turn turns on from where the tile stands now.
  delete _animations[index];
  auto* animation = new QVariantAnimation(this);
  animation->setDuration(kTurnMs);
  animation->setStartValue(from);
  animation->setEndValue(to);
  animation->setEasingCurve(QEasingCurve::OutCubic);
  // The callback captures the index, not a reference to the tile, and checks it against the
  // current list. Both grids are repainted because they share the shown value.
  connect(animation, &QVariantAnimation::valueChanged, this, [this, index](const QVariant& value) {
    if (index < _tiles.size()) _tiles[index].shown = value.toDouble();
    if (_grid) _grid->update();
    if (_wideGrid) _wideGrid->update();
  });
  _animations[index] = animation;
  // Started with Qt's default policy, the animation stays allocated after it ends. Its pointer in
  // the list therefore stays valid until the next tap or a reload deletes it.
  animation->start();
}

void MapTilesPlugin::tapTile(int index) {
  if (!isPlaying() || index < 0 || index >= _game->tileCount()) return;
  // The start is the drawn turn, not the game's count: a tile tapped again while it shows 1.6 goes
  // on from 1.6 to the count that rotate has just set.
  const double from = shownTurn(index);
  _game->rotate(index);
  _animate(index, from, _game->rotations[index]);
  _refresh();
  // The win follows from the game's rotations, so ended goes out while the last tile may still be
  // turning. It replaces changed for this tap; the two are not both sent.
  if (_game->isWon()) {
    emit ended();
    return;
  }
  emit changed();
}

// ---- The game's life ----

void MapTilesPlugin::create(const QString& variant) {
  _variantId = variant;
  GameRandom random = GameRandom::fresh(u"map_tiles");
  _game = MapTilesGame::create(MapTilesVariant::fromId(variant), random);
  // Cleared before the refresh, so the new game's score and clock do not start from the previous
  // game's time.
  _elapsed = 0;
  _loadTiles();
  _refresh();
}

void MapTilesPlugin::_restored(const ArcadeSavedGame& saved) {
  // Taken over before the refresh so that the score continues from the saved time. The game itself
  // has to be in _game already, as _loadTiles builds no tiles without one.
  _elapsed = saved.elapsedSeconds;
  _loadTiles();
  _refresh();
}

QString MapTilesPlugin::choiceStatusLine(bool) const {
  return MapTilesVariant::fromId(_variantId).label();
}

// Scores with the time passed in, not with _elapsed, so the score and the clock in the line belong
// to the same moment.
QString MapTilesPlugin::statusLine(qint64 elapsedSeconds, bool) const {
  const QString label = MapTilesVariant::fromId(_variantId).label();
  if (!_game) return label;
  return label + QStringLiteral("  |  Kliknutí ") + QString::number(_game->clicks) +
         QStringLiteral("  |  Skóre ") + QString::number(_game->computeScore(elapsedSeconds)) +
         QStringLiteral("  |  ") + formatArcadeDuration(elapsedSeconds);
}

ArcadeGameEnd MapTilesPlugin::end(qint64 elapsedSeconds) const {
  ArcadeGameEnd e;
  // Always a win, since ended is sent only once the tiles are solved.
  e.outcome = GameOutcome::win;
  if (!_game) return e;
  const MapTilesGame& game = *_game;
  e.score = game.computeScore(elapsedSeconds);
  // These keys are what the history and leaderboard texts read back. Renaming one makes stored
  // results show "—" for that value, lose the coordinates line or fall back to "Mapa".
  e.metadata = Json::object();
  e.metadata["city"] = game.city.displayName().toStdString();
  e.metadata["lat"] = game.city.latitude;
  e.metadata["lon"] = game.city.longitude;
  e.metadata["coords"] = game.coordinates().toStdString();
  e.metadata["source"] = game.sourceId.toStdString();
  e.metadata["gridSize"] = game.gridSize;
  e.metadata["clicks"] = game.clicks;
  const QString grid = QStringLiteral("%1×%1").arg(game.gridSize);
  e.details = {
      game.city.displayName(), game.coordinates(),
      (game.source().isStreetMap() ? QStringLiteral("Mapa OSM ") : QStringLiteral("Ortofoto ")) +
          grid,
      QString::number(game.clicks) + QStringLiteral(" kliknutí"),
      formatArcadeDuration(elapsedSeconds)};
  // Matched to details by position, five of each: city, coordinates, source with grid, clicks,
  // time. Adding or moving one means changing both lists.
  e.detailIcons = {
      QStringLiteral("location_city"), QStringLiteral("place"),
      game.source().isStreetMap() ? QStringLiteral("map") : QStringLiteral("satellite_alt"),
      QStringLiteral("touch_app"), QStringLiteral("timer")};
  e.title = AppLocalizations::pair(QStringLiteral("Složeno! 🗺️"),
                                   QStringLiteral("Solved! 🗺️"));
  return e;
}

std::optional<ArcadeRowBadge> MapTilesPlugin::historyBadge(const ArcadeGameResult& result) const {
  // Compares with the text mapTilesSourceName returns, so changing that label there must be
  // followed here, or aerial results get the map icon.
  const bool ortho = mapTilesSourceName(result.metadata) == QLatin1String("Ortofoto");
  return ArcadeRowBadge{ortho ? QStringLiteral("satellite_alt") : QStringLiteral("map"), QString(),
                        kTeal};
}

QString MapTilesPlugin::historyTitle(const ArcadeGameResult& result) const {
  return arcadeScoredTitle(result.score,
                           mapTilesMeta(result.metadata, "clicks") + QStringLiteral(" kliků"));
}

// Up to three lines: city, coordinates, then source, grid and time. Without stored coordinates
// their line is left out entirely, not left blank.
QString MapTilesPlugin::historySubtitle(const ArcadeGameResult& result, const QString&) const {
  QString text = mapTilesMeta(result.metadata, "city");
  if (const std::optional<QString> coords = mapTilesCoords(result.metadata))
    text += u'\n' + *coords;
  return text + u'\n' + mapTilesSourceName(result.metadata) + u' ' +
         mapTilesGridText(result.metadata) + QStringLiteral("  •  ") +
         formatArcadeDuration(result.playTimeSeconds);
}

// Puts city and coordinates on one line, unlike the history, and adds the clicks, which the
// history shows in its title.
QString MapTilesPlugin::leaderboardSubtitle(const ArcadeLeaderboardEntry& entry,
                                            const QString&) const {
  QString text = mapTilesMeta(entry.metadata, "city");
  if (const std::optional<QString> coords = mapTilesCoords(entry.metadata))
    text += QStringLiteral("  •  ") + *coords;
  return text + u'\n' + mapTilesSourceName(entry.metadata) + u' ' +
         mapTilesGridText(entry.metadata) + QStringLiteral("  •  ") +
         mapTilesMeta(entry.metadata, "clicks") + QStringLiteral(" kliků  •  ") +
         formatArcadeDuration(entry.playTimeSeconds);
}

std::unique_ptr<ArcadeGamePlugin> makeMapTilesPlugin() {
  return std::make_unique<MapTilesPlugin>();
}

// ---- The grid ----

MapTilesGridView::MapTilesGridView(MapTilesPlugin* plugin, QWidget* parent)
    : QWidget(parent), _plugin(plugin) {
  setObjectName(QStringLiteral("mapTilesGrid"));
  // Map pictures in either scheme: the tiles and the attribution's light box are their own colours.
  setProperty("showsPicture", true);
  setMinimumSize(180, 180);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  setAccessibleName(QStringLiteral("Mapové dlaždice"));
  setCursor(Qt::PointingHandCursor);
}

// The largest centred square: a 400 × 300 widget gives side 300 at x = 50, y = 0.
QRectF MapTilesGridView::square() const {
  const qreal side = std::min(width(), height());
  return QRectF((width() - side) / 2, (height() - side) / 2, side, side);
}

// Used for both painting and hit testing, so a tap lands on the tile that is seen. With a square
// of 300 at (50, 0) and g = 3, index 5 is at x = 50 + 2 · 100 = 250, y = 100. Without a game the
// rectangle is empty.
QRectF MapTilesGridView::cellRect(int index) const {
  if (!_plugin || !_plugin->game()) return {};
  const int g = _plugin->game()->gridSize;
  const QRectF all = square();
  const qreal cell = all.width() / g;
  return QRectF(all.left() + (index % g) * cell, all.top() + (index / g) * cell, cell, cell);
}

void MapTilesGridView::paintEvent(QPaintEvent*) {
  if (!_plugin || !_plugin->game()) return;
  const MapTilesGame& game = *_plugin->game();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  for (int i = 0; i < game.tileCount(); ++i) {
    const QRectF cell = cellRect(i);
    painter.save();
    // A square's corners reach past its cell in mid-turn, and the clip keeps them off the
    // neighbours. It is set before the rotation, otherwise it would turn along with the tile.
    painter.setClipRect(cell);
    painter.translate(cell.center());
    // Whole turns are dropped before the change to degrees: 5.5 quarter turns become 1.5, drawn at
    // 135°.
    painter.rotate(std::fmod(_plugin->shownTurn(i), 4.0) * 90.0);
    // Centred on the origin, which the translation has put in the middle of the cell, so the tile
    // turns about its own centre.
    const QRectF box(-cell.width() / 2, -cell.height() / 2, cell.width(), cell.height());
    switch (_plugin->tileState(i)) {
      case MapTilesPlugin::TileState::loaded:
        painter.drawImage(box, _plugin->tileImage(i));
        break;
      case MapTilesPlugin::TileState::loading: {
        painter.fillRect(box, QColor(0xEE, 0xEE, 0xEE));
        // Limits the ring on small grids: a 36-pixel cell gives 12 instead of 20.
        const qreal ring = std::min<qreal>(20, cell.width() / 3);
        painter.setPen(QPen(kTeal, 2.5, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arcs in sixteenths of a degree, and a negative span runs clockwise: from the
        // top through three quarters of a circle, leaving the upper left open. That gap makes the
        // turn visible before the picture arrives.
        painter.drawArc(QRectF(-ring / 2, -ring / 2, ring, ring), 90 * 16, -270 * 16);
        break;
      }
      case MapTilesPlugin::TileState::failed: {
        painter.fillRect(box, QColor(0xBD, 0xBD, 0xBD));
        const qreal icon = std::min<qreal>(32, cell.width() / 2.5);
        paintMaterialIcon(painter, u"broken_image", QRectF(-icon / 2, -icon / 2, icon, icon),
                          QColor(0x61, 0x61, 0x61));
        break;
      }
    }
    painter.restore();
    // Drawn after the restore, so the outline stays straight and unclipped while the tile turns.
    // The empty brush keeps drawRect from filling over the picture.
    painter.setPen(QPen(QColor(0, 0, 0, 97), 0.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(cell);
  }
  // The tile service's attribution, as its terms ask, in a light box in the bottom-right corner.
  const QString credit = map_tile_config::attributionFor(game.sourceId);
  QFont font = painter.font();
  font.setPixelSize(10);
  painter.setFont(font);
  const QRectF all = square();
  const QFontMetricsF metrics(font);
  // The 12 pixels held back leave room for the box's padding of 8: in a square of 300 the text
  // takes at most 288 and the box 296, so it stays inside the grid.
  const QString shown = metrics.elidedText(credit, Qt::ElideRight, all.width() - 12);
  const qreal w = metrics.horizontalAdvance(shown) + 8;
  const qreal h = metrics.height() + 4;
  const QRectF tag(all.right() - w, all.bottom() - h, w, h);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(255, 255, 255, 200));
  painter.drawRect(tag);
  painter.setPen(QColor(0x21, 0x21, 0x21));
  painter.drawText(tag, Qt::AlignCenter, shown);
}

void MapTilesGridView::mouseReleaseEvent(QMouseEvent* event) {
  if (!_plugin || !_plugin->game() || event->button() != Qt::LeftButton) return;
  for (int i = 0; i < _plugin->game()->tileCount(); ++i) {
    // Neighbouring cells share their edges, and QRectF::contains counts edges as inside. Returning
    // at the first hit lets one tap turn one tile only; a tap in the margin beside the square
    // turns none.
    if (cellRect(i).contains(event->position())) {
      _plugin->tapTile(i);
      return;
    }
  }
}
