/*
 * Shows the explorer's statistics on three tabs: the score, the leaderboard and the regions. The
 * constructor builds the pages and models, then queues a load that waits for the score and
 * afterwards starts the other two lists side by side. The loads carry no data back themselves:
 * they raise a flag around the provider's fetch, and `_update` reads what the provider holds and
 * picks a spinner, an empty text or the content for each page. The provider's change signal leads
 * to the same `_update`. The tab bar's index is the one source of the shown page, so swipes move
 * the tab bar and the page stack follows.
 */
#include "screens/explorer/world_explorer_stats_screen.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "providers/explorer/world_explorer_provider.h"
#include "registry/app_provider_registry.h"
#include "utils/spawn.h"
#include "widgets/common/icons.h"
#include "widgets/common/page_title_bar.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/pull_to_refresh.h"
#include "widgets/common/theme.h"
#include "widgets/explorer/explorer_stats_rows.h"

namespace world_explorer_stats_screen_detail {

// The least sideways travel, in pixels between press and release, that counts as a swipe.
constexpr int kSwipeDistance = 80;

// Tabs that share the bar's width with each tab's icon beside its label, the two centred together
// (the style puts the icon at the tab's left edge, far from a label centred in a wide tab).
class IconBesideLabelTabBar : public QTabBar {
 public:
  using QTabBar::QTabBar;

 protected:
  // Draws each tab in two steps: the shape over the tab's full width, then the icon and label in a
  // narrower rectangle around its middle. Shrinking the rectangle before the shape is drawn would
  // shrink the tab itself.
  void paintEvent(QPaintEvent*) override {
    QStylePainter painter(this);
    constexpr int kGap = 8;
    for (int i = 0; i < count(); ++i) {
      QStyleOptionTab tab;
      initStyleOption(&tab, i);
      painter.drawControl(QStyle::CE_TabBarTabShape, tab);
      // The label's part only as wide as the icon, the gap and the text (with the tab's own
      // padding either side), in the middle of the tab.
      const int padding = (tabSizeHint(i).width() - tab.fontMetrics.horizontalAdvance(tab.text) -
                           tab.iconSize.width()) /
                          2;
      // With a size hint of 120, a text of 60 and an icon of 16, the padding is 22 and the content
      // 16 + 8 + 60 + 44 = 128. In a tab 200 wide that leaves about 36 free on either side. A
      // negative padding counts as zero.
      const int content = tab.iconSize.width() + kGap +
                          tab.fontMetrics.horizontalAdvance(tab.text) + 2 * std::max(0, padding);
      // A tab no wider than its content keeps its full rectangle, so the label is never given more
      // room than the tab has.
      if (content < tab.rect.width())
        tab.rect =
            QRect(tab.rect.center().x() - content / 2, tab.rect.top(), content, tab.rect.height());
      painter.drawControl(QStyle::CE_TabBarTabLabel, tab);
    }
  }
};

struct Mode {
  const char* icon;
  const char* label;
  quint32 rgb;
  int multiplier;  // shown only; the points are the server's
};
// The order is fixed: `_updateScore` pairs these entries by index with the walk, run and vehicle
// figures. A reordering here alone would put one mode's numbers under another's name.
constexpr Mode kModes[] = {{"directions_walk", "Pěšky", 0x4CAF50, 10},
                           {"directions_run", "Běh", 0x2196F3, 5},
                           {"directions_car", "Vozidlem", 0xFF9800, 1}};

// Equal stretches above and below hold the widget in the middle. The layout makes the new page its
// parent, whichever parent it was built with.
QWidget* centred(QWidget* inner, QWidget* parent) {
  auto* page = new QWidget(parent);
  auto* column = new QVBoxLayout(page);
  column->addStretch();
  column->addWidget(inner, 0, Qt::AlignCenter);
  column->addStretch();
  return page;
}

// The role is set only when one is given; without it the label has no such property at all.
QLabel* line(const QString& text, TextStyle style, QWidget* parent, const char* role = nullptr) {
  auto* label = new QLabel(text, parent);
  label->setFont(Theme::font(style));
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  if (role) label->setProperty("role", QString::fromLatin1(role));
  return label;
}

// The mode's colour, deepened towards the text colour until it reads on the card.
QColor readable(const QColor& colour) {
  const ColorScheme& colors = Theme::instance().colors();
  QColor shown = colour;
  // Each step blends from the original colour and not from the last result, so step 3 is a 0.3
  // blend, not three blends on top of each other. The contrast is tested before each blend: a
  // colour already at 3.2 or more comes back unchanged, and after ten steps the loop ends whatever
  // the contrast.
  for (int step = 1; step <= 10 && Theme::contrast(shown, colors.surfaceContainerLow) < 3.2; ++step)
    shown = Theme::blend(colour, colors.onSurface, 0.1 * step);
  return shown;
}

// The points on the right are printed as they came and not worked out from the subtitle: 12 cells
// at a multiplier of 10 read "12 buněk × 10 b", while the total beside it is whatever
// `stats.points` holds.
QFrame* modeRow(const Mode& mode, const ExplorerModeStats& stats, QWidget* parent) {
  auto* card = new QFrame(parent);
  card->setProperty("role", QStringLiteral("card"));
  auto* row = new QHBoxLayout(card);
  row->setContentsMargins(16, 10, 16, 10);
  row->setSpacing(16);
  const QColor colour = QColor::fromRgb(mode.rgb);
  row->addWidget(new MaterialIconLabel(QString::fromLatin1(mode.icon), 28, colour, card));
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  auto* title = new QLabel(QString::fromUtf8(mode.label), card);
  title->setFont(Theme::font(TextStyle::BodyLarge));
  auto* subtitle =
      new QLabel(QStringLiteral("%1 buněk × %2 b").arg(stats.cells).arg(mode.multiplier), card);
  subtitle->setFont(Theme::font(TextStyle::BodyMedium));
  subtitle->setProperty("role", QStringLiteral("secondary"));
  texts->addWidget(title);
  texts->addWidget(subtitle);
  row->addLayout(texts, 1);
  auto* points = new QLabel(QStringLiteral("%1 b").arg(stats.points), card);
  QFont bold = Theme::font(TextStyle::TitleMedium);
  bold.setBold(true);
  points->setFont(bold);
  // Only the number takes the deepened colour, as it has to be read as text; the icon keeps the
  // mode's plain colour.
  points->setStyleSheet(QStringLiteral("color: %1;").arg(readable(colour).name()));
  row->addWidget(points);
  return card;
}

}  // namespace world_explorer_stats_screen_detail

