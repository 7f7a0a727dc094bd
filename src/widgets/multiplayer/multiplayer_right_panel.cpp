/*
 * Builds the side panel that holds a row of title and two icon buttons over a session list wrapped
 * in a scroll area and a pull-to-refresh. The panel shows no games itself: the buttons and the
 * pull gesture call the list, and the list reads the shared GameProvider. The first show event
 * asks that provider to load, and its answers reach the list without passing through the panel.
 */
#include "widgets/multiplayer/multiplayer_right_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "providers/game_provider.h"
#include "utils/spawn.h"
#include "widgets/common/icons.h"
#include "widgets/common/pull_to_refresh.h"
#include "widgets/common/theme.h"
#include "widgets/multiplayer/multiplayer_session_list.h"

MultiplayerRightPanel::MultiplayerRightPanel(GameProvider* games, GamePagePush push,
                                             MultiplayerCamperSource campers, QWidget* parent)
    : QWidget(parent), _games(games) {
  setObjectName(QStringLiteral("multiplayerRightPanel"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  auto* header = new QWidget(this);
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(16, 8, 8, 8);
  auto* title = new QLabel(QStringLiteral("Korespondenční hry"), header);
  title->setObjectName(QStringLiteral("multiplayerPanelTitle"));
  QFont font = Theme::font(TextStyle::TitleMedium);
  font.setBold(true);
  title->setFont(font);
  headerRow->addWidget(title, 1);
  _refresh = new QToolButton(header);
  _refresh->setObjectName(QStringLiteral("multiplayerPanelRefresh"));
  _refresh->setToolTip(QStringLiteral("Obnovit"));
  _refresh->setAccessibleName(_refresh->toolTip());
  _create = new QToolButton(header);
  _create->setObjectName(QStringLiteral("multiplayerPanelCreate"));
  _create->setToolTip(QStringLiteral("Nová hra"));
  _create->setAccessibleName(_create->toolTip());
  // The icons are drawn in a fixed ink colour, so they are made anew on each theme change; the
  // call below makes the first pair.
  const auto paintIcons = [this] {
    const QColor ink = Theme::instance().colors().onSurface;
    _refresh->setIcon(makeMaterialIcon(u"refresh", ink, 20));
    _create->setIcon(makeMaterialIcon(u"add", ink, 20));
  };
  paintIcons();
  connect(&Theme::instance(), &Theme::changed, this, paintIcons);
  headerRow->addWidget(_refresh);
  headerRow->addWidget(_create);
  layout->addWidget(header);

  _list = new MultiplayerSessionList(MultiplayerSessionList::Flavor::panel, games, std::move(push),
                                     std::move(campers));
  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidget(_list);
  _pull = new PullToRefresh(scroll, this);
  // The list is copied into a guarded local before the coroutine first suspends, so nothing of the
  // panel is read afterwards.
  _pull->setOnRefresh([this]() -> QCoro::Task<void> {
    QPointer<MultiplayerSessionList> list = _list;
    if (list) co_await list->refresh();
  });
  layout->addWidget(_pull, 1);
  connect(_create, &QToolButton::clicked, this, [this] { _list->openCreateDialog(); });
  connect(_refresh, &QToolButton::clicked, this,
          [this] { spawn(_list->refresh(), QStringLiteral("MultiplayerRightPanel.refresh")); });
}

void MultiplayerRightPanel::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The flag is set before the load is queued, so a panel hidden and shown again does not queue a
  // second one.
  if (_loadAsked) return;
  _loadAsked = true;
  QPointer<MultiplayerRightPanel> self(this);
  // With `this` as context, the timer is dropped if the panel is destroyed first. The two loads
  // are spawned separately, so a failure of one does not keep the other from starting.
  QTimer::singleShot(0, this, [self] {
    if (!self || !self->isVisible() || !self->_games) return;
    spawn(self->_games->loadSessions(true), QStringLiteral("MultiplayerRightPanel.load"));
    spawn(self->_games->loadInvitations(), QStringLiteral("MultiplayerRightPanel.invitations"));
  });
}
