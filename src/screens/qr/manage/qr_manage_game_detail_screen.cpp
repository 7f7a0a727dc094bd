/*
 * Shows one game to its organisers: a title row with the name and status chip, a tab bar, and
 * below it the page of the current tab. Only one page exists at a time; _showTab deletes it and
 * builds the next. The title is looked up again in the provider's list whenever the provider or
 * the theme reports a change, and after a change of language.
 */
#include "screens/qr/manage/qr_manage_game_detail_screen.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QTabBar>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "providers/qr_games_provider.h"
#include "screens/qr/manage/qr_manage_checkpoints_tab.h"
#include "screens/qr/manage/qr_manage_common.h"
#include "screens/qr/manage/qr_manage_stickers_tab.h"
#include "screens/qr/manage/qr_manage_teams_tab.h"
#include "widgets/common/page_title_bar.h"
#include "widgets/common/theme.h"

namespace {

// Returns a copy, so the result stays usable when the provider's list changes. None means there is
// no provider or its list does not hold the id.
std::optional<QrGame> managedGame(const QrGamesProvider* games, qint64 id) {
  if (!games) return std::nullopt;
  for (const QrGame& game : games->allGames()) {
    if (game.nId == id) return game;
  }
  return std::nullopt;
}

}  // namespace

QrManageGameDetailScreen::QrManageGameDetailScreen(QrGamesProvider* games, qint64 gameId,
                                                   Campers campers,
                                                   QrPictureView::Token pictureToken,
                                                   QWidget* parent)
    : QWidget(parent),
      _games(games),
      _gameId(gameId),
      _campers(std::move(campers)),
      _pictureToken(std::move(pictureToken)) {
  setObjectName(QStringLiteral("QrManageGameDetailScreen"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  const PageTitleBar top = makePageTitleBar(this, {16, 12, 16, 4});
  _titleRow = top.bar;
  _title = top.title;
  _title->setObjectName(QStringLiteral("gameTitle"));
  _title->setMinimumWidth(0);
  // Ignoring the text's own width lets a long name be cut off instead of widening the window.
  _title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  layout->addLayout(_titleRow);
  _tabs = new QTabBar(this);
  _tabs->setObjectName(QStringLiteral("manageTabs"));
  _tabs->setExpanding(true);
  _tabs->setDrawBase(true);
  // The tabs are added before currentChanged is connected, because the first one added becomes
  // current and would emit it. The first page comes from the explicit _showTab(0) at the end
  // instead.
  for (int i = 0; i < 3; ++i) _tabs->addTab(QString());
  layout->addWidget(_tabs);
  _pageHolder = new QVBoxLayout;
  _pageHolder->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(_pageHolder, 1);
  connect(_tabs, &QTabBar::currentChanged, this, [this](int index) { _showTab(index); });
  if (_games) connect(_games, &ChangeNotifier::changed, this, [this] { _updateTitle(); });
  connect(&Theme::instance(), &Theme::changed, this, [this] { _updateTitle(); });
  _retranslate();
  _showTab(0);
}

void QrManageGameDetailScreen::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) _retranslate();
  QWidget::changeEvent(event);
}

void QrManageGameDetailScreen::_retranslate() {
  _tabs->setTabText(0, tr2("Stanoviště", "Checkpoints"));
  _tabs->setTabText(1, tr2("Týmy", "Teams"));
  _tabs->setTabText(2, tr2("Nálepky", "Stickers"));
  // The chip's text is translated as well, so the title row is renewed along with the tabs.
  _updateTitle();
}

void QrManageGameDetailScreen::_updateTitle() {
  const std::optional<QrGame> game = managedGame(_games, _gameId);
  _title->setText(game ? game->sName : QString());
  // Each update makes a new chip; without this delete they would pile up in the title row. A game
  // that is no longer found leaves an empty title and no chip.
  delete _chip;
  if (game) {
    QLabel* chip = makeQrStatusChip(qrGameStatusOf(*game));
    _titleRow->addWidget(chip, 0, Qt::AlignVCenter);
    _chip = chip;
  }
}

void QrManageGameDetailScreen::_showTab(int index) {
  // Pages are not kept: the one shown before goes, and the new one loads its list.
  delete _page;
  QWidget* page = nullptr;
  switch (index) {
    case 1:
      // The game is looked up at each opening of the tab, and is none when the provider's list
      // lacks it.
      page = new QrManageTeamsTab(_games, _gameId, managedGame(_games, _gameId), _campers);
      break;
    case 2: {
      auto* stickers = new QrManageStickersTab(_games);
      stickers->setPictureToken(_pictureToken);
      page = stickers;
      break;
    }
    // Index 0 lands here, as does any index without a case of its own.
    default: {
      auto* checkpoints = new QrManageCheckpointsTab(_games, _gameId);
      // The page starts loading when it is made, so the token has to be set straight away, before
      // the rows with pictures are built.
      checkpoints->setPictureToken(_pictureToken);
      page = checkpoints;
      break;
    }
  }
  _pageHolder->addWidget(page);
  _page = page;
}