// The provider is an optional part: the page tests the pointer before using it and can be shown
// without one.
WorldExplorerStatsScreen::Services WorldExplorerStatsScreen::Services::fromRegistry() {
  return Services{AppProviderRegistry::lookup<WorldExplorerProvider>()};
}

WorldExplorerStatsScreen::WorldExplorerStatsScreen(Services services, QWidget* parent)
    : QWidget(parent), _services(services) {
  setObjectName(QStringLiteral("WorldExplorerStatsScreen"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  const PageTitleBar top = makePageTitleBar(this, {16, 12, 16, 4});
  auto* bar = top.bar;
  auto* title = top.title;
  title->setText(QStringLiteral("Statistiky průzkumníku"));
  layout->addLayout(bar);

  _tabBar = new world_explorer_stats_screen_detail::IconBesideLabelTabBar(this);
  _tabBar->setObjectName(QStringLiteral("statsTabs"));
  _tabBar->setExpanding(true);
  _tabBar->setDrawBase(false);
  _tabBar->addTab(QStringLiteral("Skóre"));
  _tabBar->addTab(QStringLiteral("Žebříček"));
  _tabBar->addTab(QStringLiteral("Regiony"));
  // The icons are made with the ink of the moment, so a change of theme has to make them again.
  const auto paintTabs = [this] {
    const QColor ink = Theme::instance().colors().onSurfaceVariant;
    _tabBar->setTabIcon(0, makeMaterialIcon(u"star_border", ink));
    _tabBar->setTabIcon(1, makeMaterialIcon(u"leaderboard", ink));
    _tabBar->setTabIcon(2, makeMaterialIcon(u"map", ink));
  };
  paintTabs();
  connect(&Theme::instance(), &Theme::changed, this, paintTabs);
  layout->addWidget(_tabBar);

  // Pages are added in the order of the tabs, because the bar's index is passed straight to the
  // stack: 0 score, 1 leaderboard, 2 regions.
  _pages = new QStackedWidget(this);
  _pages->addWidget(_buildScoreTab());
  _pages->addWidget(_buildListTab(&_leaderboardList, &_leaderboardPull, &_leaderboardStack,
                                  QStringLiteral("Žebříček je prázdný.")));
  _pages->addWidget(_buildListTab(&_regionsList, &_regionsPull, &_regionsStack,
                                  QStringLiteral("Žádné regiony nenalezeny.")));
  layout->addWidget(_pages, 1);

  // The models can only be attached now: `_buildListTab` has just filled in the list pointers.
  // They must also exist before `_update` at the end, which writes rows into them.
  _leaderboardModel = new ExplorerLeaderboardModel(this);
  _leaderboardList->setModel(_leaderboardModel);
  _leaderboardList->setItemDelegate(new ExplorerLeaderboardDelegate(_leaderboardList));
  _leaderboardList->setObjectName(QStringLiteral("leaderboardList"));
  _regionsModel = new ExplorerRegionsModel(this);
  _regionsList->setModel(_regionsModel);
  _regionsList->setItemDelegate(new ExplorerRegionsDelegate(_regionsList));
  _regionsList->setObjectName(QStringLiteral("regionsList"));
  // A pull runs the same load as the opening does, and the returned task lets the pull widget
  // follow it to its end.
  _leaderboardPull->setOnRefresh([this] { return _loadLeaderboard(); });
  _regionsPull->setOnRefresh([this] { return _loadRegions(); });

  connect(_tabBar, &QTabBar::currentChanged, _pages, &QStackedWidget::setCurrentIndex);
  // The score card is drawn in the scheme's colours: a switch of scheme draws it again.
  connect(&Theme::instance(), &Theme::changed, this, [this] { _updateScore(); });
  // Without a provider nothing is loaded: the score page stays on its spinner and both lists show
  // their empty texts.
  if (_services.stats) {
    connect(_services.stats, &ChangeNotifier::changed, this, [this] { _update(); });
    // The zero timer lets the constructor finish before the load starts. As `this` is its context,
    // a page destroyed before then never starts it.
    QTimer::singleShot(0, this, [this] {
      spawn(_loadAll(), QStringLiteral("WorldExplorerStatsScreen.loadAll"), ErrorKind::caught);
    });
  }
  // Shows at once what the provider already holds, before a load has run.
  _update();
}

// Page 0 of this stack is the spinner and page 1 the scrolling cards; `_updateScore` and
// `scoreState` rely on these numbers. There is no empty page, so a missing score looks the same as
// one still loading.
QWidget* WorldExplorerStatsScreen::_buildScoreTab() {
  _scoreStack = new QStackedWidget(this);
  _scoreStack->addWidget(
      world_explorer_stats_screen_detail::centred(new ProgressRing(40, _scoreStack), _scoreStack));
  auto* scroll = new QScrollArea(_scoreStack);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  _scoreContent = new QWidget(scroll);
  _scoreRows = new QVBoxLayout(_scoreContent);
  _scoreRows->setContentsMargins(16, 16, 16, 16);
  _scoreRows->setSpacing(8);
  scroll->setWidget(_scoreContent);
  _scoreStack->addWidget(scroll);
  // Mouse events that the content leaves unhandled travel up to the viewport, so one filter here
  // covers the cards as well.
  _watchSwipes(scroll->viewport());
  return _scoreStack;
}

// Builds a stack of spinner (0), empty text (1) and pullable list (2), the numbers that `_update`
// and `listState` use. The list, its pull wrapper and the stack go back through the pointers; the
// caller adds the model and delegate afterwards.
QWidget* WorldExplorerStatsScreen::_buildListTab(QListView** list, PullToRefresh** pull,
                                                 QStackedWidget** stack, const QString& emptyText) {
  namespace d = world_explorer_stats_screen_detail;
  *stack = new QStackedWidget(this);
  (*stack)->addWidget(d::centred(new ProgressRing(40, *stack), *stack));
  (*stack)->addWidget(d::centred(d::line(emptyText, TextStyle::BodyLarge, *stack), *stack));
  *list = new QListView;
  (*list)->setFrameShape(QFrame::NoFrame);
  (*list)->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  (*list)->setUniformItemSizes(false);
  (*list)->setSelectionMode(QAbstractItemView::NoSelection);
  *pull = new PullToRefresh(*list, *stack);
  (*stack)->addWidget(*pull);
  // An item view receives its mouse events on the viewport, so a filter on the list itself would
  // miss the drags.
  _watchSwipes((*list)->viewport());
  // The spinner and the empty text are watched too, so a swipe can leave a tab that has no rows.
  for (int i = 0; i < 2; ++i) _watchSwipes((*stack)->widget(i));
  return *stack;
}

void WorldExplorerStatsScreen::_watchSwipes(QWidget* surface) { surface->installEventFilter(this); }

// Only observes: the press is remembered and the release judged, and both go on to the widget, so
// scrolling and pulling keep working.
bool WorldExplorerStatsScreen::eventFilter(QObject* watched, QEvent* event) {
  namespace d = world_explorer_stats_screen_detail;
  if (event->type() == QEvent::MouseButtonPress) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::LeftButton) {
      _swipeFrom = mouse->globalPosition().toPoint();
      _swiping = true;
    }
  } else if (event->type() == QEvent::MouseButtonRelease && _swiping) {
    _swiping = false;
    // Global coordinates keep the distance right even when the watched widget moves during the
    // drag.
    const QPoint delta = static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - _swipeFrom;
    // A mostly sideways drag turns the page; a vertical one stays the list's (and the pull's).
    if (std::abs(delta.x()) >= d::kSwipeDistance && std::abs(delta.x()) > 2 * std::abs(delta.y())) {
      // A drag of -120 across and 30 down passes (120 ≥ 80 and 120 > 60) and goes one tab on; 100
      // across and 60 down fails, as 100 is not more than 120. Dragging left goes forward,
      // dragging right back.
      const int next = _tabBar->currentIndex() + (delta.x() < 0 ? 1 : -1);
      // Past the first or last tab nothing happens; the tabs do not wrap round.
      if (next >= 0 && next < _tabBar->count()) _tabBar->setCurrentIndex(next);
    }
  }
  return QWidget::eventFilter(watched, event);
}

