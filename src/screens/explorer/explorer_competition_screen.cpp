/*
 * Draws competition units as shapes on a map, with level and metric pickers above, a legend of
 * leaders below and a sheet of details for a tapped unit. The provider holds the data, level,
 * metric, loading state and error; the controls write to it, and _rebuild copies its state into
 * the widgets when it reports a change. Each rebuild stores its shapes in _shapes, which later
 * taps are tested against. _fitted holds the map still between fits: choosing a level or
 * refreshing clears it, and the next rebuild with units sets it and queues a fit.
 */
#include "screens/explorer/explorer_competition_screen.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "providers/explorer/explorer_competition_provider.h"
#include "registry/app_provider_registry.h"
#include "services/explorer/cached_network_tile_provider.h"
#include "services/explorer/explorer_map_layers.h"
#include "utils/spawn.h"
#include "widgets/common/bottom_sheet.h"
#include "widgets/common/button_kind.h"
#include "widgets/common/icons.h"
#include "widgets/common/page_title_bar.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/theme.h"
#include "widgets/map/map_view.h"

namespace explorer_competition_screen_detail {

// One entry of the level picker: the key goes to the provider's setLevel, the label is what the
// user sees.
struct Level {
  const char* key;
  const char* label;
};
// The labels read the same in both languages.
constexpr Level kLevels[] = {
    {"obec", "Obec"}, {"okres", "Okres"}, {"kraj", "Kraj"}, {"stat", "Stát"}, {"cell", "Hexagony"}};

QLabel* legendText(const CompetitionLeader& leader, QWidget* parent) {
  auto* label = new QLabel(QStringLiteral("%1 (%2)").arg(leader.name).arg(leader.wins), parent);
  // A label guesses between plain and rich text by default; this shows a leader's name exactly as
  // its characters.
  label->setTextFormat(Qt::PlainText);
  label->setFont(Theme::font(TextStyle::BodySmall));
  return label;
}

QWidget* swatch(quint32 rgb, QWidget* parent) {
  auto* box = new QFrame(parent);
  box->setFixedSize(14, 14);
  // fromRgb ignores any alpha bits and name() gives "#rrggbb", so 0x3366cc becomes "#3366cc".
  box->setStyleSheet(
      QStringLiteral("background: %1; border-radius: 3px;").arg(QColor::fromRgb(rgb).name()));
  return box;
}

// Rises from the bottom like every sheet; the screen only needs to find it again.
QCoro::Task<void> showSheet(QWidget* context, QWidget* content) {
  // Named first, as every braced value before a co_await (GCC 12).
  const BottomSheetOptions options{0.45, 0.25, 0.9, true};
  co_await showModalBottomSheet(context, content, options);
}

}  // namespace explorer_competition_screen_detail

ExplorerCompetitionScreen::Services ExplorerCompetitionScreen::Services::fromRegistry() {
  Services services;
  // The pointer may be null, and the screen tests it before each use; it then shows an empty map
  // with the default level and metric.
  services.competition = AppProviderRegistry::lookup<ExplorerCompetitionProvider>();
  services.tiles = std::make_shared<CachedNetworkTileProvider>();
  return services;
}

