/*
 * Shows the karma ranking of one year, or of all years, as one of four pages in a stack. The
 * screen holds no ranking or year of its own: both live in KarmaProvider and SettingsProvider, and
 * their change signals lead to _rebuild, which picks the page anew. The first load, a refresh, a
 * retry, a pull and a choice of year only start a fetch; what comes of it is read back from the
 * provider.
 */
#include "screens/campers/karma_leaderboard_screen.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "navigation/router.h"
#include "providers/karma_provider.h"
#include "providers/settings_provider.h"
#include "registry/app_provider_registry.h"
#include "utils/clock.h"
#include "utils/spawn.h"
#include "widgets/common/back_button.h"
#include "widgets/common/button_kind.h"
#include "widgets/common/icons.h"
#include "widgets/common/offline_widget.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/pull_to_refresh.h"
#include "widgets/common/theme.h"
#include "widgets/karma/karma_leaderboard_content.h"

KarmaLeaderboardScreen::Services KarmaLeaderboardScreen::Services::fromRegistry() {
  Services services;
  // Used without a check for null: the route comes here only when a registry exists.
  AppProviderRegistry* registry = AppProviderRegistry::instance();
  services.karma = registry->read<KarmaProvider>();
  services.settings = registry->read<SettingsProvider>();
  services.openPerson = [](qint64 id) {
    pushTo(QStringLiteral("/home/persons/") + QString::number(id));
  };
  return services;
}