QCoro::Task<void> WorldExplorerStatsScreen::_loadAll() {
  // The page or the provider can be destroyed while a fetch is awaited. These local guards live in
  // the coroutine, so they can be tested afterwards without touching the page's members.
  QPointer<WorldExplorerStatsScreen> self(this);
  QPointer<WorldExplorerProvider> stats(_services.stats);
  if (!stats) co_return;
  co_await stats->fetchScore();
  // Closed meanwhile: the other two are not started.
  if (!self || !stats) co_return;
  // Started separately, so that neither list waits for the other.
  spawn(_loadRegions(), QStringLiteral("WorldExplorerStatsScreen.loadRegions"), ErrorKind::caught);
  spawn(_loadLeaderboard(), QStringLiteral("WorldExplorerStatsScreen.loadLeaderboard"),
        ErrorKind::caught);
}

QCoro::Task<void> WorldExplorerStatsScreen::_loadLeaderboard() {
  QPointer<WorldExplorerStatsScreen> self(this);
  QPointer<WorldExplorerProvider> stats(_services.stats);
  if (!stats) co_return;
  // The flag is raised before `_update`, which then shows the spinner if there are no rows yet.
  // Rows from an earlier load stay in sight during a refresh.
  _loadingLeaderboard = true;
  _update();
  co_await stats->fetchLeaderboard();
  if (!self) co_return;
  // Cleared before the last `_update`; the other way round, an empty leaderboard would keep its
  // spinner instead of showing the empty text.
  _loadingLeaderboard = false;
  _update();
}