// Builds the widgets once; _rebuild only changes them later. The map, the card, the ring, the
// error and the legend share the grid's single cell (0, 0) and so overlap. Siblings stack in order
// of creation, so the map must be created first to stay underneath.
ExplorerCompetitionScreen::ExplorerCompetitionScreen(Services services, QWidget* parent)
    : QWidget(parent), _services(std::move(services)) {
  namespace d = explorer_competition_screen_detail;
  setObjectName(QStringLiteral("ExplorerCompetitionScreen"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  const PageTitleBar titleBar = makePageTitleBar(this, {16, 12, 16, 8});
  auto* bar = titleBar.bar;
  auto* title = titleBar.title;
  title->setText(QStringLiteral("Souboj o území"));
  _refresh = new QToolButton(this);
  _refresh->setObjectName(QStringLiteral("competitionRefresh"));
  // The icon is made for one colour, so a theme change has to make it again.
  const auto paintRefresh = [this] {
    _refresh->setIcon(makeMaterialIcon(u"refresh", Theme::instance().colors().onSurface));
  };
  paintRefresh();
  connect(&Theme::instance(), &Theme::changed, this, paintRefresh);
  _refresh->setToolTip(QStringLiteral("Obnovit"));
  _refresh->setAccessibleName(QStringLiteral("Obnovit"));
  bar->addWidget(_refresh);
  layout->addLayout(bar);

  auto* area = new QWidget(this);
  auto* grid = new QGridLayout(area);
  grid->setContentsMargins(0, 0, 0, 0);
  _map = new MapView(area);
  _map->setObjectName(QStringLiteral("competitionMap"));
  // The view shown until units arrive and _fit moves the map to them.
  _map->moveTo({49.8, 15.5}, 7);
  if (_services.tiles) {
    _map->setTileLayers(
        {MapTileLayer{QStringLiteral("osm"), tileSourceOf(MapLayer::osm), _services.tiles}});
  }
  grid->addWidget(_map, 0, 0);

  // The card across the top: the level and the metric.
  // The card, the legend, the ring and the error float over the map.
  auto* card = new QFrame(area);
  card->setProperty("role", QStringLiteral("card"));
  card->setProperty("overlay", true);
  auto* pickers = new QHBoxLayout(card);
  pickers->setContentsMargins(12, 8, 12, 8);
  _levels = new QComboBox(card);
  _levels->setObjectName(QStringLiteral("competitionLevel"));
  _levels->setAccessibleName(QStringLiteral("Úroveň"));
  for (const d::Level& level : d::kLevels) {
    // The key travels as item data, so _rebuild and _chooseLevel work by key and the order of
    // kLevels can change freely. Labels need UTF-8 for letters such as the one in "Stát".
    _levels->addItem(QString::fromUtf8(level.label), QString::fromLatin1(level.key));
  }
  pickers->addWidget(_levels, 1);
  _cellsToggle = new QPushButton(QStringLiteral("Buňky"), card);
  _stepsToggle = new QPushButton(QStringLiteral("Kroky"), card);
  for (QPushButton* toggle : {_cellsToggle, _stepsToggle}) {
    setButtonKind(toggle, ButtonKind::segment);
    toggle->setCheckable(true);
    toggle->setMinimumSize(72, 36);
    pickers->addWidget(toggle);
  }
  _cellsToggle->setObjectName(QStringLiteral("competitionCells"));
  _stepsToggle->setObjectName(QStringLiteral("competitionSteps"));
  auto* top = new QVBoxLayout;
  top->setContentsMargins(8, 8, 8, 8);
  top->addWidget(card);
  // The stretch takes the spare height, which keeps the card at the top edge; the legend's layout
  // puts its stretch first to sit at the bottom.
  top->addStretch();
  grid->addLayout(top, 0, 0);

  _progress = new ProgressRing(40, area);
  _progress->setProperty("overlay", true);
  grid->addWidget(_progress, 0, 0, Qt::AlignCenter);
  _error = new QLabel(area);
  _error->setTextFormat(Qt::PlainText);
  _error->setObjectName(QStringLiteral("competitionError"));
  _error->setProperty("role", QStringLiteral("error"));
  _error->setWordWrap(true);
  _error->setAlignment(Qt::AlignCenter);
  // Lets taps and drags on the message reach the map below it.
  _error->setAttribute(Qt::WA_TransparentForMouseEvents);
  _error->setProperty("overlay", true);
  grid->addWidget(_error, 0, 0, Qt::AlignCenter);

  _legend = new QFrame(area);
  _legend->setObjectName(QStringLiteral("competitionLegend"));
  _legend->setProperty("role", QStringLiteral("card"));
  _legend->setProperty("overlay", true);
  _legendRows = new QVBoxLayout(_legend);
  _legendRows->setContentsMargins(12, 8, 12, 8);
  _legendRows->setSpacing(4);
  auto* bottom = new QVBoxLayout;
  bottom->setContentsMargins(8, 8, 8, 8);
  bottom->addStretch();
  bottom->addWidget(_legend, 0, Qt::AlignLeft);
  grid->addLayout(bottom, 0, 0);
  layout->addWidget(area, 1);

  // activated fires for the user's choice only. _rebuild can therefore call setCurrentIndex
  // without starting another load, which currentIndexChanged would not allow.
  connect(_levels, &QComboBox::activated, this, [this](int index) { _chooseLevel(index); });
  // The click has already flipped this button's check mark. The rebuild sets both toggles from the
  // metric again, so pressing the chosen one leaves it checked.
  connect(_cellsToggle, &QPushButton::clicked, this, [this] {
    if (_services.competition) _services.competition->setMetric(QStringLiteral("cells"));
    _rebuild();
  });
  connect(_stepsToggle, &QPushButton::clicked, this, [this] {
    if (_services.competition) _services.competition->setMetric(QStringLiteral("steps"));
    _rebuild();
  });
  connect(_refresh, &QToolButton::clicked, this, [this] {
    spawn(refresh(), QStringLiteral("ExplorerCompetitionScreen.refresh"), ErrorKind::caught);
  });
  connect(_map, &MapView::tapped, this, [this](geo::LatLng point) { tapAt(point); });
  if (_services.competition) {
    connect(_services.competition, &ChangeNotifier::changed, this, [this] { _rebuild(); });
    // After the first frame: the default level (a cached one shows at once).
    QPointer<ExplorerCompetitionProvider> holder(_services.competition);
    // Runs from the event loop after the constructor has returned. With the screen as context the
    // call is dropped if the screen goes first; the QPointer covers a provider that goes first.
    QTimer::singleShot(0, this, [holder] {
      if (holder) {
        spawn(holder->setLevel(QStringLiteral("okres")),
              QStringLiteral("ExplorerCompetitionProvider.setLevel"), ErrorKind::caught);
      }
    });
  }
  // Gives the widgets their first state, such as a hidden error and legend, before the provider
  // has reported anything.
  _rebuild();
}

// Reads the rows back from the labels on the card, as "name (wins)". The swatches are plain
// frames, so the search for labels passes them by.
QStringList ExplorerCompetitionScreen::legendTexts() const {
  QStringList texts;
  for (const QLabel* label : _legend->findChildren<QLabel*>()) texts << label->text();
  return texts;
}

// Brings every widget in line with the provider's present state. It keeps no record of what
// changed, so it may be called at any time and repeatedly; without a provider it falls back to
// "steps" and "okres".
void ExplorerCompetitionScreen::_rebuild() {
  namespace d = explorer_competition_screen_detail;
  ExplorerCompetitionProvider* holder = _services.competition;
  const CompetitionResponse* data = holder ? holder->data() : nullptr;
  const QString metric = holder ? holder->metric() : QStringLiteral("steps");
  const QString level = holder ? holder->level() : QStringLiteral("okres");
  const bool loading = holder && holder->isLoading();
  const QList<CompUnit> none;
  const QList<CompUnit>& units = data ? data->units : none;

  // The flag goes up before the timer fires, so several rebuilds in a row queue one fit. An empty
  // list leaves it down, and the first list with units still gets its fit.
  if (data && !_fitted && !units.isEmpty()) {
    _fitted = true;
    QPointer<ExplorerCompetitionScreen> self(this);
    QTimer::singleShot(0, this, [self] {
      if (self) self->_fit();
    });
  }
  // The leaders come first because the shapes are built from them, and the legend below uses the
  // same list.
  const QList<CompetitionLeader> leaders = competitionLeaders(units, metric);
  _shapes = competitionShapes(units, metric, leaders);
  _map->setPolygons(_shapes.polygons);
  _map->setCircles(_shapes.circles);

  // Looked up by key; a level that is not in the picker leaves the selection as it was.
  for (int i = 0; i < _levels->count(); ++i) {
    if (_levels->itemData(i).toString() == level) _levels->setCurrentIndex(i);
  }
  _levels->setEnabled(!loading);
  // At the "cell" level the metric toggles are hidden, though their check marks are still kept up
  // to date.
  const bool cells = level == QStringLiteral("cell");
  _cellsToggle->setVisible(!cells);
  _stepsToggle->setVisible(!cells);
  _cellsToggle->setChecked(metric == QStringLiteral("cells"));
  _stepsToggle->setChecked(metric == QStringLiteral("steps"));
  _cellsToggle->setEnabled(!loading);
  _stepsToggle->setEnabled(!loading);
  _refresh->setEnabled(!loading && holder);

  _progress->setVisible(loading);
  // An error from an earlier load stays hidden while a new one runs. The text is dereferenced only
  // when this is true, which guarantees that an error is there.
  const bool failed = holder && holder->error() && !loading;
  _error->setVisible(failed);
  if (failed) _error->setText(QStringLiteral("Chyba: ") + *holder->error());

  // takeAt hands the item over to the caller, and a layout does not own its widgets: the swatches
  // and labels belong to _legend. Each must be deleted by hand, or the old rows would stay on the
  // card and in legendTexts. For a nested row, widget() is null and deleting the item deletes the
  // row layout itself.
  while (QLayoutItem* item = _legendRows->takeAt(0)) {
    if (QLayout* row = item->layout()) {
      while (QLayoutItem* inner = row->takeAt(0)) {
        delete inner->widget();
        delete inner;
      }
    }
    delete item->widget();
    delete item;
  }
  // Leaders past kLegendEntries get no row here, although competitionShapes was given the full
  // list.
  for (qsizetype i = 0; i < leaders.size() && i < kLegendEntries; ++i) {
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(d::swatch(leaders[i].rgb, _legend));
    row->addWidget(d::legendText(leaders[i], _legend), 1);
    _legendRows->addLayout(row);
  }
  _legend->setVisible(!leaders.isEmpty() && !loading);
}

// Clears _fitted before calling setLevel, so that a rebuild caused by the change may move the map
// again. A negative index means that nothing is selected.
void ExplorerCompetitionScreen::_chooseLevel(int index) {
  if (!_services.competition || index < 0) return;
  _fitted = false;
  spawn(_services.competition->setLevel(_levels->itemData(index).toString()),
        QStringLiteral("ExplorerCompetitionProvider.setLevel"), ErrorKind::caught);
}

// Loads the current level again and lets the map fit once more. It can be awaited; the button
// starts it through spawn instead. Without a provider it finishes at once.
QCoro::Task<void> ExplorerCompetitionScreen::refresh() {
  if (!_services.competition) co_return;
  QPointer<ExplorerCompetitionProvider> holder(_services.competition);
  _fitted = false;
  co_await holder->refresh();
}

// Runs later than the rebuild that queued it, so it reads the data afresh and accepts that there
// may be none. _fits goes up only when the map was really told to move.
void ExplorerCompetitionScreen::_fit() {
  const CompetitionResponse* data = _services.competition ? _services.competition->data() : nullptr;
  if (!data) return;
  const std::optional<geo::GeoBox> box = competitionFitBox(data->units);
  if (!box) return;
  _map->fitBounds(*box, QMargins(kFitInset, kFitInset, kFitInset, kFitInset));
  ++_fits;
}

void ExplorerCompetitionScreen::tapAt(geo::LatLng point) {
  // The targets date from the last rebuild, and a hit gives a position in the provider's list of
  // units. A tap that hits no target does nothing.
  const std::optional<qsizetype> unit = competitionTargetAt(_shapes.targets, point);
  if (unit) _showUnit(*unit);
}

void ExplorerCompetitionScreen::_showUnit(qsizetype index) {
  const CompetitionResponse* data = _services.competition ? _services.competition->data() : nullptr;
  // The list may have become shorter since the shapes were built, so the index is checked against
  // the current one.
  if (!data || index >= data->units.size()) return;
  // A reference into the provider's data, used only until the labels below have their texts; the
  // sheet itself keeps no hold on it.
  const CompUnit& unit = data->units[index];
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("competitionUnitSheet"));
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(24, 8, 24, 24);
  auto* title = new QLabel(competitionUnitTitle(unit), content);
  title->setTextFormat(Qt::PlainText);
  title->setFont(Theme::font(TextStyle::TitleLarge));
  title->setWordWrap(true);
  column->addWidget(title);
  const QStringList lines = competitionUnitLines(unit, _services.competition->metric());
  for (qsizetype i = 0; i < lines.size(); ++i) {
    auto* line = new QLabel(lines[i], content);
    line->setTextFormat(Qt::PlainText);
    // The first line gets the heading style and the rest the body style.
    line->setFont(Theme::font(i == 0 ? TextStyle::TitleSmall : TextStyle::BodyMedium));
    line->setWordWrap(true);
    column->addWidget(line);
  }
  column->addStretch();
  spawn(explorer_competition_screen_detail::showSheet(window(), content),
        QStringLiteral("ExplorerCompetitionScreen.unitSheet"), ErrorKind::caught);
  // Relies on the spawned task having put the sheet up by the time spawn returns. The cast gives
  // null when the topmost overlay is not a BottomSheet.
  _sheet = qobject_cast<BottomSheet*>(ModalOverlay::topmost(window()));
}