KarmaLeaderboardScreen::KarmaLeaderboardScreen(Services services, QWidget* parent)
    : QWidget(parent), _services(std::move(services)) {
  setObjectName(QStringLiteral("KarmaLeaderboardScreen"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);

  _title = new QLabel(this);
  auto* header = makePageHeader(this, _title);

  _yearButton = new QToolButton(this);
  _yearButton->setObjectName(QStringLiteral("karmaYearButton"));
  _yearButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  _yearButton->setLayoutDirection(Qt::RightToLeft);  // the arrow after the year
  _yearButton->setPopupMode(QToolButton::InstantPopup);
  _yearMenu = new QMenu(_yearButton);
  // Filled at each opening, so the tick and the range of years are right even when the setting or
  // the calendar year changed since the last time.
  connect(_yearMenu, &QMenu::aboutToShow, this, [this] { prepareYearMenu(); });
  _yearButton->setMenu(_yearMenu);
  header->addWidget(_yearButton);

  _refresh = new QToolButton(this);
  _refresh->setObjectName(QStringLiteral("karmaRefreshButton"));
  connect(_refresh, &QToolButton::clicked, this,
          [this] { spawn(refresh(), QStringLiteral("KarmaLeaderboardScreen.refresh")); });
  header->addWidget(_refresh);
  layout->addLayout(header);

  // The order in which the pages are added is their meaning: 0 loading, 1 offline, 2 empty, 3
  // list. _rebuild and bodyState use these numbers, so a page put in between means changing both.
  _stack = new QStackedWidget(this);
  auto* loadingPage = new QWidget(_stack);
  auto* loadingLayout = new QVBoxLayout(loadingPage);
  _loading = new ProgressRing(40, loadingPage);
  loadingLayout->addWidget(_loading, 0, Qt::AlignCenter);
  _stack->addWidget(loadingPage);
  _offline = new OfflineWidget(
      [this] { spawn(refresh(), QStringLiteral("KarmaLeaderboardScreen.retry")); }, _stack);
  _stack->addWidget(_offline);
  _empty = new QLabel(_stack);
  _empty->setAlignment(Qt::AlignCenter);
  _stack->addWidget(_empty);
  _content = new KarmaLeaderboardContent(
      [this](const KarmaLeaderboardEntry& entry) {
        if (_services.openPerson) _services.openPerson(entry.nId);
      },
      _stack);
  // Hands over the task itself instead of spawning it, unlike the button, so the pull gesture has
  // something to wait for.
  _content->pullToRefresh()->setOnRefresh([this] { return refresh(); });
  _stack->addWidget(_content);
  layout->addWidget(_stack, 1);

  connect(_services.karma, &ChangeNotifier::changed, this, [this] { _rebuild(); });
  // The year stands both on the button and in what the list is given, so a change of settings
  // updates the two.
  connect(_services.settings, &ChangeNotifier::changed, this, [this] {
    _updateYearButton();
    _rebuild();
  });
  connect(&Theme::instance(), &Theme::changed, this, [this] { _recolour(); });
  _recolour();
  _retranslate();
  _rebuild();
  // The first frame shows what the holder held; the load starts right after it.
  QTimer::singleShot(0, this, [this] {
    spawn(_services.karma->fetchLeaderboard(_services.settings->selectedYear()),
          QStringLiteral("KarmaLeaderboardScreen.load"));
  });
}

QMenu* KarmaLeaderboardScreen::prepareYearMenu() {
  // Also deletes the actions the menu owns, and their connections with them, so repeated openings
  // do not pile up entries.
  _yearMenu->clear();
  const std::optional<int> selected = _services.settings->selectedYear();
  const int thisYear = Clock::instance().now().toLocalTime().date().year();
  QList<std::optional<int>> choices = {std::nullopt};
  // Five years, newest first: with 2025 on the clock the entries are all years, 2025, 2024, 2023,
  // 2022 and 2021.
  for (int year = thisYear; year > thisYear - 5; --year) choices << year;
  for (const std::optional<int>& year : choices) {
    QAction* action =
        _yearMenu->addAction(year ? QString::number(*year) : tr2("Všechny roky", "All years"));
    action->setCheckable(true);
    // Two empty optionals compare equal, so "all years" is ticked when no year is selected. A
    // selected year older than the five leaves the menu without a tick.
    action->setChecked(year == selected);
    connect(action, &QAction::triggered, this, [this, year] { chooseYear(year); });
  }
  return _yearMenu;
}

void KarmaLeaderboardScreen::chooseYear(std::optional<int> year) {
  spawn(_services.settings->setSelectedYear(year),
        QStringLiteral("KarmaLeaderboardScreen.setSelectedYear"));
  // Takes the year from the argument rather than from the settings, so the load does not depend on
  // how far the saving has come.
  spawn(_services.karma->fetchLeaderboard(year), QStringLiteral("KarmaLeaderboardScreen.year"));
}

QCoro::Task<void> KarmaLeaderboardScreen::refresh() {
  // The holder outlives the screen; the load reports into it, not here.
  KarmaProvider* karma = _services.karma;
  // Read before the wait, so the coroutine does not touch the screen after it resumes.
  const std::optional<int> year = _services.settings->selectedYear();
  co_await karma->fetchLeaderboard(year);
}

QString KarmaLeaderboardScreen::bodyState() const {
  switch (_stack->currentIndex()) {
    case 0:
      return QStringLiteral("loading");
    case 1:
      return QStringLiteral("offline");
    case 2:
      return QStringLiteral("empty");
    // Stands for index 3, the only other page in the stack.
    default:
      return QStringLiteral("list");
  }
}

void KarmaLeaderboardScreen::_rebuild() {
  const KarmaProvider& karma = *_services.karma;
  // The order decides when several hold: a running load hides the ranking held so far, and a
  // failed one shows the offline page even if an older ranking is still there.
  if (karma.isLoading()) {
    _stack->setCurrentIndex(0);
  } else if (karma.error()) {
    _stack->setCurrentIndex(1);
  } else if (karma.leaderboard().isEmpty()) {
    _stack->setCurrentIndex(2);
  } else {
    // The content is filled only when it is about to show; under the other pages it keeps what it
    // was last given.
    _content->setState(karma.leaderboard(), _services.settings->selectedYear());
    _stack->setCurrentIndex(3);
  }
}

void KarmaLeaderboardScreen::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) _retranslate();
  QWidget::changeEvent(event);
}

void KarmaLeaderboardScreen::_retranslate() {
  _title->setText(tr2("Karma žebříček", "Karma leaderboard"));
  _yearButton->setToolTip(tr2("Filtr roku", "Year filter"));
  // Without a name of its own the button would be read out by its text, such as "2025", which does
  // not say what it is for.
  _yearButton->setAccessibleName(_yearButton->toolTip());
  _refresh->setToolTip(tr2("Obnovit", "Refresh"));
  _refresh->setAccessibleName(_refresh->toolTip());
  _empty->setText(tr2("Žádná karma data", "No karma data"));
  // The button's text needs the language too: with no year selected it is a translated word.
  _updateYearButton();
}

void KarmaLeaderboardScreen::_recolour() {
  // Icons are pictures in a fixed colour: drawn again in the new scheme's icon colour.
  const QColor icon = buttonContentColor(ButtonKind::icon, Theme::instance().colors());
  _yearButton->setIcon(makeMaterialIcon(u"arrow_drop_down", icon));
  _refresh->setIcon(makeMaterialIcon(u"refresh", icon));
}

void KarmaLeaderboardScreen::_updateYearButton() {
  const std::optional<int> year = _services.settings->selectedYear();
  // Differs from the menu on purpose of room: "Vše" here, "Všechny roky" there, both for an empty
  // year.
  _yearButton->setText(year ? QString::number(*year) : tr2("Vše", "All"));
}