// Works as the leaderboard's load does, but with its own flag, so one list can still show a
// spinner while the other is done.
QCoro::Task<void> WorldExplorerStatsScreen::_loadRegions() {
  QPointer<WorldExplorerStatsScreen> self(this);
  QPointer<WorldExplorerProvider> stats(_services.stats);
  if (!stats) co_return;
  _loadingRegions = true;
  _update();
  co_await stats->fetchRegionProgress();
  if (!self) co_return;
  _loadingRegions = false;
  _update();
}

// Brings all three pages in line with the provider. It can be called at any time after
// construction, as it keeps no state and reads the values afresh.
void WorldExplorerStatsScreen::_update() {
  _updateScore();
  const QList<ExplorerLeaderboardEntry> board =
      _services.stats ? _services.stats->leaderboard() : QList<ExplorerLeaderboardEntry>();
  // Rows win over the loading flag; the flag only decides between spinner and empty text when
  // there are none.
  if (board.isEmpty()) {
    _leaderboardStack->setCurrentIndex(_loadingLeaderboard ? 0 : 1);
  } else {
    _leaderboardStack->setCurrentIndex(2);
  }
  // An empty list is handed over as well, so rows the provider no longer has leave the model.
  _leaderboardModel->setRows(board);

  const QList<ExplorerRegionProgress> regions =
      _services.stats ? _services.stats->regionProgress() : QList<ExplorerRegionProgress>();
  if (regions.isEmpty()) {
    _regionsStack->setCurrentIndex(_loadingRegions ? 0 : 1);
  } else {
    // Regions none of which is explored still give the (empty) list, which can be pulled.
    _regionsStack->setCurrentIndex(2);
  }
  _regionsModel->setRegions(regions);
}

// Rebuilds the score cards from nothing at each call, which is why a change of figures and a
// change of theme can share it. Pointers to these labels must not be kept across calls.
void WorldExplorerStatsScreen::_updateScore() {
  namespace d = world_explorer_stats_screen_detail;
  const std::optional<ExplorerScore> score =
      _services.stats ? _services.stats->score() : std::nullopt;
  if (!score) {
    _scoreStack->setCurrentIndex(0);
    return;
  }
  _scoreStack->setCurrentIndex(1);
  // A layout item does not own its widget, so both are deleted. The closing stretch has no widget,
  // and deleting its null pointer does nothing.
  while (QLayoutItem* item = _scoreRows->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  auto* total = new QFrame(_scoreContent);
  total->setProperty("role", QStringLiteral("card"));
  auto* lines = new QVBoxLayout(total);
  lines->setContentsMargins(16, 20, 16, 20);
  lines->setSpacing(4);
  QLabel* points = d::line(QString::number(score->totalPoints), TextStyle::HeadlineMedium, total);
  // The medium display size of the type scale.
  QFont big = points->font();
  big.setPixelSize(45);
  big.setBold(true);
  points->setFont(big);
  points->setObjectName(QStringLiteral("scoreTotal"));
  points->setStyleSheet(
      QStringLiteral("color: %1;").arg(Theme::instance().colors().primary.name()));
  lines->addWidget(points);
  lines->addWidget(d::line(QStringLiteral("bodů celkem"), TextStyle::BodyMedium, total));
  lines->addWidget(d::line(QStringLiteral("%1 buněk prozkoumáno").arg(score->cells()),
                           TextStyle::BodySmall, total, "secondary"));
  // Without steps the whole line is left out instead of showing a zero.
  if (score->totalStepsAllTime > 0) {
    auto* steps = new QHBoxLayout;
    steps->addStretch();
    steps->addWidget(new MaterialIconLabel(QStringLiteral("directions_walk"), 16,
                                           Theme::instance().colors().onSurfaceVariant, total));
    steps->addWidget(d::line(QStringLiteral("%1 kroků celkem").arg(score->totalStepsAllTime),
                             TextStyle::BodySmall, total, "secondary"));
    steps->addStretch();
    lines->addLayout(steps);
    // The split appears only when there are revisits. Its first number is `totalSteps`, labelled
    // as discovery, while the line above shows `totalStepsAllTime`.
    if (score->revisitSteps > 0) {
      QLabel* split = d::line(
          QStringLiteral("%1 objev · %2 návraty").arg(score->totalSteps).arg(score->revisitSteps),
          TextStyle::LabelSmall, total, "secondary");
      lines->addWidget(split);
    }
  }
  _scoreRows->addWidget(total);

  auto* heading = new QLabel(QStringLiteral("Podle módu"), _scoreContent);
  QFont headingFont = Theme::font(TextStyle::TitleSmall);
  headingFont.setWeight(QFont::DemiBold);
  heading->setFont(headingFont);
  heading->setStyleSheet(
      QStringLiteral("color: %1;").arg(Theme::instance().colors().primary.name()));
  heading->setContentsMargins(4, 12, 4, 4);
  _scoreRows->addWidget(heading);
  // Must stay in the order of `kModes`, as the loop joins the two by index.
  const ExplorerModeStats* stats[] = {&score->walk, &score->run, &score->vehicle};
  for (int i = 0; i < 3; ++i)
    _scoreRows->addWidget(d::modeRow(d::kModes[i], *stats[i], _scoreContent));
  // Takes up the spare height, so that a few short cards stay at the top of a tall window.
  _scoreRows->addStretch();
}

QString WorldExplorerStatsScreen::scoreState() const {
  return _scoreStack->currentIndex() == 0 ? QStringLiteral("loading") : QStringLiteral("score");
}

namespace world_explorer_stats_screen_detail {
// Reads the state from the page actually shown, so the answer cannot drift from what the user
// sees. Index 2, the list, falls under the default.
QString listState(const QStackedWidget* stack) {
  switch (stack->currentIndex()) {
    case 0:
      return QStringLiteral("loading");
    case 1:
      return QStringLiteral("empty");
    default:
      return QStringLiteral("list");
  }
}
}  // namespace world_explorer_stats_screen_detail

QString WorldExplorerStatsScreen::leaderboardState() const {
  return world_explorer_stats_screen_detail::listState(_leaderboardStack);
}

QString WorldExplorerStatsScreen::regionsState() const {
  return world_explorer_stats_screen_detail::listState(_regionsStack);
}

// Collects the texts from the built labels at any depth. Before the first score no labels exist
// and the list is empty.
QStringList WorldExplorerStatsScreen::scoreTexts() const {
  QStringList texts;
  for (const QLabel* label : _scoreContent->findChildren<QLabel*>()) {
    if (!label->text().isEmpty()) texts << label->text();
  }
  return texts;
}
